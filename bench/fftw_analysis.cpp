#include "bench/fftw_analysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

constexpr int kSize = 2048;
constexpr int kBins = kSize / 2;
constexpr int kBands = 128;

struct Group {
    int bands;
    int width;
};
constexpr Group kGroups[] = {{64, 1}, {32, 6}, {16, 8}, {8, 16},
                             {4, 32}, {2, 64}, {1, 128}, {1, 128}};

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};

}  // namespace

struct FftwAnalysis::Plan {
    std::unique_ptr<float, FftwFree> input{
        static_cast<float*>(fftwf_malloc(sizeof(float) * kSize))};
    std::unique_ptr<fftwf_complex, FftwFree> output{
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (kBins + 1)))};
    fftwf_plan plan = nullptr;
    std::vector<float> window;
    std::vector<float> weight;
    std::vector<float> magnitudes[3];

    ~Plan()
    {
        if (plan) fftwf_destroy_plan(plan);
    }

    void Magnitudes(const int16_t* samples, ptrdiff_t stride, ptrdiff_t offset, int32_t count,
                    int32_t start, std::vector<float>& out)
    {
        float* in = input.get();
        for (int i = 0; i < kSize; ++i) {
            const int64_t at = int64_t{start} + i;
            const float s = at >= 0 && at < count ? samples[at * stride + offset] : 0.0f;
            in[i] = s * window[i];
        }
        fftwf_execute(plan);
        const fftwf_complex* o = output.get();
        for (int k = 0; k < kBins; ++k) {
            out[k] = std::sqrt(o[k][0] * o[k][0] + o[k][1] * o[k][1]) * weight[k];
        }
    }
};

FftwAnalysis::FftwAnalysis(std::span<const float> window) : plan_(std::make_unique<Plan>())
{
    if (window.size() < kSize) {
        throw std::invalid_argument("FftwAnalysis: the window needs 2048 values");
    }
    plan_->window.assign(window.begin(), window.begin() + kSize);
    plan_->weight.resize(kBins);
    for (int k = 0; k < kBins; ++k) {
        plan_->weight[k] = static_cast<float>(std::log(k + 2.0) / std::log(kBins + 1.0));
    }
    for (auto& m : plan_->magnitudes) m.resize(kBins);
    plan_->plan =
        fftwf_plan_dft_r2c_1d(kSize, plan_->input.get(), plan_->output.get(), FFTW_MEASURE);
    if (!plan_->plan) throw std::runtime_error("FftwAnalysis: FFTW made no plan");
}

FftwAnalysis::~FftwAnalysis() = default;

FftwAnalysis::Result FftwAnalysis::AnalyseChannel(const int16_t* samples, ptrdiff_t stride,
                                                  ptrdiff_t offset, int32_t sampleCount,
                                                  float spf, float* plane, int32_t rowLimit)
{
    const int half = kSize / 2;
    const int halfFrame = static_cast<int>(spf / 2.0f);
    const int third = static_cast<int>(spf / 3.0f);
    Result result;
    int f = 1;
    int pos = static_cast<int>(spf * 1.5f + 0.5f) - half;
    auto& [a, b, c] = plan_->magnitudes;
    while (f < rowLimit && int64_t{pos} + kSize + third < sampleCount) {
        plan_->Magnitudes(samples, stride, offset, sampleCount, pos, a);
        plan_->Magnitudes(samples, stride, offset, sampleCount, pos - third, b);
        plan_->Magnitudes(samples, stride, offset, sampleCount, pos + third, c);
        float* row = plane + static_cast<ptrdiff_t>(f) * kBands;
        int bin = 0, band = 0;
        for (const Group& g : kGroups) {
            for (int i = 0; i < g.bands; ++i, ++band) {
                float v = 0.0f;
                for (int j = 0; j < g.width; ++j, ++bin) v = std::max({v, a[bin], b[bin], c[bin]});
                row[band] = v;
                result.peak = std::max(result.peak, v);
            }
        }
        ++f;
        pos = static_cast<int>(static_cast<float>(f + 1) * spf) - half - halfFrame;
    }
    result.frames = f;
    return result;
}

}  // namespace bench
