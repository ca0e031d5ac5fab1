// The spectrum analysis of one channel computed with FFTW: the same frame grid, window, frequency
// weighting and bands as the plug-in's, with FFTW's real-input transform in place of the plug-in's
// radix-2 transform. Its values agree with the plug-in's to rounding, not bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace bench {

class FftwAnalysis {
public:
    // `window` holds 2048 values (the plug-in's window table).
    explicit FftwAnalysis(std::span<const float> window);
    ~FftwAnalysis();
    FftwAnalysis(const FftwAnalysis&) = delete;
    FftwAnalysis& operator=(const FftwAnalysis&) = delete;

    struct Result {
        int32_t frames = 1;  // one more than the last computed row
        float peak = 0.0f;
    };

    // Rows 1.. of the channel's samples (sample i at samples[i * stride + offset]) into `plane`,
    // 128 floats per row, at most rowLimit rows.
    Result AnalyseChannel(const int16_t* samples, ptrdiff_t stride, ptrdiff_t offset,
                          int32_t sampleCount, float samplesPerFrame, float* plane,
                          int32_t rowLimit);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

}  // namespace bench
