// The project file: JSON, { "format": "tactline-project", "version": 1, ... }, described in
// docs/project-format.md. Loading checks everything and reports the first problem with the file,
// the JSON pointer of the value at fault (or the line and column of a syntax error) and what is
// wrong; saving writes everything the model holds so that loading the saved file gives an equal
// project, and replaces the file atomically.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/project/project.h"

namespace host {

inline constexpr std::string_view kProjectFormat = "tactline-project";
inline constexpr int kProjectVersion = 1;

// Reads and checks a project file. Relative sound file paths are resolved against the file's
// folder. On failure returns false, leaves `project` as it was and sets `error`, e.g.
//   "song.json: /items/3/layers/0/inPoint: time 3000000000/1 does not fit in 32 bits"
//   "song.json:4:17: JSON syntax error: ..."
bool LoadProject(const std::filesystem::path& path, Project& project, std::string& error);

// The same from text; `path` names the file in messages and gives the folder for relative paths.
bool ParseProject(std::string_view text, const std::filesystem::path& path, Project& project,
                  std::string& error);

// The file text for a project to be saved as `path`: sound files inside that file's folder are
// written relative to it, others as absolute paths. Throws nlohmann::json::type_error for a text
// that is not valid UTF-8, which SaveProject refuses instead.
std::string ProjectToText(const Project& project, const std::filesystem::path& path);

// Writes the project to `path` atomically (see WriteFileAtomically). On failure the old file is
// untouched and `error` names the path and the system's reason. A text that a project file cannot
// hold (a sound file path in a folder whose name is not valid UTF-8) fails the save with its place:
// "cannot save 'p.json': /items/0/file: the text \"/x/\\xFF/beat.wav\" is not valid UTF-8, ...".
bool SaveProject(const Project& project, const std::filesystem::path& path, std::string& error);

}  // namespace host
