// Host scripts: any text parses into commands or fails with "FILE:LINE: ..." naming the script.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_commands.h"
#include "app/script.h"
#include "app/script_context.h"

// Parses the fuzz text against the host and dialog commands, and aborts when a failure's message
// does not start with the script's name and a colon.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first run and kept for the life of the process, so later runs pay only for
    // parsing.
    static const tactline::CommandTable* table = [] {
        auto* made = new tactline::CommandTable;
        tactline::AddHostCommands(*made);
        tactline::AddDialogCommands(*made);
        return made;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tactline::ScriptCommand> commands;
    std::string error;
    if (!tactline::ParseScript(text, "fuzz.script", *table, commands, error) &&
        error.rfind("fuzz.script:", 0) != 0) {
        std::abort();
    }
    return 0;
}
