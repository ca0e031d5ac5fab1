// The compositing host's side of the plug-in interface: the basic suite and every AEGP and PF suite
// of sdk/aegp.h, served over a project (host/project) with sound rendered by host/audio.
//
// One Host exists at a time; while it lives, the suites it hands out serve it. Every handle a
// plug-in receives is a token looked up in the host's tables: a handle that was never handed out,
// one of another kind, or one already disposed of is refused with A_Err_PARAMETER (and a line on
// the diagnostics output), never followed. Every operation may be made to fail on purpose through
// Failures(). docs/suites.md describes what each operation does here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/aegp/failure_injector.h"
#include "host/audio/sound_data.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "sdk/aegp.h"

namespace host::aegp {

// AEGP_GetUniqueCommand hands out this id first, then the following ones.
inline constexpr AEGP_Command kFirstCommandId = 1000;

struct HostOptions {
    // Bytes that live memory blocks and sound data objects may hold together; none means no limit.
    std::optional<uint64_t> memoryLimit;
    // Where the host explains refused calls and failed renderings; standard error when empty.
    std::function<void(const std::string&)> diagnostics;
};

// The memory limit that applies when none is given: half of the machine's physical memory (at
// least 64 MiB), so that a project that asks for more than the machine can hold is refused with
// A_Err_ALLOC instead of taking the machine down.
uint64_t DefaultMemoryLimit();

struct MenuCommandInfo {
    AEGP_Command id = 0;
    bool inserted = false;
    std::string text;
    AEGP_MenuID menu = AEGP_Menu_NONE;
    A_long position = 0;
    bool enabled = false;
};

struct MemoryBlockInfo {
    std::string name;
    AEGP_PluginID plugin = 0;
    uint64_t size = 0;
    int locks = 0;
};

struct HostState;

// Asks the live host's failure rules about one call of `name` (counting it): the code it must
// return, or nothing. Other parts of the host (the dialog toolkit, the window system's seams) use
// this before they do the work of a call. Nothing when no host exists.
std::optional<int32_t> ShouldFail(std::string_view name);

class Host {
public:
    // The project must outlive the host. Fails (std::logic_error) while another host exists.
    explicit Host(Project& project, HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The live host, or null.
    static Host* Current();

    // The basic suite given to a plug-in's entry: AcquireSuite / ReleaseSuite by name and version.
    SPBasicSuite* BasicSuite();
    // Serves a further suite (the dialog toolkit's) through the basic suite.
    void RegisterSuite(std::string name, A_long version, const void* suite);

    FailureInjector& Failures();
    // Whether `name` is something a failure rule can name: a suite served here or one of their
    // operations, or a name added by another part of the host.
    bool IsKnownFailureName(std::string_view name) const;
    // Every name a failure rule may give, sorted: the operations and suites served so far.
    std::vector<std::string> FailureNames() const;
    void AddFailureNames(std::span<const std::string_view> names);

    // Plug-ins get ids 1, 2, ... in the order they are added; `path` names them in messages.
    AEGP_PluginID AddPlugin(std::string path);
    void SetGlobalRefcon(AEGP_PluginID plugin, AEGP_GlobalRefcon refcon);

    // ---- Menus and hooks. The hooks are called on the caller's thread, outside the host's lock.
    std::vector<MenuCommandInfo> MenuCommands() const;
    // The first inserted command with this text.
    std::optional<AEGP_Command> FindMenuCommand(std::string_view text) const;
    bool IsCommandEnabled(AEGP_Command command) const;
    // Before a menu is shown: every plug-in command is disabled, then each plug-in's update-menu
    // hook runs and enables what it offers.
    void UpdateMenus(AEGP_WindowType activeWindow = AEGP_WindType_NONE);
    // Delivers a command to the command hooks: those registered before the host's own handling
    // first, then those after it, each in registration order; each learns whether an earlier one
    // handled it. Returns whether any did.
    bool DispatchCommand(AEGP_Command command);
    // Runs each registered death hook once, in registration order, and forgets every hook: after
    // it no hook runs again.
    void RunDeathHooks();

    // ---- Memory.
    std::vector<MemoryBlockInfo> LiveMemoryBlocks() const;
    // The bytes of the most recently allocated live block of that name; false when there is none.
    bool ReadNewestMemoryBlock(std::string_view name, std::vector<uint8_t>& bytes) const;

    // ---- Sound: the rendering AEGP_RenderNewItemSoundData gives, for the host's own use (not
    // charged to the memory budget). False with `error` naming the item and the problem.
    bool RenderItemSound(ItemId item, const A_Time& start, const A_Time& duration,
                         const AEGP_SoundDataFormat& format,
                         std::unique_ptr<audio::SoundData>& sound, std::string& error);

    // ---- Changes a person makes to the project between plug-in actions (host/project/layer_edit.h),
    // each under the host's lock. Handles stay with their layers: a layer handle, and the streams,
    // effects and keyframe batches opened on it, go on naming the same layer when layers above it
    // are added or deleted; those of a deleted layer are refused from then on (disposing them still
    // works). False with `error` saying why, the project unchanged.
    bool RenameLayer(ItemId comp, size_t index, std::string name, std::string& error);
    bool DeleteLayer(ItemId comp, size_t index, std::string& error);
    bool AddLayer(ItemId comp, ItemId source, std::string& error);

    // ---- Quitting: what the plug-ins did not give back, as transcript lines
    // (`leak suite "NAME" N version=V`, `leak memory "NAME" bytes=B locks=L`, `leak stream N`, ...).
    std::vector<std::string> LeakLines() const;

    // ---- The project, for readers outside the suites (saving, exporting, scripts). Hold the lock
    // while using it: the playback thread may be in a suite call.
    std::unique_lock<std::mutex> Lock() const;
    Project& project();
    // The limits under which projects are read and saved with this host: the file size limit and
    // the host's memory limit, so that every project it saves it can open again.
    ProjectLimits ProjectReadLimits() const;
    // Whether `footage` names a sound file that cannot be opened (the item flag
    // AEGP_ItemFlag_MISSING). Call with Lock() held, as for project().
    bool IsMissing(const Footage& footage);
    // What plug-ins wrote through the keyframe suite since the last call: how many keyframes, onto
    // how many streams. Call with Lock() held.
    struct KeyframeWrites {
        uint64_t keyframes = 0;
        size_t streams = 0;
    };
    KeyframeWrites TakeKeyframeWrites();

    HostState& state() { return *state_; }

private:
    std::unique_ptr<HostState> state_;
};

}  // namespace host::aegp
