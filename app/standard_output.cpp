/*
 * Matches the path "-", writes text through C stdio and scans a command list for outputs sent
 * there.
 */
#include "app/standard_output.h"

#include <cstdio>

namespace tactline {

bool IsStandardOutput(std::string_view path) { return path == "-"; }

bool WriteStandardOutput(std::string_view text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands first so that it runs even after a short write; buffered text may fail only
    // here.
    return std::fflush(stdout) == 0 && written;
}

bool WritesStandardOutput(std::span<const ScriptCommand> commands)
{
    // The commands whose last argument is their output file.
    static constexpr std::string_view kWriters[] = {"dump-items", "export-keyframes"};
    for (const ScriptCommand& command : commands) {
        for (std::string_view writer : kWriters) {
            // The empty check must precede back(); a "-" in an earlier argument does not count.
            if (command.name == writer && !command.args.empty() && IsStandardOutput(command.args.back().text)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace tactline
