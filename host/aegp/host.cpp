/*
 * Runs the plug-in side of the host: publishes the suite tables, keeps the commands and hooks that
 * plug-ins register, calls those hooks, and reports what was not given back. Constructing a Host
 * builds the HostState, which files the built-in suites, and then makes both reachable through
 * process-wide pointers, since the suite functions get no host argument. Most shared state is
 * guarded by the state's mutex. Plug-in hooks are called after it is released, on copies, because
 * a hook calls back into suites that lock it again.
 */
#include "host/aegp/host.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "host/aegp/host_state.h"
#include "host/platform/platform.h"

namespace host::aegp {
namespace {

// Both are set by Host's constructor and cleared by its destructor. They are atomic because they
// are read without the mutex, which lives inside the state they lead to.
std::atomic<HostState*> gCurrentState{nullptr};
std::atomic<Host*> gCurrentHost{nullptr};

// Looks a suite up by exact name and version. A failure rule is asked first, so an injected
// failure returns the rule's code, leaves *suite null and counts no acquisition.
SPErr AcquireSuite(const char* name, A_long version, const void** suite)
{
    HostState* state = CurrentState();
    if (!state) return kSPSuiteNotFoundError;
    if (!name || !suite) return kSPBadParameterError;
    // The caller is a plug-in behind a C function table, so exceptions, such as a failed
    // allocation for the key, end here as an error code.
    try {
        *suite = nullptr;
        // A rule naming the suite makes its acquisition fail.
        if (auto code = state->failures.ShouldFail(name)) return *code;
        std::lock_guard lock(state->mutex);
        auto it = state->suites.find(SuiteKey{name, version});
        if (it == state->suites.end()) {
            state->Diagnose(std::string("AcquireSuite: no suite \"") + name + "\" version " +
                            std::to_string(version));
            return kSPSuiteNotFoundError;
        }
        // Counted only on success; LeakLines compares this with the releases.
        ++state->suiteUse[it->first].acquired;
        *suite = it->second;
        return kSPNoError;
    } catch (...) {
        return kSPBadParameterError;
    }
}

SPErr ReleaseSuite(const char* name, A_long version)
{
    HostState* state = CurrentState();
    if (!state) return kSPSuiteNotFoundError;
    if (!name) return kSPBadParameterError;
    try {
        std::lock_guard lock(state->mutex);
        const SuiteKey key{name, version};
        if (!state->suites.contains(key)) {
            state->Diagnose(std::string("ReleaseSuite: no suite \"") + name + "\" version " +
                            std::to_string(version));
            return kSPSuiteNotFoundError;
        }
        SuiteUse& use = state->suiteUse[key];
        // Refusing a surplus release keeps `released` from passing `acquired`, so the difference
        // that LeakLines prints cannot drop below zero.
        if (use.released >= use.acquired) {
            state->Diagnose(std::string("ReleaseSuite: \"") + name + "\" version " +
                            std::to_string(version) + " released more often than acquired");
            return kSPBadParameterError;
        }
        ++use.released;
        return kSPNoError;
    } catch (...) {
        return kSPBadParameterError;
    }
}

std::string Quoted(std::string_view text)
{
    return "\"" + platform::EscapeTranscriptText(text) + "\"";
}

}  // namespace

HostState* CurrentState() { return gCurrentState.load(); }

// Without a host there are no rules, so nothing fails.
std::optional<int32_t> ShouldFail(std::string_view name)
{
    HostState* state = CurrentState();
    return state ? state->failures.ShouldFail(name) : std::nullopt;
}

HostState::HostState(Project& project, HostOptions options)
    : project(project), options(std::move(options))
{
    // These two functions are the plug-in's way in; the other tables are reached through
    // AcquireSuite.
    basic.AcquireSuite = &AcquireSuite;
    basic.ReleaseSuite = &ReleaseSuite;
    const SuiteDefinition definitions[] = {
        MemorySuiteDefinition(),   CommandSuiteDefinition(),  RegisterSuiteDefinition(),
        UtilitySuiteDefinition(),  ItemSuiteDefinition(),     CompSuiteDefinition(),
        LayerSuiteDefinition(),    FootageSuiteDefinition(),  SoundDataSuiteDefinition(),
        StreamSuiteDefinition(),   EffectSuiteDefinition(),   KeyframeSuiteDefinition(),
        AdvTimeSuiteDefinition(),  DynamicStreamSuiteDefinition(),
    };
    for (const SuiteDefinition& definition : definitions) {
        // The key is name and version together, so several versions of a suite can be offered side
        // by side, while a failure rule knows the name alone.
        suites[SuiteKey{definition.name, definition.version}] = definition.table;
        failureNames.emplace(definition.name);
        for (std::string_view operation : definition.operations) failureNames.emplace(operation);
    }
}

// Often called with the mutex held, as in AcquireSuite, so a diagnostics callback must not call a
// Host method that locks it.
void HostState::Diagnose(const std::string& message) const
{
    if (options.diagnostics) {
        options.diagnostics(message);
    } else {
        std::fprintf(stderr, "host: %s\n", message.c_str());
    }
}

// Returns the error as well as reporting it, so that a suite function can refuse in one return
// statement.
A_Err HostState::Refuse(std::string_view operation, const std::string& why) const
{
    Diagnose(std::string(operation) + ": " + why);
    return A_Err_PARAMETER;
}

// Half of the physical memory, but at least 64 MiB. With 16 GiB the limit is 8 GiB; with 100 MiB
// half would be 50, so 64 is used. sysconf gives -1 when it cannot tell, and then the smallest
// limit applies.
uint64_t DefaultMemoryLimit()
{
    constexpr uint64_t kSmallest = uint64_t{64} << 20;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kSmallest;
    return std::max(kSmallest, static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2);
}

// Only tests whether the bytes fit; nothing is reserved, so bytesInUse has to be raised
// separately. Without a limit everything fits.
bool HostState::FitsBudget(uint64_t bytes)
{
    if (!options.memoryLimit) return true;
    const uint64_t limit = *options.memoryLimit;
    // Comparing with what is left, not adding, avoids overflow for a huge request. With a limit of
    // 100 and 70 in use, 30 fits and 31 does not. The first test keeps the subtraction from
    // wrapping.
    auto fits = [&] { return bytesInUse <= limit && bytes <= limit - bytesInUse; };
    // The prepared sound is given up only when the request would not fit otherwise.
    if (!fits()) DropPreparedSound();
    return fits();
}

void HostState::DropPreparedSound()
{
    if (!preparedSound) return;
    // The size is read from the sound, so this must come before the reset.
    bytesInUse -= preparedSound->stereo->byteCount();
    preparedSound.reset();
}

// `size` counts the terminating zero, and a size of 0 writes nothing. A text that is too long is
// cut at a whole UTF-8 character: "aé" is three bytes, and with a size of 3 the cut would fall
// inside "é", so only "a" is copied.
void CopyName(std::string_view text, A_char* buffer, size_t size)
{
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    // Step back over the continuation bytes of a sequence that would be cut.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
}

// ---- Host ----------------------------------------------------------------------------------------

Host::Host(Project& project, HostOptions options)
    : state_(std::make_unique<HostState>(project, std::move(options)))
{
    // The exchange succeeds only while no host is published. A second one throws and leaves the
    // first in place; its own state is freed with the member, and the destructor does not run.
    HostState* expected = nullptr;
    if (!gCurrentState.compare_exchange_strong(expected, state_.get())) {
        throw std::logic_error("a host exists already");
    }
    gCurrentHost.store(this);
}

Host::~Host()
{
    // The pointers are cleared in the body, before the member state_ is destroyed, so that they do
    // not lead to a dead state.
    gCurrentHost.store(nullptr);
    gCurrentState.store(nullptr);
}

Host* Host::Current() { return gCurrentHost.load(); }

SPBasicSuite* Host::BasicSuite() { return &state_->basic; }

void Host::RegisterSuite(std::string name, A_long version, const void* suite)
{
    std::lock_guard lock(state_->mutex);
    // Inserted before the next line moves the name away.
    state_->failureNames.insert(name);
    // An entry with the same name and version is replaced. Only the address is kept, so the table
    // must outlive its use by plug-ins.
    state_->suites[SuiteKey{std::move(name), version}] = suite;
}

// No lock is taken here, since the injector guards its rules with its own mutex.
FailureInjector& Host::Failures() { return state_->failures; }

std::vector<std::string> Host::FailureNames() const
{
    std::lock_guard lock(state_->mutex);
    return std::vector<std::string>(state_->failureNames.begin(), state_->failureNames.end());
}

bool Host::IsKnownFailureName(std::string_view name) const
{
    std::lock_guard lock(state_->mutex);
    return state_->failureNames.find(name) != state_->failureNames.end();
}

void Host::AddFailureNames(std::span<const std::string_view> names)
{
    std::lock_guard lock(state_->mutex);
    for (std::string_view name : names) state_->failureNames.emplace(name);
}

AEGP_PluginID Host::AddPlugin(std::string path)
{
    std::lock_guard lock(state_->mutex);
    state_->plugins.push_back(PluginRecord{std::move(path), nullptr});
    // An id is the position plus one: the first plug-in gets 1, and lookups use plugins[plugin -
    // 1]. Removing or reordering entries would change the meaning of ids already given out.
    return static_cast<AEGP_PluginID>(state_->plugins.size());
}

void Host::SetGlobalRefcon(AEGP_PluginID plugin, AEGP_GlobalRefcon refcon)
{
    std::lock_guard lock(state_->mutex);
    // An unknown id is ignored without a report.
    if (state_->IsPlugin(plugin)) state_->plugins[plugin - 1].global = refcon;
}

std::vector<MenuCommandInfo> Host::MenuCommands() const
{
    std::lock_guard lock(state_->mutex);
    std::vector<MenuCommandInfo> result;
    // Commands that are not in a menu are listed too; `inserted` tells them apart.
    for (const CommandRecord& command : state_->commands) result.push_back(command.info);
    return result;
}

std::optional<AEGP_Command> Host::FindMenuCommand(std::string_view text) const
{
    std::lock_guard lock(state_->mutex);
    for (const CommandRecord& command : state_->commands) {
        // When two inserted commands share a text, the one created first is found.
        if (command.info.inserted && command.info.text == text) return command.info.id;
    }
    return std::nullopt;
}

bool Host::IsCommandEnabled(AEGP_Command id) const
{
    std::lock_guard lock(state_->mutex);
    for (const CommandRecord& command : state_->commands) {
        if (command.info.id == id) return command.info.enabled;
    }
    return false;
}

namespace {

// An error is only written to the transcript. The hooks after the failing one still run.
void ReportHookError(std::string_view kind, AEGP_PluginID plugin, A_Err err)
{
    if (err == A_Err_NONE) return;
    platform::AppendTranscript("hook-error " + std::string(kind) + " plugin=" +
                              std::to_string(plugin) + " code=" + std::to_string(err));
}

// Reads the plug-in list, so it is called with the mutex held. An unknown id gives null.
AEGP_GlobalRefcon GlobalOf(const HostState& state, AEGP_PluginID plugin)
{
    return state.IsPlugin(plugin) ? state.plugins[plugin - 1].global : nullptr;
}

}  // namespace

void Host::UpdateMenus(AEGP_WindowType activeWindow)
{
    std::vector<std::pair<UpdateMenuHookRecord, AEGP_GlobalRefcon>> hooks;
    {
        std::lock_guard lock(state_->mutex);
        // Every command starts disabled, and the hooks below enable those that apply now. A
        // command that no hook enables stays disabled.
        for (CommandRecord& command : state_->commands) command.info.enabled = false;
        for (const UpdateMenuHookRecord& hook : state_->updateMenuHooks) {
            // Hook and refcon are copied, so a hook that registers another cannot disturb the loop
            // below; the new one first runs at the next update.
            hooks.emplace_back(hook, GlobalOf(*state_, hook.plugin));
        }
    }
    for (const auto& [hook, global] : hooks) {
        ReportHookError("update-menu", hook.plugin, hook.hook(global, hook.refcon, activeWindow));
    }
}

bool Host::DispatchCommand(AEGP_Command command)
{
    std::vector<std::pair<CommandHookRecord, AEGP_GlobalRefcon>> hooks;
    {
        std::lock_guard lock(state_->mutex);
        // One pass for each priority puts all hooks with AEGP_HP_BeforeAE ahead of those with
        // AEGP_HP_AfterAE, and keeps the order of registration within each.
        for (AEGP_HookPriority priority : {AEGP_HP_BeforeAE, AEGP_HP_AfterAE}) {
            for (const CommandHookRecord& hook : state_->commandHooks) {
                if (hook.priority == priority && (hook.command == 0 || hook.command == command)) {
                    hooks.emplace_back(hook, GlobalOf(*state_, hook.plugin));
                }
            }
        }
    }
    bool handled = false;
    for (const auto& [hook, global] : hooks) {
        // Fresh for each hook, so a hook can mark the command as handled but cannot take back an
        // earlier mark.
        A_Boolean handledHere = 0;
        // Later hooks still run after the command is handled and learn of it from the flag. If the
        // second of three hooks handles it, they are passed 0, 0 and 1.
        const A_Err err = hook.hook(global, hook.refcon, command, hook.priority, handled ? 1 : 0,
                                    &handledHere);
        ReportHookError("command", hook.plugin, err);
        if (handledHere) handled = true;
    }
    return handled;
}

void Host::RunDeathHooks()
{
    std::vector<std::pair<DeathHookRecord, AEGP_GlobalRefcon>> hooks;
    {
        std::lock_guard lock(state_->mutex);
        for (const DeathHookRecord& hook : state_->deathHooks) {
            hooks.emplace_back(hook, GlobalOf(*state_, hook.plugin));
        }
        // After the death hooks no hook of any kind runs again: the plug-ins are about to go.
        state_->deathHooks.clear();
        state_->commandHooks.clear();
        state_->updateMenuHooks.clear();
    }
    // The copies run after the lists were emptied, so a second call of RunDeathHooks finds nothing
    // unless a hook was registered since.
    for (const auto& [hook, global] : hooks) {
        ReportHookError("death", hook.plugin, hook.hook(global, hook.refcon));
    }
}

std::vector<MemoryBlockInfo> Host::LiveMemoryBlocks() const
{
    std::lock_guard lock(state_->mutex);
    std::vector<std::pair<uint64_t, MemoryBlockInfo>> blocks;
    for (const auto& [token, block] : state_->memory.records()) {
        blocks.emplace_back(block.serial,
                            MemoryBlockInfo{block.name, block.plugin, block.size, block.locks});
    }
    // Sorted by serial, the same number that decides the newest block below, so the order does not
    // depend on how the table stores its records.
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MemoryBlockInfo> result;
    for (auto& block : blocks) result.push_back(std::move(block.second));
    return result;
}

bool Host::ReadNewestMemoryBlock(std::string_view name, std::vector<uint8_t>& bytes) const
{
    std::lock_guard lock(state_->mutex);
    const MemoryBlock* newest = nullptr;
    for (const auto& [token, block] : state_->memory.records()) {
        if (block.name == name && (!newest || block.serial > newest->serial)) newest = &block;
    }
    // `bytes` is left as it was when no live block has the name.
    if (!newest) return false;
    bytes.assign(newest->bytes.get(), newest->bytes.get() + newest->size);
    return true;
}

// Suites come first, then memory blocks by serial, then one total for each other kind that is not
// zero. A suite acquired three times and released once gives a line with 2. No lines means that
// everything counted here was given back.
std::vector<std::string> Host::LeakLines() const
{
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> lines;
    for (const auto& [key, use] : state_->suiteUse) {
        if (use.acquired != use.released) {
            lines.push_back("leak suite " + Quoted(key.name) + " " +
                            std::to_string(use.acquired - use.released) +
                            " version=" + std::to_string(key.version));
        }
    }
    std::vector<std::pair<uint64_t, const MemoryBlock*>> live;
    for (const auto& [token, block] : state_->memory.records()) live.emplace_back(block.serial, &block);
    std::sort(live.begin(), live.end());
    for (const auto& [serial, block] : live) {
        lines.push_back("leak memory " + Quoted(block->name) + " bytes=" + std::to_string(block->size) +
                        " locks=" + std::to_string(block->locks));
    }
    auto count = [&](std::string_view kind, size_t n) {
        if (n > 0) lines.push_back("leak " + std::string(kind) + " " + std::to_string(n));
    };
    uint64_t values = 0;
    // The table holds a count for each token, so the total is their sum and not the number of
    // entries.
    for (const auto& [token, n] : state_->liveStreamValues) values += n;
    count("stream", state_->streams.size());
    count("stream-value", values);
    count("effect", state_->effects.size());
    count("sound-data", state_->sounds.size());
    count("keyframe-add", state_->keyframeAdds.size());
    return lines;
}

bool Host::RenderItemSound(ItemId id, const A_Time& start, const A_Time& duration,
                           const AEGP_SoundDataFormat& format,
                           std::unique_ptr<audio::SoundData>& sound, std::string& error)
{
    // Held for the whole rendering, so the item cannot be changed by another thread that takes the
    // same lock; such threads wait until it ends.
    std::lock_guard lock(state_->mutex);
    const Item* item = state_->project.FindItem(id);
    if (!item) {
        error = "no item " + std::to_string(id);
        return false;
    }
    return RenderItemSoundData(*state_, *item, start, duration, format, false, sound, error) ==
           A_Err_NONE;
}

// For callers that need several steps under one lock, since project(), IsMissing and
// TakeKeyframeWrites do not take it themselves. While the result is held, the same thread must not
// call a Host method that locks, because a std::mutex cannot be locked twice.
std::unique_lock<std::mutex> Host::Lock() const { return std::unique_lock(state_->mutex); }

Project& Host::project() { return state_->project; }

bool Host::IsMissing(const Footage& footage)
{
    const std::shared_ptr<const audio::SoundFile> file = state_->SoundFileOf(footage);
    // Footage without a sound file is not missing; only a file that exists as an object but is not
    // ok counts.
    return file && !file->ok();
}

Host::KeyframeWrites Host::TakeKeyframeWrites()
{
    // The counts are taken before the reset, so each call reports the writes since the previous
    // one.
    const KeyframeWrites writes{state_->keyframesWritten, state_->streamsWritten.size()};
    state_->keyframesWritten = 0;
    state_->streamsWritten.clear();
    return writes;
}

ProjectLimits Host::ProjectReadLimits() const { return ProjectLimits{kMaxProjectBytes, state_->options.memoryLimit}; }

}  // namespace host::aegp
