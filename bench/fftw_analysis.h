// The spectrum analysis of one channel computed with FFTW, written as a user who wanted speed
// would write it around FFTW's real-input plan: the same frame grid, window, frequency weighting,
// three windows per row and band maxima as the plug-in's, with a vectorised sample fill and
// magnitude pass (no errno in the loop), and the fastest of a few FFTW_PATIENT plans, each made
// afresh and timed when the object is made, so that a busy machine is unlikely to leave FFTW with
// a slower plan than it would choose on a quiet one. Its values agree with the plug-in's to
// rounding, not bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace bench {

class FftwAnalysis {
public:
    // `window` holds 2048 values (the plug-in's window table). Plans by measuring, so making one
    // takes a moment; the analysis itself never plans.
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

    // FFTW's bare 2048-point real-input transform of whatever the input holds, for timing FFTW
    // alone; returns a value of the output so that the work cannot be dropped.
    float TransformOnly();

    struct Plan;  // FFTW's plan and the aligned buffers it works on

private:
    std::unique_ptr<Plan> plan_;
};

}  // namespace bench
