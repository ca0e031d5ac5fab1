// The host's state behind the suites, shared by the files that implement them. Internal to
// host_aegp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "host/aegp/failure_injector.h"
#include "host/aegp/host.h"
#include "host/audio/sound_data.h"
#include "host/audio/sound_file.h"
#include "host/audio/sound_timeline.h"
#include "host/project/project.h"
#include "sdk/aegp.h"

namespace host::aegp {

// Hands out the values that handles carry: never 0 and never reused in the process, so that a
// handle kept from an earlier host is refused by a later one too.
class TokenSource {
public:
    uintptr_t Next()
    {
        static std::atomic<uintptr_t> next{0x10000};
        return next.fetch_add(16) + 16;
    }
};

// Records of one kind, found by the token their handle carries. Records never move while they
// live, so a pointer from Find stays good until Remove.
template <class T>
class HandleTable {
public:
    explicit HandleTable(TokenSource& tokens) : tokens_(tokens) {}
    // The last records found are kept as pointers into this table's own storage.
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    uintptr_t Add(T record)
    {
        const uintptr_t token = tokens_.Next();
        records_.emplace(token, std::move(record));
        return token;
    }
    T* Find(const void* handle)
    {
        const auto token = reinterpret_cast<uintptr_t>(handle);
        // A plug-in's loop asks for the same one or two handles call after call: the last two
        // found are answered without hashing. Tokens are never 0, so an empty slot never matches.
        for (const Recent& recent : recent_) {
            if (recent.token == token) return recent.record;
        }
        auto it = records_.find(token);
        if (it == records_.end()) return nullptr;
        recent_[1] = recent_[0];
        recent_[0] = Recent{token, &it->second};
        return &it->second;
    }
    bool Remove(const void* handle)
    {
        const auto token = reinterpret_cast<uintptr_t>(handle);
        for (Recent& recent : recent_) {
            if (recent.token == token) recent = Recent{};
        }
        return records_.erase(token) > 0;
    }
    // Calls `change` on every live record.
    template <class F>
    void ForEach(F&& change)
    {
        for (auto& [token, record] : records_) change(record);
    }
    size_t size() const { return records_.size(); }
    const std::unordered_map<uintptr_t, T>& records() const { return records_; }

private:
    struct Recent {
        uintptr_t token = 0;
        T* record = nullptr;
    };

    TokenSource& tokens_;
    std::unordered_map<uintptr_t, T> records_;
    Recent recent_[2];
};

template <class H>
H ToHandle(uintptr_t token)
{
    return reinterpret_cast<H>(token);
}

// A suite the basic suite serves, with the names of its operations (for failure rules).
struct SuiteDefinition {
    const char* name;
    A_long version;
    const void* table;
    std::vector<std::string_view> operations;
};

SuiteDefinition MemorySuiteDefinition();
SuiteDefinition CommandSuiteDefinition();
SuiteDefinition RegisterSuiteDefinition();
SuiteDefinition UtilitySuiteDefinition();
SuiteDefinition ItemSuiteDefinition();
SuiteDefinition CompSuiteDefinition();
SuiteDefinition LayerSuiteDefinition();
SuiteDefinition FootageSuiteDefinition();
SuiteDefinition SoundDataSuiteDefinition();
SuiteDefinition StreamSuiteDefinition();
SuiteDefinition EffectSuiteDefinition();
SuiteDefinition DynamicStreamSuiteDefinition();
SuiteDefinition KeyframeSuiteDefinition();
SuiteDefinition AdvTimeSuiteDefinition();

struct SuiteKey {
    std::string name;
    A_long version = 0;
    friend auto operator<=>(const SuiteKey&, const SuiteKey&) = default;
};

struct SuiteUse {
    uint64_t acquired = 0;
    uint64_t released = 0;
};

struct PluginRecord {
    std::string path;
    AEGP_GlobalRefcon global = nullptr;
};

struct CommandRecord {
    MenuCommandInfo info;
};

struct CommandHookRecord {
    AEGP_PluginID plugin;
    AEGP_HookPriority priority;
    AEGP_Command command;  // 0: every command
    AEGP_CommandHook hook;
    AEGP_CommandRefcon refcon;
};

struct UpdateMenuHookRecord {
    AEGP_PluginID plugin;
    AEGP_UpdateMenuHook hook;
    AEGP_UpdateMenuRefcon refcon;
};

struct DeathHookRecord {
    AEGP_PluginID plugin;
    AEGP_DeathHook hook;
    AEGP_DeathRefcon refcon;
};

// Frees what std::calloc gave.
struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct MemoryBlock {
    std::string name;
    AEGP_PluginID plugin = 0;
    uint64_t size = 0;
    // From std::calloc: zero when given, and a large block's pages are only touched as they are
    // written, so a block that is mostly never written costs only what is written.
    std::unique_ptr<uint8_t[], FreeBytes> bytes;
    int locks = 0;
    uint64_t serial = 0;  // allocation order
};

// A layer of the project: its composition's item and its index there. A record of a layer that was
// deleted keeps its composition and the index kGoneLayer, which no layer has.
inline constexpr size_t kGoneLayer = SIZE_MAX;
struct LayerAddress {
    ItemId comp = 0;
    size_t index = 0;
    friend auto operator<=>(const LayerAddress&, const LayerAddress&) = default;
};

// The effect itself as a stream: the group of its parameter streams, named as the layer shows the
// effect, with no value of its own.
struct WholeEffectRef {
    size_t effect = 0;
};
// What a stream handle stands for: one of the project's streams, or an effect itself.
using HeldStream = std::variant<LayerStreamRef, EffectParamRef, WholeEffectRef>;

struct StreamRecord {
    LayerAddress layer;
    HeldStream address;
    // The stream's description, taken when the handle is first used: what describes a stream (its
    // layer's kind and 3D switch, the sizes of its composition and source, its effect's definition)
    // stays while the project is open, as layer edits only move or remove layers.
    mutable std::optional<StreamInfo> described;
};

struct EffectRecord {
    LayerAddress layer;
    size_t index = 0;
};

struct SoundRecord {
    std::unique_ptr<audio::SoundData> data;
    int locks = 0;
};

struct KeyframeAddRecord {
    StreamRecord stream;
    uintptr_t streamToken = 0;
    // The stream's description, taken when the batch starts: what describes a stream (its layer's
    // kind and 3D switch, the sizes of its composition and source, its effect's definition) stays
    // while the project is open, as layer edits only move or remove layers.
    StreamInfo info;
    std::vector<Keyframe> reserved;  // in layer time, in the order added
};

struct HostState {
    HostState(Project& project, HostOptions options);

    Project& project;
    HostOptions options;
    mutable std::mutex mutex;  // guards everything below; FailureInjector has its own
    FailureInjector failures;

    SPBasicSuite basic{};
    std::map<SuiteKey, const void*> suites;
    std::map<SuiteKey, SuiteUse> suiteUse;
    std::set<std::string, std::less<>> failureNames;

    std::vector<PluginRecord> plugins;  // id = index + 1

    AEGP_Command nextCommand = kFirstCommandId;
    std::vector<CommandRecord> commands;
    std::vector<CommandHookRecord> commandHooks;
    std::vector<UpdateMenuHookRecord> updateMenuHooks;
    std::vector<DeathHookRecord> deathHooks;

    TokenSource tokens;

    HandleTable<MemoryBlock> memory{tokens};
    uint64_t bytesInUse = 0;  // memory blocks and sound data
    uint64_t nextBlockSerial = 1;

    // Items, compositions, layers and footage each have one fixed handle, made when first asked
    // for. Items are never added or removed; when layers are (EditLayers), every record that names a
    // layer follows it to its new index.
    HandleTable<ItemId> items{tokens};
    HandleTable<ItemId> comps{tokens};
    HandleTable<LayerAddress> layers{tokens};
    HandleTable<ItemId> footage{tokens};
    std::map<ItemId, uintptr_t> itemTokens, compTokens, footageTokens;
    // Where each item stands in project.items, so that finding an item by its id takes constant
    // time (Project::FindItem walks the list). Checked on every use and built again when the
    // items have moved, been added or been removed.
    std::unordered_map<ItemId, size_t> itemPositions;
    // The position ItemById found last, tried first and checked like any other: calls in a run
    // mostly ask for one composition.
    ItemId lastItemId = kRootFolderId;
    size_t lastItemPosition = SIZE_MAX;
    std::map<LayerAddress, uintptr_t> layerTokens;

    HandleTable<StreamRecord> streams{tokens};
    HandleTable<EffectRecord> effects{tokens};
    HandleTable<SoundRecord> sounds{tokens};
    HandleTable<KeyframeAddRecord> keyframeAdds{tokens};
    // The storage of an ended batch, kept for the next one so that a plug-in writing stream after
    // stream does not grow a new buffer for each; at most kSpareKeyframes keyframes' worth is kept.
    static constexpr size_t kSpareKeyframes = size_t{1} << 16;
    std::vector<Keyframe> spareKeyframes;
    // Keyframes that committed batches wrote since the last TakeKeyframeWrites, and the streams
    // they went onto (told apart by address).
    uint64_t keyframesWritten = 0;
    std::set<const void*> streamsWritten;
    // Stream values handed out and not yet disposed of, by the stream token they carry. A count
    // that falls to 0 stays while its stream handle lives, so that a plug-in reading one value after
    // another does not make and free an entry for each; it goes when the handle is disposed.
    std::map<uintptr_t, uint64_t> liveStreamValues;

    std::map<std::filesystem::path, std::shared_ptr<const audio::SoundFile>> soundFiles;

    // The stereo rendering made in the same pass as a mono one, waiting for the stereo request of
    // the same span that a plug-in loading both renderings makes next (see RenderItemSoundData).
    // Charged to the budget while it waits; given up when any other rendering is asked for and
    // when the budget needs its room.
    struct PreparedSound {
        ItemId item{};
        A_Time start{};
        A_Time duration{};
        double rate = 0.0;
        audio::SoundSource source;  // what the item's sound was when it was rendered
        std::unique_ptr<audio::SoundData> stereo;
    };
    std::unique_ptr<PreparedSound> preparedSound;

    // ---- Helpers for the suites (called with `mutex` held).

    // Writes a line to the diagnostics output.
    void Diagnose(const std::string& message) const;
    // Refuses a call: explains why and returns A_Err_PARAMETER.
    A_Err Refuse(std::string_view operation, const std::string& why) const;
    bool IsPlugin(AEGP_PluginID id) const { return id >= 1 && static_cast<size_t>(id) <= plugins.size(); }

    // Memory accounting shared by memory blocks and sound data. A prepared stereo rendering is
    // given up to make room before `bytes` are refused.
    bool FitsBudget(uint64_t bytes);
    void DropPreparedSound();

    // Fixed handles of project objects.
    AEGP_ItemH ItemHandle(ItemId id);
    AEGP_CompH CompHandle(ItemId id);
    AEGP_LayerH LayerHandle(LayerAddress address);
    AEGP_FootageH FootageHandle(ItemId id);

    // The item of an id, or null; constant time while the project's items stay where they are.
    Item* ItemById(ItemId id);

    // Project objects from handles; null for a handle that is not a live one of that kind.
    Item* FindItem(AEGP_ItemH handle);
    Item* FindComp(AEGP_CompH handle);  // the composition's item
    Layer* FindLayer(AEGP_LayerH handle, LayerAddress* address = nullptr);
    Item* FindFootageItem(AEGP_FootageH handle);

    Composition& CompOf(const LayerAddress& address);
    Layer& LayerAt(const LayerAddress& address);
    // The effect of a live effect handle, or null (also when its layer was deleted).
    Effect* FindEffect(AEGP_EffectRefH handle, EffectRecord** record = nullptr);

    // After the layers of composition `comp` changed: moves every layer handle, stream, effect and
    // keyframe batch of that composition from index i to `moved(i)`, or marks it gone when that
    // gives kGoneLayer.
    void MoveLayers(ItemId comp, const std::function<size_t(size_t)>& moved);

    // The active item: the project's, else its first composition; null when neither exists.
    Item* ActiveItem();
    // The sound file of a footage item, opened once and kept.
    std::shared_ptr<const audio::SoundFile> SoundFileOf(const Footage& footage);
};

HostState* CurrentState();

// Runs one host operation for a plug-in: finds the live host, applies failure injection, takes the
// host's lock and turns exceptions into error codes, so that nothing unwinds across the C boundary.
template <class F>
A_Err Serve(const char* operation, F&& body) noexcept
{
    HostState* state = CurrentState();
    if (!state) return A_Err_GENERIC;
    try {
        if (auto code = state->failures.ShouldFail(operation)) return *code;
        std::lock_guard lock(state->mutex);
        return body(*state);
    } catch (const std::bad_alloc&) {
        return A_Err_ALLOC;
    } catch (...) {
        return A_Err_GENERIC;
    }
}

// Copies `text` into a caller's buffer of `size` bytes, zero-terminated and cut to fit without
// splitting a UTF-8 sequence.
void CopyName(std::string_view text, A_char* buffer, size_t size);

// Conversions between the SDK's time record and the project's.
inline Time ToTime(const A_Time& t) { return Time{t.value, t.scale}; }
inline A_Time ToATime(const Time& t) { return A_Time{t.value, t.scale}; }

}  // namespace host::aegp

namespace host::aegp {

// The item's length: a composition's, footage's own, or a sound file's (0 when unknown).
Time ItemLength(HostState& s, const Item& item);

// Renders the item's sound over (start, duration) of its own time in `format`, as
// AEGP_RenderNewItemSoundData does, charging the result to the memory budget when `charge` is set.
// The rendering's own buffers (decoded files, mix, resampling) are charged either way.
// A charged mono rendering is made in one pass with the stereo one of the same span, which waits
// in `preparedSound` for the stereo request a plug-in loading both makes next.
// On failure returns the host error code with `error` explaining it.
A_Err RenderItemSoundData(HostState& s, const Item& item, const A_Time& start, const A_Time& duration,
                          const AEGP_SoundDataFormat& format, bool charge,
                          std::unique_ptr<audio::SoundData>& out, std::string& error);

}  // namespace host::aegp

namespace host::aegp {

// A stream record resolved to the project's stream and its description. An effect itself has no
// stream of the project: `stream` is null, and the description says that it holds no value and
// cannot vary.
struct ResolvedStream {
    Stream* stream = nullptr;
    const StreamInfo* info = nullptr;  // the record's description, valid while the call is served
};
bool ResolveStream(HostState& s, const StreamRecord& record, ResolvedStream& out);
// The project's stream of a record without its description, or null when it is gone or the record
// stands for an effect itself, which holds no value.
Stream* FindRecordStream(HostState& s, const StreamRecord& record);

// The SDK's stream type code for a project stream type.
AEGP_StreamType StreamTypeCode(StreamType type);
// Values between the project's four numbers and the SDK's union, by stream type.
AEGP_StreamVal ToStreamVal(StreamType type, const StreamValue& value);
StreamValue FromStreamVal(StreamType type, const AEGP_StreamVal& value);

}  // namespace host::aegp
