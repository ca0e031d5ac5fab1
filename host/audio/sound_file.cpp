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

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Opens `path` for reading; on failure `reason` gets libsndfile's explanation. Only a regular
// file is opened: a FIFO or a device would block the render or never end. The descriptor is
// opened without blocking, so that even a FIFO named here is refused at once.
SndfilePtr OpenForReading(const std::string& path, SF_INFO& info, std::string& reason, bool* unrecognised = nullptr)
{
    info = SF_INFO{};
    if (unrecognised != nullptr) *unrecognised = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SndfilePtr file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
    if (!file) {
        reason = sf_strerror(nullptr);
        if (unrecognised != nullptr) *unrecognised = true;
    }
    return file;
}

}  // namespace

std::shared_ptr<const SoundFile> SoundFile::Open(std::string path)
{
    return std::make_shared<const SoundFile>(Key{}, std::move(path));
}

SoundFile::SoundFile(Key, std::string path) : path_(std::move(path))
{
    SF_INFO info;
    std::string reason;
    bool unrecognised = false;
    SndfilePtr file = OpenForReading(path_, info, reason, &unrecognised);
    if (!file && unrecognised) {
        std::string ffmpegReason;
        if (std::unique_ptr<detail::FfmpegReader> reader = detail::FfmpegReader::Open(path_, ffmpegReason)) {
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

    std::vector<int> positions(static_cast<size_t>(channels_));
    const bool hasMap =
        sf_command(file.get(), SFC_GET_CHANNEL_MAP_INFO, positions.data(),
                   static_cast<int>(positions.size() * sizeof(int))) == SF_TRUE;
    if (!hasMap) {
        positions.clear();
    }
    detail::StereoWeights(channels_, positions, leftWeights_, rightWeights_);
}

SoundStatus SoundFile::Decoded(std::span<const float>& samples, SoundBudget* budget) const
{
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (!status_.ok()) {
        return status_;
    }
    if (!decodeTried_) {
        // Whatever happens below, this decode is the only one: a failure stays a failure.
        decodeTried_ = true;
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
    SF_INFO info;
    std::string reason;
    SndfilePtr file = OpenForReading(path_, info, reason);
    if (!file) {
        return SoundStatus::Fail(SoundError::DecodeFailed,
                                 "'" + path_ + "': cannot reopen sound file: " + reason);
    }
    if (info.samplerate != rate_ || info.channels != channels_ || info.frames != frames_) {
        return SoundStatus::Fail(SoundError::DecodeFailed,
                                 "'" + path_ + "': the file changed since it was opened");
    }
    return ReadAll(budget, [&](float* out, int64_t count, std::string& error) {
        const sf_count_t got = sf_readf_float(file.get(), out, count);
        if (got < count && sf_error(file.get()) != SF_ERR_NO_ERROR) {
            error = sf_strerror(file.get());
        }
        return static_cast<int64_t>(std::max<sf_count_t>(got, 0));
    });
}

SoundStatus SoundFile::DecodeWithFfmpeg(SoundBudget* budget) const
{
    std::string reason;
    std::unique_ptr<detail::FfmpegReader> reader = detail::FfmpegReader::Open(path_, reason);
    if (!reader) {
        return SoundStatus::Fail(SoundError::DecodeFailed, "'" + path_ + "': cannot reopen sound file: " + reason);
    }
    if (reader->rate() != rate_ || reader->channels() != channels_ || reader->frames() != frames_) {
        return SoundStatus::Fail(SoundError::DecodeFailed, "'" + path_ + "': the file changed since it was opened");
    }
    return ReadAll(budget, [&](float* out, int64_t count, std::string& error) { return reader->Read(out, count, error); });
}

SoundStatus SoundFile::ReadAll(SoundBudget* budget,
                               const std::function<int64_t(float*, int64_t, std::string&)>& read) const
{
    // The header's length is not trusted (a damaged file may claim 2^63 frames): the samples are
    // read block by block until the stream ends, each block reserved from the budget first.
    constexpr int64_t kBlockFrames = 65536;
    const size_t channels = static_cast<size_t>(channels_);
    BudgetLease lease(budget);
    std::vector<float> samples;
    for (;;) {
        const size_t used = samples.size();
        if (used == samples.capacity()) {
            // The first block is as long as the header says (one frame more, to see the end),
            // within a block; every later one doubles what is held.
            const size_t first = static_cast<size_t>(frames_ < kBlockFrames ? frames_ + 1 : kBlockFrames);
            const size_t capacity = used == 0 ? first * channels : used * 2;
            SoundStatus status = lease.Add((capacity - used) * sizeof(float),
                                           "'" + path_ + "': its decoded samples");
            if (!status.ok()) {
                return status;
            }
            samples.reserve(capacity);
        }
        const int64_t asked = static_cast<int64_t>((samples.capacity() - used) / channels);
        samples.resize(used + static_cast<size_t>(asked) * channels);
        std::string error;
        const int64_t got = read(samples.data() + used, asked, error);
        samples.resize(used + static_cast<size_t>(got) * channels);
        if (!error.empty()) {
            return SoundStatus::Fail(SoundError::DecodeFailed,
                                     "'" + path_ + "': decoding stopped after " +
                                         std::to_string(samples.size() / channels) + " frames: " + error);
        }
        if (got < asked) {
            break;
        }
    }
    lease.Keep();
    samples_ = std::move(samples);
    return SoundStatus::Ok();
}

}  // namespace host::audio
