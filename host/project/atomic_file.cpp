#include "host/project/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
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

// Follows symbolic links from `path` to the file they end at, which need not exist yet. A
// relative link is read from the folder of the link. False, with `code`, for a loop or a link that
// cannot be read.
bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target, int& code)
{
    constexpr int kMostLinks = 40;  // as the kernel's own limit
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;
        }
        if (hops == kMostLinks) {
            code = ELOOP;
            return false;
        }
        std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            code = errno;
            return false;
        }
        const std::filesystem::path link(std::string(buffer.data(), static_cast<size_t>(length)));
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

}  // namespace

void IgnoreFileSizeSignal()
{
    static const bool done = [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL) {
            ::signal(SIGXFSZ, SIG_IGN);
        }
        return true;
    }();
    (void)done;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string& error)
{
    auto fail = [&](const std::string& step, int code) {
        error = "cannot save " + Quote(path) + ": " + step + ": " + std::generic_category().message(code);
        return false;
    };

    auto refuse = [&](const std::string& why) {
        error = "cannot save " + Quote(path) + ": " + why;
        return false;
    };

    // A symbolic link is written through: its target is replaced and the link stays a link.
    std::filesystem::path target;
    int linkCode = 0;
    if (!ResolveLinks(path, target, linkCode)) {
        return fail("cannot follow its symbolic links", linkCode);
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        const std::string named = target == path ? std::string("it") : Quote(target);
        if (!S_ISREG(existing.st_mode)) {
            return refuse(named + " is not a regular file");
        }
        // Root may write anything, so the mode bits decide too: a file nobody may write stays.
        if ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
            return refuse(named + " is read-only");
        }
        if (existing.st_nlink > 1) {
            return refuse(named + " has " + std::to_string(existing.st_nlink) +
                          " hard links, which replacing it would split");
        }
    }

    IgnoreFileSizeSignal();
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = target.string() + ".tmp-XXXXXX";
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

    // The replacement keeps the file's mode, and its owner and group where that is permitted
    // (only root may give a file away; anyone may keep their own).
    const mode_t mode = exists ? existing.st_mode & 07777 : 0644;
    if (::fchmod(fd.get(), mode) != 0) {
        int code = errno;
        return fail("cannot set the mode of " + Quote(temporary.path()), code);
    }
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Neither the owner nor the group can be kept: the file becomes the saver's own.
        } else {
            ::fchmod(fd.get(), mode);  // chown clears the set-user-id and set-group-id bits
        }
    }
    if (::fsync(fd.get()) != 0) {
        int code = errno;
        return fail("cannot flush " + Quote(temporary.path()), code);
    }
    if (!fd.Close()) {
        int code = errno;
        return fail("cannot close " + Quote(temporary.path()), code);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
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
