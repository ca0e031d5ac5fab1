// Streams and effects: which exist, what they are called, their limits and their values.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using StreamTest = HostTest;

// Numbers from -1 to 32 are tried and the legal ones gathered into a list, so a stream wrongly
// allowed fails the comparison just as one wrongly refused does. The range goes below zero and
// past 14, the highest number in the table; such numbers must come back as not legal while the
// call itself still returns A_Err_NONE.
TEST_F(StreamTest, LegalityFollowsTheLayer)
{
    struct Case {
        A_long layer;
        std::vector<int> legal;
    };
    const Case cases[] = {
        {0, {5, 13}},                        // sound only: audio levels and markers
        {1, {0, 1, 2, 3, 4, 13}},            // a 2-D layer with pictures
        {2, {1, 3, 6, 7, 8, 9, 10, 13}},     // a camera
        {3, {0, 1, 2, 3, 4, 13, 14}},        // text
        {4, {13}},                           // a muted sound layer
    };
    for (const Case& c : cases) {
        std::vector<int> legal;
        for (int which = -1; which <= 32; ++which) {
            // Starts at 2, so an answer that was never written counts as legal and shows up as an
            // extra entry in the list.
            A_Boolean yes = 2;
            ASSERT_EQ(stream_->AEGP_IsStreamLegal(Layer("Main", c.layer), which, &yes), A_Err_NONE);
            if (yes) legal.push_back(which);
        }
        EXPECT_EQ(legal, c.legal) << "layer " << c.layer;
    }
    // Stream 1 is not in the list for layer 0, so asking for it must fail and leave the handle
    // null.
    AEGP_StreamRefH stream = nullptr;
    EXPECT_EQ(stream_->AEGP_GetNewLayerStream(plugin_, Layer("Main", 0), 1, &stream), A_Err_PARAMETER);
    EXPECT_EQ(stream, nullptr);
}

// What Describe reads from one stream. A limit counts where its flag is set; where the flag is
// absent, the table of layer streams expects 0.
struct Description {
    std::string name, units;
    AEGP_StreamType type;
    bool canVary;
    AEGP_StreamFlags flags;
    double minimum, maximum;
};

class StreamDescriptionTest : public HostTest {
protected:
    // Takes the stream over: it is disposed of before the return, so the caller must not use the
    // handle again. That lets a call such as Describe(Param(range, 1)) leave nothing behind. The
    // checks are EXPECT and not ASSERT, because a gtest ASSERT needs a function that returns void.
    Description Describe(AEGP_StreamRefH stream)
    {
        Description d{};
        A_char name[AEGP_MAX_STREAM_NAME_SIZE], units[AEGP_MAX_STREAM_UNITS_SIZE];
        A_Boolean canVary = 2;
        EXPECT_EQ(stream_->AEGP_GetStreamName(stream, 1, name), A_Err_NONE);
        EXPECT_EQ(stream_->AEGP_GetStreamUnitsText(stream, 1, units), A_Err_NONE);
        EXPECT_EQ(stream_->AEGP_GetStreamType(stream, &d.type), A_Err_NONE);
        EXPECT_EQ(stream_->AEGP_CanVaryOverTime(stream, &canVary), A_Err_NONE);
        EXPECT_EQ(stream_->AEGP_GetStreamProperties(stream, &d.flags, &d.minimum, &d.maximum), A_Err_NONE);
        d.name = name;
        d.units = units;
        d.canVary = canVary != 0;
        EXPECT_EQ(stream_->AEGP_DisposeStream(stream), A_Err_NONE);
        return d;
    }

    // Indexes count from 0 on layer 1 of "Main". The caller owns the reference and gives it back
    // with AEGP_DisposeEffect.
    AEGP_EffectRefH Effect(A_long index)
    {
        AEGP_EffectRefH effect = nullptr;
        EXPECT_EQ(effect_->AEGP_GetLayerEffectByIndex(plugin_, Layer("Main", 1), index, &effect), A_Err_NONE);
        return effect;
    }

    // Index 0 is the effect's input layer, so the first parameter of its own is at 1. The caller
    // owns the stream; handing it to Describe disposes of it.
    AEGP_StreamRefH Param(AEGP_EffectRefH effect, PF_ParamIndex index)
    {
        AEGP_StreamRefH stream = nullptr;
        EXPECT_EQ(stream_->AEGP_GetNewEffectStreamByIndex(plugin_, effect, index, &stream), A_Err_NONE);
        return stream;
    }
};

TEST_F(StreamDescriptionTest, LayerStreamsAreNamedWithTheirUnitsTypesAndLimits)
{
    struct Case {
        A_long layer;
        AEGP_LayerStream which;
        Description expected;
    };
    // Zoom shows how a one-sided limit reads: HAS_MIN alone, with a minimum of 1 and a maximum of
    // 0 that limits nothing. Marker is legal on its layer, yet has no unit text and cannot vary.
    const Case cases[] = {
        {1, 1, {"Position", "pixels", AEGP_StreamType_TwoD_SPATIAL, true, AEGP_StreamFlag_IS_SPATIAL, 0, 0}},
        {1, 4, {"Opacity", "percent", AEGP_StreamType_OneD, true,
                AEGP_StreamFlag_HAS_MIN | AEGP_StreamFlag_HAS_MAX, 0, 100}},
        {0, 5, {"Audio Levels", "dB", AEGP_StreamType_TwoD, true, 0, 0, 0}},
        {2, 8, {"Orientation", "degrees", AEGP_StreamType_ThreeD, true, 0, 0, 0}},
        {2, 10, {"Zoom", "pixels", AEGP_StreamType_OneD, true, AEGP_StreamFlag_HAS_MIN, 1, 0}},
        {0, 13, {"Marker", "", AEGP_StreamType_MARKER, false, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Description d = Describe(LayerStream(c.layer, c.which));
        const Description& e = c.expected;
        EXPECT_EQ(d.name, e.name);
        EXPECT_EQ(d.units, e.units) << e.name;
        EXPECT_EQ(d.type, e.type) << e.name;
        EXPECT_EQ(d.canVary, e.canVary) << e.name;
        EXPECT_EQ(d.flags, e.flags) << e.name;
        EXPECT_EQ(d.minimum, e.minimum) << e.name;
        EXPECT_EQ(d.maximum, e.maximum) << e.name;
    }
}

TEST_F(StreamDescriptionTest, EffectsTheirParametersAndNamesCutToTheBuffers)
{
    A_long count = 0;
    // The calls below index into these three effects: 0 is a slider, 1 the range control and 2 the
    // effect with the long names.
    ASSERT_EQ(effect_->AEGP_GetLayerNumEffects(Layer("Main", 1), &count), A_Err_NONE);
    ASSERT_EQ(count, 3);

    // The range control: its input layer, a group of two sliders.
    AEGP_EffectRefH range = Effect(1);
    AEGP_InstalledEffectKey key = 0;
    // An effect's name is reached in two steps: from the reference on the layer to the installed
    // key, then from the key to the name.
    ASSERT_EQ(effect_->AEGP_GetInstalledKeyFromLayerEffect(range, &key), A_Err_NONE);
    A_char effectName[AEGP_MAX_EFFECT_NAME_SIZE];
    ASSERT_EQ(effect_->AEGP_GetEffectName(key, effectName), A_Err_NONE);
    EXPECT_STREQ(effectName, "Range Control");
    ASSERT_EQ(stream_->AEGP_GetEffectNumParamStreams(range, &count), A_Err_NONE);
    ASSERT_EQ(count, 5);
    // The start and the end of a group take an index each, so two sliders make five streams: the
    // input layer at 0, the start at 1, the sliders at 2 and 3, the end at 4.
    const PF_ParamType types[] = {PF_Param_LAYER, PF_Param_GROUP_START, PF_Param_SLIDER, PF_Param_SLIDER,
                                  PF_Param_GROUP_END};
    for (PF_ParamIndex i = 0; i < count; ++i) {
        PF_ParamType type = -1;
        PF_ParamDefUnion definition;
        ASSERT_EQ(effect_->AEGP_GetEffectParamUnionByIndex(plugin_, range, i, &type, &definition), A_Err_NONE);
        EXPECT_EQ(type, types[i]) << i;
        // Index 3 is the second slider. Looking at its value and maximum shows that the definition
        // was filled in and not just the type.
        if (i == 3) {
            EXPECT_EQ(definition.slider.value, 100);
            EXPECT_EQ(definition.slider.maximum, 100);
        }
    }
    const Description group = Describe(Param(range, 1));
    EXPECT_EQ(group.name, "Range");
    EXPECT_EQ(group.type, AEGP_StreamType_NO_DATA);
    EXPECT_FALSE(group.canVary);
    const Description minimum = Describe(Param(range, 2));
    EXPECT_EQ(minimum.name, "Minimum");
    EXPECT_EQ(minimum.flags, AEGP_StreamFlag_HAS_MIN | AEGP_StreamFlag_HAS_MAX);
    AEGP_StreamRefH none = nullptr;
    // With five streams the last index is 4, so 5 is the first one out of range.
    EXPECT_EQ(stream_->AEGP_GetNewEffectStreamByIndex(plugin_, range, 5, &none), A_Err_PARAMETER);
    EXPECT_EQ(effect_->AEGP_DisposeEffect(range), A_Err_NONE);

    // An effect of the project's own whose names do not fit.
    AEGP_EffectRefH longNames = Effect(2);
    ASSERT_EQ(effect_->AEGP_GetInstalledKeyFromLayerEffect(longNames, &key), A_Err_NONE);
    ASSERT_EQ(effect_->AEGP_GetEffectName(key, effectName), A_Err_NONE);
    // The text kept is 47 characters long, and the terminating null takes one more byte.
    EXPECT_STREQ(effectName, "An effect whose name is longer than forty-seven");
    const Description param = Describe(Param(longNames, 1));
    // The stream's name and its unit text are both cut to 31 characters plus the terminating null.
    EXPECT_EQ(param.name, "A parameter name longer than 31");
    EXPECT_EQ(param.units, "units text longer than thirty-o");
    EXPECT_EQ(param.minimum, -5);
    EXPECT_EQ(effect_->AEGP_DisposeEffect(longNames), A_Err_NONE);
    // No installed effect has the key 99, so the lookup must be refused.
    EXPECT_EQ(effect_->AEGP_GetEffectName(99, effectName), A_Err_PARAMETER);
}

// The stream of an effect itself carries the effect's own name, as the layer shows it and cut to
// the stream name buffer; it holds no value and takes no keyframes.
TEST_F(StreamDescriptionTest, AnEffectItselfIsAStreamNamedAsTheLayerShowsTheEffect)
{
    {
        // The project is edited under the host's lock, and the inner block lets the lock go before
        // the suite calls that follow.
        auto lock = host_->Lock();
        // Item 6 is the composition the helpers call "Main", so this renames the range control,
        // which Effect(1) returns.
        project_.FindItem(6)->AsComposition()->layers[1].effects[1].name = "Bounds";
    }
    // The last name is cut to 31 characters, and the space at its end is one of them.
    const char* const kNames[] = {"Slider Control", "Bounds", "An effect whose name is longer "};
    for (A_long index = 0; index < 3; ++index) {
        AEGP_EffectRefH effect = Effect(index);
        AEGP_StreamRefH stream = nullptr;
        ASSERT_EQ(dynamicStream_->AEGP_GetNewStreamRefForEffect(plugin_, effect, &stream), A_Err_NONE);
        // Starts at -1 so that a count left unwritten cannot pass for the expected 0.
        A_long keyframes = -1;
        EXPECT_EQ(keyframe_->AEGP_GetStreamNumKFs(stream, &keyframes), A_Err_NONE);
        EXPECT_EQ(keyframes, 0);
        AEGP_AddKeyframesInfoH batch = nullptr;
        EXPECT_EQ(keyframe_->AEGP_StartAddKeyframes(stream, &batch), A_Err_PARAMETER);
        const A_Time t{0, 1};
        AEGP_StreamValue value{};
        EXPECT_EQ(stream_->AEGP_GetNewStreamValue(plugin_, stream, AEGP_LTimeMode_LayerTime, &t, 0, &value),
                  A_Err_PARAMETER);
        // Describe disposes of the stream, so the keyframe and value calls have to come before it.
        const Description d = Describe(stream);
        EXPECT_EQ(d.name, kNames[index]);
        EXPECT_EQ(d.units, "");
        EXPECT_EQ(d.type, AEGP_StreamType_NO_DATA);
        EXPECT_FALSE(d.canVary);
        EXPECT_EQ(d.flags, 0);
        EXPECT_EQ(effect_->AEGP_DisposeEffect(effect), A_Err_NONE);
    }
    // Its layer deleted, the stream is refused, and disposing of it still works.
    AEGP_EffectRefH effect = Effect(0);
    AEGP_StreamRefH stream = nullptr;
    ASSERT_EQ(dynamicStream_->AEGP_GetNewStreamRefForEffect(plugin_, effect, &stream), A_Err_NONE);
    std::string error;
    ASSERT_TRUE(host_->DeleteLayer(6, 1, error)) << error;
    A_char name[AEGP_MAX_STREAM_NAME_SIZE];
    EXPECT_EQ(stream_->AEGP_GetStreamName(stream, 1, name), A_Err_PARAMETER);
    EXPECT_EQ(stream_->AEGP_DisposeStream(stream), A_Err_NONE);
    // Starts as a pointer that is not null, so the check after the call proves that the failing
    // call cleared it.
    AEGP_StreamRefH none = reinterpret_cast<AEGP_StreamRefH>(1);
    EXPECT_EQ(dynamicStream_->AEGP_GetNewStreamRefForEffect(plugin_, effect, &none), A_Err_PARAMETER);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(effect_->AEGP_DisposeEffect(effect), A_Err_NONE);
    EXPECT_EQ(dynamicStream_->AEGP_GetNewStreamRefForEffect(plugin_, effect, nullptr), A_Err_PARAMETER);
    EXPECT_TRUE(ObjectLeaks().empty());
}

TEST_F(StreamDescriptionTest, ValuesAtATimeAreInterpolatedInLayerOrCompositionTime)
{
    AEGP_StreamRefH position = LayerStream(1, 1);  // keys at layer 0 (0, 0) and 1 (100, 50)
    AEGP_EffectRefH slider = Effect(0);             // keys at layer 0 (0) and 1 (10)
    AEGP_StreamRefH amount = Param(slider, 1);
    struct Case {
        AEGP_LTimeMode mode;
        A_Time time;
        double x, y, slider;
    };
    // An A_Time is a count over a scale, so {1, 4} is 0.25 s, a quarter of the way from the first
    // key to the second: 100 * 0.25 = 25, 50 * 0.25 = 12.5 and 10 * 0.25 = 2.5. Outside the keys
    // the nearest key's value holds.
    const Case cases[] = {
        {AEGP_LTimeMode_LayerTime, {1, 4}, 25, 12.5, 2.5},
        {AEGP_LTimeMode_CompTime, {6, 4}, 25, 12.5, 2.5},  // composition 1.5 s = layer 0.25 s
        {AEGP_LTimeMode_LayerTime, {-1, 1}, 0, 0, 0},      // before the first key
        {AEGP_LTimeMode_LayerTime, {7, 1}, 100, 50, 10},   // after the last
    };
    for (const Case& c : cases) {
        AEGP_StreamValue value{};
        ASSERT_EQ(stream_->AEGP_GetNewStreamValue(plugin_, position, c.mode, &c.time, 0, &value), A_Err_NONE);
        EXPECT_EQ(value.streamH, position);
        EXPECT_DOUBLE_EQ(value.val.two_d.x, c.x);
        EXPECT_DOUBLE_EQ(value.val.two_d.y, c.y);
        EXPECT_EQ(stream_->AEGP_DisposeStreamValue(&value), A_Err_NONE);
        ASSERT_EQ(stream_->AEGP_GetNewStreamValue(plugin_, amount, c.mode, &c.time, 0, &value), A_Err_NONE);
        EXPECT_DOUBLE_EQ(value.val.one_d, c.slider);
        EXPECT_EQ(stream_->AEGP_DisposeStreamValue(&value), A_Err_NONE);
        EXPECT_EQ(stream_->AEGP_DisposeStreamValue(&value), A_Err_PARAMETER);  // once only
    }
    // A stream without numbers has no value.
    AEGP_StreamRefH marker = LayerStream(1, 13);
    AEGP_StreamValue value{};
    const A_Time zero{0, 1};
    EXPECT_EQ(stream_->AEGP_GetNewStreamValue(plugin_, marker, AEGP_LTimeMode_LayerTime, &zero, 0, &value),
              A_Err_PARAMETER);

    // A value not disposed of is a leak; so is a stream.
    ASSERT_EQ(stream_->AEGP_GetNewStreamValue(plugin_, position, AEGP_LTimeMode_LayerTime, &zero, 0, &value),
              A_Err_NONE);
    // Three objects of the stream kind are alive (position, amount and marker), one effect
    // (slider) and one value. The refused request on the marker left no value behind, or the count
    // would be 2.
    const std::vector<std::string> leaks = ObjectLeaks();
    EXPECT_NE(std::find(leaks.begin(), leaks.end(), "leak stream-value 1"), leaks.end());
    EXPECT_NE(std::find(leaks.begin(), leaks.end(), "leak stream 3"), leaks.end());
    EXPECT_NE(std::find(leaks.begin(), leaks.end(), "leak effect 1"), leaks.end());
    stream_->AEGP_DisposeStreamValue(&value);
    for (AEGP_StreamRefH s : {position, amount, marker}) EXPECT_EQ(stream_->AEGP_DisposeStream(s), A_Err_NONE);
    EXPECT_EQ(effect_->AEGP_DisposeEffect(slider), A_Err_NONE);
    EXPECT_TRUE(ObjectLeaks().empty());
}

}  // namespace
}  // namespace aegp_test
