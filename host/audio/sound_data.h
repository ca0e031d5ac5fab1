// The rendered sound the host hands to a plug-in.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace host::audio {

// Sample encodings, with the host's codes.
enum class SoundEncoding : int32_t {
    SignedPcm = 4,
};

// A sound format as the host describes it. The renderer produces signed 16-bit PCM with one or two
// channels at a whole number of frames per second.
struct SoundFormat {
    double sampleRate = 44100.0;
    SoundEncoding encoding = SoundEncoding::SignedPcm;
    int32_t bytesPerSample = 2;
    int32_t channels = 2;
};

// A rendered sound: its format, its length in frames and its samples (interleaved, left then right
// for stereo). The object owns the samples; their address stays the same for the object's whole
// life, so a plug-in may keep using a locked pointer to them.
class SoundData {
public:
    // Silence of `frames` frames in `format`.
    SoundData(const SoundFormat& format, int64_t frames);
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;

    const SoundFormat& format() const { return format_; }
    int64_t frameCount() const { return frames_; }
    std::span<int16_t> samples() { return {samples_.get(), sampleCount()}; }
    std::span<const int16_t> samples() const { return {samples_.get(), sampleCount()}; }
    size_t byteCount() const { return sampleCount() * sizeof(int16_t); }

private:
    size_t sampleCount() const
    {
        return static_cast<size_t>(frames_) * static_cast<size_t>(format_.channels);
    }

    struct Free {
        void operator()(int16_t* samples) const;
    };

    SoundFormat format_;
    int64_t frames_;
    std::unique_ptr<int16_t[], Free> samples_;
};

}  // namespace host::audio
