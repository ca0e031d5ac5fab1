// The host calls that building the stream tree and writing keyframes make: effect parameter groups
// nested to any depth, and every one of those calls failing on purpose through a failure rule.
#include <functional>

#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using host::aegp::FailureRule;

class StreamTreeCallsTest : public HostTest {
protected:
    // Walks the parameters of `effect` from `counter` as a stream tree does: a group start opens a
    // nested level named after its stream, its group end closes it, and parameters that can vary
    // are listed as "name (units) type". Returns at the group end that closes the level.
    std::string Walk(AEGP_EffectRefH effect, A_long count, PF_ParamIndex& counter)
    {
        // Holds the text of this level alone; a nested level builds its own and hands it back to
        // be appended.
        std::string out;
        // The counter is shared by reference between the levels, so whatever a nested call
        // consumes is already passed when the outer loop goes on.
        while (counter < count) {
            AEGP_StreamRefH stream = nullptr;
            EXPECT_EQ(stream_->AEGP_GetNewEffectStreamByIndex(plugin_, effect, counter, &stream), A_Err_NONE);
            A_Boolean canVary = 0;
            EXPECT_EQ(stream_->AEGP_CanVaryOverTime(stream, &canVary), A_Err_NONE);
            PF_ParamType type = -1;
            PF_ParamDefUnion definition;
            EXPECT_EQ(effect_->AEGP_GetEffectParamUnionByIndex(plugin_, effect, counter, &type, &definition),
                      A_Err_NONE);
            A_char name[AEGP_MAX_STREAM_NAME_SIZE];
            EXPECT_EQ(stream_->AEGP_GetStreamName(stream, 1, name), A_Err_NONE);
            // Returns without moving the counter, which stays on the group end; the level that
            // opened the group steps past it with its own increment. The stream is disposed of
            // here because the return skips the shared disposal at the foot of the loop. The name
            // was copied into the buffer before that, so it can still be used.
            if (type == PF_Param_GROUP_END) {
                stream_->AEGP_DisposeStream(stream);
                return out + "}" + name;
            }
            // Comes after the group end test, so a closing brace gets no comma before it, and an
            // entry that opens a level gets none either.
            if (!out.empty()) out += ",";
            if (type == PF_Param_GROUP_START) {
                // Steps past the group start first. Without this the nested call would meet the
                // same start again and recurse without end.
                ++counter;
                out += std::string(name) + "{" + Walk(effect, count, counter);
            } else if (canVary) {
                A_char units[AEGP_MAX_STREAM_UNITS_SIZE];
                AEGP_StreamType streamType = AEGP_StreamType_NO_DATA;
                EXPECT_EQ(stream_->AEGP_GetStreamUnitsText(stream, 1, units), A_Err_NONE);
                EXPECT_EQ(stream_->AEGP_GetStreamType(stream, &streamType), A_Err_NONE);
                // The type is written as the enum's number, which is where the 5 and the 3 in the
                // expected text come from.
                out += std::string(name) + " (" + units + ") " + std::to_string(streamType);
            } else {
                out += std::string("fixed ") + name;
            }
            // After a group start this runs once the nested level is done, so the group's stream
            // stays open while its contents are walked.
            stream_->AEGP_DisposeStream(stream);
            ++counter;
        }
        // Reached when the parameters run out, which is how the outermost level ends, since no
        // group end closes it.
        return out;
    }
};

TEST_F(StreamTreeCallsTest, ParameterGroupsNestToAnyDepth)
{
    AEGP_EffectRefH nested = nullptr;
    ASSERT_EQ(effect_->AEGP_GetLayerEffectByIndex(plugin_, Layer("Main", 3), 0, &nested), A_Err_NONE);
    A_long count = 0;
    ASSERT_EQ(stream_->AEGP_GetEffectNumParamStreams(nested, &count), A_Err_NONE);
    EXPECT_EQ(count, 10);  // the input layer and nine parameters
    // Skips index 0, the input layer, which is no parameter of the effect's own.
    PF_ParamIndex counter = 1;
    // Each group end carries the name of the group it closes.
    EXPECT_EQ(Walk(nested, count, counter),
              "Gain (dB) 5,Outer{Turn (degrees) 5,Inner{Spot (pixels) 3}Inner}Outer,On () 5,Mode () 5");
    // A group end with no start would make the outermost level return early and leave the counter
    // short of the count.
    EXPECT_EQ(counter, count);
    EXPECT_EQ(effect_->AEGP_DisposeEffect(nested), A_Err_NONE);
    EXPECT_TRUE(ObjectLeaks().empty());
}

TEST_F(StreamTreeCallsTest, EveryCallCanBeMadeToFail)
{
    // The handles used by the table are made here, before any failure rule exists, so a rule meets
    // just the call under test and not its preparation.
    AEGP_ItemH item = Item("Main");
    AEGP_CompH comp = Comp("Main");
    AEGP_LayerH layer = Layer("Main", 1);
    AEGP_StreamRefH opacity = LayerStream(1, 4);
    AEGP_EffectRefH slider = nullptr;
    ASSERT_EQ(effect_->AEGP_GetLayerEffectByIndex(plugin_, layer, 0, &slider), A_Err_NONE);
    AEGP_AddKeyframesInfoH batch = nullptr;
    ASSERT_EQ(keyframe_->AEGP_StartAddKeyframes(opacity, &batch), A_Err_NONE);

    const A_Time t{1, 1};
    A_Time out{};
    A_long count = 0;
    A_Boolean flag = 0;
    A_char text[AEGP_MAX_ITEM_NAME_SIZE];
    A_char other[AEGP_MAX_ITEM_NAME_SIZE];
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    AEGP_StreamFlags flags = 0;
    A_FpLong minimum = 0;
    A_FpLong maximum = 0;
    AEGP_InstalledEffectKey key = 0;
    PF_ParamType paramType = 0;
    PF_ParamDefUnion definition;
    AEGP_KeyframeIndex index = 0;
    // The value handed to AEGP_SetAddKeyframeValue. It names the stream the batch was started on,
    // and 50 lies within opacity's limits of 0 to 100.
    AEGP_StreamValue value{};
    value.streamH = opacity;
    value.val.one_d = 50;
    AEGP_CompH compOut = nullptr;
    AEGP_ItemH itemOut = nullptr;
    AEGP_LayerH layerOut = nullptr;
    AEGP_StreamRefH streamOut = nullptr;
    AEGP_EffectRefH effectOut = nullptr;
    AEGP_AddKeyframesInfoH batchOut = nullptr;
    // A table entry runs twice, once to succeed and once to fail, so the entries that dispose of
    // something need a new object at each run. The handles shared with other entries, such as
    // opacity and slider, must stay valid to the end of the table.
    const auto freshStream = [&] { return LayerStream(1, 1); };
    const auto freshEffect = [&] {
        AEGP_EffectRefH e = nullptr;
        effect_->AEGP_GetLayerEffectByIndex(plugin_, layer, 0, &e);
        return e;
    };

    // Pairs the name a failure rule goes by with a call of that function. The lambdas capture the
    // locals above by reference, so they can run only inside this test. Order matters in one
    // place: AEGP_AddKeyframes stands before AEGP_SetAddKeyframeValue, which writes to the
    // keyframe at index 0 that the earlier entry added to the same batch.
    const std::pair<const char*, std::function<A_Err()>> calls[] = {
        {"AEGP_GetCompFromItem", [&] { return comp_->AEGP_GetCompFromItem(item, &compOut); }},
        {"AEGP_GetItemFromComp", [&] { return comp_->AEGP_GetItemFromComp(comp, &itemOut); }},
        {"AEGP_GetItemCurrentTime", [&] { return item_->AEGP_GetItemCurrentTime(item, &out); }},
        {"AEGP_SetItemCurrentTime", [&] { return item_->AEGP_SetItemCurrentTime(item, &t); }},
        {"AEGP_GetCompNumLayers", [&] { return layer_->AEGP_GetCompNumLayers(comp, &count); }},
        {"AEGP_GetCompLayerByIndex", [&] { return layer_->AEGP_GetCompLayerByIndex(comp, 1, &layerOut); }},
        {"AEGP_GetLayerName", [&] { return layer_->AEGP_GetLayerName(layer, text, other); }},
        {"AEGP_ConvertLayerToCompTime", [&] { return layer_->AEGP_ConvertLayerToCompTime(layer, &t, &out); }},
        {"AEGP_ConvertCompToLayerTime", [&] { return layer_->AEGP_ConvertCompToLayerTime(layer, &t, &out); }},
        {"AEGP_IsStreamLegal", [&] { return stream_->AEGP_IsStreamLegal(layer, 1, &flag); }},
        {"AEGP_GetNewLayerStream",
         [&] { return stream_->AEGP_GetNewLayerStream(plugin_, layer, 1, &streamOut); }},
        {"AEGP_CanVaryOverTime", [&] { return stream_->AEGP_CanVaryOverTime(opacity, &flag); }},
        {"AEGP_GetStreamUnitsText", [&] { return stream_->AEGP_GetStreamUnitsText(opacity, 1, text); }},
        {"AEGP_GetStreamType", [&] { return stream_->AEGP_GetStreamType(opacity, &type); }},
        {"AEGP_GetStreamName", [&] { return stream_->AEGP_GetStreamName(opacity, 1, text); }},
        {"AEGP_GetStreamProperties",
         [&] { return stream_->AEGP_GetStreamProperties(opacity, &flags, &minimum, &maximum); }},
        {"AEGP_DisposeStream", [&] { return stream_->AEGP_DisposeStream(freshStream()); }},
        {"AEGP_GetLayerNumEffects", [&] { return effect_->AEGP_GetLayerNumEffects(layer, &count); }},
        {"AEGP_GetLayerEffectByIndex",
         [&] { return effect_->AEGP_GetLayerEffectByIndex(plugin_, layer, 0, &effectOut); }},
        {"AEGP_GetInstalledKeyFromLayerEffect",
         [&] { return effect_->AEGP_GetInstalledKeyFromLayerEffect(slider, &key); }},
        {"AEGP_GetEffectName", [&] { return effect_->AEGP_GetEffectName(1, text); }},
        {"AEGP_GetEffectNumParamStreams", [&] { return stream_->AEGP_GetEffectNumParamStreams(slider, &count); }},
        {"AEGP_GetNewEffectStreamByIndex",
         [&] { return stream_->AEGP_GetNewEffectStreamByIndex(plugin_, slider, 1, &streamOut); }},
        {"AEGP_GetEffectParamUnionByIndex",
         [&] { return effect_->AEGP_GetEffectParamUnionByIndex(plugin_, slider, 1, &paramType, &definition); }},
        {"AEGP_DisposeEffect", [&] { return effect_->AEGP_DisposeEffect(freshEffect()); }},
        {"AEGP_GetNewStreamRefForEffect", [&] {
             const A_Err err = dynamicStream_->AEGP_GetNewStreamRefForEffect(plugin_, slider, &streamOut);
             // Disposes only after success. When the call fails there is no new stream, and
             // streamOut may still hold a handle written by an earlier entry.
             if (err == A_Err_NONE) stream_->AEGP_DisposeStream(streamOut);
             return err;
         }},
        {"AEGP_StartAddKeyframes", [&] { return keyframe_->AEGP_StartAddKeyframes(opacity, &batchOut); }},
        {"AEGP_AddKeyframes",
         [&] { return keyframe_->AEGP_AddKeyframes(batch, AEGP_LTimeMode_LayerTime, &t, &index); }},
        {"AEGP_SetAddKeyframeValue", [&] { return keyframe_->AEGP_SetAddKeyframeValue(batch, 0, &value); }},
        {"AEGP_GetNewStreamValue", [&] {
             AEGP_StreamValue read{};
             const A_Err err = stream_->AEGP_GetNewStreamValue(plugin_, opacity, AEGP_LTimeMode_LayerTime, &t, 0, &read);
             if (err == A_Err_NONE) stream_->AEGP_DisposeStreamValue(&read);
             return err;
         }},
        {"AEGP_DisposeStreamValue", [&] {
             AEGP_StreamValue read{};
             // Prepares a value to dispose of. Its own result is not looked at, since the rule for
             // this entry names the disposal and leaves this call working.
             stream_->AEGP_GetNewStreamValue(plugin_, opacity, AEGP_LTimeMode_LayerTime, &t, 0, &read);
             return stream_->AEGP_DisposeStreamValue(&read);
         }},
        {"AEGP_EndAddKeyframes", [&] {
             // Ends a batch of its own, so the shared one stays open.
             AEGP_AddKeyframesInfoH ended = nullptr;
             keyframe_->AEGP_StartAddKeyframes(opacity, &ended);
             return keyframe_->AEGP_EndAddKeyframes(1, ended);
         }},
    };
    // Each call is run once without a rule and once with it, so the error in the second run can
    // come from nothing but the rule.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(host_->IsKnownFailureName(name));
        EXPECT_EQ(call(), A_Err_NONE);  // the call itself is sound
        // The second field would pick out one particular call by its number; left empty, it ties
        // the rule to no single call. The error 7 differs from A_Err_NONE, and finding it in the
        // result shows that the rule's own code is passed through.
        host_->Failures().Add(FailureRule{name, std::nullopt, 7});
        EXPECT_EQ(call(), 7);
        // The rule has to go before the next entry, which may lean on the same function: the
        // AEGP_EndAddKeyframes entry starts a batch with AEGP_StartAddKeyframes, itself made to
        // fail a few entries earlier.
        host_->Failures().Clear();
    }
}

}  // namespace
}  // namespace aegp_test
