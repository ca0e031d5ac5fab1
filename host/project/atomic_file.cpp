#include "host/project/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace host {
namespace {

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a failed close can mean lost data).
    bool Close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Removes the temporary file when it goes out of scope, unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    const std::string& path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string& error)
{
    auto fail = [&](const std::string& step, int code) {
        error = "cannot save " + Quote(path) + ": " + step + ": " + std::generic_category().message(code);
        return false;
    };

    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = path.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor fd(::mkstemp(name.data()));
    if (fd.get() < 0) {
        int code = errno;
        return fail("cannot create a temporary file in " + Quote(folder), code);
    }
    TemporaryFile temporary(name.data());

    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t written = ::write(fd.get(), data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            int code = errno;
            return fail("cannot write " + Quote(temporary.path()), code);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }

    struct stat existing {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    }
    if (::fchmod(fd.get(), mode) != 0) {
        int code = errno;
        return fail("cannot set the mode of " + Quote(temporary.path()), code);
    }
    if (::fsync(fd.get()) != 0) {
        int code = errno;
        return fail("cannot flush " + Quote(temporary.path()), code);
    }
    if (!fd.Close()) {
        int code = errno;
        return fail("cannot close " + Quote(temporary.path()), code);
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        int code = errno;
        return fail("cannot replace it", code);
    }
    temporary.Keep();

    // Make the rename itself durable. The new file is in place already, so a failure here is not
    // reported as a failed save.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace host
