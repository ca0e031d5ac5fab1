// The host's careful file reading and saving (host/project/regular_file.h, atomic_file.h) on
// Windows, where a file is opened by CreateFileA and replaced by MoveFileExA.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "host/project/atomic_file.h"
#include "host/project/regular_file.h"
#include "host/platform/win32_system_message.h"

#include <sys/stat.h>

namespace host {
namespace {

using platform::SystemMessage;

// Reads and saves whole files through Win32 calls, returning false with a readable `error` when a
// step fails. The reader turns away folders and non-disk files before it asks for a size, then
// collects the bytes in a local string and hands them over only when all were read. The saver
// works in a fixed order: check the target, create a sibling file, write, flush, close, then move
// it over the target, so a failure before the move leaves the old contents in place. Both keep
// their open file in the same owning wrapper.
std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Sole owner of a Win32 handle. It cannot be copied, because two owners would close the same
// handle twice. INVALID_HANDLE_VALUE marks it as empty.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    // Closes early so that the caller can see a failure, which the destructor would drop. The
    // member is emptied first, so the destructor does not close the handle again.
    bool Close()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE handle_;
};

// Why the thing at `path` (attributes `attributes`, opened as `file`) is not a regular file.
std::string NotRegularFileReason(DWORD attributes, HANDLE file)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return "is a folder";
    }
    // Without an open handle there is no type to ask for, so it counts as a disk file and yields
    // the empty reason, meaning no objection.
    switch (file != INVALID_HANDLE_VALUE ? GetFileType(file) : FILE_TYPE_DISK) {
    case FILE_TYPE_DISK: return {};
    case FILE_TYPE_PIPE: return "not a regular file but a FIFO";
    case FILE_TYPE_CHAR: return "not a regular file but a device";
    default: return "not a regular file";
    }
}

}  // namespace

// Classifies the file type bits of a stat mode; an empty result means a regular file.
std::string NotRegularReason(unsigned mode)
{
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "not a regular file but a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file but a device";
    return "not a regular file";
}

// `text` changes only on success. A file of exactly `maxBytes` is accepted, and an empty file
// gives an empty text.
bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string_view what,
                     std::string& text, std::string& error)
{
    const std::string name = Quote(path);
    const DWORD attributes = GetFileAttributesA(path.string().c_str());
    // Checked before opening, since CreateFileA with these flags fails on a folder and would
    // report only a general access error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = name + ": is a folder, not a " + std::string(what) + " file";
        return false;
    }
    Handle file(CreateFileA(path.string().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        error = "cannot open " + name + ": " + SystemMessage(GetLastError());
        return false;
    }
    if (const std::string reason = NotRegularFileReason(attributes, file.get()); !reason.empty()) {
        error = NotRegularFileError(name, reason, what);
        return false;
    }
    auto tooLarge = [&] {
        error = FileTooLargeError(name, maxBytes, what);
        return false;
    };
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        error = "cannot read " + name + ": " + SystemMessage(GetLastError());
        return false;
    }
    if (static_cast<uint64_t>(size.QuadPart) > maxBytes) return tooLarge();
    std::string read;
    read.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            error = "cannot read " + name + ": " + SystemMessage(GetLastError());
            return false;
        }
        if (got == 0) break;
        // The file may grow after its size was taken, so the limit is checked again. With a limit
        // of 100000 and 65536 bytes already read, a further 40000 would make 105536 and is
        // refused.
        if (read.size() + got > maxBytes) return tooLarge();
        read.append(buffer, got);
    }
    text = std::move(read);
    return true;
}

// Windows has no signal for a write past a size limit: a failed write is reported by the writer.
void IgnoreFileSizeSignal() {}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string& error)
{
    auto fail = [&](const std::string& step, DWORD code) {
        error = "cannot save " + Quote(path) + ": " + step + ": " + SystemMessage(code);
        return false;
    };
    auto refuse = [&](const std::string& why) {
        error = "cannot save " + Quote(path) + ": " + why;
        return false;
    };

    const std::string target = path.string();
    const DWORD attributes = GetFileAttributesA(target.c_str());
    // A target that does not exist yet has no attributes and passes.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refuse("it is not a regular file");
        if (attributes & FILE_ATTRIBUTE_READONLY) return refuse("it is read-only");
    }
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    // A new file beside the target, named as on Linux, which only this save opens.
    std::string temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    for (unsigned attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        // The mask keeps 24 bits, hence six hex digits. Tick 1, process 4 and attempt 0 give
        // 39F28D.
        std::snprintf(suffix, sizeof suffix, "%06lX",
                      (GetTickCount() * 2654435761u + GetCurrentProcessId() * 40503u + attempt) & 0xFFFFFFu);
        temporary = target + ".tmp-" + suffix;
        created = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        // Taken at once, before another call can replace the thread's last error. Only a name
        // already in use is worth another try.
        code = GetLastError();
        if (created == INVALID_HANDLE_VALUE && code != ERROR_FILE_EXISTS) break;
    }
    if (created == INVALID_HANDLE_VALUE) {
        return fail("cannot create a temporary file in " + Quote(folder), code);
    }
    Handle file(created);
    struct Remover {
        const std::string* path;
        ~Remover()
        {
            if (path) DeleteFileA(path->c_str());
        }
    } remover{&temporary};

    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so larger contents go in pieces of at most 1 GiB: 2.5
        // GiB takes pieces of 1, 1 and 0.5.
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file.get(), data, chunk, &written, nullptr)) {
            return fail("cannot write " + Quote(temporary), GetLastError());
        }
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(file.get())) return fail("cannot flush " + Quote(temporary), GetLastError());
    // The file was opened without sharing, so it has to be closed before it can be renamed.
    if (!file.Close()) return fail("cannot close " + Quote(temporary), GetLastError());
    if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return fail("cannot replace it", GetLastError());
    }
    remover.path = nullptr;
    return true;
}

}  // namespace host
