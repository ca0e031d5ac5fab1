/*
 * Converts interleaved float sound from one rate to another through libsoxr and keeps only a
 * window of the result. Resample feeds the whole input to a resampler that lives for one call,
 * then drains it until the window is full or the output ends. ResampleMargin tells how much extra
 * input to supply around a window.
 */
#include "host/audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <string>

namespace host::audio::detail {

SoundStatus Resample(int64_t inRate, int64_t outRate, int channels, std::span<const float> in,
                     int64_t skip, int64_t want, std::vector<float>& out)
{
    const size_t width = static_cast<size_t>(channels);
    const size_t inFrames = in.size() / width;
    out.clear();
    out.reserve(static_cast<size_t>(want) * width);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    auto failed = [&](const char* why) {
        return SoundStatus::Fail(SoundError::ResampleFailed,
                                 "resampling from " + std::to_string(inRate) + " Hz to " +
                                     std::to_string(outRate) + " Hz failed: " + why);
    };
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(static_cast<double>(inRate), static_cast<double>(outRate),
                              static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
    if (soxr == nullptr || error != nullptr) {
        soxr_delete(soxr);
        return failed(error != nullptr ? error : "no resampler");
    }
    // The output is made a block at a time: frames before `skip` are dropped as they come, so
    // memory stays within one block plus the frames wanted, however far the input reaches.
    constexpr size_t kBlockFrames = 16384;
    std::vector<float> block(kBlockFrames * width);
    const float* input = in.data();
    size_t inputLeft = inFrames;
    int64_t made = 0;
    while (made < skip + want) {
        size_t inDone = 0;
        size_t outDone = 0;
        // A null input tells libsoxr that the input has ended, so it gives out its tail.
        error = soxr_process(soxr, inputLeft > 0 ? input : nullptr, inputLeft, &inDone, block.data(),
                             kBlockFrames, &outDone);
        if (error != nullptr) {
            soxr_delete(soxr);
            return failed(error);
        }
        input += inDone * width;
        // Taken before inputLeft is reduced, so the loop can stop only after a call that passed
        // null. An empty block while input remains just means the filter is still filling.
        const bool ended = inputLeft == 0;
        inputLeft -= inDone;
        // Clips the block to the window in output frames. With skip 20000 and want 10000, a full
        // first block gives nothing; a full second one, starting at 16384, gives its frames 3616
        // up to 13616.
        const int64_t first = std::max<int64_t>(made, skip);
        const int64_t last = std::min<int64_t>(made + static_cast<int64_t>(outDone), skip + want);
        if (first < last) {
            out.insert(out.end(), block.begin() + (first - made) * static_cast<int64_t>(width),
                       block.begin() + (last - made) * static_cast<int64_t>(width));
        }
        made += static_cast<int64_t>(outDone);
        if (ended && outDone == 0) {
            break;
        }
    }
    soxr_delete(soxr);
    return SoundStatus::Ok();
}

int64_t ResampleMargin(int64_t inRate, int64_t outRate)
{
    constexpr int64_t kLowRateFrames = 512;
    if (inRate <= outRate) {
        return kLowRateFrames;
    }
    // The 512 frames are counted at the lower rate, so going down in rate they span more input
    // frames, rounded up: 48000 to 44100 Hz gives 557.28, hence 558.
    return (kLowRateFrames * inRate + outRate - 1) / outRate;
}

}  // namespace host::audio::detail
