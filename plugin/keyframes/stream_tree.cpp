#include "plugin/keyframes/stream_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"

namespace {

// Shown once a project change has rebuilt the visible tree, since the rebuild clears the targets.
const char kNoStreamSelected[] = "No Stream Selected";
const char kInvalidStream[] = "Invalid Stream Selected";
const char kMultipleStreams[] = "- Multiple Streams Selected -";

// Stands in the low 16 bits of a reference for a layer stream with several dimensions. It shares
// its range with the effect parameter indices, so parameter 255 cannot be told apart from it and
// gets no entry.
constexpr uint16_t kMultiDimensional = 255;
// Layer stream ids 0 to 31 are tried on each layer; an id the host calls illegal for the layer is
// passed over without an error.
constexpr int32_t kLayerStreamIds = 32;
// The largest index that fits the 16 bits a StreamRef keeps for the parameter.
constexpr A_long kHighestParamIndex = 0xFFFF;
// A text of up to 23 bytes is shown whole. A longer one keeps 19 bytes and gains three dots, 22 in
// all, so the shortened form also fits a buffer made for a whole one.
constexpr size_t kLabelWhole = 23;
constexpr size_t kLabelKept = 19;

// The host suites that building a tree calls.
struct TreeSuites {
    CallbackSuites scope;
    const AEGP_CompSuite7* comp = nullptr;
    const AEGP_LayerSuite8* layer = nullptr;
    const AEGP_StreamSuite4* stream = nullptr;
    const AEGP_EffectSuite1* effect = nullptr;
    const AEGP_DynamicStreamSuite1* dynamicStream = nullptr;
};

// Each suite that cannot be had is reported with the message of its first call.
bool AcquireTreeSuites(TreeSuites& t)
{
    A_Err err = A_Err_NONE;
    t.comp = UseCompSuite(t.scope, err);
    if (Failed(err, kCompFromItemError)) {
        return false;
    }
    t.layer = UseLayerSuite(t.scope, err);
    if (Failed(err, kLayerCountError)) {
        return false;
    }
    t.stream = UseStreamSuite(t.scope, err);
    if (Failed(err, kLegalityError)) {
        return false;
    }
    t.effect = UseEffectSuite(t.scope, err);
    if (Failed(err, kEffectCountError)) {
        return false;
    }
    t.dynamicStream = UseDynamicStreamSuite(t.scope, err);
    return !Failed(err, kEffectStreamRefError);
}

// Appends an entry with a text and a reference at the end of the list.
ADMListEntryRef AppendEntry(ADMHierarchyListRef list, const char* text, StreamRef ref)
{
    const ToolkitSuites& adm = gData->adm;
    ADMListEntryRef entry = adm.hierarchyList->InsertEntry(list, kADMEndOfList);
    adm.listEntry->SetText(entry, text);
    // The list keeps a signed ID. A streamIndex of 128 or more sets the top bit and makes the ID
    // negative; the cast back in OnStreamTreeNotify restores the same 32 bits.
    adm.listEntry->SetID(entry, static_cast<ADMInt32>(ref));
    return entry;
}

// Gives an entry its child list, collapsed, and returns that list.
ADMHierarchyListRef AddChildList(ADMListEntryRef entry)
{
    const ToolkitSuites& adm = gData->adm;
    ADMHierarchyListRef children = adm.listEntry->CreateChildList(entry);
    adm.listEntry->Expand(entry, false);
    return children;
}

// A group entry (reference 0) with its collapsed child list.
ADMHierarchyListRef AppendGroup(ADMHierarchyListRef list, const char* text)
{
    return AddChildList(AppendEntry(list, text, 0));
}

bool IsMultiDimensional(AEGP_StreamType type)
{
    // Relies on the SDK numbering the four spatial and plain 3D and 2D types in one unbroken run,
    // from ThreeD_SPATIAL to TwoD.
    return type >= AEGP_StreamType_ThreeD_SPATIAL && type <= AEGP_StreamType_TwoD;
}

// Appends a stream's entry by the naming table: "N (U)" with the dimensions named after it and
// listed below it. Types other than the numeric ones get no entry.
void AppendNamedStream(ADMHierarchyListRef list, const char* name, const char* units,
                       AEGP_StreamType type, StreamRef ref)
{
    // SetDimensionFlags reads only the first letter of these texts, so a new wording must still
    // begin with X, Y, Z, L or R. Two-dimensional streams use the first two entries of this table.
    static const char* const kXyz[] = {"X Only", "Y Only", "Z Only"};
    static const char* const kLeftRight[] = {"Left Only", "Right Only"};
    const char* suffix = "";
    const char* const* dimensions = nullptr;
    int32_t dimensionCount = 0;
    if (type == AEGP_StreamType_ThreeD_SPATIAL || type == AEGP_StreamType_ThreeD) {
        suffix = " - X,Y,& Z";
        dimensions = kXyz;
        dimensionCount = 3;
    } else if (type == AEGP_StreamType_TwoD_SPATIAL || type == AEGP_StreamType_TwoD) {
        // Decibel units, and only "dB" spelt so, make a pair of sound channels.
        const bool decibels = units[0] == 'd' && units[1] == 'B';
        suffix = decibels ? " - Left & Right" : " - X & Y";
        dimensions = decibels ? kLeftRight : kXyz;
        dimensionCount = 2;
    } else if (type != AEGP_StreamType_OneD) {
        // A stream of another type, such as a colour, is left out without an error, and the walk
        // goes on.
        return;
    }
    char text[kEntryTextSize];
    // A plain 2D stream named Scale in percent becomes "Scale (percent) - X & Y" with the children
    // "X Only" and "Y Only". A text too long for the buffer is cut, in both trees alike, so the
    // comparison still matches.
    std::snprintf(text, sizeof text, "%s (%s)%s", name, units, suffix);
    ADMListEntryRef entry = AppendEntry(list, text, ref);
    if (dimensionCount > 0) {
        ADMHierarchyListRef children = AddChildList(entry);
        for (int32_t d = 0; d < dimensionCount; ++d) {
            // Dimension entries carry reference 0; the click handler finds their stream through
            // the reference of the parent entry.
            AppendEntry(children, dimensions[d], 0);
        }
    }
}

// Reads an open stream's units, type and name, with English forced, and appends its entry. A layer
// stream (paramIndex < 0) packs 255 for several dimensions and 0 for one; an effect parameter packs
// its index. A reference that would read as "no stream" gets no entry.
bool AppendStream(TreeSuites& t, AEGP_StreamRefH stream, ADMHierarchyListRef list,
                  A_long paramIndex, int32_t layerIndex, int32_t streamIndex)
{
    A_char units[AEGP_MAX_STREAM_UNITS_SIZE] = {};
    A_Err err = t.stream->AEGP_GetStreamUnitsText(stream, true, units);
    if (Failed(err, kUnitsError)) {
        return false;
    }
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    err = t.stream->AEGP_GetStreamType(stream, &type);
    if (Failed(err, kStreamTypeError)) {
        return false;
    }
    A_char name[AEGP_MAX_STREAM_NAME_SIZE] = {};
    err = t.stream->AEGP_GetStreamName(stream, true, name);
    if (Failed(err, kStreamNameError)) {
        return false;
    }
    const uint32_t low = paramIndex < 0 ? (IsMultiDimensional(type) ? kMultiDimensional : 0)
                                        : static_cast<uint32_t>(paramIndex);
    const StreamRef ref =
        PackStreamRef(low, static_cast<uint32_t>(layerIndex), static_cast<uint32_t>(streamIndex));
    if (ref != 0) {
        AppendNamedStream(list, name, units, type, ref);
    }
    return true;
}

// Disposes a stream; a failure is reported only when nothing went wrong before.
bool DisposeAfter(TreeSuites& t, AEGP_StreamRefH stream, bool ok, const char* message)
{
    // The stream is released before `ok` is looked at. The short circuit then keeps Failed from
    // being called for the release when an earlier call has already been reported, so the user
    // sees the first error only.
    const A_Err disposed = t.stream->AEGP_DisposeStream(stream);
    return ok && !Failed(disposed, message);
}

// A legal layer stream that can vary gets its entry under "Properties"; the stream is disposed in
// every case.
bool AddLayerStream(TreeSuites& t, ADMHierarchyListRef properties, AEGP_LayerH layer,
                    int32_t layerIndex, AEGP_LayerStream id)
{
    A_Boolean legal = 0;
    A_Err err = t.stream->AEGP_IsStreamLegal(layer, id, &legal);
    if (Failed(err, kLegalityError)) {
        return false;
    }
    // An illegal id is no failure: returning true lets AddLayer go on to the next id.
    if (!legal) {
        return true;
    }
    AEGP_StreamRefH stream = nullptr;
    err = t.stream->AEGP_GetNewLayerStream(gData->pluginId, layer, id, &stream);
    if (Failed(err, kNewLayerStreamError)) {
        return false;
    }
    // From here on the stream is owned, so failures are carried in `ok` to the single release at
    // the end instead of returning early.
    A_Boolean canVary = 0;
    err = t.stream->AEGP_CanVaryOverTime(stream, &canVary);
    bool ok = !Failed(err, kCanVaryError);
    if (ok && canVary) {
        // The index -1 marks a layer stream and makes AppendStream pack 0 or 255 in the low half.
        ok = AppendStream(t, stream, properties, -1, layerIndex, id);
    }
    return DisposeAfter(t, stream, ok, kDisposeStreamError);
}

bool IsAdmittedParam(PF_ParamType type)
{
    // Parameter kinds outside this list, colours and popups among them, are stepped over without
    // an entry. Group starts and ends are handled before this test is made.
    return type == PF_Param_SLIDER || type == PF_Param_FIX_SLIDER || type == PF_Param_ANGLE ||
           type == PF_Param_CHECKBOX || type == PF_Param_POINT;
}

// A parameter index that a StreamRef holds and reads back as an effect parameter.
bool IsAddressableParam(A_long index)
{
    // Index 255 would read back as a multi-dimensional layer stream, and 65536 would be cut to 0
    // by the 16-bit mask. Such parameters get no entry, but the walk still counts them.
    return index != kMultiDimensional && index <= kHighestParamIndex;
}

// Declared ahead because the two functions call each other, one level of recursion for each nested
// parameter group. `counter` is passed by reference so that the outer level resumes where the
// inner one stopped.
bool AddEffectParameters(TreeSuites& t, ADMHierarchyListRef list, AEGP_EffectRefH effect,
                         A_long count, A_long& counter, int32_t layerIndex, int32_t effectIndex);

// One parameter of the walk: a group start nests the following parameters up to its group end,
// which `groupEnd` reports; an admitted parameter that can vary gets its entry.
bool AddEffectParameter(TreeSuites& t, ADMHierarchyListRef list, AEGP_EffectRefH effect,
                        A_long count, A_long& counter, int32_t layerIndex, int32_t effectIndex,
                        bool& groupEnd)
{
    AEGP_StreamRefH stream = nullptr;
    A_Err err = t.stream->AEGP_GetNewEffectStreamByIndex(gData->pluginId, effect, counter, &stream);
    // No stream was obtained, so there is nothing to release on this return; the later failures
    // run through DisposeAfter.
    if (Failed(err, kEffectStreamError)) {
        return false;
    }
    A_Boolean canVary = 0;
    PF_ParamType type = PF_Param_LAYER;
    PF_ParamDefUnion definition{};
    err = t.stream->AEGP_CanVaryOverTime(stream, &canVary);
    bool ok = !Failed(err, kCanVaryError);
    if (ok) {
        err = t.effect->AEGP_GetEffectParamUnionByIndex(gData->pluginId, effect, counter, &type,
                                                        &definition);
        ok = !Failed(err, kParamUnionError);
    }
    if (ok && type == PF_Param_GROUP_START) {
        // The group's parameters follow its start; the nested walk ends on the group's end.
        ++counter;
        // The name is read from the stream of the group start, which is still open although
        // `counter` has moved on. That stream stays open during the nested walk and is released
        // when the group is done.
        A_char name[AEGP_MAX_STREAM_NAME_SIZE] = {};
        err = t.stream->AEGP_GetStreamName(stream, true, name);
        ok = !Failed(err, kStreamNameError);
        if (ok) {
            ADMHierarchyListRef group = AppendGroup(list, name);
            ok = AddEffectParameters(t, group, effect, count, counter, layerIndex, effectIndex);
        }
    } else if (ok && type == PF_Param_GROUP_END) {
        // `counter` is left on the group end, and the caller ends its level when it sees the flag.
        groupEnd = true;
    } else if (ok && IsAdmittedParam(type) && canVary && IsAddressableParam(counter)) {
        // `counter` goes into the reference as the parameter's index on the effect, whatever the
        // depth of nesting, so VerifyTarget can open the same stream with it.
        ok = AppendStream(t, stream, list, counter, layerIndex, effectIndex);
    }
    return DisposeAfter(t, stream, ok, kDisposeStreamError);
}

// Walks the effect's parameters from `counter` into `list`, one counter for every level: it stops
// at the end of the parameters or on a group end, which it leaves for the enclosing level to step
// past. Parameter 0, the effect's input layer, is never walked.
bool AddEffectParameters(TreeSuites& t, ADMHierarchyListRef list, AEGP_EffectRefH effect,
                         A_long count, A_long& counter, int32_t layerIndex, int32_t effectIndex)
{
    // With a group start at 3, parameters at 4 and 5 and the group end at 6, the nested walk
    // begins at 4 and returns with the counter on 6. The increment in the enclosing level then
    // moves to 7. If the parameters run out inside a group, each enclosing level ends on this test
    // as well.
    while (counter < count) {
        bool groupEnd = false;
        if (!AddEffectParameter(t, list, effect, count, counter, layerIndex, effectIndex,
                                groupEnd)) {
            return false;
        }
        if (groupEnd) {
            return true;
        }
        ++counter;
    }
    return true;
}

// Whether the effect's own name, as its stream gives it (cut to the stream name buffer), is the
// installed effect's name as that buffer would hold it: the host cuts a name at the buffer's end,
// stepping back to the start of a UTF-8 sequence, so a long installed name still counts as kept.
bool IsInstalledName(const char* ownName, const char* installedName)
{
    const size_t length = std::strlen(installedName);
    size_t kept = std::min<size_t>(length, AEGP_MAX_STREAM_NAME_SIZE - 1);
    if (kept < length) {
        while (kept > 0 && (static_cast<unsigned char>(installedName[kept]) & 0xC0) == 0x80) {
            --kept;
        }
    }
    return std::strlen(ownName) == kept && std::strncmp(ownName, installedName, kept) == 0;
}

// Reads the effect's own name, the name the layer shows for it, from the stream of the effect
// itself; the stream is disposed in every case.
bool ReadOwnEffectName(TreeSuites& t, AEGP_EffectRefH effect, A_char* name)
{
    AEGP_StreamRefH stream = nullptr;
    const A_Err err =
        t.dynamicStream->AEGP_GetNewStreamRefForEffect(gData->pluginId, effect, &stream);
    if (Failed(err, kEffectStreamRefError)) {
        return false;
    }
    const A_Err named = t.stream->AEGP_GetStreamName(stream, true, name);
    return DisposeAfter(t, stream, !Failed(named, kStreamNameError), kDisposeStreamError);
}

// The effect's entry under "Effects", with its parameters. It shows the effect's own name where a
// person gave it one, and otherwise the installed effect's name, whole; NumberAlikeEffects then
// tells apart the entries that still read the same.
bool FillEffect(TreeSuites& t, ADMHierarchyListRef effects, AEGP_EffectRefH effect,
                int32_t layerIndex, int32_t effectIndex)
{
    AEGP_InstalledEffectKey key = 0;
    A_Err err = t.effect->AEGP_GetInstalledKeyFromLayerEffect(effect, &key);
    if (Failed(err, kInstalledKeyError)) {
        return false;
    }
    A_char name[AEGP_MAX_EFFECT_NAME_SIZE] = {};
    err = t.effect->AEGP_GetEffectName(key, name);
    if (Failed(err, kEffectNameError)) {
        return false;
    }
    A_char ownName[AEGP_MAX_STREAM_NAME_SIZE] = {};
    if (!ReadOwnEffectName(t, effect, ownName)) {
        return false;
    }
    const bool renamed = ownName[0] != '\0' && !IsInstalledName(ownName, name);
    ADMHierarchyListRef params = AppendGroup(effects, renamed ? ownName : name);
    A_long count = 0;
    err = t.stream->AEGP_GetEffectNumParamStreams(effect, &count);
    if (Failed(err, kParamCountError)) {
        return false;
    }
    A_long counter = 1;
    return AddEffectParameters(t, params, effect, count, counter, layerIndex, effectIndex);
}

bool AddEffect(TreeSuites& t, ADMHierarchyListRef effects, AEGP_LayerH layer, int32_t layerIndex,
               int32_t effectIndex)
{
    AEGP_EffectRefH effect = nullptr;
    A_Err err = t.effect->AEGP_GetLayerEffectByIndex(gData->pluginId, layer, effectIndex, &effect);
    if (Failed(err, kEffectByIndexError)) {
        return false;
    }
    // Filling is kept in its own function so that its early returns all come back here, where the
    // effect is released whatever the result.
    const bool ok = FillEffect(t, effects, effect, layerIndex, effectIndex);
    const A_Err disposed = t.effect->AEGP_DisposeEffect(effect);
    return ok && !Failed(disposed, kDisposeEffectError);
}

// Entries of one layer's effects that read the same (two "Slider Control"s, or an effect renamed
// after another's kind) each get " #N" after their text, N the effect's position on the layer
// counted from 1, as the host numbers effects in its keyframe text. An effect whose text is
// already unique keeps it unchanged. The entry at position i is effect i: every effect listed has
// its entry, in order.
void NumberAlikeEffects(ADMHierarchyListRef effects)
{
    const ADMHierarchyListSuite3* lists = gData->adm.hierarchyList;
    const ADMListEntrySuite4* entries = gData->adm.listEntry;
    const ADMInt32 count = std::min<ADMInt32>(lists->NumberOfEntries(effects), kMaxTreeEffects);
    // An effect's text is a name of either kind, which fits the larger buffer.
    static_assert(AEGP_MAX_EFFECT_NAME_SIZE >= AEGP_MAX_STREAM_NAME_SIZE);
    char texts[kMaxTreeEffects][AEGP_MAX_EFFECT_NAME_SIZE];
    for (ADMInt32 i = 0; i < count; ++i) {
        entries->GetText(lists->GetEntry(effects, i), texts[i], AEGP_MAX_EFFECT_NAME_SIZE);
    }
    for (ADMInt32 i = 0; i < count; ++i) {
        bool alike = false;
        for (ADMInt32 j = 0; j < count && !alike; ++j) {
            alike = j != i && std::strcmp(texts[i], texts[j]) == 0;
        }
        if (alike) {
            char numbered[kEntryTextSize];
            std::snprintf(numbered, sizeof numbered, "%.*s #%d", AEGP_MAX_EFFECT_NAME_SIZE - 1,
                          texts[i], static_cast<int>(i + 1));
            entries->SetText(lists->GetEntry(effects, i), numbered);
        }
    }
}

// The layer's name as the host shows it: its own name, or its source's while it was not renamed.
const char* ShownLayerName(const char* sourceName, const char* layerName)
{
    return layerName[0] ? layerName : sourceName;
}

// "source - (layer)" with the layer's name as the host shows it; a layer without a source (a
// camera, a light) by its name alone.
void FormatLayerEntry(const char* sourceName, const char* layerName, char* text, size_t size)
{
    const char* shown = ShownLayerName(sourceName, layerName);
    if (sourceName[0]) {
        std::snprintf(text, size, "%s - (%s)", sourceName, shown);
    } else {
        std::snprintf(text, size, "%s", shown);
    }
}

// The layer's entry with its "Properties" and "Effects".
bool AddLayer(TreeSuites& t, ADMHierarchyListRef top, AEGP_CompH comp, int32_t layerIndex)
{
    AEGP_LayerH layer = nullptr;
    A_Err err = t.layer->AEGP_GetCompLayerByIndex(comp, layerIndex, &layer);
    if (Failed(err, kLayerByIndexError)) {
        return false;
    }
    A_char layerName[AEGP_MAX_LAYER_NAME_SIZE] = {};
    A_char sourceName[AEGP_MAX_LAYER_NAME_SIZE] = {};
    err = t.layer->AEGP_GetLayerName(layer, layerName, sourceName);
    if (Failed(err, kLayerNameError)) {
        return false;
    }
    char text[kEntryTextSize];
    FormatLayerEntry(sourceName, layerName, text, sizeof text);
    ADMListEntryRef layerEntry = AppendEntry(top, text, 0);
    // The layer itself, which a text cannot tell from a new layer of the same names.
    gData->adm.listEntry->SetUserData(layerEntry, layer);
    ADMHierarchyListRef groups = AddChildList(layerEntry);
    ADMHierarchyListRef properties = AppendGroup(groups, "Properties");
    for (AEGP_LayerStream id = 0; id < kLayerStreamIds; ++id) {
        if (!AddLayerStream(t, properties, layer, layerIndex, id)) {
            return false;
        }
    }
    ADMHierarchyListRef effects = AppendGroup(groups, "Effects");
    A_long effectCount = 0;
    err = t.effect->AEGP_GetLayerNumEffects(layer, &effectCount);
    if (Failed(err, kEffectCountError)) {
        return false;
    }
    const A_long listed = std::min<A_long>(effectCount, kMaxTreeEffects);
    for (A_long e = 0; e < listed; ++e) {
        if (!AddEffect(t, effects, layer, layerIndex, e)) {
            return false;
        }
    }
    NumberAlikeEffects(effects);
    return true;
}

void EmptyList(ADMHierarchyListRef list)
{
    const ADMHierarchyListSuite3* lists = gData->adm.hierarchyList;
    // The count is read once and the first entry is removed that many times, since the remaining
    // entries move up after each removal.
    for (ADMInt32 n = lists->NumberOfEntries(list); n > 0; --n) {
        lists->RemoveEntry(list, 0);
    }
}

bool ToolkitReady()
{
    const ToolkitSuites& adm = gData->adm;
    // TopList and OnStreamTreeNotify rely on this test, so the code behind them calls these suites
    // without checking the pointers again.
    return adm.item && adm.hierarchyList && adm.listEntry && adm.list && adm.entry;
}

ADMHierarchyListRef TopList(ADMItemRef tree)
{
    // Null stands both for a missing tree item and for a toolkit that is not ready; callers treat
    // the two alike.
    return tree && ToolkitReady() ? gData->adm.item->GetHierarchyList(tree) : nullptr;
}

bool SameText(const char* a, const char* b)
{
    // Upper and lower case count as equal, and texts that differ only after kComparedCharacters
    // characters do too. The casts are needed because tolower is undefined for negative char
    // values, which bytes above 127 can be.
    for (int32_t i = 0; i < kComparedCharacters; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return false;
        }
        if (ca == 0) {
            return true;
        }
    }
    return true;
}

bool SameEntryText(ADMListEntryRef a, ADMListEntryRef b)
{
    char ta[kEntryTextSize] = {};
    char tb[kEntryTextSize] = {};
    gData->adm.listEntry->GetText(a, ta, kEntryTextSize);
    gData->adm.listEntry->GetText(b, tb, kEntryTextSize);
    return SameText(ta, tb);
}

// The whole texts, as the host gives them: a name is cut by the host only at its own limit.
bool SameWholeText(ADMListEntryRef a, ADMListEntryRef b)
{
    char ta[kEntryTextSize] = {};
    char tb[kEntryTextSize] = {};
    gData->adm.listEntry->GetText(a, ta, kEntryTextSize);
    gData->adm.listEntry->GetText(b, tb, kEntryTextSize);
    return std::strcmp(ta, tb) == 0;
}

// What an entry of a layer's subtree addresses, without the layer: its reference with the layer
// bits cleared, or for a dimension entry that of the stream entry that holds it.
StreamRef LayerFreeRef(ADMListEntryRef entry)
{
    const ADMListEntrySuite4* entries = gData->adm.listEntry;
    StreamRef ref = static_cast<StreamRef>(entries->GetID(entry));
    if (ref == 0) {
        ADMHierarchyListRef holder = entries->GetList(entry);
        ADMListEntryRef parent =
            holder ? gData->adm.hierarchyList->GetParentEntry(holder) : nullptr;
        ref = parent ? static_cast<StreamRef>(entries->GetID(parent)) : 0;
    }
    return ref & ~(StreamRef{0xFFu} << 16);
}

ADMHierarchyListRef LayerChildren(int32_t layerIndex)
{
    ADMHierarchyListRef top = TopList(gData->streams.streamTreeItem);
    const ToolkitSuites& adm = gData->adm;
    if (!top || layerIndex < 0 || layerIndex >= adm.hierarchyList->NumberOfEntries(top)) {
        return nullptr;
    }
    return adm.listEntry->GetChildList(adm.hierarchyList->GetEntry(top, layerIndex));
}

// The target's layer in the chosen composition, through the given messages.
bool FindTargetLayer(const AEGP_CompSuite7* comps, const AEGP_LayerSuite8* layers,
                     AEGP_ItemH compItem, const StreamTarget& target, const char* compMessage,
                     const char* layerMessage, AEGP_LayerH& layer)
{
    AEGP_CompH comp = nullptr;
    A_Err err = comps->AEGP_GetCompFromItem(compItem, &comp);
    if (Failed(err, compMessage)) {
        return false;
    }
    // The composition is also stored in the shared span state, and this happens before the layer
    // lookup, so it holds even when that lookup fails.
    gData->span.comp = comp;
    err = layers->AEGP_GetCompLayerByIndex(comp, target.layerIndex, &layer);
    return !Failed(err, layerMessage);
}

// "Layer: " and the layer's source name, a line break, "Stream: " and the description, both
// shortened.
bool LabelTarget(AEGP_ItemH compItem, const StreamTarget& target, const char* description)
{
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const AEGP_CompSuite7* comps = UseCompSuite(suites, err);
    if (Failed(err, kGetCompFromItemError)) {
        return false;
    }
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kGetCompLayerByIndexError)) {
        return false;
    }
    AEGP_LayerH layer = nullptr;
    if (!FindTargetLayer(comps, layers, compItem, target, kGetCompFromItemError,
                         kGetCompLayerByIndexError, layer)) {
        return false;
    }
    // The label shows empty names rather than refuse a pick over them.
    A_char layerName[AEGP_MAX_LAYER_NAME_SIZE] = {};
    A_char sourceName[AEGP_MAX_LAYER_NAME_SIZE] = {};
    layers->AEGP_GetLayerName(layer, layerName, sourceName);
    char source[kLabelWhole + 1];
    char stream[kLabelWhole + 1];
    // A layer without a source goes by its own name.
    ShortenForLabel(sourceName[0] ? sourceName : ShownLayerName(sourceName, layerName), source,
                    sizeof source);
    ShortenForLabel(description, stream, sizeof stream);
    char label[2 * kLabelWhole + 32];
    std::snprintf(label, sizeof label, "Layer: %s\nStream: %s", source, stream);
    SetTargetLabel(label);
    return true;
}

// Opens the target's stream on its layer, reads its properties and releases it again.
bool VerifyTarget(AEGP_ItemH compItem, const StreamTarget& target)
{
    TreeSuites t;
    A_Err err = A_Err_NONE;
    t.comp = UseCompSuite(t.scope, err);
    if (Failed(err, kCompFromItemError)) {
        return false;
    }
    t.layer = UseLayerSuite(t.scope, err);
    if (Failed(err, kLayerByIndexError)) {
        return false;
    }
    t.stream = UseStreamSuite(t.scope, err);
    if (Failed(err, kVerifyLayerStreamError)) {
        return false;
    }
    t.effect = UseEffectSuite(t.scope, err);
    if (Failed(err, kVerifyEffectError)) {
        return false;
    }
    AEGP_LayerH layer = nullptr;
    if (!FindTargetLayer(t.comp, t.layer, compItem, target, kCompFromItemError, kLayerByIndexError,
                         layer)) {
        return false;
    }
    AEGP_EffectRefH effect = nullptr;
    AEGP_StreamRefH stream = nullptr;
    if (target.kind == kTargetLayerStream) {
        err = t.stream->AEGP_GetNewLayerStream(gData->pluginId, layer, target.streamIndex, &stream);
        if (Failed(err, kVerifyLayerStreamError)) {
            return false;
        }
    } else {
        err = t.effect->AEGP_GetLayerEffectByIndex(gData->pluginId, layer, target.streamIndex,
                                                   &effect);
        if (Failed(err, kVerifyEffectError)) {
            return false;
        }
        err = t.stream->AEGP_GetNewEffectStreamByIndex(gData->pluginId, effect, target.paramIndex,
                                                       &stream);
        if (Failed(err, kVerifyEffectStreamError)) {
            t.effect->AEGP_DisposeEffect(effect);
            return false;
        }
    }
    AEGP_StreamFlags flags = 0;
    A_FpLong minimum = 0.0;
    A_FpLong maximum = 0.0;
    err = t.stream->AEGP_GetStreamProperties(stream, &flags, &minimum, &maximum);
    bool ok =
        DisposeAfter(t, stream, !Failed(err, kVerifyPropertiesError), kVerifyDisposeStreamError);
    if (effect) {
        const A_Err disposed = t.effect->AEGP_DisposeEffect(effect);
        ok = ok && !Failed(disposed, kVerifyDisposeEffectError);
    }
    return ok;
}

// The dimension flags of a dimension entry, from the first letter of its text.
void SetDimensionFlags(StreamTarget& target, char letter)
{
    // Left shares the flag of X and Right that of Y, because a sound pair is stored as the first
    // two components of its stream. All three flags are assigned, so nothing remains from an
    // earlier target in the slot.
    target.useX = letter == 'X' || letter == 'L';
    target.useY = letter == 'Y' || letter == 'R';
    target.useZ = letter == 'Z';
}

}  // namespace

StreamRef PackStreamRef(uint32_t paramIndex, uint32_t layerIndex, uint32_t streamIndex)
{
    // The masks drop higher bits without a warning: layer 256 would pack as layer 0. Callers must
    // keep the indices within 16, 8 and 8 bits.
    return (paramIndex & 0xFFFFu) | ((layerIndex & 0xFFu) << 16) | ((streamIndex & 0xFFu) << 24);
}

void UnpackStreamRef(StreamRef ref, uint16_t& paramIndex, uint8_t& layerIndex, uint8_t& streamIndex)
{
    paramIndex = static_cast<uint16_t>(ref & 0xFFFFu);
    layerIndex = static_cast<uint8_t>((ref >> 16) & 0xFFu);
    streamIndex = static_cast<uint8_t>((ref >> 24) & 0xFFu);
}

bool IsLayerStreamRef(StreamRef ref)
{
    // Reference 0 passes this test too, so callers must first rule out entries that are no stream.
    const uint32_t low = ref & 0xFFFFu;
    return low == 0 || low == kMultiDimensional;
}

void ShortenForLabel(const char* text, char* out, int32_t size)
{
    if (size <= 0) {
        return;
    }
    // Length is counted in bytes. 23 bytes stay whole, while 24 become the first 19 and three
    // dots. A smaller `size` cuts the result further, and it stays terminated.
    const size_t length = std::strlen(text);
    if (length <= kLabelWhole) {
        std::snprintf(out, static_cast<size_t>(size), "%s", text);
    } else {
        std::snprintf(out, static_cast<size_t>(size), "%.*s...", static_cast<int>(kLabelKept),
                      text);
    }
}

void SetTargetLabel(const char* text)
{
    GlobalData& g = *gData;
    // Without the label item or the item suite the text is dropped silently, so this may be called
    // while the window does not exist.
    if (ADMItemRef label = g.dialogs.item[kItemTargetLabel]; label && g.adm.item) {
        g.adm.item->SetText(label, text);
    }
}

bool ChosenCompositionItem(AEGP_ItemH& item)
{
    const ToolkitSuites& adm = gData->adm;
    ADMItemRef popup = gData->dialogs.item[kItemCompositionPopup];
    // Each step yields null if the one before it did, so a missing popup, list or active entry
    // ends as "no composition". The entry suite must be present once an entry is active; both uses
    // below come after TopList, which ensures that.
    ADMListRef list = popup && adm.item && adm.list ? adm.item->GetList(popup) : nullptr;
    ADMEntryRef chosen = list ? adm.list->GetActiveEntry(list) : nullptr;
    item = chosen ? static_cast<AEGP_ItemH>(adm.entry->GetUserData(chosen)) : nullptr;
    return item != nullptr;
}

bool BuildStreamTree(ADMItemRef treeItem)
{
    GlobalData& g = *gData;
    ADMHierarchyListRef top = TopList(treeItem);
    // Without a tree there is nothing to fill, and this counts as success.
    if (!top) {
        return true;
    }
    // Targets refer to entries of the visible tree, so they are dropped when that tree is emptied.
    // Rebuilding the reference tree leaves them alone, which lets a check without changes keep the
    // selection.
    if (treeItem == g.streams.streamTreeItem) {
        g.streams.targetCount = 0;
    }
    g.adm.hierarchyList->SetEntryNotifyProcRecursive(top, OnStreamTreeNotify);
    EmptyList(top);
    AEGP_ItemH compItem = nullptr;
    // With no composition chosen the tree stays empty and the call succeeds. A false return below
    // can leave the tree partly filled.
    if (!ChosenCompositionItem(compItem)) {
        return true;
    }
    TreeSuites t;
    if (!AcquireTreeSuites(t)) {
        return false;
    }
    AEGP_CompH comp = nullptr;
    A_Err err = t.comp->AEGP_GetCompFromItem(compItem, &comp);
    if (Failed(err, kCompFromItemError)) {
        return false;
    }
    g.span.comp = comp;
    A_long layerCount = 0;
    err = t.layer->AEGP_GetCompNumLayers(comp, &layerCount);
    if (Failed(err, kLayerCountError)) {
        return false;
    }
    // Layers past the limit get no entry. The layer index has 8 bits in the reference, so the
    // limit has to keep it at 255 or below.
    const A_long listed = std::min<A_long>(layerCount, kMaxTreeLayers);
    for (A_long i = 0; i < listed; ++i) {
        if (!AddLayer(t, top, comp, i)) {
            return false;
        }
    }
    return true;
}

namespace {

// The description of a picked target: a dimension's letter, " - " and its stream's name.
constexpr size_t kTargetDescriptionSize = kEntryTextSize + kDimensionTextSize + 4;

// A project edited while the window was open would have the click read entries that no longer
// match their layers: the tree is rebuilt instead (with its message), and the click's work stops.
bool ProjectStillMatchesTree()
{
    bool failed = false;
    if (CheckProjectChange(failed)) {
        if (!failed) {
            ShowPluginMessageBox(kProjectChangedMessage, MB_OK);
        }
        return false;
    }
    return !failed;
}

// A layer, group, effect or parameter group entry of the selection: no target. A clicked one
// below the top level is deselected (true: the selection lost it); a layer entry adds its layer as
// an extra layer.
bool TakeNonStreamEntry(ADMListEntryRef e, bool clicked)
{
    StreamSelectionState& s = gData->streams;
    const ADMListEntrySuite4* entries = gData->adm.listEntry;
    const bool topLevel = entries->GetHierarchyDepth(e) == 0;
    bool deselected = false;
    if (clicked && !topLevel) {
        entries->Select(e, false);
        deselected = true;
    } else if (topLevel) {
        s.extraLayers[++s.extraLayerCount] = entries->GetIndex(e);
    }
    SetTargetLabel(kInvalidStream);
    return deselected;
}

// The target of a stream entry (r, its reference) or of a dimension entry (r = 0) of the stream
// entry `parent` (pr, its reference), with its description.
void DescribeTarget(ADMListEntryRef e, ADMListEntryRef parent, StreamRef r, StreamRef pr,
                    StreamTarget& target, char (&description)[kTargetDescriptionSize])
{
    const ADMListEntrySuite4* entries = gData->adm.listEntry;
    if (r == 0) {
        UnpackStreamRef(pr, target.paramIndex, target.layerIndex, target.streamIndex);
        char letter[kDimensionTextSize] = {};
        char stream[kEntryTextSize] = {};
        entries->GetText(e, letter, kDimensionTextSize);
        entries->GetText(parent, stream, kEntryTextSize);
        std::snprintf(description, sizeof description, "%s - %s", letter, stream);
        SetDimensionFlags(target, letter[0]);
    } else {
        UnpackStreamRef(r, target.paramIndex, target.layerIndex, target.streamIndex);
        entries->GetText(e, description, kEntryTextSize);
        target.useX = target.useY = target.useZ = 1;
    }
    target.kind = IsLayerStreamRef(r != 0 ? r : pr) ? kTargetLayerStream : kTargetEffectParam;
}

}  // namespace

void OnStreamTreeNotify(ADMListEntryRef clickedEntry, ADMNotifierRef notifier)
{
    if (!gData || !ToolkitReady()) {
        return;
    }
    GlobalData& g = *gData;
    StreamSelectionState& s = g.streams;
    const ADMHierarchyListSuite3* lists = g.adm.hierarchyList;
    const ADMListEntrySuite4* entries = g.adm.listEntry;
    if (clickedEntry && notifier) {
        entries->DefaultNotify(clickedEntry, notifier);
    }
    s.targetCount = 0;
    s.extraLayerCount = 0;
    ADMHierarchyListRef top = TopList(s.streamTreeItem);
    AEGP_ItemH compItem = nullptr;
    if (!top || !ChosenCompositionItem(compItem)) {
        return;
    }
    if (clickedEntry && !ProjectStillMatchesTree()) {
        return;
    }
    const int32_t n =
        std::min<int32_t>(lists->NumberOfSelectedEntriesInHierarchy(top), kMaxTargets);
    int32_t slot = 0;
    // The position of the i-th entry of the selection as it stood at the click: a deselected entry
    // leaves the selection, and the next entry takes its position.
    ADMInt32 position = 0;
    for (int32_t i = 0; i < n; ++i) {
        ADMListEntryRef e = lists->IndexSelectedEntryInHierarchy(top, position);
        if (!e) {
            break;
        }
        ++position;
        const StreamRef r = static_cast<StreamRef>(entries->GetID(e));
        ADMHierarchyListRef holder = entries->GetList(e);
        ADMListEntryRef parent = holder ? lists->GetParentEntry(holder) : nullptr;
        const StreamRef pr = parent ? static_cast<StreamRef>(entries->GetID(parent)) : 0;
        if (r == 0 && pr == 0) {
            if (TakeNonStreamEntry(e, e == clickedEntry)) {
                --position;
            }
            continue;
        }
        StreamTarget& target = s.targets[slot];
        char description[kTargetDescriptionSize] = {};
        DescribeTarget(e, parent, r, pr, target, description);
        // A reported failure abandons the rebuild with the targets found so far.
        if (!LabelTarget(compItem, target, description) || !VerifyTarget(compItem, target)) {
            s.targetCount = slot;
            return;
        }
        ++slot;
        s.targetCount = slot;
    }
    if (lists->NumberOfSelectedEntriesInHierarchy(top) > 1) {
        SetTargetLabel(kMultipleStreams);
    } else if (n == 0) {
        // The click took the last pick off: the label says so rather than keep naming it.
        SetTargetLabel(kNoStreamSelected);
    }
}

bool StreamTreesDiffer(ADMItemRef a, ADMItemRef b)
{
    ADMHierarchyListRef la = TopList(a);
    ADMHierarchyListRef lb = TopList(b);
    if (!la || !lb) {
        return la != lb;
    }
    const ADMHierarchyListSuite3* lists = gData->adm.hierarchyList;
    const ADMInt32 leaves = lists->NumberOfLeafEntriesInHierarchy(la);
    if (leaves != lists->NumberOfLeafEntriesInHierarchy(lb)) {
        return true;
    }
    for (ADMInt32 i = 0; i < leaves; ++i) {
        if (!SameEntryText(lists->IndexLeafEntryInHierarchy(la, i),
                           lists->IndexLeafEntryInHierarchy(lb, i))) {
            return true;
        }
    }
    const ADMInt32 layers = lists->NumberOfEntries(la);
    if (layers != lists->NumberOfEntries(lb)) {
        return true;
    }
    // A layer is the same one with the same whole name: a layer deleted and another added in its
    // place, or a rename past the compared characters, is a change.
    const ADMListEntrySuite4* entries = gData->adm.listEntry;
    for (ADMInt32 i = 0; i < layers; ++i) {
        ADMListEntryRef ea = lists->GetEntry(la, i);
        ADMListEntryRef eb = lists->GetEntry(lb, i);
        if (!SameWholeText(ea, eb) || entries->GetUserData(ea) != entries->GetUserData(eb)) {
            return true;
        }
    }
    return false;
}

bool CheckProjectChange(bool& failed)
{
    StreamSelectionState& s = gData->streams;
    failed = false;
    // The reference tree is rebuilt from the project as it is now, while the visible tree still
    // shows the state of its last build.
    if (!BuildStreamTree(s.referenceTreeItem)) {
        failed = true;
        return false;
    }
    if (!StreamTreesDiffer(s.streamTreeItem, s.referenceTreeItem)) {
        return false;
    }
    // The result is true for a change even when this rebuild fails. Callers that go on to use the
    // tree must look at `failed` as well, which also separates "no change" from a check that could
    // not be made.
    failed = !BuildStreamTree(s.streamTreeItem);
    SetTargetLabel(kNoStreamSelected);
    return true;
}

bool CheckProjectChange()
{
    bool failed = false;
    return CheckProjectChange(failed);
}

bool SameLayerLayout(int32_t a, int32_t b)
{
    ADMHierarchyListRef la = LayerChildren(a);
    ADMHierarchyListRef lb = LayerChildren(b);
    if (!la || !lb) {
        return false;
    }
    const ADMHierarchyListSuite3* lists = gData->adm.hierarchyList;
    const ADMInt32 leaves = lists->NumberOfLeafEntriesInHierarchy(la);
    if (leaves != lists->NumberOfLeafEntriesInHierarchy(lb)) {
        return false;
    }
    for (ADMInt32 i = 0; i < leaves; ++i) {
        ADMListEntryRef ea = lists->IndexLeafEntryInHierarchy(la, i);
        ADMListEntryRef eb = lists->IndexLeafEntryInHierarchy(lb, i);
        if (LayerFreeRef(ea) != LayerFreeRef(eb) || !SameWholeText(ea, eb)) {
            return false;
        }
    }
    return true;
}
