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

// Decoded samples of one file up to this size (4-byte floats, all channels) are decoded whole on
// the first render and kept: a short file used by many layers or renders is read from disk once.
// A longer file is read span by span, each render seeking to the frames it needs and decoding only
// those, so that a one-second span of a one-hour file decodes one second.
inline constexpr uint64_t kKeptDecodeBytes = uint64_t{8} << 20;

// Frames a reader hands out at a time, and the block its memory is reserved for.
inline constexpr int64_t kReadBlockFrames = 65536;

namespace detail {

class FfmpegReader;

// A decoder's view of a sound file, for the renderings that read it span by span. A decoder
// (libsndfile's, or another behind the same file) gives the header's rate, channels, length and
// channel positions when it opens, and then this.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    // Moves to the file's frame `frame` (0 <= frame); false when the stream cannot go there (a
    // cut file whose header claims more than it holds, a stream that cannot seek).
    virtual bool Seek(int64_t frame) = 0;
    // Decodes up to `frames` frames from the position into `out` (interleaved floats, 1.0 at full
    // scale) and moves past them; returns the frames decoded, fewer at the end of the stream.
    virtual int64_t Read(float* out, int64_t frames) = 0;
    // The decoder's error after a short read, or empty when the stream simply ended.
    virtual std::string Error() = 0;
};

}  // namespace detail

// A sound file opened with libsndfile: any format it reads (WAV, AIFF, FLAC, Ogg Vorbis, ...); a
// file that libsndfile cannot read is opened with FFmpeg's libraries instead (ffmpeg_file.h: AAC in
// .m4a, .mp4 and .mov, the sound of video files, MP3, ...), behind the same interface.
//
// Open reads the header only (rate, channels, length, channel positions). A file whose samples fit
// kKeptDecodeBytes as floats is decoded to 32-bit floats in one go on the first render and kept
// until the object dies, reserved from the budget of the render that decodes it for as long as
// the object lives: one file decoded once serves every layer and every rendering that uses it. A
// longer file is never held whole: each rendering reads the frames it needs through a Reader,
// seeking to them, with one block of kReadBlockFrames frames reserved from its budget.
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

    // Whether renderings decode the file whole and keep it (see kKeptDecodeBytes).
    bool keepsDecoded() const;

    // Reads the file's frames for one rendering: the kept decoded samples, or the file itself
    // span by span.
    class Reader {
    public:
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader();

        // The frames there are to read: the decoded length of a kept file, otherwise the
        // header's (past what the stream really holds, frames read as silence).
        int64_t frames() const { return frames_; }
        // The file's frames [first, first + count), count at most kReadBlockFrames, as
        // interleaved floats in `out` (count * channels); frames outside the stream are silence.
        // The span stays valid until the next Read.
        SoundStatus Read(int64_t first, int64_t count, std::span<const float>& out);
        // Reserves the reading block of a file read span by span now, as its first Read would,
        // so that a rendering that makes its own buffers next finds out first whether the
        // reading fits (a kept file's reader reserves it only to read past the file's ends).
        SoundStatus ReserveBlock();

    private:
        friend class SoundFile;
        Reader(const SoundFile& file, SoundBudget* budget);
        // Reserves and makes the block, when it has not been.
        SoundStatus MakeBlock();

        const SoundFile& file_;
        BudgetLease lease_;
        std::span<const float> decoded_;
        std::unique_ptr<detail::SoundStream> stream_;
        int64_t frames_ = 0;
        int64_t position_ = 0;                   // the stream's position
        int64_t streamEnd_ = INT64_MAX;          // where the stream was seen to end
        std::vector<float> block_;
    };

    // A reader for one rendering, its block reserved from `budget` (a kept file is decoded here
    // first, when it has not been).
    SoundStatus OpenReader(SoundBudget* budget, std::unique_ptr<Reader>& reader) const;

private:
    void OpenedByFfmpeg(const detail::FfmpegReader& reader);
    SoundStatus Decode(SoundBudget* budget) const;
    SoundStatus DecodeWithFfmpeg(SoundBudget* budget) const;
    // Reads the whole sound into samples_ with `read` (which gives the frames it read and sets
    // its error text on a failure), each buffer reserved from `budget` first.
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
