// AEGP Keyframe Suite 2: keyframes added to a stream in one batch, written when the batch ends.
#include <cmath>

#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Collects a plug-in's new keyframes in a batch record and hands them to the stream only when the
// batch ends. The order of calls is start, any number of adds and value settings, then end; after
// the start, the batch is named by its own handle. The start copies the stream's record and
// description into the batch, and the later steps look the stream up again through that record, so
// a stream that has gone in between is noticed. HostState holds the open batches and one spare
// buffer that passes from an ended batch to a new one.
A_Err AEGP_StartAddKeyframes(AEGP_StreamRefH stream, AEGP_AddKeyframesInfoH* info)
{
    return Serve("AEGP_StartAddKeyframes", [&](HostState& s) -> A_Err {
        if (!info) return s.Refuse("AEGP_StartAddKeyframes", "no place for the batch");
        *info = nullptr;
        const StreamRecord* record = s.streams.Find(stream);
        ResolvedStream resolved;
        if (!record || !ResolveStream(s, *record, resolved)) {
            return s.Refuse("AEGP_StartAddKeyframes", "not a live stream handle");
        }
        // A type with zero dimensions is turned away here, since the component loop in
        // AEGP_SetAddKeyframeValue would have nothing to check or limit for it.
        if (!resolved.info->canVary || Dimensions(resolved.info->type) == 0) {
            return s.Refuse("AEGP_StartAddKeyframes", "\"" + resolved.info->name + "\" cannot have keyframes");
        }
        KeyframeAddRecord batch;
        batch.stream = *record;
        // The handle's own value is kept beside the record because AEGP_SetAddKeyframeValue
        // compares it with the value's streamH. Another handle is refused there even if it leads
        // to the same stream.
        batch.streamToken = reinterpret_cast<uintptr_t>(stream);
        // The later calls take the type, name, limits and interpolation from this copy instead of
        // resolving the stream handle again.
        batch.info = *resolved.info;
        batch.reserved = std::move(s.spareKeyframes);
        // Clearing drops the keyframes of the earlier batch but keeps the capacity, which is the
        // point of taking the spare buffer.
        batch.reserved.clear();
        *info = ToHandle<AEGP_AddKeyframesInfoH>(s.keyframeAdds.Add(std::move(batch)));
        return A_Err_NONE;
    });
}

// Appends one keyframe and reports its position in the batch. Positions follow the order of the
// calls, not the times: keyframes added at 2 s and then at 1 s get the indexes 0 and 1.
A_Err AEGP_AddKeyframes(AEGP_AddKeyframesInfoH info, AEGP_LTimeMode mode, const A_Time* time,
                        AEGP_KeyframeIndex* index)
{
    return Serve("AEGP_AddKeyframes", [&](HostState& s) -> A_Err {
        if (!index) return s.Refuse("AEGP_AddKeyframes", "no place for the index");
        KeyframeAddRecord* batch = s.keyframeAdds.Find(info);
        if (!batch) return s.Refuse("AEGP_AddKeyframes", "not a live keyframe batch");
        if (!time || time->scale == 0) return s.Refuse("AEGP_AddKeyframes", "no valid time");
        // Looked up on each call, as the project can change while a batch is open. MoveLayers
        // keeps the layer index in batch->stream up to date.
        Stream* stream = FindRecordStream(s, batch->stream);
        if (!stream) return s.Refuse("AEGP_AddKeyframes", "the stream is gone");
        std::optional<Time> layerTime = ToTime(*time);
        if (mode == AEGP_LTimeMode_CompTime) {
            // LayerAt checks nothing itself, so this must stay after the lookup of the stream. The
            // conversion gives no time when the result does not fit, which is tested below.
            layerTime = CompToLayerTime(s.LayerAt(batch->stream.layer), *layerTime);
        } else if (mode != AEGP_LTimeMode_LayerTime) {
            return s.Refuse("AEGP_AddKeyframes", "time mode " + std::to_string(mode));
        }
        if (!layerTime) {
            s.Diagnose("AEGP_AddKeyframes: the layer time does not fit in 32 bits");
            return A_Err_GENERIC;
        }
        // Until a value is set the keyframe holds the stream's value at its time.
        batch->reserved.push_back(
            Keyframe{*layerTime, ValueAt(*stream, batch->info.interpolation, *layerTime)});
        *index = static_cast<AEGP_KeyframeIndex>(batch->reserved.size() - 1);
        return A_Err_NONE;
    });
}

A_Err AEGP_SetAddKeyframeValue(AEGP_AddKeyframesInfoH info, AEGP_KeyframeIndex index,
                               const AEGP_StreamValue* value)
{
    return Serve("AEGP_SetAddKeyframeValue", [&](HostState& s) -> A_Err {
        KeyframeAddRecord* batch = s.keyframeAdds.Find(info);
        if (!batch) return s.Refuse("AEGP_SetAddKeyframeValue", "not a live keyframe batch");
        if (!value) return s.Refuse("AEGP_SetAddKeyframeValue", "no value");
        if (index < 0 || static_cast<size_t>(index) >= batch->reserved.size()) {
            return s.Refuse("AEGP_SetAddKeyframeValue", "no keyframe " + std::to_string(index) + " in the batch");
        }
        if (reinterpret_cast<uintptr_t>(value->streamH) != batch->streamToken) {
            return s.Refuse("AEGP_SetAddKeyframeValue", "the value belongs to another stream");
        }
        if (!FindRecordStream(s, batch->stream)) {
            return s.Refuse("AEGP_SetAddKeyframeValue", "the stream is gone");
        }
        const StreamInfo& described = batch->info;
        // Works on a local copy, so a refusal in the middle of the loop leaves the keyframe in the
        // batch as it was.
        StreamValue v = FromStreamVal(described.type, value->val);
        // The host keeps every value within its stream's limits, as it does when a person types a
        // number beyond them: a component outside is set to the limit it passed (an opacity of 110
        // becomes 100). A value that is no number at all is refused.
        for (int i = 0; i < Dimensions(described.type); ++i) {
            // Must come before the limits: an infinity would be turned into a limit, while a NaN
            // fails both comparisons and would be stored.
            if (!std::isfinite(v[i])) {
                return s.Refuse("AEGP_SetAddKeyframeValue",
                                "value " + std::to_string(v[i]) + " for \"" + described.name + "\" is not a number");
            }
            if (described.minimum && v[i] < *described.minimum) v[i] = *described.minimum;
            if (described.maximum && v[i] > *described.maximum) v[i] = *described.maximum;
        }
        batch->reserved[index].value = v;
        return A_Err_NONE;
    });
}

// Closes the batch, writing its keyframes when add is set and dropping them otherwise. Its handle
// is dead afterwards, even when the call reports that the stream is gone.
A_Err AEGP_EndAddKeyframes(A_Boolean add, AEGP_AddKeyframesInfoH info)
{
    return Serve("AEGP_EndAddKeyframes", [&](HostState& s) -> A_Err {
        KeyframeAddRecord* batch = s.keyframeAdds.Find(info);
        if (!batch) return s.Refuse("AEGP_EndAddKeyframes", "not a live keyframe batch");
        Stream* stream = FindRecordStream(s, batch->stream);
        const bool found = stream != nullptr;
        if (add && found) {
            InsertKeyframes(*stream, batch->reserved);
            s.keyframesWritten += batch->reserved.size();
            s.streamsWritten.insert(stream);
        }
        // The buffer is kept only if it is larger than the present spare and within
        // kSpareKeyframes, which bounds the memory held between batches.
        if (batch->reserved.capacity() <= HostState::kSpareKeyframes &&
            batch->reserved.capacity() > s.spareKeyframes.capacity()) {
            s.spareKeyframes = std::move(batch->reserved);
        }
        // The batch pointer must not be used after this, so the buffer is moved out first and the
        // result rests on found.
        s.keyframeAdds.Remove(info);
        return found ? A_Err_NONE : s.Refuse("AEGP_EndAddKeyframes", "the stream is gone");
    });
}

// Counts what the stream holds now; keyframes waiting in an open batch are not included.
A_Err AEGP_GetStreamNumKFs(AEGP_StreamRefH stream, A_long* count)
{
    return Serve("AEGP_GetStreamNumKFs", [&](HostState& s) -> A_Err {
        if (!count) return s.Refuse("AEGP_GetStreamNumKFs", "no place for the count");
        const StreamRecord* record = s.streams.Find(stream);
        ResolvedStream resolved;
        if (!record || !ResolveStream(s, *record, resolved)) {
            return s.Refuse("AEGP_GetStreamNumKFs", "not a live stream handle");
        }
        // An effect itself holds no keyframes.
        *count = resolved.stream ? static_cast<A_long>(resolved.stream->keyframes.size()) : 0;
        return A_Err_NONE;
    });
}

const AEGP_KeyframeSuite2 kKeyframeSuite2 = {
    AEGP_StartAddKeyframes, AEGP_AddKeyframes, AEGP_SetAddKeyframeValue, AEGP_EndAddKeyframes,
    AEGP_GetStreamNumKFs,
};

}  // namespace

SuiteDefinition KeyframeSuiteDefinition()
{
    return {kAEGPKeyframeSuite,
            kAEGPKeyframeSuiteVersion2,
            &kKeyframeSuite2,
            {"AEGP_StartAddKeyframes", "AEGP_AddKeyframes", "AEGP_SetAddKeyframeValue",
             "AEGP_EndAddKeyframes", "AEGP_GetStreamNumKFs"}};
}

}  // namespace host::aegp
