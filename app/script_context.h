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

// Adds the host's commands: menu, render-sound, dump-memory, save, export-keyframes, wait,
// wait-until (with `table`'s commands to wait for), answer, answer-menu, expect-transcript,
// expect-no-transcript, expect-menu, activate, fail and quit, and the layer edits of
// AddLayerCommands.
void AddHostCommands(CommandTable& table);

// Adds the commands that change a composition's layers as a person would between two plug-in
// actions: rename-layer, delete-layer and add-layer (app/layer_commands.cpp).
void AddLayerCommands(CommandTable& table);

// A text in double quotes, escaped as the transcript escapes it, for messages.
std::string Quoted(std::string_view text);

// The first item of the project with this name; a ScriptError naming `command` when there is none.
// Hold the host's lock.
const host::Item& FindItemNamed(host::Project& project, const std::string& name, std::string_view command);

}  // namespace tactline
