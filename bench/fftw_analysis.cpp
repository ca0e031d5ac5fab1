/*
 * Repeats the spectrum analysis on FFTW as a reference for speed and values. The constructor
 * copies the window, computes the bin weights and keeps the fastest of several plans.
 * AnalyseChannel then goes through AnalyseRows, which fixes the stride at compile time, to Rows,
 * where three shifted windows per row are transformed and reduced to 128 band maxima. These steps
 * share the buffers of one Plan, to which the FFTW plan is bound, so calls on one object must not
 * overlap.
 */
#include "bench/fftw_analysis.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace bench {
namespace {

constexpr int kSize = 2048;
constexpr int kBins = kSize / 2;
constexpr int kBands = 128;

struct Group {
    int bands;
    int width;
};
// The bands must add up to kBands and bands times width to kBins, because Rows walks both without
// bounds checks: 64 + 192 + 6 * 128 = 1024 bins.
constexpr Group kGroups[] = {{64, 1}, {32, 6}, {16, 8}, {8, 16},
                             {4, 32}, {2, 64}, {1, 128}, {1, 128}};

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};

// fftwf_malloc gives the alignment FFTW's vector code wants; the contents start uninitialised.
template <typename T>
std::unique_ptr<T, FftwFree> FftwArray(size_t count)
{
    return std::unique_ptr<T, FftwFree>(static_cast<T*>(fftwf_malloc(sizeof(T) * count)));
}

constexpr int kPlanAttempts = 3;

}  // namespace

// The destructor body runs before the members are released, so the FFTW plan goes before the
// buffers it points to.
struct FftwAnalysis::Plan {
    std::unique_ptr<float, FftwFree> input = FftwArray<float>(kSize);
    // A real transform of 2048 points yields 1025 bins; the last, at half the sample rate, is
    // stored but not used in the bands.
    std::unique_ptr<fftwf_complex, FftwFree> output = FftwArray<fftwf_complex>(kBins + 1);
    std::unique_ptr<float, FftwFree> window = FftwArray<float>(kSize);
    std::unique_ptr<float, FftwFree> weight = FftwArray<float>(kBins);
    std::unique_ptr<float, FftwFree> largest = FftwArray<float>(kBins);
    fftwf_plan plan = nullptr;

    ~Plan()
    {
        if (plan) fftwf_destroy_plan(plan);
    }
};

namespace {

// The windowed samples start .. start + 2047 into `in`. Windows wholly inside the clip (all but
// the first at high frame rates) take the loop without bounds checks, which the compiler
// vectorises; Stride 0 stands for any other stride.
template <ptrdiff_t Stride>
[[gnu::always_inline]] inline void Fill(const int16_t* samples, ptrdiff_t stride, ptrdiff_t offset,
                                        int32_t count, int32_t start,
                                        const float* __restrict window, float* __restrict in)
{
    const ptrdiff_t step = Stride ? Stride : stride;
    if (start >= 0 && int64_t{start} + kSize <= count) {
        const int16_t* __restrict s = samples + start * step + offset;
        for (int i = 0; i < kSize; ++i) in[i] = static_cast<float>(s[i * step]) * window[i];
        return;
    }
    // Positions outside the clip count as silence. At 735 samples per frame, row 1 has pos 79 and
    // its earlier window starts at 79 - 245 = -166, so its first 166 values are zero.
    for (int i = 0; i < kSize; ++i) {
        const int64_t at = int64_t{start} + i;
        const float s = at >= 0 && at < count ? samples[at * step + offset] : 0.0f;
        in[i] = s * window[i];
    }
}

// Weighted magnitudes of FFTW's output; the second and third window of a row keep the largest
// of each bin as they go.
template <bool First>
[[gnu::always_inline]] inline void Magnitudes(const fftwf_complex* __restrict o,
                                              const float* __restrict weight,
                                              float* __restrict largest)
{
    for (int k = 0; k < kBins; ++k) {
        const float m = std::sqrt(o[k][0] * o[k][0] + o[k][1] * o[k][1]) * weight[k];
        // The first window overwrites what the previous row left, so `largest` needs no clearing.
        largest[k] = First ? m : std::max(largest[k], m);
    }
}

// Row 0 of the plane is left untouched. `frames` is one past the last row written, so it is 1 when
// the clip is too short for any row.
template <ptrdiff_t Stride>
[[gnu::always_inline]] inline FftwAnalysis::Result Rows(FftwAnalysis::Plan& p,
                                                        const int16_t* samples, ptrdiff_t stride,
                                                        ptrdiff_t offset, int32_t count, float spf,
                                                        float* plane, int32_t rowLimit)
{
    const int half = kSize / 2;
    const int halfFrame = static_cast<int>(spf / 2.0f);
    const int third = static_cast<int>(spf / 3.0f);
    float* in = p.input.get();
    const fftwf_complex* out = p.output.get();
    const float* window = p.window.get();
    const float* weight = p.weight.get();
    float* largest = p.largest.get();
    FftwAnalysis::Result result;
    int f = 1;
    int pos = static_cast<int>(spf * 1.5f + 0.5f) - half;
    // Tests the latest of the three windows, so none reaches past the end of the clip.
    while (f < rowLimit && int64_t{pos} + kSize + third < count) {
        // The three windows share one input and one output buffer, so each must be folded into
        // `largest` before the next transform.
        Fill<Stride>(samples, stride, offset, count, pos, window, in);
        fftwf_execute(p.plan);
        Magnitudes<true>(out, weight, largest);
        Fill<Stride>(samples, stride, offset, count, pos - third, window, in);
        fftwf_execute(p.plan);
        Magnitudes<false>(out, weight, largest);
        Fill<Stride>(samples, stride, offset, count, pos + third, window, in);
        fftwf_execute(p.plan);
        Magnitudes<false>(out, weight, largest);

        float* row = plane + static_cast<ptrdiff_t>(f) * kBands;
        const float* bin = largest;
        int band = 0;
        // Band 64, the first of the second group, takes bins 64 to 69; band 127 takes bins 896 to
        // 1023.
        for (const Group& g : kGroups) {
            for (int i = 0; i < g.bands; ++i, ++band, bin += g.width) {
                row[band] = *std::max_element(bin, bin + g.width);
            }
        }
        for (int b = 0; b < kBands; ++b) result.peak = std::max(result.peak, row[b]);
        ++f;
        // Computed afresh from f so that rounding does not build up. At 1470 samples per frame,
        // row 2 starts at 4410 - 1024 - 735 = 2651.
        pos = static_cast<int>(static_cast<float>(f + 1) * spf) - half - halfFrame;
    }
    result.frames = f;
    return result;
}

// The shortest of a few timed runs of 200 transforms.
double FastestRun(fftwf_plan plan)
{
    double best = 0.0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) fftwf_execute(plan);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    return best;
}

// One copy of the row loop for each vector width the processor may have.
__attribute__((target_clones("avx512f", "avx2", "default"))) FftwAnalysis::Result AnalyseRows(
    FftwAnalysis::Plan& p, const int16_t* samples, ptrdiff_t stride, ptrdiff_t offset,
    int32_t count, float spf, float* plane, int32_t rowLimit)
{
    // Rows and its helpers are forced inline so that they are compiled with the instruction set of
    // each clone.
    if (stride == 1) return Rows<1>(p, samples, stride, offset, count, spf, plane, rowLimit);
    if (stride == 2) return Rows<2>(p, samples, stride, offset, count, spf, plane, rowLimit);
    return Rows<0>(p, samples, stride, offset, count, spf, plane, rowLimit);
}

}  // namespace

FftwAnalysis::FftwAnalysis(std::span<const float> window) : plan_(std::make_unique<Plan>())
{
    if (window.size() < kSize) {
        throw std::invalid_argument("FftwAnalysis: the window needs 2048 values");
    }
    std::copy(window.begin(), window.begin() + kSize, plan_->window.get());
    for (int k = 0; k < kBins; ++k) {
        // Rises from about 0.1 at bin 0 (log 2 / log 1025) to exactly 1 at bin 1023.
        plan_->weight.get()[k] = static_cast<float>(std::log(k + 2.0) / std::log(kBins + 1.0));
    }
    // Planning measures candidate plans, and on a busy machine one bad measurement can leave FFTW
    // with a slower plan; so it plans a few times afresh and keeps the plan that runs fastest.
    double best = 0.0;
    for (int attempt = 0; attempt < kPlanAttempts; ++attempt) {
        // Without this, later attempts would reuse the remembered plan instead of measuring again.
        // It clears the single-precision wisdom of the whole process.
        fftwf_forget_wisdom();
        fftwf_plan candidate =
            fftwf_plan_dft_r2c_1d(kSize, plan_->input.get(), plan_->output.get(), FFTW_PATIENT);
        if (!candidate) continue;
        // Planning overwrites the buffers, so each candidate is timed on the same zero input.
        std::fill(plan_->input.get(), plan_->input.get() + kSize, 0.0f);
        const double seconds = FastestRun(candidate);
        if (!plan_->plan || seconds < best) {
            if (plan_->plan) fftwf_destroy_plan(plan_->plan);
            plan_->plan = candidate;
            best = seconds;
        } else {
            fftwf_destroy_plan(candidate);
        }
    }
    if (!plan_->plan) throw std::runtime_error("FftwAnalysis: FFTW made no plan");
    std::fill(plan_->input.get(), plan_->input.get() + kSize, 0.0f);
}

// Defined here, where Plan is a complete type, as unique_ptr needs to delete it.
FftwAnalysis::~FftwAnalysis() = default;

FftwAnalysis::Result FftwAnalysis::AnalyseChannel(const int16_t* samples, ptrdiff_t stride,
                                                  ptrdiff_t offset, int32_t sampleCount,
                                                  float spf, float* plane, int32_t rowLimit)
{
    return AnalyseRows(*plan_, samples, stride, offset, sampleCount, spf, plane, rowLimit);
}

// Transforms whatever the input buffer holds: zeros after construction, later the last window
// analysed. Returning an output value gives the caller something that depends on the work.
float FftwAnalysis::TransformOnly()
{
    fftwf_execute(plan_->plan);
    return plan_->output.get()[kBins / 2][0];
}

}  // namespace bench
