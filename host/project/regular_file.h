// Reading a whole file that must be a regular file of bounded size, so that a FIFO, a device or a
// folder named by mistake (or on purpose) gives a clear error instead of blocking or reading
// without end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// The largest project file the host reads: 64 MiB, far more than a project of tens of thousands
// of keyframes needs.
inline constexpr uint64_t kMaxProjectBytes = uint64_t{64} << 20;

// Reads `path` into `text`. Refuses, with an error naming the path, a path that is not a regular
// file ("'x': is a folder, not a project file", "'x': not a regular file but a FIFO") and a file of
// more than `maxBytes` bytes. The file is opened without blocking, so a FIFO is refused rather
// than waited on. `what` names the kind of file in the errors ("project").
bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string_view what,
                     std::string& text, std::string& error);

// Why `mode` (a stat mode) is not a regular file: "is a folder", "not a regular file but a FIFO",
// ...; empty for a regular file.
std::string NotRegularReason(unsigned mode);

// The refusals of ReadRegularFile, one text on every system: `name` is the quoted path, `reason`
// what NotRegularReason (or the system's equivalent) gives, `what` the kind of file.
inline std::string NotRegularFileError(std::string_view name, std::string_view reason,
                                       std::string_view what)
{
    return std::string(name) + ": " + std::string(reason) + ", not a " + std::string(what) + " file";
}

inline std::string FileTooLargeError(std::string_view name, uint64_t maxBytes, std::string_view what)
{
    return std::string(name) + ": the file is larger than the " + std::to_string(maxBytes) +
           " bytes a " + std::string(what) + " file may hold";
}

}  // namespace host
