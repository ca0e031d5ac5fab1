/*
 * Reads a regular file of limited size into memory and words the reason for each refusal. The path
 * is opened first and the checks are made on the open descriptor, so the file that is checked is
 * the one that is read. The caller's text is replaced only when the whole file has been read; on
 * failure only the error is set.
 */
#include "host/project/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string NotRegularReason(unsigned mode)
{
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "not a regular file but a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file but a device";
    if (S_ISSOCK(mode)) return "not a regular file but a socket";
    return "not a regular file";
}

bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string_view what,
                     std::string& text, std::string& error)
{
    const std::string name = "'" + path.string() + "'";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    if (const std::string reason = NotRegularReason(info.st_mode); !reason.empty()) {
        error = NotRegularFileError(name, reason, what);
        return false;
    }
    auto tooLarge = [&] {
        error = FileTooLargeError(name, maxBytes, what);
        return false;
    };
    // Refuses by the reported size before any memory is reserved for it.
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        return tooLarge();
    }
    // The size is read again as the file is read, in case it grows meanwhile.
    std::string read;
    read.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR) continue;
            error = "cannot read " + name + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        // Tested before appending, so the buffer never exceeds the limit; a file of exactly
        // maxBytes bytes passes.
        if (read.size() + static_cast<size_t>(got) > maxBytes) {
            return tooLarge();
        }
        read.append(buffer, static_cast<size_t>(got));
    }
    text = std::move(read);
    return true;
}

}  // namespace host
