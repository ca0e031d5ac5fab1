#include "host/audio/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <new>

#include "host/audio/channel_map.h"

namespace host::audio {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Opens `path` for reading; on failure `reason` gets libsndfile's explanation. Only a regular
// file is opened: a FIFO or a device would block the render or never end. The descriptor is
// opened without blocking, so that even a FIFO named here is refused at once.
SndfilePtr OpenForReading(const std::string& path, SF_INFO& info, std::string& reason)
{
    info = SF_INFO{};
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
    SndfilePtr file = OpenForReading(path_, info, reason);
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

SoundStatus SoundFile::Decoded(std::span<const float>& samples) const
{
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (!status_.ok()) {
        return status_;
    }
    if (!decodeTried_) {
        decodeTried_ = true;
        decodeStatus_ = SoundStatus::Ok();
        SF_INFO info;
        std::string reason;
        SndfilePtr file = OpenForReading(path_, info, reason);
        if (!file) {
            decodeStatus_ = SoundStatus::Fail(SoundError::DecodeFailed,
                                              "'" + path_ + "': cannot reopen sound file: " + reason);
        } else if (info.samplerate != rate_ || info.channels != channels_ || info.frames != frames_) {
            decodeStatus_ = SoundStatus::Fail(SoundError::DecodeFailed,
                                              "'" + path_ + "': the file changed since it was opened");
        } else {
            try {
                samples_.assign(static_cast<size_t>(frames_) * static_cast<size_t>(channels_), 0.0f);
            } catch (const std::bad_alloc&) {
                decodeStatus_ = SoundStatus::Fail(
                    SoundError::OutOfMemory, "'" + path_ + "': not enough memory to decode " +
                                                 std::to_string(frames_) + " frames");
            }
            if (decodeStatus_.ok()) {
                const sf_count_t got = sf_readf_float(file.get(), samples_.data(), frames_);
                if (got != frames_) {
                    decodeStatus_ = SoundStatus::Fail(
                        SoundError::DecodeFailed,
                        "'" + path_ + "': decoding stopped after " +
                            std::to_string(static_cast<long long>(got)) + " of " +
                            std::to_string(frames_) + " frames: " + sf_strerror(file.get()));
                }
            }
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

}  // namespace host::audio
