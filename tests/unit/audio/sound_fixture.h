// Test sound files for the audio tests, written with libsndfile into a temporary folder.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/audio/sound_renderer.h"

namespace audio_test {

// A folder under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp needs the six X at the end and overwrites them in place, so the path has to sit
        // in a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "audio_tests.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        path_ = pattern;
    }
    ~TempDir()
    {
        // The overload with an error code does not throw, which matters in a destructor that may
        // run while a test is already unwinding.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Only joins the path; nothing is created, so a test can also use it to name a missing file.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
inline constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
inline constexpr int kAiff16 = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
inline constexpr int kFlac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
inline constexpr int kOggVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// Writes interleaved samples; 16-bit samples go to the file as they are.
template <typename Sample>
void WriteSound(const std::string& path, int format, int rate, int channels,
                std::span<const Sample> samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // There is no handle to ask after a failed open; with null, libsndfile reports the error
        // of the last failed sf_open.
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    }
    // The format holds container and encoding together; the mask leaves the encoding.
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
        double quality = 1.0;
        // 1.0 is the top of the quality range and keeps the Vorbis loss small enough for the
        // tests' tolerances.
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    // Counts whole frames: 1800 samples in 6 channels are 300 frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    sf_count_t written;
    if constexpr (std::is_same_v<Sample, int16_t>) {
        written = sf_writef_short(file, samples.data(), frames);
    } else {
        // Floats are taken at a full scale of 1.0, and libsndfile converts them when the encoding
        // is 16-bit.
        written = sf_writef_float(file, samples.data(), frames);
    }
    // Closed before the count is checked, so the throw below cannot leak the handle.
    sf_close(file);
    if (written != frames) {
        throw std::runtime_error(path + ": short write");
    }
}

template <typename Sample>
void WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<Sample>& samples)
{
    // Template deduction does not turn a vector into a span, hence this overload. The explicit
    // span selects the function above, so the call does not recurse.
    WriteSound(path, format, rate, channels, std::span<const Sample>(samples));
}

// Deterministic 16-bit noise over the full range, both extremes included.
inline std::vector<int16_t> NoiseShorts(size_t count, uint32_t seed)
{
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        // A xorshift generator. The seed must not be zero, because zero stays zero through all
        // three steps and the noise would be silence.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        out[i] = static_cast<int16_t>(seed >> 16);
    }
    if (count >= 2) {
        out[0] = -32768;
        out[1] = 32767;
    }
    return out;
}

// A sine per channel: channel c has frequency freqs[c] and amplitude amps[c], at `rate`.
inline std::vector<float> Sines(int64_t frames, int rate, std::span<const double> freqs,
                                std::span<const double> amps)
{
    // The number of frequencies sets the channel count; amps needs at least as many entries.
    const size_t channels = freqs.size();
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            // Samples are interleaved: with two channels, frame 3 of channel 1 is at 3 * 2 + 1 =
            // 7.
            out[static_cast<size_t>(i) * channels + c] = static_cast<float>(
                amps[c] * std::sin(2.0 * M_PI * freqs[c] * static_cast<double>(i) / rate));
        }
    }
    return out;
}

inline host::audio::SoundSource Open(const std::string& path)
{
    // A failed open does not throw here; it shows in file()->status() or when the source is
    // rendered.
    return host::audio::SoundSource(host::audio::SoundFile::Open(path));
}

// Seconds as an exact time of `frames` / `rate`.
inline host::audio::SoundTime Frames(int64_t frames, int64_t rate = 44100)
{
    return host::audio::SoundTime{frames, rate};
}

}  // namespace audio_test
