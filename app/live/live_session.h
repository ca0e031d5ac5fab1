// A live session: tactline-host as a desktop program (`--live`). The presenter shows every winlite
// window on the desktop; this side, on the user-interface thread, delivers what a person does as the
// winlite messages that scripts send, lets the person answer message boxes, popup menus and popup
// lists (queued answers still go first, for scripts), shows the host's own window and runs the
// script commands, whose waits take real input meanwhile. docs/host.md, "Live sessions".
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/script.h"
#include "app/script_context.h"

namespace tactline::live {

struct LiveSetup {
    std::optional<std::string> projectPath;  // the project given; "Save" writes it
    std::string projectError;                // why it did not load: shown, and nothing is saved
};

class LiveSession {
public:
    explicit LiveSession(LiveSetup setup);
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Opens the display; false with an error naming the display variables when there is none.
    bool Open(std::string& error);
    // Shows the host window, runs the commands with live input, then (unless a command quit or
    // failed) lets the person work until the host window is closed. The caller quits afterwards.
    RunStatus Run(const CommandTable& table, ScriptContext& context, std::span<const ScriptCommand> commands,
                  const std::function<void(const std::string&)>& report);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Adds the commands of a live session: `wait` taking real input, `wait-until MS COMMAND ARGS...`
// and `expect-status "TEXT"`. They fail outside a running live session.
void AddLiveCommands(CommandTable& table);

}  // namespace tactline::live
