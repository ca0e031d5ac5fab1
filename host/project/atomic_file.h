// Replacing a file so that readers see either the old or the new contents, never a part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Writes `contents` to a new file PATH.tmp-XXXXXX in the same folder, flushes it to the disk,
// renames it over `path` and flushes the folder. A new file gets mode 0644, a replaced one keeps
// its mode. On any failure the temporary file is removed, `path` is left as it was, and `error`
// names the path, the step and the system's reason ("cannot save '/x/p.json': cannot create a
// temporary file in '/x': Permission denied").
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string& error);

}  // namespace host
