#include "plugin/keyframes/keyframe_creation.h"

#include <algorithm>
#include <cmath>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/core/item_access.h"
#include "plugin/core/layer_time.h"
#include "plugin/core/progress.h"
#include "plugin/keyframes/stream_tree.h"
#include "sdk/win32.h"

namespace {

const char kNoStreams[] = "No Streams Are Selected";
const char kLayoutMismatch[] =
    "Some layers selected do not have the same properties or effects. These layers will not "
    "receive keyframes.";
const char kNoStreamSelected[] = "No Stream Selected";
const char kCreatingKeyframes[] = "Creating Keyframes...";

// Aimed-at number of bar updates for one stream; KeyframeProgressStep turns it into a distance in
// frames.
constexpr double kProgressUpdates = 40.0;

// The host suites keyframe creation calls, each reported with the message of its first call.
struct KeyframeSuites {
    // Each pointer below is obtained through this object, so it is kept beside them for the whole
    // run.
    CallbackSuites scope;
    const AEGP_LayerSuite8* layer = nullptr;
    const AEGP_CompSuite7* comp = nullptr;
    const AEGP_ItemSuite4* item = nullptr;
    const AEGP_StreamSuite4* stream = nullptr;
    const AEGP_EffectSuite1* effect = nullptr;
    const AEGP_KeyframeSuite2* keyframe = nullptr;
};

bool AcquireKeyframeSuites(KeyframeSuites& k)
{
    A_Err err = A_Err_NONE;
    k.layer = UseLayerSuite(k.scope, err);
    if (Failed(err, kToCompTimeError)) {
        return false;
    }
    k.comp = UseCompSuite(k.scope, err);
    if (Failed(err, kItemFromCompError)) {
        return false;
    }
    k.item = UseItemSuite(k.scope, err);
    if (Failed(err, kSetTimeError)) {
        return false;
    }
    k.stream = UseStreamSuite(k.scope, err);
    if (Failed(err, kNewLayerStreamError)) {
        return false;
    }
    k.effect = UseEffectSuite(k.scope, err);
    if (Failed(err, kEffectByIndexError)) {
        return false;
    }
    k.keyframe = UseKeyframeSuite(k.scope, err);
    return !Failed(err, kStartAddError);
}

// What a written component is made of.
enum class ValueBase {
    Output,             // the output alone
    CurrentPlusOutput,  // the stream's value at the keyframe's time plus the output
    StartPlusOutput,    // the stream's value at the first frame plus the output
};

// A limit only counts when its flag is set; without the flag its number must not be read as a
// bound.
struct StreamLimits {
    AEGP_StreamFlags flags;
    A_FpLong minimum;
    A_FpLong maximum;
};

// With both flags set and limits 0 and 100, 130 becomes 100 and -5 becomes 0; with only the
// minimum flagged, 130 passes unchanged.
double Clamp(double v, const StreamLimits& limits)
{
    if ((limits.flags & AEGP_StreamFlag_HAS_MIN) && v < limits.minimum) {
        v = limits.minimum;
    }
    if ((limits.flags & AEGP_StreamFlag_HAS_MAX) && v > limits.maximum) {
        v = limits.maximum;
    }
    return v;
}

// Writes v into the components the stream type and the target's flags name; the others keep the
// current value already in `value`.
void ComposeValue(AEGP_StreamVal& value, const AEGP_StreamVal& start, AEGP_StreamType type,
                  const StreamTarget& target, double v, ValueBase base, const StreamLimits& limits)
{
    double* current[3] = {};
    const double* first[3] = {};
    bool written[3] = {};
    int32_t count = 0;
    switch (type) {
    case AEGP_StreamType_OneD:
        current[0] = &value.one_d;
        first[0] = &start.one_d;
        written[0] = true;
        count = 1;
        break;
    case AEGP_StreamType_TwoD_SPATIAL:
    case AEGP_StreamType_TwoD:
        current[0] = &value.two_d.x;
        current[1] = &value.two_d.y;
        first[0] = &start.two_d.x;
        first[1] = &start.two_d.y;
        written[0] = target.useX;
        written[1] = target.useY;
        count = 2;
        break;
    case AEGP_StreamType_ThreeD_SPATIAL:
    case AEGP_StreamType_ThreeD:
        current[0] = &value.three_d.x;
        current[1] = &value.three_d.y;
        current[2] = &value.three_d.z;
        first[0] = &start.three_d.x;
        first[1] = &start.three_d.y;
        first[2] = &start.three_d.z;
        written[0] = target.useX;
        written[1] = target.useY;
        written[2] = target.useZ;
        count = 3;
        break;
    default: return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!written[i]) {
            continue;
        }
        double c = v;
        if (base == ValueBase::CurrentPlusOutput) {
            c = *current[i] + v;
        } else if (base == ValueBase::StartPlusOutput) {
            c = *first[i] + v;
        }
        // The written value, a sum over the stream's own value included, is kept within the
        // stream's limits here rather than left to the host.
        *current[i] = Clamp(c, limits);
    }
}

// The host times of the frames on the source layer, from the loaded clip's frame length, start
// and rate, which stay while keyframes are written.
struct SourceFrames {
    double samplesPerFrame;
    A_long clipStart;
    A_u_long scale;

    SourceFrames()
        : samplesPerFrame(static_cast<double>(gData->analysis.samplesPerFrame)),
          clipStart(gData->samples.clipStart),
          scale(static_cast<A_u_long>(std::trunc(gData->loadFormat.sample_rateF)))
    {
    }

    // The host time of frame f.
    A_Time At(int32_t f) const
    {
        const double samples = static_cast<double>(f) * samplesPerFrame;
        A_Time t;
        t.value = static_cast<A_long>(std::trunc(samples)) + clipStart;
        t.scale = scale;
        return t;
    }
};

// Frame f's composition time.
bool FrameCompTime(const KeyframeSuites& k, const SourceFrames& frames, int32_t f, A_Time& comp)
{
    return LayerToCompTime(*k.layer, frames.At(f), comp);
}

// Frame f's time on layer L, through the composition's time.
bool KeyframeTime(const KeyframeSuites& k, const SourceFrames& frames, AEGP_LayerH layer, int32_t f,
                  A_Time& layerTime)
{
    A_Time comp{};
    if (!FrameCompTime(k, frames, f, comp)) {
        return false;
    }
    A_Err err = k.layer->AEGP_ConvertCompToLayerTime(layer, &comp, &layerTime);
    return !Failed(err, kToLayerTimeError);
}

// A copy of the stream's value at a layer time, expressions applied; the host's value is disposed.
bool ReadStreamValue(const KeyframeSuites& k, AEGP_StreamRefH stream, const A_Time& layerTime,
                     AEGP_StreamValue& value)
{
    AEGP_StreamValue host{};
    A_Err err = k.stream->AEGP_GetNewStreamValue(gData->pluginId, stream, AEGP_LTimeMode_LayerTime,
                                                 &layerTime, false, &host);
    if (Failed(err, kStreamValueError)) {
        return false;
    }
    // Copied before the host's value is given back, so that ComposeValue can change the numbers
    // afterwards.
    value = host;
    err = k.stream->AEGP_DisposeStreamValue(&host);
    return !Failed(err, kDisposeValueError);
}

// Each box counts only in its own mode, so a box left on in one mode has no effect in another. In
// the remaining modes the output is written as it is.
ValueBase ChosenValueBase()
{
    const GlobalData& g = *gData;
    if (g.outputMode == kModeKeyframe && IsItemOn(g.dialogs.item[kItemValueUseCurrent])) {
        return ValueBase::CurrentPlusOutput;
    }
    if (g.outputMode == kModeSpeed && IsItemOn(g.dialogs.speedModeUseCurrent)) {
        return ValueBase::StartPlusOutput;
    }
    return ValueBase::Output;
}

// The keyframes of every frame of the range, added to an open batch.
bool AddFrameKeyframes(const KeyframeSuites& k, AEGP_StreamRefH stream, AEGP_LayerH layer,
                       AEGP_AddKeyframesInfoH batch, const StreamTarget& target,
                       AEGP_StreamType type, const StreamLimits& limits)
{
    int32_t first = 0;
    int32_t count = 0;
    KeyframeFrameRange(first, count);
    const int32_t step = KeyframeProgressStep(count);
    const ValueBase base = ChosenValueBase();
    const SourceFrames frames;
    AEGP_StreamValue start{};
    if (base == ValueBase::StartPlusOutput) {
        A_Time startTime{};
        if (!KeyframeTime(k, frames, layer, first, startTime) ||
            !ReadStreamValue(k, stream, startTime, start)) {
            return false;
        }
    }
    const UnalignedFloat* output = gData->analysis.keyframeOutput;
    for (int32_t f = first; f < first + count; ++f) {
        if (f % step == 0) {
            SetProgressValue(static_cast<float>(f - first) / static_cast<float>(count));
        }
        A_Time time{};
        AEGP_StreamValue value{};
        if (!KeyframeTime(k, frames, layer, f, time) || !ReadStreamValue(k, stream, time, value)) {
            return false;
        }
        // The limits apply to what is written: with a stream's own value as the base, to the
        // sum, so that an output below a limited stream's value can still move it down.
        const double v = static_cast<double>(output[f]);
        ComposeValue(value.val, start.val, type, target, v, base, limits);
        AEGP_KeyframeIndex index = 0;
        A_Err err = k.keyframe->AEGP_AddKeyframes(batch, AEGP_LTimeMode_LayerTime, &time, &index);
        if (Failed(err, kAddKeyframeError)) {
            return false;
        }
        err = k.keyframe->AEGP_SetAddKeyframeValue(batch, index, &value);
        if (Failed(err, kSetValueError)) {
            return false;
        }
    }
    return true;
}

// One keyframe per frame onto an open stream of layer L, committed at the end.
bool WriteStream(const KeyframeSuites& k, AEGP_StreamRefH stream, AEGP_LayerH layer,
                 const StreamTarget& target)
{
    StreamLimits limits{};
    A_Err err =
        k.stream->AEGP_GetStreamProperties(stream, &limits.flags, &limits.minimum, &limits.maximum);
    if (Failed(err, kPropertiesError)) {
        return false;
    }
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    err = k.stream->AEGP_GetStreamType(stream, &type);
    if (Failed(err, kStreamTypeError)) {
        return false;
    }
    AEGP_AddKeyframesInfoH batch = nullptr;
    err = k.keyframe->AEGP_StartAddKeyframes(stream, &batch);
    if (Failed(err, kStartAddError)) {
        return false;
    }
    SetProgressMessage(kCreatingKeyframes, true);
    OpenProgress();
    if (!AddFrameKeyframes(k, stream, layer, batch, target, type, limits)) {
        // The stream keeps the keyframes it had: the batch is dropped, not committed.
        k.keyframe->AEGP_EndAddKeyframes(false, batch);
        return false;
    }
    CloseProgress();
    err = k.keyframe->AEGP_EndAddKeyframes(true, batch);
    return !Failed(err, kEndAddError);
}

// The target's stream on layer `layerIndex`: the same layer stream identifier, or the parameter of
// the same index of the effect at the same index.
bool WriteTargetOnLayer(const KeyframeSuites& k, const StreamTarget& target, int32_t layerIndex)
{
    AEGP_ItemH compItem = nullptr;
    if (!ChosenCompositionItem(compItem)) {
        return true;
    }
    AEGP_CompH comp = nullptr;
    A_Err err = k.comp->AEGP_GetCompFromItem(compItem, &comp);
    if (Failed(err, kGetCompFromItemError)) {
        return false;
    }
    AEGP_LayerH layer = nullptr;
    err = k.layer->AEGP_GetCompLayerByIndex(comp, layerIndex, &layer);
    if (Failed(err, kGetCompLayerByIndexError)) {
        return false;
    }
    const AEGP_PluginID plugin = gData->pluginId;
    AEGP_EffectRefH effect = nullptr;
    AEGP_StreamRefH stream = nullptr;
    if (target.kind == kTargetLayerStream) {
        err = k.stream->AEGP_GetNewLayerStream(plugin, layer, target.streamIndex, &stream);
        if (Failed(err, kNewLayerStreamError)) {
            return false;
        }
    } else {
        err = k.effect->AEGP_GetLayerEffectByIndex(plugin, layer, target.streamIndex, &effect);
        if (Failed(err, kEffectByIndexError)) {
            return false;
        }
        err = k.stream->AEGP_GetNewEffectStreamByIndex(plugin, effect, target.paramIndex, &stream);
        if (Failed(err, kEffectStreamError)) {
            k.effect->AEGP_DisposeEffect(effect);
            return false;
        }
    }
    bool ok = WriteStream(k, stream, layer, target);
    err = k.stream->AEGP_DisposeStream(stream);
    ok = ok && !Failed(err, kDisposeStreamError);
    if (effect) {
        err = k.effect->AEGP_DisposeEffect(effect);
        ok = ok && !Failed(err, kDisposeEffectError);
    }
    return ok;
}

// The composition's current time goes to the first keyframe's time.
bool MoveCurrentTimeToFirstKeyframe(const KeyframeSuites& k)
{
    int32_t first = 0;
    int32_t count = 0;
    KeyframeFrameRange(first, count);
    A_Time comp{};
    if (!FrameCompTime(k, SourceFrames(), first, comp)) {
        return false;
    }
    AEGP_ItemH compItem = nullptr;
    A_Err err = k.comp->AEGP_GetItemFromComp(gData->span.comp, &compItem);
    if (Failed(err, kItemFromCompError)) {
        return false;
    }
    err = k.item->AEGP_SetItemCurrentTime(compItem, &comp);
    return !Failed(err, kSetTimeError);
}

// Every target on its own layer and on the extra layers laid out like it.
bool WriteTargets(const KeyframeSuites& k)
{
    StreamSelectionState& s = gData->streams;
    for (int32_t t = 0; t < s.targetCount; ++t) {
        const StreamTarget& target = s.targets[t];
        s.extraLayers[0] = target.layerIndex;
        for (int32_t j = 0; j <= s.extraLayerCount; ++j) {
            if (j > 0 && !SameLayerLayout(s.extraLayers[0], s.extraLayers[j])) {
                ShowPluginMessageBox(kLayoutMismatch, MB_OK);
                continue;
            }
            // A layer is written once for a target, even when it is also picked as extra layer.
            if (j > 0 && s.extraLayers[j] == s.extraLayers[0]) {
                continue;
            }
            if (target.kind == kTargetNone) {
                continue;
            }
            if (!WriteTargetOnLayer(k, target, s.extraLayers[j])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Both view points are in samples and are divided down to whole frames. At 1600 samples per frame,
// an in point of 16000 and a length of 48000 give first 10 and count 30 - 1 = 29. Without in and
// out points a clip of 300 frames gives first 0 and count 298.
void KeyframeFrameRange(int32_t& first, int32_t& count)
{
    const GlobalData& g = *gData;
    const float spf = g.analysis.samplesPerFrame;
    if (g.view.inOutActive) {
        first = static_cast<int32_t>(static_cast<float>(g.view.inPoint) / spf);
        count = static_cast<int32_t>(static_cast<float>(g.view.inOutLength) / spf) - 1;
    } else {
        first = 0;
        count = g.analysis.frameCount - 2;
    }
    // The output holds a value for every frame of the clip and no more.
    first = std::max(first, 0);
    // With 30 frames in the clip and first 10, a count of 29 is cut to 20, so AddFrameKeyframes
    // reads no further than output[29]. The count can still be 0 or negative for a very short clip
    // or range, and callers must accept that.
    count = std::min(count, g.analysis.frameCount - first);
}

int32_t KeyframeProgressStep(int32_t count)
{
    // 298 frames give 7.45, so a step of 7; 60 frames give 1.5, which becomes 1. The result is at
    // least 1 even for a count of 0 or less, which the caller relies on when it takes the
    // remainder by it.
    const int32_t step = static_cast<int32_t>(std::trunc(count / kProgressUpdates));
    return step < 2 ? 1 : step;
}

bool CreateKeyframes()
{
    if (!gData || !gData->adm.item) {
        return false;
    }
    GlobalData& g = *gData;
    if (!g.view.outputRangeValid) {
        return false;
    }
    if (g.streams.targetCount == 0) {
        ShowPluginMessageBox(kNoStreams, MB_OK);
        return false;
    }
    bool failed = false;
    if (CheckProjectChange(failed)) {
        if (!failed) {
            ShowPluginMessageBox(kProjectChangedMessage, MB_OK);
            SetTargetLabel(kNoStreamSelected);
        }
        return false;
    }
    if (failed) {
        return false;
    }
    KeyframeSuites k;
    return AcquireKeyframeSuites(k) && MoveCurrentTimeToFirstKeyframe(k) && WriteTargets(k);
}
