// Layers: what they are and their times, both ways between layer and composition time.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using LayerTest = HostTest;

// Checks what the layer suite says about the layers of the composition "Main" and how it maps
// times. A layer time becomes a composition time by multiplying with the stretch and adding the
// offset; the way back subtracts and then divides. In points and the two conversions follow this
// mapping, while durations take the stretch alone. The expected numbers depend on the offsets and
// stretches of the fixture's layers, so changing those there changes the results here.
TEST_F(LayerTest, NamesTypesAndSources)
{
    struct Case {
        A_long index;
        const char* name;
        const char* source;
        AEGP_ObjectType type;
        bool hasSource;
    };
    // A layer without a name of its own gives an empty name, not that of its source. The camera
    // and the text layer have no source, which shows as an empty source name and a null item.
    const Case cases[] = {
        {0, "Beat", "stereo.wav", AEGP_ObjectType_AV, true},
        {1, "", "A solid whose name is longer th", AEGP_ObjectType_AV, true},
        {2, "Cam", "", AEGP_ObjectType_CAMERA, false},
        {3, "Title", "", AEGP_ObjectType_TEXT, false},
    };
    A_long count = 0;
    ASSERT_EQ(layer_->AEGP_GetCompNumLayers(Comp("Main"), &count), A_Err_NONE);
    EXPECT_EQ(count, 5);
    for (const Case& c : cases) {
        const AEGP_LayerH layer = Layer("Main", c.index);
        A_char name[AEGP_MAX_LAYER_NAME_SIZE], source[AEGP_MAX_LAYER_NAME_SIZE];
        AEGP_ObjectType type = AEGP_ObjectType_NONE;
        // Starts as non-null, so that a null for a layer without a source must have been written
        // by the call.
        AEGP_ItemH item = reinterpret_cast<AEGP_ItemH>(1);
        A_long index = -1;
        AEGP_CompH parent = nullptr;
        EXPECT_EQ(layer_->AEGP_GetLayerName(layer, name, source), A_Err_NONE);
        EXPECT_EQ(layer_->AEGP_GetLayerObjectType(layer, &type), A_Err_NONE);
        EXPECT_EQ(layer_->AEGP_GetLayerSourceItem(layer, &item), A_Err_NONE);
        EXPECT_EQ(layer_->AEGP_GetLayerIndex(layer, &index), A_Err_NONE);
        EXPECT_EQ(layer_->AEGP_GetLayerParentComp(layer, &parent), A_Err_NONE);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(source, c.source);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(item != nullptr, c.hasSource) << c.index;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(parent, Comp("Main"));
    }
    AEGP_LayerH layer = nullptr;
    // With five layers the last index is 4, so 5 is the first one past the end.
    EXPECT_EQ(layer_->AEGP_GetCompLayerByIndex(Comp("Main"), 5, &layer), A_Err_PARAMETER);
    EXPECT_EQ(layer_->AEGP_GetCompLayerByIndex(Comp("Main"), -1, &layer), A_Err_PARAMETER);
}

TEST_F(LayerTest, InPointDurationAndOffsetInBothTimeModes)
{
    const AEGP_LayerH beat = Layer("Main", 0);  // in 1/4, duration 1/2, offset 2
    const AEGP_LayerH solid = Layer("Main", 1);  // offset 1, stretch 2, in 0
    struct Case {
        AEGP_LayerH layer;
        AEGP_LTimeMode mode;
        double in, duration;  // seconds
    };
    // The beat layer starts at 0.25 + 2 = 2.25 in composition time and keeps its length, as an
    // offset moves but does not stretch. The solid starts at 0 * 2 + 1 = 1, and its 10 seconds
    // become 20.
    const Case cases[] = {
        {beat, AEGP_LTimeMode_LayerTime, 0.25, 0.5},
        {beat, AEGP_LTimeMode_CompTime, 2.25, 0.5},
        {solid, AEGP_LTimeMode_CompTime, 1.0, 2 * 10.0},  // the solid lasts the composition's 10 s
    };
    for (const Case& c : cases) {
        A_Time in{}, duration{};
        ASSERT_EQ(layer_->AEGP_GetLayerInPoint(c.layer, c.mode, &in), A_Err_NONE);
        ASSERT_EQ(layer_->AEGP_GetLayerDuration(c.layer, c.mode, &duration), A_Err_NONE);
        // The cast comes before the division, which would otherwise drop the fraction. Comparing
        // seconds leaves the scale open.
        EXPECT_DOUBLE_EQ(static_cast<double>(in.value) / in.scale, c.in);
        EXPECT_DOUBLE_EQ(static_cast<double>(duration.value) / duration.scale, c.duration);
    }
    A_Time offset{};
    ASSERT_EQ(layer_->AEGP_GetLayerOffset(beat, &offset), A_Err_NONE);
    EXPECT_EQ(offset.value, 2);
    EXPECT_EQ(offset.scale, 1u);
    A_Time t{};
    // A mode that is neither layer nor composition time is refused, not treated as one of them.
    EXPECT_EQ(layer_->AEGP_GetLayerInPoint(beat, 7, &t), A_Err_PARAMETER);
}

TEST_F(LayerTest, ConvertsBetweenLayerAndCompositionTimeAtTheGivenScale)
{
    const AEGP_LayerH beat = Layer("Main", 0);   // composition = layer + 2
    const AEGP_LayerH solid = Layer("Main", 1);  // composition = layer * 2 + 1
    struct Case {
        AEGP_LayerH layer;
        A_Time layerTime;
        A_Time compTime;
        bool exact;  // whether the way back gives the layer time again
    };
    // Results keep the scale of the input and are not reduced: 1/4 on the solid gives 1/4 * 2 + 1
    // = 6/4, not 3/2.
    const Case cases[] = {
        {beat, {1, 2}, {5, 2}, true},
        {beat, {-1, 1}, {1, 1}, true},
        {beat, {44100, 44100}, {132300, 44100}, true},
        {solid, {1, 4}, {6, 4}, true},
        {solid, {1, 3}, {5, 3}, true},
        // (2/3 - 1) / 2 = -1/6 = -0.5 ticks of 1/3: a tie, rounded away from zero.
        {solid, {-1, 3}, {2, 3}, false},
    };
    for (const Case& c : cases) {
        A_Time comp{}, layer{};
        ASSERT_EQ(layer_->AEGP_ConvertLayerToCompTime(c.layer, &c.layerTime, &comp), A_Err_NONE);
        ASSERT_EQ(layer_->AEGP_ConvertCompToLayerTime(c.layer, &c.compTime, &layer), A_Err_NONE);
        // In the tie case the forward result differs from the table: -1/3 * 2 + 1 is 1/3, not 2/3.
        // Two composition times round to the same layer time there, so only the way back is
        // compared.
        if (c.exact) {
            EXPECT_EQ(comp.value, c.compTime.value) << c.layerTime.value << "/" << c.layerTime.scale;
            EXPECT_EQ(comp.scale, c.compTime.scale);
        }
        EXPECT_EQ(layer.value, c.layerTime.value) << c.compTime.value << "/" << c.compTime.scale;
        EXPECT_EQ(layer.scale, c.layerTime.scale);
    }
    // Doubled by the stretch and moved by the offset, this value no longer fits 32 bits at scale
    // 1. That is an error of the result, unlike the zero scale below, which is a bad argument.
    const A_Time huge{INT32_MAX, 1};
    A_Time out{};
    EXPECT_EQ(layer_->AEGP_ConvertLayerToCompTime(solid, &huge, &out), A_Err_GENERIC);  // does not fit
    const A_Time noScale{1, 0};
    EXPECT_EQ(layer_->AEGP_ConvertLayerToCompTime(solid, &noScale, &out), A_Err_PARAMETER);
}

}  // namespace
}  // namespace aegp_test
