/*
 * Opens a sound file with libsndfile, or with FFmpeg's libraries when libsndfile rejects it, and
 * hands out its frames as interleaved floats. The constructor keeps only the header's facts and
 * closes the file; each later decode reopens it by path and checks those facts again. A short file
 * goes from OpenReader through Decoded and Decode to ReadAll, which fills samples_ once under
 * decodeMutex_. A longer one gets a stream of its own in each Reader, and Reader::Read moves it
 * and pads with silence. Failures of opening and decoding are stored as a status and returned
 * again to later callers.
 */
#include "host/audio/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "host/audio/channel_map.h"
#include "host/audio/ffmpeg_file.h"

namespace host::audio {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so sf_close is never given a null
// handle.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Opens `path` for reading; on failure `reason` gets libsndfile's explanation. Only a regular
// file is opened: a FIFO or a device would block the render or never end. The descriptor is
// opened without blocking, so that even a FIFO named here is refused at once.
SndfilePtr OpenForReading(const std::string& path, SF_INFO& info, std::string& reason, bool* unrecognised = nullptr)
{
    // libsndfile wants the format field zeroed before a file is opened for reading, and the
    // callers pass an SF_INFO they have not initialised.
    info = SF_INFO{};
    if (unrecognised != nullptr) *unrecognised = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is read at once, before another call can overwrite it.
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    // The check is made on the open descriptor, not on the path, so the file examined is the very
    // one that is decoded. If fstat fails, the zeroed status is not a folder's, and the second
    // message is given.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // SF_TRUE hands the descriptor to libsndfile, so closing the handle closes the descriptor too.
    SndfilePtr file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
    if (!file) {
        // With no handle to ask, a null argument gives the error of the open that just failed.
        reason = sf_strerror(nullptr);
        // Set only here, once a regular file was opened and libsndfile rejected its contents. A
        // missing file or a folder leaves it false, so the constructor does not go on to try
        // FFmpeg.
        if (unrecognised != nullptr) *unrecognised = true;
    }
    return file;
}

// Opens the file again for decoding; it must still have the header it had when it was opened.
SoundStatus Reopen(const std::string& path, int64_t rate, int channels, int64_t frames, SndfilePtr& file)
{
    SF_INFO info;
    std::string reason;
    file = OpenForReading(path, info, reason);
    if (!file) {
        return SoundStatus::Fail(SoundError::DecodeFailed,
                                 "'" + path + "': cannot reopen sound file: " + reason);
    }
    // The channel count sizes the buffers and the weights were made for it, so a file replaced by
    // one of another shape must not be read with the old values.
    if (info.samplerate != rate || info.channels != channels || info.frames != frames) {
        // The caller gets no handle along with a failed status.
        file.reset();
        return SoundStatus::Fail(SoundError::DecodeFailed,
                                 "'" + path + "': the file changed since it was opened");
    }
    return SoundStatus::Ok();
}

// A file read through libsndfile, for the renderings that read it span by span.
class SndfileStream : public detail::SoundStream {
public:
    explicit SndfileStream(SndfilePtr file) : file_(std::move(file)) {}
    // sf_seek returns the frame it reached, or -1, so one comparison catches both a failure and a
    // landing elsewhere.
    bool Seek(int64_t frame) override { return sf_seek(file_.get(), frame, SEEK_SET) == frame; }
    int64_t Read(float* out, int64_t frames) override
    {
        // Reader::Read adds the result to its position, so it must not be negative.
        return std::max<sf_count_t>(sf_readf_float(file_.get(), out, frames), 0);
    }
    std::string Error() override
    {
        // An empty string is how Reader::Read tells a plain end of the stream from a decoding
        // error.
        return sf_error(file_.get()) != SF_ERR_NO_ERROR ? sf_strerror(file_.get()) : std::string();
    }

private:
    SndfilePtr file_;
};

// Opens a file FFmpeg reads again for decoding, with the header it had when it was opened.
SoundStatus ReopenWithFfmpeg(const std::string& path, int64_t rate, int channels, int64_t frames,
                             std::unique_ptr<detail::FfmpegReader>& reader)
{
    std::string reason;
    reader = detail::FfmpegReader::Open(path, reason);
    if (!reader) {
        return SoundStatus::Fail(SoundError::DecodeFailed, "'" + path + "': cannot reopen sound file: " + reason);
    }
    // The same test as in Reopen: what was stored at opening must still describe the file.
    if (reader->rate() != rate || reader->channels() != channels || reader->frames() != frames) {
        reader.reset();
        return SoundStatus::Fail(SoundError::DecodeFailed, "'" + path + "': the file changed since it was opened");
    }
    return SoundStatus::Ok();
}

// A file read through FFmpeg's libraries, for the renderings that read it span by span. Its seek
// is exact: a frame ahead is reached by decoding, one behind by decoding again from the start.
class FfmpegStream : public detail::SoundStream {
public:
    explicit FfmpegStream(std::unique_ptr<detail::FfmpegReader> reader) : reader_(std::move(reader)) {}
    // A seek that returns true but leaves text in error_ still counts as failed. Read writes to
    // the same string, which Error then reports.
    bool Seek(int64_t frame) override { return reader_->Seek(frame, error_) && error_.empty(); }
    int64_t Read(float* out, int64_t frames) override { return reader_->Read(out, frames, error_); }
    std::string Error() override { return error_; }

private:
    std::unique_ptr<detail::FfmpegReader> reader_;
    std::string error_;
};

}  // namespace

std::shared_ptr<const SoundFile> SoundFile::Open(std::string path)
{
    return std::make_shared<const SoundFile>(Key{}, std::move(path));
}

// A file that cannot be used does not make the constructor throw for that reason: status_ holds
// the failure, and the rate, channels and length are left at 0.
SoundFile::SoundFile(Key, std::string path) : path_(std::move(path))
{
    SF_INFO info;
    std::string reason;
    bool unrecognised = false;
    SndfilePtr file = OpenForReading(path_, info, reason, &unrecognised);
    if (!file && unrecognised) {
        std::string ffmpegReason;
        if (std::unique_ptr<detail::FfmpegReader> reader = detail::FfmpegReader::Open(path_, ffmpegReason)) {
            // Only the header's facts are taken from this reader, which closes at the end of the
            // block.
            OpenedByFfmpeg(*reader);
            return;
        }
        reason += " (libsndfile); " + ffmpegReason + " (FFmpeg)";
    }
    if (!file) {
        status_ = SoundStatus::Fail(SoundError::OpenFailed,
                                    "'" + path_ + "': cannot open sound file: " + reason);
        return;
    }
    // The members are set only after this check, so a refused header leaves them at 0. Later code
    // divides by the channel count and sizes vectors with it, so it has to be positive.
    if (info.samplerate <= 0 || info.samplerate > kMaxSampleRate || info.channels <= 0 ||
        info.frames < 0) {
        status_ = SoundStatus::Fail(
            SoundError::OpenFailed,
            "'" + path_ + "': unusable sound file header: " + std::to_string(info.samplerate) +
                " Hz, " + std::to_string(info.channels) + " channels, " +
                std::to_string(static_cast<long long>(info.frames)) + " frames");
        return;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames;

    // The command takes the size in bytes and expects exactly one int for each channel.
    std::vector<int> positions(static_cast<size_t>(channels_));
    const bool hasMap =
        sf_command(file.get(), SFC_GET_CHANNEL_MAP_INFO, positions.data(),
                   static_cast<int>(positions.size() * sizeof(int))) == SF_TRUE;
    if (!hasMap) {
        // Without a map, StereoWeights gets an empty list instead of a zero for each channel.
        positions.clear();
    }
    detail::StereoWeights(channels_, positions, leftWeights_, rightWeights_);
}

SoundStatus SoundFile::Decoded(std::span<const float>& samples, SoundBudget* budget) const
{
    // The lock is held through the whole decode, so threads that arrive meanwhile wait and then
    // share its result.
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (!status_.ok()) {
        return status_;
    }
    if (!decodeTried_) {
        // Whatever happens below, this decode is the only one: a failure stays a failure.
        decodeTried_ = true;
        // Exceptions become a stored status here because later calls do not decode again: they
        // only look at decodeStatus_.
        try {
            decodeStatus_ = Decode(budget);
        } catch (const std::bad_alloc&) {
            decodeStatus_ = SoundStatus::Fail(SoundError::OutOfMemory,
                                              "'" + path_ + "': not enough memory to decode it");
        } catch (const std::exception& e) {
            decodeStatus_ = SoundStatus::Fail(SoundError::DecodeFailed,
                                              "'" + path_ + "': cannot decode it: " + e.what());
        }
        if (!decodeStatus_.ok()) {
            samples_ = std::vector<float>();
        }
    }
    if (!decodeStatus_.ok()) {
        return decodeStatus_;
    }
    // samples_ is not changed again after a successful decode, so the span can be used once the
    // lock is released.
    samples = samples_;
    return SoundStatus::Ok();
}

void SoundFile::OpenedByFfmpeg(const detail::FfmpegReader& reader)
{
    viaFfmpeg_ = true;
    rate_ = reader.rate();
    channels_ = reader.channels();
    frames_ = reader.frames();
    if (rate_ > kMaxSampleRate) {
        status_ = SoundStatus::Fail(SoundError::OpenFailed, "'" + path_ + "': unusable sound: " +
                                                                std::to_string(rate_) + " Hz");
        // The accessors give 0 for a file that did not open, so the values just taken are put
        // back. viaFfmpeg_ stays true, but the decoding paths look at status_ first.
        rate_ = channels_ = 0;
        frames_ = 0;
        return;
    }
    detail::StereoWeights(channels_, reader.positions(), leftWeights_, rightWeights_);
}

SoundStatus SoundFile::Decode(SoundBudget* budget) const
{
    if (viaFfmpeg_) {
        return DecodeWithFfmpeg(budget);
    }
    SndfilePtr file;
    SoundStatus reopened = Reopen(path_, rate_, channels_, frames_, file);
    if (!reopened.ok()) {
        return reopened;
    }
    return ReadAll(budget, [&](float* out, int64_t count, std::string& error) {
        const sf_count_t got = sf_readf_float(file.get(), out, count);
        // A short read alone is just the end of the stream; only one with an error set becomes a
        // failure in ReadAll.
        if (got < count && sf_error(file.get()) != SF_ERR_NO_ERROR) {
            error = sf_strerror(file.get());
        }
        // ReadAll casts the count to size_t, where a negative number would become a huge size.
        return static_cast<int64_t>(std::max<sf_count_t>(got, 0));
    });
}

SoundStatus SoundFile::DecodeWithFfmpeg(SoundBudget* budget) const
{
    std::unique_ptr<detail::FfmpegReader> reader;
    SoundStatus reopened = ReopenWithFfmpeg(path_, rate_, channels_, frames_, reader);
    if (!reopened.ok()) {
        return reopened;
    }
    return ReadAll(budget, [&](float* out, int64_t count, std::string& error) { return reader->Read(out, count, error); });
}

SoundStatus SoundFile::ReadAll(SoundBudget* budget,
                               const std::function<int64_t(float*, int64_t, std::string&)>& read) const
{
    // The header's length is not trusted (a damaged file may claim 2^63 frames): the samples are
    // read until the stream ends. The buffer is reserved from the header's length (one frame more,
    // to see the end) when that is a length a rendering can have, otherwise a block at a time; a
    // stream longer than that grows by doubling, the old buffer and the new one both charged
    // while both are held.
    constexpr int64_t kBlockFrames = kReadBlockFrames;
    const size_t channels = static_cast<size_t>(channels_);
    BudgetLease lease(budget);
    std::vector<float> samples;
    for (;;) {
        const size_t used = samples.size();
        if (used == samples.capacity()) {
            // For a stereo header of 1000 frames this is 1001 frames, or 2002 floats and 8008
            // bytes. The first read then asks for 1001 frames, gets 1000 and ends the loop without
            // the buffer growing.
            const size_t first = static_cast<size_t>(frames_ < INT32_MAX ? frames_ + 1 : kBlockFrames);
            const size_t held = samples.capacity();
            const size_t capacity = used == 0 ? first * channels : used * 2;
            SoundStatus status = lease.Add(capacity * sizeof(float),
                                           "'" + path_ + "': its decoded samples");
            if (!status.ok()) {
                return status;
            }
            samples.reserve(capacity);
            // reserve has moved the samples and freed the old buffer by now, so its charge can go;
            // on the first pass that charge is 0.
            lease.Drop(held * sizeof(float));
        }
        const int64_t asked = static_cast<int64_t>((samples.capacity() - used) / channels);
        // The vector must have these elements before the decoder writes to them; the resize after
        // the read cuts off those it did not fill. Neither goes past the capacity, so the charged
        // buffer is not reallocated.
        samples.resize(used + static_cast<size_t>(asked) * channels);
        std::string error;
        const int64_t got = read(samples.data() + used, asked, error);
        samples.resize(used + static_cast<size_t>(got) * channels);
        if (!error.empty()) {
            return SoundStatus::Fail(SoundError::DecodeFailed,
                                     "'" + path_ + "': decoding stopped after " +
                                         std::to_string(samples.size() / channels) + " frames: " + error);
        }
        // A full read does not show whether more follows, so the loop goes round, grows the buffer
        // and asks again.
        if (got < asked) {
            break;
        }
    }
    // A stream that held fewer frames than its header claims gives back what it did not fill.
    if (samples.capacity() - samples.size() > channels) {
        const size_t held = samples.capacity();
        samples.shrink_to_fit();
        // shrink_to_fit is only a request, so the charge falls by what the capacity really lost.
        lease.Drop((held - samples.capacity()) * sizeof(float));
    }
    // Reached only on success, when nothing that can fail is left, so the charge stays with the
    // samples that move into the object.
    lease.Keep();
    samples_ = std::move(samples);
    return SoundStatus::Ok();
}

bool SoundFile::keepsDecoded() const
{
    // Dividing the limit avoids the overflow that multiplying a header's huge length could cause,
    // and ok() comes first so that the channel count is not 0. The limit is 2097152 floats:
    // 1048576 stereo frames, about 23.8 seconds at 44100 Hz.
    return ok() && static_cast<uint64_t>(frames_) <=
                       kKeptDecodeBytes / sizeof(float) / static_cast<uint64_t>(channels_);
}

SoundStatus SoundFile::OpenReader(SoundBudget* budget, std::unique_ptr<Reader>& reader) const
{
    reader.reset();
    if (!status_.ok()) {
        return status_;
    }
    // The constructor is private to Reader and its friend SoundFile, so make_unique could not call
    // it. The result goes to the caller only at the end, and a failure on the way leaves `reader`
    // null.
    std::unique_ptr<Reader> made(new Reader(*this, budget));
    if (keepsDecoded()) {
        SoundStatus status = Decoded(made->decoded_, budget);
        if (!status.ok()) {
            return status;
        }
        // The length comes from what was decoded, which may be shorter or longer than the header
        // says.
        made->frames_ = static_cast<int64_t>(made->decoded_.size()) / channels_;
    } else if (viaFfmpeg_) {
        std::unique_ptr<detail::FfmpegReader> ffmpeg;
        SoundStatus reopened = ReopenWithFfmpeg(path_, rate_, channels_, frames_, ffmpeg);
        if (!reopened.ok()) {
            return reopened;
        }
        made->stream_ = std::make_unique<FfmpegStream>(std::move(ffmpeg));
    } else {
        SndfilePtr file;
        SoundStatus reopened = Reopen(path_, rate_, channels_, frames_, file);
        if (!reopened.ok()) {
            return reopened;
        }
        made->stream_ = std::make_unique<SndfileStream>(std::move(file));
    }
    if (made->stream_) {
        // Bounded well past any frame a rendering can reach, so that a header claiming 2^63
        // frames cannot overflow the arithmetic on the file's end.
        made->frames_ = std::min<int64_t>(frames_, int64_t{1} << 52);
    }
    reader = std::move(made);
    return SoundStatus::Ok();
}

// The reader keeps a reference to the file, and possibly a span of its samples, so the SoundFile
// must outlive it.
SoundFile::Reader::Reader(const SoundFile& file, SoundBudget* budget) : file_(file), lease_(budget) {}

SoundFile::Reader::~Reader() = default;

SoundStatus SoundFile::Reader::ReserveBlock() { return stream_ ? MakeBlock() : SoundStatus::Ok(); }

SoundStatus SoundFile::Reader::MakeBlock()
{
    // An empty block_ means not made yet, so repeated calls reserve nothing more. Its size is
    // fixed, which is why Read's count may not exceed kReadBlockFrames.
    if (block_.empty()) {
        const size_t size = static_cast<size_t>(kReadBlockFrames) * static_cast<size_t>(file_.channels_);
        SoundStatus status = lease_.Add(size * sizeof(float), "'" + file_.path_ + "': its decoded samples");
        if (!status.ok()) {
            return status;
        }
        block_.resize(size);
    }
    return SoundStatus::Ok();
}

SoundStatus SoundFile::Reader::Read(int64_t first, int64_t count, std::span<const float>& out)
{
    const size_t channels = static_cast<size_t>(file_.channels_);
    const int64_t end = std::min(frames_, streamEnd_);
    // A range wholly inside a kept file is returned as a view of its samples, with no copy and no
    // block.
    if (!decoded_.empty() && first >= 0 && first + count <= end) {
        out = decoded_.subspan(static_cast<size_t>(first) * channels, static_cast<size_t>(count) * channels);
        return SoundStatus::Ok();
    }
    SoundStatus made = MakeBlock();
    if (!made.ok()) {
        return made;
    }
    float* block = block_.data();
    const int64_t lo = std::max<int64_t>(first, 0);
    // With first -100, count 1000 and 600 frames in the file, lo is 0 and hi is 600. Those frames
    // land at block frames 100 to 699, and the fills below silence 0 to 99 and 700 to 999.
    int64_t hi = std::min(first + count, end);
    if (lo < hi && !decoded_.empty()) {
        std::copy(decoded_.begin() + lo * static_cast<int64_t>(channels),
                  decoded_.begin() + hi * static_cast<int64_t>(channels),
                  block + (lo - first) * static_cast<int64_t>(channels));
    } else if (lo < hi) {
        // Consecutive reads find the stream already in place and skip the seek.
        if (position_ != lo) {
            if (stream_->Seek(lo)) {
                position_ = lo;
            } else {
                // A stream that cannot seek there is read up to it, from its start if need be.
                if (position_ > lo) {
                    // INT64_MAX stands for a position that is not known: the loop below is
                    // skipped, this block becomes silence, and the next Read tries to seek again.
                    position_ = stream_->Seek(0) ? 0 : INT64_MAX;
                }
                while (position_ < lo) {
                    const int64_t want = std::min(lo - position_, kReadBlockFrames);
                    // The skipped frames are decoded into the block only to move the stream on;
                    // what is left there is overwritten or silenced before the block is handed
                    // out.
                    const int64_t got = stream_->Read(block, want);
                    position_ += got;
                    if (got < want) {
                        // Later calls take this as the end, so they do not go looking for frames
                        // past it.
                        streamEnd_ = position_;
                        break;
                    }
                }
                if (position_ != lo) {
                    // An empty range makes the fills below silence the whole block.
                    hi = lo;
                }
            }
        }
        if (lo < hi) {
            const int64_t got = stream_->Read(block + (lo - first) * static_cast<int64_t>(channels), hi - lo);
            position_ += got;
            if (got < hi - lo) {
                // Text here makes the short read a failure; without it the stream has simply ended
                // and the rest of the block is silence.
                const std::string error = stream_->Error();
                if (!error.empty()) {
                    return SoundStatus::Fail(SoundError::DecodeFailed,
                                             "'" + file_.path_ + "': decoding stopped after " +
                                                 std::to_string(position_) + " frames: " + error);
                }
                streamEnd_ = position_;
                hi = lo + got;
            }
        }
    }
    // Silence before the file, past its end and past where its stream ended.
    const int64_t filledFrom = std::clamp(lo, first, first + count);
    // The clamps keep both fills inside the block when the range misses the file. With first 1000,
    // count 100 and 600 frames, hi is 600 and is raised to 1000, so all 100 frames are zeroed.
    const int64_t filledTo = std::clamp(hi, filledFrom, first + count);
    std::fill(block, block + (filledFrom - first) * static_cast<int64_t>(channels), 0.0f);
    std::fill(block + (filledTo - first) * static_cast<int64_t>(channels),
              block + count * static_cast<int64_t>(channels), 0.0f);
    out = std::span<const float>(block, static_cast<size_t>(count) * channels);
    return SoundStatus::Ok();
}

}  // namespace host::audio
