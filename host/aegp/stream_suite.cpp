// AEGP Stream Suite 4: layer streams and effect parameter streams, what they are and their values
// at a time. AEGP Dynamic Stream Suite 1: the stream of an effect itself.
#include <cstring>

#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// The project's address of a stream that is not an effect itself.
StreamAddress ProjectAddress(const HeldStream& held)
{
    // std::get throws std::bad_variant_access on a WholeEffectRef, so a caller has to deal with
    // that alternative first, as ResolveStream and FindRecordStream both do.
    if (const LayerStreamRef* ref = std::get_if<LayerStreamRef>(&held)) return *ref;
    return std::get<EffectParamRef>(held);
}

}  // namespace

// Turns a record into the stream it stands for by walking from composition id to layer index to
// address again on every call, so no pointer into the project is kept between calls. On false,
// `out` is left as it was. On true, `out.info` points into the record's own description and is
// good no longer than that record.
bool ResolveStream(HostState& s, const StreamRecord& record, ResolvedStream& out)
{
    Item* item = s.ItemById(record.layer.comp);
    Composition* comp = item ? item->AsComposition() : nullptr;
    // The record holds a layer position, not a pointer, so it is tested against the present count:
    // with 3 layers, index 3 is refused.
    if (!comp || record.layer.index >= comp->layers.size()) return false;
    Layer& layer = comp->layers[record.layer.index];
    if (const WholeEffectRef* whole = std::get_if<WholeEffectRef>(&record.address)) {
        if (whole->effect >= layer.effects.size()) return false;
        // The description is built at the first successful resolve and kept in the record. While
        // it is set, later calls reuse it and don't read the effect's name again.
        if (!record.described) {
            StreamInfo info;
            info.name = layer.effects[whole->effect].name;
            info.group = "Effects";
            record.described = std::move(info);
        }
        // A whole effect resolves without a Stream, so code that reads `out.stream` must rule this
        // case out first. Its info carries just a name and a group; type, units and limits stay at
        // StreamInfo's defaults.
        out.stream = nullptr;
        out.info = &*record.described;
        return true;
    }
    const StreamAddress address = ProjectAddress(record.address);
    Stream* stream = FindStream(layer, address);
    if (!stream) return false;
    if (!record.described) {
        record.described = DescribeStream(s.project, *comp, layer, address);
        // If no description can be made, the record stays undescribed and the next call tries
        // again.
        if (!record.described) return false;
    }
    out.stream = stream;
    out.info = &*record.described;
    return true;
}

// Takes the same path as ResolveStream but neither needs nor fills the description. The two differ
// on a whole effect: ResolveStream succeeds with a null stream, while this returns null.
Stream* FindRecordStream(HostState& s, const StreamRecord& record)
{
    Item* item = s.ItemById(record.layer.comp);
    Composition* comp = item ? item->AsComposition() : nullptr;
    if (!comp || record.layer.index >= comp->layers.size()) return nullptr;
    if (std::holds_alternative<WholeEffectRef>(record.address)) return nullptr;
    return FindStream(comp->layers[record.layer.index], ProjectAddress(record.address));
}

// The switch has no default, so a compiler that checks enum switches can point out a StreamType
// added without a code here. The return after it serves values outside the enumerators.
AEGP_StreamType StreamTypeCode(StreamType type)
{
    switch (type) {
    case StreamType::NoData: return AEGP_StreamType_NO_DATA;
    case StreamType::ThreeDSpatial: return AEGP_StreamType_ThreeD_SPATIAL;
    case StreamType::ThreeD: return AEGP_StreamType_ThreeD;
    case StreamType::TwoDSpatial: return AEGP_StreamType_TwoD_SPATIAL;
    case StreamType::TwoD: return AEGP_StreamType_TwoD;
    case StreamType::OneD: return AEGP_StreamType_OneD;
    case StreamType::Color: return AEGP_StreamType_COLOR;
    case StreamType::Arbitrary: return AEGP_StreamType_ARB;
    case StreamType::Marker: return AEGP_StreamType_MARKER;
    case StreamType::LayerId: return AEGP_StreamType_LAYER_ID;
    case StreamType::TextDocument: return AEGP_StreamType_TEXT_DOCUMENT;
    }
    return AEGP_StreamType_NO_DATA;
}

// The type picks which member of the union is written. The reader has to go by the same type, and
// so does FromStreamVal when it turns the value back.
AEGP_StreamVal ToStreamVal(StreamType type, const StreamValue& v)
{
    AEGP_StreamVal out;
    // The members differ in size, so clearing the whole union first keeps the bytes beyond a small
    // member, such as one_d, from being left indeterminate.
    std::memset(&out, 0, sizeof out);
    switch (type) {
    case StreamType::ThreeDSpatial:
    case StreamType::ThreeD:
        out.three_d = AEGP_ThreeDVal{v[0], v[1], v[2]};
        break;
    case StreamType::TwoDSpatial:
    case StreamType::TwoD:
        out.two_d = AEGP_TwoDVal{v[0], v[1]};
        break;
    case StreamType::Color:  // the project keeps red, green, blue, alpha
        // AEGP_ColorVal starts with alpha, so the components move: {1, 0.5, 0, 0.25} in the
        // project becomes alpha 0.25, red 1, green 0.5, blue 0.
        out.color = AEGP_ColorVal{v[3], v[0], v[1], v[2]};
        break;
    default:
        // OneD ends here together with the types that have no case above, LayerId among them; they
        // pass on the first component alone.
        out.one_d = v[0];
        break;
    }
    return out;
}

// The reverse of ToStreamVal, with unused components set to 0. A TwoD value {3, 4, 7, 0} sent
// through both functions therefore comes back as {3, 4, 0, 0}.
StreamValue FromStreamVal(StreamType type, const AEGP_StreamVal& v)
{
    switch (type) {
    case StreamType::ThreeDSpatial:
    case StreamType::ThreeD:
        return StreamValue{v.three_d.x, v.three_d.y, v.three_d.z, 0};
    case StreamType::TwoDSpatial:
    case StreamType::TwoD:
        return StreamValue{v.two_d.x, v.two_d.y, 0, 0};
    case StreamType::Color:
        return StreamValue{v.color.red, v.color.green, v.color.blue, v.color.alpha};
    default:
        return StreamValue{v.one_d, 0, 0, 0};
    }
}

namespace {

// Runs `body` on the stream of a handle, refusing a handle that is not a live stream.
template <class F>
A_Err WithStream(const char* operation, AEGP_StreamRefH handle, F&& body)
{
    // The handle is looked up and resolved anew for each call, so a handle whose layer, effect or
    // parameter can no longer be found is refused here and the body never runs. The body can count
    // on `resolved.info` being set, but not on `resolved.stream`. Because this comes first, a bad
    // handle is reported ahead of a missing output pointer.
    return Serve(operation, [&](HostState& s) -> A_Err {
        StreamRecord* record = s.streams.Find(handle);
        ResolvedStream resolved;
        if (!record || !ResolveStream(s, *record, resolved)) {
            return s.Refuse(operation, "not a live stream handle");
        }
        return body(s, *record, resolved);
    });
}

// An id outside the range is a question with the answer 0, not an error: `which` = -1 gives
// A_Err_NONE and *legal = 0. The range test stands before IsLayerStreamLegal so that function is
// not asked about such ids.
A_Err AEGP_IsStreamLegal(AEGP_LayerH layer, AEGP_LayerStream which, A_Boolean* legal)
{
    return Serve("AEGP_IsStreamLegal", [&](HostState& s) -> A_Err {
        if (!legal) return s.Refuse("AEGP_IsStreamLegal", "no place for the answer");
        const Layer* l = s.FindLayer(layer);
        if (!l) return s.Refuse("AEGP_IsStreamLegal", "not a live layer handle");
        *legal = which >= 0 && which < kLayerStreamIdCount && IsLayerStreamLegal(*l, which) ? 1 : 0;
        return A_Err_NONE;
    });
}

// The answer comes from the description, so this also works on a whole effect's handle, which has
// no Stream behind it.
A_Err AEGP_CanVaryOverTime(AEGP_StreamRefH stream, A_Boolean* canVary)
{
    return WithStream("AEGP_CanVaryOverTime", stream,
                      [&](HostState& s, StreamRecord&, ResolvedStream& r) -> A_Err {
                          if (!canVary) return s.Refuse("AEGP_CanVaryOverTime", "no place for the answer");
                          *canVary = r.info->canVary ? 1 : 0;
                          return A_Err_NONE;
                      });
}

// Here an illegal id is refused, where AEGP_IsStreamLegal would answer 0. The output is set to
// null before the remaining checks, so a refused call does not leave an old handle in it. The new
// record has no description yet; ResolveStream adds one at first use. The handle lasts until
// AEGP_DisposeStream.
A_Err AEGP_GetNewLayerStream(AEGP_PluginID plugin, AEGP_LayerH layer, AEGP_LayerStream which,
                             AEGP_StreamRefH* stream)
{
    return Serve("AEGP_GetNewLayerStream", [&](HostState& s) -> A_Err {
        if (!stream) return s.Refuse("AEGP_GetNewLayerStream", "no place for the stream");
        *stream = nullptr;
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_GetNewLayerStream", "unknown plug-in id " + std::to_string(plugin));
        }
        LayerAddress address;
        // Besides finding the layer, this fills `address`, which goes into the record so that the
        // layer can be found again later.
        const Layer* l = s.FindLayer(layer, &address);
        if (!l) return s.Refuse("AEGP_GetNewLayerStream", "not a live layer handle");
        if (which < 0 || which >= kLayerStreamIdCount || !IsLayerStreamLegal(*l, which)) {
            return s.Refuse("AEGP_GetNewLayerStream",
                            "layer stream " + std::to_string(which) + " is not legal on this layer");
        }
        *stream = ToHandle<AEGP_StreamRefH>(s.streams.Add(StreamRecord{address, LayerStreamRef{which}, std::nullopt}));
        return A_Err_NONE;
    });
}

// The count is the upper bound for AEGP_GetNewEffectStreamByIndex: a count of 5 means that indexes
// 0 to 4 are accepted.
A_Err AEGP_GetEffectNumParamStreams(AEGP_EffectRefH effect, A_long* count)
{
    return Serve("AEGP_GetEffectNumParamStreams", [&](HostState& s) -> A_Err {
        if (!count) return s.Refuse("AEGP_GetEffectNumParamStreams", "no place for the count");
        const Effect* found = s.FindEffect(effect);
        if (!found) return s.Refuse("AEGP_GetEffectNumParamStreams", "not a live effect handle");
        *count = static_cast<A_long>(found->params.size());
        return A_Err_NONE;
    });
}

A_Err AEGP_GetNewEffectStreamByIndex(AEGP_PluginID plugin, AEGP_EffectRefH effect,
                                     PF_ParamIndex index, AEGP_StreamRefH* stream)
{
    return Serve("AEGP_GetNewEffectStreamByIndex", [&](HostState& s) -> A_Err {
        if (!stream) return s.Refuse("AEGP_GetNewEffectStreamByIndex", "no place for the stream");
        *stream = nullptr;
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_GetNewEffectStreamByIndex", "unknown plug-in id " + std::to_string(plugin));
        }
        EffectRecord* record = nullptr;
        const Effect* found = s.FindEffect(effect, &record);
        if (!found) return s.Refuse("AEGP_GetNewEffectStreamByIndex", "not a live effect handle");
        const size_t count = found->params.size();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t.
        if (index < 0 || static_cast<size_t>(index) >= count) {
            return s.Refuse("AEGP_GetNewEffectStreamByIndex", "the effect has " + std::to_string(count) +
                                                                  " parameters, so no parameter " +
                                                                  std::to_string(index));
        }
        // The address is made of positions: the layer, the effect's index on it and the
        // parameter's index in the effect. FindStream uses them at each later resolve.
        const StreamRecord added{record->layer, EffectParamRef{record->index, static_cast<size_t>(index)},
                                 std::nullopt};
        *stream = ToHandle<AEGP_StreamRefH>(s.streams.Add(added));
        return A_Err_NONE;
    });
}

// A stream may be disposed before the values read from it. With two values out and one disposed,
// the count is 1; disposing the stream then keeps the entry, and disposing the last value brings
// it to 0 and erases it, as the handle is gone by then.
A_Err AEGP_DisposeStream(AEGP_StreamRefH stream)
{
    return Serve("AEGP_DisposeStream", [&](HostState& s) -> A_Err {
        if (!s.streams.Remove(stream)) return s.Refuse("AEGP_DisposeStream", "not a live stream handle");
        auto values = s.liveStreamValues.find(reinterpret_cast<uintptr_t>(stream));
        // An entry with values still out has to stay, or AEGP_DisposeStreamValue would refuse
        // them.
        if (values != s.liveStreamValues.end() && values->second == 0) s.liveStreamValues.erase(values);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetStreamName(AEGP_StreamRefH stream, A_Boolean forceEnglish,
                         A_char name[AEGP_MAX_STREAM_NAME_SIZE])
{
    // The host knows its streams only by their English names.
    return WithStream("AEGP_GetStreamName", stream, [&](HostState& s, StreamRecord&, ResolvedStream& r) -> A_Err {
        if (!name) return s.Refuse("AEGP_GetStreamName", "no buffer for the name");
        CopyName(r.info->name, name, AEGP_MAX_STREAM_NAME_SIZE);
        return A_Err_NONE;
    });
}

// `forceEnglish` is not read. A whole effect's handle gives StreamInfo's default units, as
// ResolveStream sets none for it.
A_Err AEGP_GetStreamUnitsText(AEGP_StreamRefH stream, A_Boolean forceEnglish,
                              A_char units[AEGP_MAX_STREAM_UNITS_SIZE])
{
    return WithStream("AEGP_GetStreamUnitsText", stream,
                      [&](HostState& s, StreamRecord&, ResolvedStream& r) -> A_Err {
                          if (!units) return s.Refuse("AEGP_GetStreamUnitsText", "no buffer for the units");
                          CopyName(r.info->units, units, AEGP_MAX_STREAM_UNITS_SIZE);
                          return A_Err_NONE;
                      });
}

A_Err AEGP_GetStreamProperties(AEGP_StreamRefH stream, AEGP_StreamFlags* flags, A_FpLong* minimum,
                               A_FpLong* maximum)
{
    return WithStream("AEGP_GetStreamProperties", stream,
                      [&](HostState& s, StreamRecord&, ResolvedStream& r) -> A_Err {
                          if (!flags || !minimum || !maximum) {
                              return s.Refuse("AEGP_GetStreamProperties", "no place for the properties");
                          }
                          AEGP_StreamFlags bits = 0;
                          // The flags tell a real limit of 0 from a missing one, since both are
                          // reported as 0.0. A stream with minimum 0 and no maximum gives HAS_MIN
                          // alone, with 0.0 in both places.
                          if (r.info->minimum) bits |= AEGP_StreamFlag_HAS_MIN;
                          if (r.info->maximum) bits |= AEGP_StreamFlag_HAS_MAX;
                          if (r.info->type == StreamType::ThreeDSpatial || r.info->type == StreamType::TwoDSpatial) {
                              bits |= AEGP_StreamFlag_IS_SPATIAL;
                          }
                          *flags = bits;
                          *minimum = r.info->minimum.value_or(0.0);
                          *maximum = r.info->maximum.value_or(0.0);
                          return A_Err_NONE;
                      });
}

A_Err AEGP_GetStreamType(AEGP_StreamRefH stream, AEGP_StreamType* type)
{
    return WithStream("AEGP_GetStreamType", stream, [&](HostState& s, StreamRecord&, ResolvedStream& r) -> A_Err {
        if (!type) return s.Refuse("AEGP_GetStreamType", "no place for the type");
        *type = StreamTypeCode(r.info->type);
        return A_Err_NONE;
    });
}

// Reads the stream at a layer time, converting from composition time where the mode asks for it. A
// successful call adds one to the stream's count of live values, and AEGP_DisposeStreamValue takes
// it off again.
A_Err AEGP_GetNewStreamValue(AEGP_PluginID plugin, AEGP_StreamRefH stream, AEGP_LTimeMode mode,
                             const A_Time* time, A_Boolean preExpression, AEGP_StreamValue* value)
{
    // The host has no expressions, so the value is the same before and after them.
    return WithStream("AEGP_GetNewStreamValue", stream,
                      [&](HostState& s, StreamRecord& record, ResolvedStream& r) -> A_Err {
                          if (!value) return s.Refuse("AEGP_GetNewStreamValue", "no place for the value");
                          if (!s.IsPlugin(plugin)) {
                              return s.Refuse("AEGP_GetNewStreamValue", "unknown plug-in id " + std::to_string(plugin));
                          }
                          // Scale is the divisor of a time, so 0 has to be turned away before
                          // ToTime sees it.
                          if (!time || time->scale == 0) return s.Refuse("AEGP_GetNewStreamValue", "no valid time");
                          // This has to come before ValueAt, which is handed `*r.stream`: that
                          // pointer is null for a whole effect, and nothing below tests it.
                          if (Dimensions(r.info->type) == 0) {
                              return s.Refuse("AEGP_GetNewStreamValue", "\"" + r.info->name + "\" holds no value");
                          }
                          // In layer time mode the given time is used as it is. The optional can
                          // become empty only through CompToLayerTime, which is why it is tested
                          // after the mode is settled.
                          std::optional<Time> layerTime = ToTime(*time);
                          if (mode == AEGP_LTimeMode_CompTime) {
                              layerTime = CompToLayerTime(s.LayerAt(record.layer), *layerTime);
                          } else if (mode != AEGP_LTimeMode_LayerTime) {
                              return s.Refuse("AEGP_GetNewStreamValue", "time mode " + std::to_string(mode));
                          }
                          if (!layerTime) {
                              // The arguments were valid but the result can't be expressed, so
                              // this is diagnosed and returned as a generic error instead of being
                              // refused.
                              s.Diagnose("AEGP_GetNewStreamValue: the layer time does not fit in 32 bits");
                              return A_Err_GENERIC;
                          }
                          // The handle travels inside the value because AEGP_DisposeStreamValue
                          // receives nothing else to find the count by.
                          value->streamH = stream;
                          value->val = ToStreamVal(r.info->type, ValueAt(*r.stream, r.info->interpolation, *layerTime));
                          // A first value creates the entry at 0 and raises it to 1. Counting
                          // comes after the last check, so a failed call leaves nothing to
                          // dispose.
                          ++s.liveStreamValues[reinterpret_cast<uintptr_t>(stream)];
                          return A_Err_NONE;
                      });
}

// Works from the count kept under the stream's handle and doesn't need the stream to be live, so
// values can be given back after AEGP_DisposeStream.
A_Err AEGP_DisposeStreamValue(AEGP_StreamValue* value)
{
    return Serve("AEGP_DisposeStreamValue", [&](HostState& s) -> A_Err {
        if (!value) return s.Refuse("AEGP_DisposeStreamValue", "no value");
        auto it = s.liveStreamValues.find(reinterpret_cast<uintptr_t>(value->streamH));
        // An entry may stand at 0 while its stream is live, so finding it is not enough; without
        // the second test the count would be lowered past 0.
        if (it == s.liveStreamValues.end() || it->second == 0) {
            return s.Refuse("AEGP_DisposeStreamValue", "the value was not handed out or is disposed already");
        }
        // The stream's entry stays while its handle does (see liveStreamValues).
        if (--it->second == 0 && !s.streams.Find(value->streamH)) s.liveStreamValues.erase(it);
        return A_Err_NONE;
    });
}

// The table is filled by position, so its order must follow the members of AEGP_StreamSuite4.
const AEGP_StreamSuite4 kStreamSuite4 = {
    AEGP_IsStreamLegal,          AEGP_CanVaryOverTime,     AEGP_GetNewLayerStream,
    AEGP_GetEffectNumParamStreams, AEGP_GetNewEffectStreamByIndex, AEGP_DisposeStream,
    AEGP_GetStreamName,          AEGP_GetStreamUnitsText,  AEGP_GetStreamProperties,
    AEGP_GetStreamType,          AEGP_GetNewStreamValue,   AEGP_DisposeStreamValue,
};

// The handle made here goes to the functions of the stream suite too: AEGP_GetStreamName gives the
// effect's name for it, and AEGP_DisposeStream ends it.
A_Err AEGP_GetNewStreamRefForEffect(AEGP_PluginID plugin, AEGP_EffectRefH effect, AEGP_StreamRefH* stream)
{
    return Serve("AEGP_GetNewStreamRefForEffect", [&](HostState& s) -> A_Err {
        if (!stream) return s.Refuse("AEGP_GetNewStreamRefForEffect", "no place for the stream");
        *stream = nullptr;
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_GetNewStreamRefForEffect", "unknown plug-in id " + std::to_string(plugin));
        }
        EffectRecord* record = nullptr;
        // The effect itself is not needed, so the result serves as the liveness test, and `record`
        // supplies the layer and index.
        if (!s.FindEffect(effect, &record)) {
            return s.Refuse("AEGP_GetNewStreamRefForEffect", "not a live effect handle");
        }
        const StreamRecord added{record->layer, WholeEffectRef{record->index}, std::nullopt};
        *stream = ToHandle<AEGP_StreamRefH>(s.streams.Add(added));
        return A_Err_NONE;
    });
}

const AEGP_DynamicStreamSuite1 kDynamicStreamSuite1 = {AEGP_GetNewStreamRefForEffect};

}  // namespace

SuiteDefinition DynamicStreamSuiteDefinition()
{
    return {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion1, &kDynamicStreamSuite1,
            {"AEGP_GetNewStreamRefForEffect"}};
}

// The names stand in the same order as the functions in kStreamSuite4, so a change to one list
// needs the same change in the other. The pointer refers to a static table, which lasts as long as
// the program.
SuiteDefinition StreamSuiteDefinition()
{
    return {kAEGPStreamSuite,
            kAEGPStreamSuiteVersion4,
            &kStreamSuite4,
            {"AEGP_IsStreamLegal", "AEGP_CanVaryOverTime", "AEGP_GetNewLayerStream",
             "AEGP_GetEffectNumParamStreams", "AEGP_GetNewEffectStreamByIndex", "AEGP_DisposeStream",
             "AEGP_GetStreamName", "AEGP_GetStreamUnitsText", "AEGP_GetStreamProperties",
             "AEGP_GetStreamType", "AEGP_GetNewStreamValue", "AEGP_DisposeStreamValue"}};
}

}  // namespace host::aegp
