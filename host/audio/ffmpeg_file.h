// The sound of files that libsndfile does not read, decoded with FFmpeg's libraries (libavformat,
// libavcodec, libswresample): AAC in .m4a, .mp4 and .mov, the sound track of a video file, MP3, Opus
// in Matroska or WebM, and the other codecs FFmpeg decodes. Internal to host_audio: SoundFile opens
// a file with libsndfile first and comes here only when libsndfile cannot read it.
//
// A reader opens the file's best audio stream and gives its samples as interleaved 32-bit floats at
// the stream's own rate, in order, from the first frame of the sound: the encoder's delay (the
// priming samples of AAC, which the container's edit list or the codec's skip data announce) is
// dropped as FFmpeg drops it, so the first frame read is the first frame of the sound that was
// encoded, and the codec's padding after its end is dropped where the container gives the
// stream's length. A file cut short plays what it holds; damaged data within it is an error.
//
// Only local files are read, and only by the demuxers of sound and video containers: no network,
// no playlists or concatenation lists that would open other files. FFmpeg logs nothing; its
// errors come back as messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::audio::detail {

class FfmpegReader {
public:
    // Opens the file; nothing with `reason` set when FFmpeg cannot read a sound stream from it.
    static std::unique_ptr<FfmpegReader> Open(const std::string& path, std::string& reason);
    ~FfmpegReader();
    FfmpegReader(const FfmpegReader&) = delete;
    FfmpegReader& operator=(const FfmpegReader&) = delete;

    int64_t rate() const;
    int channels() const;
    // The container's length in frames (0 when it gives none).
    int64_t frames() const;
    // libsndfile channel map codes of the channels, or empty when their positions are unknown.
    const std::vector<int>& positions() const;

    // Reads up to `count` frames into `out` (count * channels() floats) and returns how many it
    // read: fewer than `count` at the end of the sound (where the container's length ends it, or
    // where the file was cut short), and on a read or decode error, which sets `error` (FFmpeg's
    // reason; it stays empty otherwise).
    int64_t Read(float* out, int64_t count, std::string& error);

    // Makes the next Read start at frame `frame` of the sound, exactly: a frame ahead is reached by
    // decoding what lies between, a frame behind by opening the file again and decoding from its
    // start. False with `error` set when the file cannot be opened again or decoding fails; a frame
    // past the end makes the next Read give nothing.
    bool Seek(int64_t frame, std::string& error);
    // The frame the next Read starts at.
    int64_t position() const;

    struct State;

private:
    FfmpegReader(std::string path, std::unique_ptr<State> state);
    std::string path_;
    std::unique_ptr<State> state_;
};

}  // namespace host::audio::detail
