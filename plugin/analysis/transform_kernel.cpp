#include "plugin/analysis/transform_kernel.h"
#include "plugin/analysis/vector_shuffle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRANSFORM_KERNEL_X86 1
#endif

// The vector helpers are always inlined and never cross a call boundary, so the note on how
// wide vectors are passed between functions does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr int32_t kChunk = 16;  // elements taken per step by the stages with fewer than 8 pairs

// Square roots lane by lane, four at a time where the processor has them: a correctly rounded
// square root has one result, whichever instruction forms it.
template <typename V>
[[gnu::always_inline]] inline V SquareRootsEach(V x)
{
#if defined(__SSE__)
    static_assert(sizeof x % 16 == 0);
    for (size_t j = 0; j < sizeof x / 16; ++j) {
        __m128 part;
        std::memcpy(&part, reinterpret_cast<const char*>(&x) + 16 * j, sizeof part);
        part = _mm_sqrt_ps(part);
        std::memcpy(reinterpret_cast<char*>(&x) + 16 * j, &part, sizeof part);
    }
#else
    for (size_t j = 0; j < sizeof x / sizeof x[0]; ++j) {
        x[j] = std::sqrt(x[j]);
    }
#endif
    return x;
}

// The plain order, one butterfly at a time, for sizes too small for the vector stages.
void TransformPlain(const TransformPlan& plan, float* re, float* im)
{
    const int32_t n = plan.size;
    int32_t r = 1;
    for (int32_t s = 0; s < plan.stages; ++s) {
        const float* twRe = plan.twiddleRe + (r - 1);
        const float* twIm = plan.twiddleIm + (r - 1);
        for (int32_t k = 0; k < r; ++k) {
            const float tr = twRe[k];
            const float ti = twIm[k];
            for (int32_t d = k; d < n; d += 2 * r) {
                const float er = tr * re[d + r] - ti * im[d + r];
                const float ei = tr * im[d + r] + ti * re[d + r];
                re[d + r] = re[d] - er;
                im[d + r] = im[d] - ei;
                re[d] = re[d] + er;
                im[d] = im[d] + ei;
            }
        }
        r *= 2;
    }
}

// The whole transform in the plain order, for sizes too small for the vector stages.
void TransformSmall(const TransformPlan& plan, const WindowInput& input, float* magnitudes,
                    MagnitudeStore store, TransformScratch& scratch)
{
    const int32_t n = plan.size;
    float* re = scratch.re;
    float* im = scratch.im;
    std::memset(re, 0, sizeof(float) * n);
    std::memset(im, 0, sizeof(float) * n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = plan.bitReverse[i];
        const float value =
            input.values
                ? input.values[i]
                : static_cast<float>(
                      input.frames[static_cast<ptrdiff_t>(i) * input.channels + input.channel]);
        if (j >= 0 && j < n) {
            re[j] = value * plan.window[i];
        }
    }
    TransformPlain(plan, re, im);
    for (int32_t k = 0; k < n / 2; ++k) {
        const float magnitude = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        const float value = static_cast<float>(static_cast<double>(magnitude) * plan.weightLog[k] /
                                               plan.weightDivisor);
        magnitudes[k] =
            store == MagnitudeStore::kKeepLargest ? std::max(magnitudes[k], value) : value;
    }
}

// The vector transform once for each instruction set: eight lanes for the plain set (each vector
// operation formed from narrower ones where the processor has no eight-lane vectors), eight for
// AVX2 and sixteen for AVX-512.
namespace plain {
constexpr int32_t kLanes = 8;
#define SQUARE_ROOT_W(x) SquareRootsEach(x)
#define TRANSFORM_TARGET
#include "plugin/analysis/transform_kernel.inc"
#undef TRANSFORM_TARGET
#undef SQUARE_ROOT_W
}  // namespace plain

#if defined(TRANSFORM_KERNEL_X86)
// GCC compiles each wide copy with its instruction set as the default, so that the helpers the
// copy inlines use it too; clang has no such pragma and takes the functions' target attributes.
#if !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr int32_t kLanes = 8;
#define SQUARE_ROOT_W(x) ((FloatW)_mm256_sqrt_ps((__m256)(x)))
#define TRANSFORM_TARGET __attribute__((target("avx2")))
#include "plugin/analysis/transform_kernel.inc"
#undef TRANSFORM_TARGET
#undef SQUARE_ROOT_W
}  // namespace avx2
#if !defined(__clang__)
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq,avx512bw")
#endif
namespace avx512 {
constexpr int32_t kLanes = 16;
// The masked form with every lane on: the unmasked one trips a false uninitialised-value warning
// in GCC 12.
#define SQUARE_ROOT_W(x) ((FloatW)_mm512_maskz_sqrt_ps(static_cast<__mmask16>(0xFFFF), (__m512)(x)))
#define TRANSFORM_TARGET __attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw")))
#include "plugin/analysis/transform_kernel.inc"
#undef TRANSFORM_TARGET
#undef SQUARE_ROOT_W
}  // namespace avx512
#if !defined(__clang__)
#pragma GCC pop_options
#endif
#endif

}  // namespace

void BuildTransformPlan(const AnalysisState& tables, TransformPlan& plan)
{
    plan.path = TransformPathSupported(TransformPath::kAvx512) ? TransformPath::kAvx512
                : TransformPathSupported(TransformPath::kAvx2) ? TransformPath::kAvx2
                                                               : TransformPath::kPlain;
    plan.size = tables.fftSize;
    plan.stages = tables.fftStages;
    std::memcpy(plan.window, tables.window, sizeof plan.window);
    std::memcpy(plan.bitReverse, tables.bitReverse, sizeof plan.bitReverse);
    plan.gathers = plan.size > 0 && plan.size <= kFftSize;
    for (int32_t j = 0; j < kFftSize; ++j) {
        plan.sourceOf[j] = -1;
    }
    for (int32_t i = 0; i < plan.size && plan.gathers; ++i) {
        const int32_t j = plan.bitReverse[i];
        if (j < 0 || j >= plan.size || plan.sourceOf[j] != -1) {
            plan.gathers = false;
        } else {
            plan.sourceOf[j] = i;
        }
    }
    for (int32_t j = 0; j < plan.size && plan.gathers; ++j) {
        plan.windowAt[j] = plan.window[plan.sourceOf[j]];
    }
    int32_t bits = 0;
    while ((int32_t{1} << bits) < plan.size) {
        ++bits;
    }
    plan.transposes = plan.gathers && plan.size >= 64 && (int32_t{1} << bits) == plan.size;
    for (int32_t i = 0; i < plan.size && plan.transposes; ++i) {
        int32_t reversed = 0;
        for (int32_t b = 0; b < bits; ++b) {
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        }
        plan.transposes = plan.bitReverse[i] == reversed;
    }
    // The first three stages leave out the products with the first twiddle of each stage, (1, 0).
    for (int32_t s = 0; s < 3 && plan.transposes; ++s) {
        plan.transposes = tables.twiddle[s][0].re == 1.0f && tables.twiddle[s][0].im == 0.0f;
    }
    for (int32_t v = 0; v < plan.size / 8 && plan.transposes; ++v) {
        plan.sourceRow[v] = plan.sourceOf[v] / 8;
    }
    int32_t r = 1;
    for (int32_t s = 0; s < plan.stages && r <= kFftSize / 2; ++s) {
        for (int32_t k = 0; k < r; ++k) {
            plan.twiddleRe[r - 1 + k] = tables.twiddle[s][k].re;
            plan.twiddleIm[r - 1 + k] = tables.twiddle[s][k].im;
        }
        r *= 2;
    }
    std::memcpy(plan.weightLog, tables.binWeightLog, sizeof plan.weightLog);
    plan.weightDivisor = tables.weightDivisor;
}

bool TransformPathSupported(TransformPath path)
{
    switch (path) {
    case TransformPath::kPlain: return true;
#if defined(TRANSFORM_KERNEL_X86)
    case TransformPath::kAvx2: return __builtin_cpu_supports("avx2");
    case TransformPath::kAvx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw");
#endif
    default: return false;
    }
}

#if defined(TRANSFORM_KERNEL_X86)
namespace {

__attribute__((target("avx2"))) void TransformAvx2(const TransformPlan& plan,
                                                   const WindowInput& input, float* magnitudes,
                                                   MagnitudeStore store, TransformScratch& scratch)
{
    avx2::TransformAny(plan, input, magnitudes, store, scratch);
}

__attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw"))) void TransformAvx512(
    const TransformPlan& plan, const WindowInput& input, float* magnitudes, MagnitudeStore store,
    TransformScratch& scratch)
{
    avx512::TransformAny(plan, input, magnitudes, store, scratch);
}

}  // namespace
#endif

void TransformWindow(const TransformPlan& plan, const WindowInput& input, float* magnitudes,
                     MagnitudeStore store, TransformScratch& scratch)
{
    if (plan.size < kChunk || plan.stages < 4) {
        TransformSmall(plan, input, magnitudes, store, scratch);
        return;
    }
#if defined(TRANSFORM_KERNEL_X86)
    if (plan.path == TransformPath::kAvx512) {
        TransformAvx512(plan, input, magnitudes, store, scratch);
        return;
    }
    if (plan.path == TransformPath::kAvx2) {
        TransformAvx2(plan, input, magnitudes, store, scratch);
        return;
    }
#endif
    plain::TransformAny(plan, input, magnitudes, store, scratch);
}

void TransformMagnitudes(const TransformPlan& plan, const float* input, float* magnitudes,
                         TransformScratch& scratch)
{
    TransformWindow(plan, WindowInput{input, nullptr, 1, 0}, magnitudes, MagnitudeStore::kReplace,
                    scratch);
}
