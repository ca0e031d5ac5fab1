// A sound file as a source of the host's sound rendering.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio/sound_budget.h"
#include "host/audio/sound_status.h"
#include "host/audio/sound_time.h"

namespace host::audio {

namespace detail {
class FfmpegReader;
}

// A sound file opened with libsndfile: any format it reads (WAV, AIFF, FLAC, Ogg Vorbis, ...); a
// file that libsndfile cannot read is opened with FFmpeg's libraries instead (ffmpeg_file.h: AAC in
// .m4a, .mp4 and .mov, the sound of video files, MP3, ...), behind the same interface.
//
// Open reads the header only (rate, channels, length, channel positions). The samples are decoded
// to 32-bit floats in one go on the first render and kept until the object dies: one file decoded
// once serves every layer and every rendering that uses it, at the cost of 4 bytes per sample per
// channel held in memory (a stereo minute at 48000 Hz is 23 MB), reserved from the budget of the
// render that decodes it for as long as the object lives. Renderings then only copy or resample
// from memory.
//
// The header's length is not trusted: the decode reads what the stream really yields, and the
// decoded length is what renders play (a cut file plays what it holds). A decode that fails (a
// read error, no memory within the budget) fails every later render too, with the same message,
// which names the file.
//
// A file that cannot be opened still yields an object, so that a project can refer to it; its
// status() tells why, and every render of it fails with that status. Only regular files are
// opened.
class SoundFile {
    struct Key {};

public:
    static std::shared_ptr<const SoundFile> Open(std::string path);

    SoundFile(Key, std::string path);
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const std::string& path() const { return path_; }
    // The result of opening: OpenFailed with the file and the reason when it failed (libsndfile's,
    // and FFmpeg's when libsndfile did not recognise a regular file).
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

    // The decoded samples, interleaved, decoding them on the first call with their memory
    // reserved from `budget` (none: no limit). Their count is a multiple of channels() and may
    // differ from frames() * channels(). Safe to call from several threads; the span stays valid
    // while the object lives.
    SoundStatus Decoded(std::span<const float>& samples, SoundBudget* budget = nullptr) const;

private:
    void OpenedByFfmpeg(const detail::FfmpegReader& reader);
    SoundStatus Decode(SoundBudget* budget) const;
    SoundStatus DecodeWithFfmpeg(SoundBudget* budget) const;
    // Reads the whole sound into samples_ with `read` (which gives the frames it read and sets
    // its error text on a failure), block by block, each block reserved from `budget` first.
    SoundStatus ReadAll(SoundBudget* budget, const std::function<int64_t(float*, int64_t, std::string&)>& read) const;

    std::string path_;
    SoundStatus status_;
    bool viaFfmpeg_ = false;  // libsndfile did not read it; FFmpeg does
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
