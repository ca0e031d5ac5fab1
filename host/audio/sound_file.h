// A sound file as a source of the host's sound rendering.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio/sound_status.h"
#include "host/audio/sound_time.h"

namespace host::audio {

// A sound file opened with libsndfile: any format it reads (WAV, AIFF, FLAC, Ogg Vorbis, ...).
//
// Open reads the header only (rate, channels, length, channel positions). The samples are decoded
// to 32-bit floats in one go on the first render and kept until the object dies: one file decoded
// once serves every layer and every rendering that uses it, at the cost of 4 bytes per sample per
// channel held in memory (a stereo minute at 48000 Hz is 23 MB). Renderings then only copy or
// resample from memory.
//
// A file that cannot be opened still yields an object, so that a project can refer to it; its
// status() tells why, and every render of it fails with that status.
class SoundFile {
    struct Key {};

public:
    static std::shared_ptr<const SoundFile> Open(std::string path);

    SoundFile(Key, std::string path);
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const std::string& path() const { return path_; }
    // The result of opening: OpenFailed with the file and libsndfile's reason when it failed.
    const SoundStatus& status() const { return status_; }
    bool ok() const { return status_.ok(); }

    // Frames per second, channels and length in frames as the file's header gives them (0 when the
    // file did not open).
    int64_t rate() const { return rate_; }
    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    // The length as an exact time: frames / rate.
    SoundTime duration() const { return SoundTime{frames_, rate_ > 0 ? rate_ : 1}; }

    // How much of each of the file's channels goes to the left and to the right of a stereo
    // downmix, channel by channel (see channel_map.h).
    std::span<const float> leftWeights() const { return leftWeights_; }
    std::span<const float> rightWeights() const { return rightWeights_; }

    // The decoded samples, frames() * channels() floats interleaved, decoding them on the first
    // call. Safe to call from several threads; the span stays valid while the object lives.
    SoundStatus Decoded(std::span<const float>& samples) const;

private:
    std::string path_;
    SoundStatus status_;
    int64_t rate_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
    std::vector<float> leftWeights_;
    std::vector<float> rightWeights_;

    mutable std::mutex decodeMutex_;
    mutable bool decodeTried_ = false;
    mutable SoundStatus decodeStatus_;
    mutable std::vector<float> samples_;
};

}  // namespace host::audio
