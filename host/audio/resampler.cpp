#include "host/audio/resampler.h"

#include <soxr.h>

#include <string>

namespace host::audio::detail {

SoundStatus Resample(int64_t inRate, int64_t outRate, int channels, std::span<const float> in,
                     std::vector<float>& out)
{
    const size_t inFrames = in.size() / static_cast<size_t>(channels);
    const size_t outFrames =
        static_cast<size_t>((static_cast<int64_t>(inFrames) * outRate + inRate - 1) / inRate) + 1;
    out.assign(outFrames * static_cast<size_t>(channels), 0.0f);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    size_t inDone = 0;
    size_t outDone = 0;
    const soxr_error_t error = soxr_oneshot(
        static_cast<double>(inRate), static_cast<double>(outRate), static_cast<unsigned>(channels),
        in.data(), inFrames, &inDone, out.data(), outFrames, &outDone, &io, &quality, &runtime);
    if (error != nullptr) {
        return SoundStatus::Fail(SoundError::ResampleFailed,
                                 "resampling from " + std::to_string(inRate) + " Hz to " +
                                     std::to_string(outRate) + " Hz failed: " + error);
    }
    out.resize(outDone * static_cast<size_t>(channels));
    return SoundStatus::Ok();
}

int64_t ResampleMargin(int64_t inRate, int64_t outRate)
{
    constexpr int64_t kLowRateFrames = 512;
    if (inRate <= outRate) {
        return kLowRateFrames;
    }
    return (kLowRateFrames * inRate + outRate - 1) / outRate;
}

}  // namespace host::audio::detail
