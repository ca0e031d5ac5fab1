#include "plugin/analysis/transform_kernel.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

// Eight lanes of 32-bit floats. Each lane does exactly the arithmetic of one butterfly or one bin;
// without contraction (-ffp-contract=off) every operation is the same single IEEE operation as in
// the one-at-a-time order, so the results are the same bits.
// The vector helpers are always inlined and never cross a call boundary, so the note on how
// 32-byte vectors are passed between functions does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));

namespace {

constexpr int32_t kChunk = 16;  // elements taken per step by the stages with fewer than 8 pairs

[[gnu::always_inline]] inline Float8 Load8(const float* p)
{
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store8(float* p, const Float8& v)
{
    std::memcpy(p, &v, sizeof v);
}

// e = t * b (complex product); b = a - e; a = a + e.
[[gnu::always_inline]] inline void Butterfly(Float8& ar, Float8& ai, Float8& br, Float8& bi,
                                             const Float8& tr, const Float8& ti)
{
    const Float8 er = tr * br - ti * bi;
    const Float8 ei = tr * bi + ti * br;
    br = ar - er;
    bi = ai - ei;
    ar = ar + er;
    ai = ai + ei;
}

// Square roots of `count` floats in place, four at a time where the processor has them.
[[gnu::always_inline]] inline void SquareRoots(float* values, int32_t count)
{
    int32_t k = 0;
#if defined(__SSE__)
    for (; k + 4 <= count; k += 4) {
        _mm_storeu_ps(values + k, _mm_sqrt_ps(_mm_loadu_ps(values + k)));
    }
#endif
    for (; k < count; ++k) {
        values[k] = std::sqrt(values[k]);
    }
}

// Lane j of a stage whose pairs are r apart works on the pair (top(j), top(j) + r) of a chunk of 16
// elements; these are the lane orders that gather the pairs and put them back.
constexpr int32_t TopIndex(int32_t r, int32_t lane)
{
    return (lane / r) * 2 * r + lane % r;
}

struct Lanes {
    int32_t v[8];
};

constexpr Lanes TopLanes(int32_t r)
{
    Lanes m{};
    for (int32_t j = 0; j < 8; ++j) m.v[j] = TopIndex(r, j);
    return m;
}

constexpr Lanes BottomLanes(int32_t r)
{
    Lanes m{};
    for (int32_t j = 0; j < 8; ++j) m.v[j] = TopIndex(r, j) + r;
    return m;
}

// Element e of the chunk comes back from lane j of the tops (index j) or of the bottoms (8 + j).
constexpr Lanes BackLanes(int32_t r, int32_t half)
{
    Lanes m{};
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t e = half * 8 + i;
        for (int32_t j = 0; j < 8; ++j) {
            if (TopIndex(r, j) == e) m.v[i] = j;
            if (TopIndex(r, j) + r == e) m.v[i] = 8 + j;
        }
    }
    return m;
}

[[gnu::always_inline]] inline Int8 Mask(const Lanes& m)
{
    return Int8{m.v[0], m.v[1], m.v[2], m.v[3], m.v[4], m.v[5], m.v[6], m.v[7]};
}

template <int32_t R>
[[gnu::always_inline]] inline void SmallStage(float* re, float* im, int32_t n,
                                              const float* twRe, const float* twIm)
{
    const Int8 kTop = Mask(TopLanes(R));
    const Int8 kBottom = Mask(BottomLanes(R));
    const Int8 kBackLow = Mask(BackLanes(R, 0));
    const Int8 kBackHigh = Mask(BackLanes(R, 1));
    Float8 tr;
    Float8 ti;
    for (int32_t j = 0; j < 8; ++j) {
        tr[j] = twRe[j % R];
        ti[j] = twIm[j % R];
    }
    for (int32_t c = 0; c < n; c += kChunk) {
        const Float8 r0 = Load8(re + c), r1 = Load8(re + c + 8);
        const Float8 i0 = Load8(im + c), i1 = Load8(im + c + 8);
        Float8 ar = __builtin_shuffle(r0, r1, kTop);
        Float8 br = __builtin_shuffle(r0, r1, kBottom);
        Float8 ai = __builtin_shuffle(i0, i1, kTop);
        Float8 bi = __builtin_shuffle(i0, i1, kBottom);
        Butterfly(ar, ai, br, bi, tr, ti);
        Store8(re + c, __builtin_shuffle(ar, br, kBackLow));
        Store8(re + c + 8, __builtin_shuffle(ar, br, kBackHigh));
        Store8(im + c, __builtin_shuffle(ai, bi, kBackLow));
        Store8(im + c + 8, __builtin_shuffle(ai, bi, kBackHigh));
    }
}

// 8 x 8 transpose: column t of the rows comes back as vector t.
[[gnu::always_inline]] inline void Transpose8(Float8 (&x)[8])
{
    const Int8 kLow = {0, 8, 1, 9, 4, 12, 5, 13};
    const Int8 kHigh = {2, 10, 3, 11, 6, 14, 7, 15};
    const Int8 kPairLow = {0, 1, 8, 9, 4, 5, 12, 13};
    const Int8 kPairHigh = {2, 3, 10, 11, 6, 7, 14, 15};
    const Int8 kHalfLow = {0, 1, 2, 3, 8, 9, 10, 11};
    const Int8 kHalfHigh = {4, 5, 6, 7, 12, 13, 14, 15};
    Float8 t[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shuffle(x[i], x[i + 1], kLow);
        t[i + 1] = __builtin_shuffle(x[i], x[i + 1], kHigh);
    }
    Float8 u[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 8; i += 4) {
        u[i] = __builtin_shuffle(t[i], t[i + 2], kPairLow);
        u[i + 1] = __builtin_shuffle(t[i], t[i + 2], kPairHigh);
        u[i + 2] = __builtin_shuffle(t[i + 1], t[i + 3], kPairLow);
        u[i + 3] = __builtin_shuffle(t[i + 1], t[i + 3], kPairHigh);
    }
    #pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
        x[i] = __builtin_shuffle(u[i], u[i + 4], kHalfLow);
        x[i + 4] = __builtin_shuffle(u[i], u[i + 4], kHalfHigh);
    }
}

[[gnu::always_inline]] inline Float8 Splat8(float x)
{
    return Float8{x, x, x, x, x, x, x, x};
}

// The windowed input in bit-reversed order with the first three stages done on it, 64 elements at
// a time. Seen as 8 rows of N / 8, row u, column v of the work array is input
// 8 * sourceRow[v] + rev3(u); eight contiguous inputs thus make one column of eight rows, and
// before it is turned into rows, vector b holds element b of eight groups of 8 consecutive work
// entries (one group per row), which is where stages 0 to 2 pair their elements. The imaginary
// parts start at zero.
[[gnu::always_inline]] inline void FirstStages(const TransformPlan& plan, const float* input,
                                               float* re, float* im)
{
    constexpr int32_t kReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const float* twRe = plan.twiddleRe;
    const float* twIm = plan.twiddleIm;
    const Float8 stage0Re = Splat8(twRe[0]), stage0Im = Splat8(twIm[0]);
    const Float8 stage1Re[2] = {Splat8(twRe[1]), Splat8(twRe[2])};
    const Float8 stage1Im[2] = {Splat8(twIm[1]), Splat8(twIm[2])};
    const Float8 stage2Re[4] = {Splat8(twRe[3]), Splat8(twRe[4]), Splat8(twRe[5]), Splat8(twRe[6])};
    const Float8 stage2Im[4] = {Splat8(twIm[3]), Splat8(twIm[4]), Splat8(twIm[5]), Splat8(twIm[6])};
    const int32_t columns = plan.size / 8;
    #pragma GCC unroll 8
    for (int32_t v = 0; v < columns; v += 8) {
        Float8 xr[8];
        Float8 xi[8];
        #pragma GCC unroll 8
        for (int32_t q = 0; q < 8; ++q) {
            const int32_t at = 8 * plan.sourceRow[v + q];
            xr[q] = Load8(input + at) * Load8(plan.window + at);
            xi[q] = Splat8(0.0f);
        }
        #pragma GCC unroll 8
        for (int32_t b = 0; b < 8; b += 2) {  // stage 0: pairs one apart
            Butterfly(xr[b], xi[b], xr[b + 1], xi[b + 1], stage0Re, stage0Im);
        }
                // stage 1: pairs two apart
        Butterfly(xr[0], xi[0], xr[2], xi[2], stage1Re[0], stage1Im[0]);
        Butterfly(xr[1], xi[1], xr[3], xi[3], stage1Re[1], stage1Im[1]);
        Butterfly(xr[4], xi[4], xr[6], xi[6], stage1Re[0], stage1Im[0]);
        Butterfly(xr[5], xi[5], xr[7], xi[7], stage1Re[1], stage1Im[1]);
        #pragma GCC unroll 8
        for (int32_t b = 0; b < 4; ++b) {  // stage 2: pairs four apart
            Butterfly(xr[b], xi[b], xr[b + 4], xi[b + 4], stage2Re[b], stage2Im[b]);
        }
        Transpose8(xr);
        Transpose8(xi);
        #pragma GCC unroll 8
        for (int32_t t = 0; t < 8; ++t) {
            Store8(re + columns * kReverse3[t] + v, xr[t]);
            Store8(im + columns * kReverse3[t] + v, xi[t]);
        }
    }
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

}  // namespace

void BuildTransformPlan(const AnalysisState& tables, TransformPlan& plan)
{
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

namespace {

[[gnu::always_inline]] inline void Transform(const TransformPlan& plan, const float* input,
                                             float* magnitudes, TransformScratch& scratch)
{
    const int32_t n = plan.size;
    const int32_t half = n / 2;
    float* re = scratch.re;
    float* im = scratch.im;

    // The work array starts at zero; each windowed input value goes to its bit-reversed
    // place. With the usual bit reversal this is done together with the first three stages; with
    // another permutation every real part is still written, so each is fetched from its source.
    bool firstStagesDone = false;
    if (plan.transposes && plan.stages >= 6) {
        FirstStages(plan, input, re, im);
        firstStagesDone = true;
    } else if (plan.gathers) {
        std::memset(im, 0, sizeof(float) * n);
        for (int32_t j = 0; j < n; ++j) {
            re[j] = input[plan.sourceOf[j]] * plan.windowAt[j];
        }
    } else {
        std::memset(im, 0, sizeof(float) * n);
        std::memset(re, 0, sizeof(float) * n);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = plan.bitReverse[i];
            if (j >= 0 && j < n) {
                re[j] = input[i] * plan.window[i];
            }
        }
    }

    // The butterflies. Those of one stage touch disjoint pairs: any order gives the same bits.
    if (n < kChunk || plan.stages < 4) {
        TransformPlain(plan, re, im);
    } else {
        if (!firstStagesDone) {
            SmallStage<1>(re, im, n, plan.twiddleRe + 0, plan.twiddleIm + 0);
            SmallStage<2>(re, im, n, plan.twiddleRe + 1, plan.twiddleIm + 1);
            SmallStage<4>(re, im, n, plan.twiddleRe + 3, plan.twiddleIm + 3);
        }
        // The later stages two at a time: the four elements a butterfly pair of stage s and
        // the pair of stage s + 1 share stay in registers between the two stages.
        int32_t s = 3;
        int32_t r = 8;
        for (; s + 1 < plan.stages; s += 2, r *= 4) {
            const float* twRe = plan.twiddleRe + (r - 1);
            const float* twIm = plan.twiddleIm + (r - 1);
            const float* nextRe = plan.twiddleRe + (2 * r - 1);
            const float* nextIm = plan.twiddleIm + (2 * r - 1);
            for (int32_t start = 0; start < n; start += 4 * r) {
                float* re0 = re + start;
                float* im0 = im + start;
                for (int32_t k = 0; k < r; k += 8) {
                    Float8 r0 = Load8(re0 + k), i0 = Load8(im0 + k);
                    Float8 r1 = Load8(re0 + r + k), i1 = Load8(im0 + r + k);
                    Float8 r2 = Load8(re0 + 2 * r + k), i2 = Load8(im0 + 2 * r + k);
                    Float8 r3 = Load8(re0 + 3 * r + k), i3 = Load8(im0 + 3 * r + k);
                    const Float8 tr = Load8(twRe + k), ti = Load8(twIm + k);
                    Butterfly(r0, i0, r1, i1, tr, ti);
                    Butterfly(r2, i2, r3, i3, tr, ti);
                    const Float8 ur = Load8(nextRe + k), ui = Load8(nextIm + k);
                    const Float8 vr = Load8(nextRe + r + k), vi = Load8(nextIm + r + k);
                    Butterfly(r0, i0, r2, i2, ur, ui);
                    Butterfly(r1, i1, r3, i3, vr, vi);
                    Store8(re0 + k, r0);
                    Store8(im0 + k, i0);
                    Store8(re0 + r + k, r1);
                    Store8(im0 + r + k, i1);
                    Store8(re0 + 2 * r + k, r2);
                    Store8(im0 + 2 * r + k, i2);
                    Store8(re0 + 3 * r + k, r3);
                    Store8(im0 + 3 * r + k, i3);
                }
            }
        }
        for (; s < plan.stages; ++s, r *= 2) {
            const float* twRe = plan.twiddleRe + (r - 1);
            const float* twIm = plan.twiddleIm + (r - 1);
            for (int32_t start = 0; start < n; start += 2 * r) {
                float* aRe = re + start;
                float* aIm = im + start;
                float* bRe = re + start + r;
                float* bIm = im + start + r;
                for (int32_t k = 0; k < r; k += 8) {
                    Float8 ar = Load8(aRe + k), ai = Load8(aIm + k);
                    Float8 br = Load8(bRe + k), bi = Load8(bIm + k);
                    const Float8 tr = Load8(twRe + k), ti = Load8(twIm + k);
                    Butterfly(ar, ai, br, bi, tr, ti);
                    Store8(aRe + k, ar);
                    Store8(aIm + k, ai);
                    Store8(bRe + k, br);
                    Store8(bIm + k, bi);
                }
            }
        }
    }

    // Magnitudes, each rounded to a float, then weighted in double precision and rounded once.
    int32_t k = 0;
    for (; k + 8 <= half; k += 8) {
        const Float8 vr = Load8(re + k);
        const Float8 vi = Load8(im + k);
        Store8(magnitudes + k, vr * vr + vi * vi);
    }
    for (; k < half; ++k) {
        magnitudes[k] = re[k] * re[k] + im[k] * im[k];
    }
    SquareRoots(magnitudes, half);
    const Double4 divisor = {plan.weightDivisor, plan.weightDivisor, plan.weightDivisor,
                             plan.weightDivisor};
    k = 0;
    for (; k + 4 <= half; k += 4) {
        Float4 m;
        Double4 w;
        std::memcpy(&m, magnitudes + k, sizeof m);
        std::memcpy(&w, plan.weightLog + k, sizeof w);
        const Float4 weighted =
            __builtin_convertvector((__builtin_convertvector(m, Double4) * w) / divisor, Float4);
        std::memcpy(magnitudes + k, &weighted, sizeof weighted);
    }
    for (; k < half; ++k) {
        magnitudes[k] = static_cast<float>(static_cast<double>(magnitudes[k]) * plan.weightLog[k] /
                                           plan.weightDivisor);
    }
}

// The same code compiled for the wider vectors of processors that have them.
__attribute__((target("avx2"))) void TransformWide(const TransformPlan& plan, const float* input,
                                                   float* magnitudes, TransformScratch& scratch)
{
    Transform(plan, input, magnitudes, scratch);
}

void TransformBaseline(const TransformPlan& plan, const float* input, float* magnitudes,
                       TransformScratch& scratch)
{
    Transform(plan, input, magnitudes, scratch);
}

}  // namespace

void TransformMagnitudes(const TransformPlan& plan, const float* input, float* magnitudes,
                         TransformScratch& scratch)
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) {
        TransformWide(plan, input, magnitudes, scratch);
        return;
    }
#endif
    TransformBaseline(plan, input, magnitudes, scratch);
}
