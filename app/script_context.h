// What script commands act on: the host, its plug-ins and the project file.
#pragma once

#include <filesystem>
#include <string>

#include "app/script.h"
#include "host/aegp/host.h"
#include "host/loader/plugin_loader.h"

namespace tactline {

struct ScriptContext {
    host::aegp::Host& host;
    host::loader::PluginSet& plugins;
    // Leak lines found at quit go to the transcript and to this output (standard error).
    std::function<void(const std::string&)> warn;
};

// Ends the session as quitting the host does: the death hooks run, the plug-ins are unloaded, and
// what they did not give back is written to the transcript and to `warn`. Later calls do nothing.
void Quit(ScriptContext& context);

// Adds the host's commands: menu, render-sound, dump-memory, save, export-keyframes, wait, answer,
// answer-menu, expect-transcript, expect-no-transcript, expect-menu, activate, fail and quit.
void AddHostCommands(CommandTable& table);

}  // namespace tactline
