// The live session on a target without its desktop presenter (Windows, where the host runs
// scripts only): --live is refused with a clear message and adds no commands.
#include "app/live/live_session.h"

namespace tactline::live {

struct LiveSession::Impl {};

LiveSession::LiveSession(LiveSetup) {}
LiveSession::~LiveSession() = default;

bool LiveSession::Open(std::string& error)
{
    error = "this build of the host has no live session (--live): it runs scripts only";
    return false;
}

RunStatus LiveSession::Run(const CommandTable&, ScriptContext&, std::span<const ScriptCommand>,
                           const std::function<void(const std::string&)>&)
{
    return RunStatus::Error;
}

void AddLiveCommands(CommandTable&) {}

}  // namespace tactline::live
