// Generated test songs for the benchmarks: 16-bit stereo WAV files written a block at a time.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace bench {

inline constexpr int32_t kClipSeconds = 180;
inline constexpr int32_t kClipRate = 44100;

// Writes `seconds` (kClipSeconds unless told) of 16-bit stereo at `rate` (kClipRate unless told), a
// block at a time; sample(i, left, right) sets frame i.
template <typename Sample>
bool WriteStereoClip(const std::filesystem::path& path, Sample sample, int32_t seconds = kClipSeconds,
                     int32_t rate = kClipRate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    const size_t frames = static_cast<size_t>(seconds) * static_cast<size_t>(rate);
    constexpr size_t kBlock = 65536;
    std::vector<int16_t> samples(2 * kBlock);
    for (size_t first = 0; first < frames; first += kBlock) {
        const size_t count = std::min(kBlock, frames - first);
        for (size_t k = 0; k < count; ++k) {
            sample(first + k, samples[2 * k], samples[2 * k + 1]);
        }
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(count));
    }
    return sf_close(file) == 0;
}

// A kick every half second over a tone and noise, different on each side, `seconds` long at `rate`.
inline bool WriteBeatClip(const std::filesystem::path& path, int32_t seconds, int32_t rate = kClipRate)
{
    uint32_t seed = 7;
    return WriteStereoClip(
        path,
        [&seed, rate](size_t i, int16_t& left, int16_t& right) {
            seed = seed * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / rate;
            const double kick = std::exp(-12.0 * std::fmod(t, 0.5)) * std::sin(2 * M_PI * 60 * t);
            const double tone = 0.3 * std::sin(2 * M_PI * 440 * t);
            const double noise = static_cast<int16_t>(seed >> 16) / 32768.0 * 0.05;
            left = static_cast<int16_t>(20000 * (kick + tone + noise));
            right = static_cast<int16_t>(20000 * (0.7 * kick + noise - tone));
        },
        seconds, rate);
}

}  // namespace bench
