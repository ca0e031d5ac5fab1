// The project file: JSON, { "format": "tactline-project", "version": 1, ... }, described in
// docs/project-format.md. Loading checks everything and reports the first problem with the file,
// the JSON pointer of the value at fault (or the line and column of a syntax error) and what is
// wrong; saving writes everything the model holds so that loading the saved file gives an equal
// project, and replaces the file atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/project/project.h"
#include "host/project/regular_file.h"

namespace host {

inline constexpr std::string_view kProjectFormat = "tactline-project";
inline constexpr int kProjectVersion = 1;

// What reading a project may take: the size of its file, and the memory its reading holds at its
// peak (the parsed document and the project built from it, counted as ProjectReadingBytes does;
// none means no bound). Saving refuses a project whose text breaks either bound, so that every
// file the host saves opens again under the same limits.
struct ProjectLimits {
    uint64_t maxBytes = kMaxProjectBytes;
    std::optional<uint64_t> maxMemory;
};

// The memory that reading `text` takes by the loader's count: the text, and a generous bound on
// the parsed document, doubled for the project built from it. Linear in the text; builds nothing.
uint64_t ProjectReadingBytes(std::string_view text);

// Whether `text` can be read under `limits`; otherwise `why` says which bound it breaks.
bool FitsProjectLimits(std::string_view text, const ProjectLimits& limits, std::string& why);

// Reads and checks a project file. Relative sound file paths are resolved against the file's
// folder. On failure returns false, leaves `project` as it was and sets `error`, e.g.
//   "song.json:12:20: /items/3/layers/0/inPoint: time 3000000000 s does not fit in 32 bits"
//   "song.json:4:17: JSON syntax error: ..."
// A file larger than `limits.maxBytes`, or whose reading would take more memory than
// `limits.maxMemory`, is refused before it is parsed into anything.
bool LoadProject(const std::filesystem::path& path, Project& project, std::string& error,
                 const ProjectLimits& limits = {});

// The same from text; `path` names the file in messages and gives the folder for relative paths.
bool ParseProject(std::string_view text, const std::filesystem::path& path, Project& project,
                  std::string& error, const ProjectLimits& limits = {});

// The file text for a project to be saved as `path`: sound files inside that file's folder are
// written relative to it, others as absolute paths. Throws nlohmann::json::type_error for a text
// that is not valid UTF-8, which SaveProject refuses instead.
std::string ProjectToText(const Project& project, const std::filesystem::path& path);

// Writes the project to `path` atomically (see WriteFileAtomically). A project whose text could
// not be read again under `limits` is refused before anything is written, and so is a text that a
// project file cannot hold (a sound file path in a folder whose name is not valid UTF-8), with its
// place: "cannot save 'p.json': /items/0/file: the text \"/x/\\xFF/beat.wav\" is not valid UTF-8,
// ...". On failure the old file is untouched and `error` names the path and the reason.
bool SaveProject(const Project& project, const std::filesystem::path& path, std::string& error,
                 const ProjectLimits& limits = {});

}  // namespace host
