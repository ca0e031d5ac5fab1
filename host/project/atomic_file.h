// Replacing a file so that readers see either the old or the new contents, never a part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Writes `contents` to a new file beside the target (TARGET.tmp-XXXXXX), flushes it to the disk,
// renames it over the target and flushes the folder, as careful editors do:
// - a symbolic link is followed to its target, which is replaced; the link stays a link;
// - a replaced file keeps its mode, and its owner and group where the system permits;
// - a target that exists and is not a regular file (a folder, a device, a FIFO, a socket) is
//   refused, and so is a read-only one (no write permission for anyone, or none for this user)
//   and one with more than one hard link, which a rename would split;
// - a new file gets mode 0644.
// - a write past the process's file-size limit (`ulimit -f`) fails with "File too large" instead of
//   ending the process (see IgnoreFileSizeSignal).
// On any failure the temporary file is removed, the target is left as it was, and `error` names
// the path, the step and the reason ("cannot save '/x/p.json': cannot create a temporary file in
// '/x': Permission denied", "cannot save '/x/p.json': it is read-only").
// A write past the file-size limit raises SIGXFSZ, whose default action ends the process without a
// word, mid-save. This sets SIGXFSZ to be ignored (once, and only while it has its default action),
// so that such a write fails with EFBIG and the writer reports it.
void IgnoreFileSizeSignal();

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string& error);

}  // namespace host
