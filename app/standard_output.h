// What scripts write to standard output: the output file "-" of dump-items and export-keyframes.
// While a session has such a command, its transcript goes to standard error, so that standard
// output carries that text alone and can be piped into another program.
#pragma once

#include <span>
#include <string_view>

#include "app/script.h"

namespace tactline {

// Whether `path` names standard output ("-").
bool IsStandardOutput(std::string_view path);

// Writes the text to standard output and flushes it; false when the write fails. Every "-" output
// goes through here.
bool WriteStandardOutput(std::string_view text);

// Whether any of the commands writes its output to standard output.
bool WritesStandardOutput(std::span<const ScriptCommand> commands);

}  // namespace tactline
