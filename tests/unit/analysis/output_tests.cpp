// The keyframe output of each mode on small cases, the in/out stretch, the frames that set the
// range, the normalisation, and the cases where every counted frame is equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis_support.h"
#include "plugin/analysis/output.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_ids.h"

namespace {

using analysis_test::NewState;
using analysis_test::OutputArrays;
using analysis_test::ToyToolkit;

// 44100 samples per second over 30 frames. A whole number, so the casts from frame times to sample
// positions in these tests lose nothing.
constexpr float kSpf = 1470.0f;  // 30 frames per second

// Runs ComputeKeyframeOutput on channel outputs written by hand, with the toy toolkit standing in
// for the dialog that supplies each mode's settings. The state record points into the toolkit and
// the arrays, so both must live as long as the calls do.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state_ = NewState();
        toolkit_ = std::make_unique<ToyToolkit>();
        toolkit_->Install(*gData);
        gData->analysis.samplesPerFrame = kSpf;
    }
    void TearDown() override
    {
        // The arrays' destructor writes through gData, so they go first.
        arrays_.reset();
        gData = nullptr;
    }

    void Frames(int frames)
    {
        // The arrays need gData in place, so this comes after SetUp. The fill below includes the
        // spare entry.
        arrays_ = std::make_unique<OutputArrays>(frames);
        for (int f = 0; f <= frames; ++f) Out()[f] = -1.0f;  // marks what is never written
    }
    // Channel c's output (stage 2) for every frame.
    void Channel(int c, float (*value)(int))
    {
        // The value function is a plain pointer, so the lambdas passed in can't capture anything;
        // each value depends on the frame number alone.
        for (int f = 0; f <= arrays_->frames(); ++f) {
            gData->analysis.trackValues[c][kStageOutput][f] = value(f);
        }
    }
    // Sets the number an item reports. Items a test doesn't set read as 0, and popups without a
    // chosen entry count as off.
    void Field(int id, float value) { (*toolkit_)[id].value = value; }
    // The view keeps its range in samples, so frames are converted: 20 and 10 frames become 29400
    // and 14700 samples.
    void InOut(int firstFrame, int frames)
    {
        gData->view.inOutActive = 1;
        gData->view.inPoint = static_cast<int32_t>(firstFrame * kSpf);
        gData->view.inOutLength = static_cast<int32_t>(frames * kSpf);
    }
    UnalignedFloat* Out() { return gData->analysis.keyframeOutput; }
    // Read by value: the keyframe output is not 4-byte aligned, so no float reference may bind to
    // it.
    float At(int f) { return Out()[f]; }

    std::unique_ptr<GlobalData> state_;
    std::unique_ptr<ToyToolkit> toolkit_;
    std::unique_ptr<OutputArrays> arrays_;
};

TEST_F(OutputTest, BasicMapsTheActiveChannelBetweenMinimumAndMaximum)
{
    Frames(10);
    gData->outputMode = kModeBasic;
    gData->activeChannel = 1;
    Field(kItemBasicMin, 0.0f);
    Field(kItemBasicMax, 100.0f);
    // A decoy: reading channel 0 instead of the active one would give 90 instead of 25.
    Channel(0, [](int) { return 0.9f; });
    Channel(1, [](int) { return 0.25f; });
    ComputeKeyframeOutput(false);
    for (int f = 0; f <= 7; ++f) EXPECT_EQ(At(f), 25.0f) << f;
    // The last two frames are never computed without an in/out range.
    EXPECT_EQ(At(8), -1.0f);
    EXPECT_EQ(At(9), -1.0f);
    EXPECT_EQ(gData->view.outputRangeValid, 1);
    // The range covers computed frames alone; had the untouched -1 entries counted, the minimum
    // would be -1.
    EXPECT_EQ(gData->view.outputMax, 25.0f);
    EXPECT_EQ(gData->view.outputMin, 25.0f);
}

TEST_F(OutputTest, KeyframeModeMovesTheStartUpAndDown)
{
    Frames(10);
    gData->outputMode = kModeKeyframe;
    Field(kItemValueStart, 7.0f);
    Field(kItemValueMax, 100.0f);
    Field(kItemValueMin, -100.0f);
    Channel(0, [](int) { return 0.5f; });
    Channel(1, [](int) { return 0.25f; });
    ComputeKeyframeOutput(false);
    for (int f = 0; f <= 7; ++f) EXPECT_EQ(At(f), 7.0f) << "both channels off";

    toolkit_->ChooseChannel(kItemValuePositiveChannel, 1);
    toolkit_->ChooseChannel(kItemValueNegativeChannel, 2);
    ComputeKeyframeOutput(false);
    // 7 + 93 * 0.5 - 107 * 0.25
    EXPECT_FLOAT_EQ(At(3), 26.75f);
}

TEST_F(OutputTest, SpeedModeCarriesThePositionPastItsLimit)
{
    Frames(20);
    gData->outputMode = kModeSpeed;
    Field(kItemSpeedStart, 2.0f);
    Field(kItemSpeedNeutral, 0.0f);
    Field(kItemSpeedMax, 1.0f);
    Field(kItemSpeedMin, -1.0f);
    Field(kItemSpeedLimitMax, 5.0f);
    Field(kItemSpeedLimitMin, -10.0f);
    toolkit_->ChooseChannel(kItemSpeedPositiveChannel, 1);
    toolkit_->ChooseChannel(kItemSpeedNegativeChannel, 2);
    // Full speed up for frames 1..9, since frame 0 is the start, then full speed down from frame
    // 10 on.
    Channel(0, [](int f) { return f < 10 ? 1.0f : 0.0f; });
    Channel(1, [](int f) { return f < 10 ? 0.0f : 1.0f; });
    ComputeKeyframeOutput(false);
    // Positions 2, 3, ... 11, then back down 10, 9, ... 3; shown within 5.
    const float expected[18] = {2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 3};
    // The limit applies to the shown value, not to the running position. The position peaks at 11
    // and needs until frame 15 to come back to 5; if it were held at 5 itself, frame 10 would
    // already show 4.
    for (int f = 0; f < 18; ++f) EXPECT_EQ(At(f), expected[f]) << f;
    EXPECT_EQ(gData->view.outputMax, 5.0f);
    EXPECT_EQ(gData->view.outputMin, 3.0f);  // frame 0 holds the start and does not count
}

TEST_F(OutputTest, SpeedChangeModeAcceleratesUpToTheSpeedLimit)
{
    Frames(12);
    gData->outputMode = kModeSpeedChange;
    Field(kItemAccelInitValue, 0.0f);
    Field(kItemAccelInitSpeed, 0.0f);
    Field(kItemAccelNeutral, 0.1f);
    Field(kItemAccelMaxSpeed, 0.35f);
    Field(kItemAccelMinSpeed, -1.0f);
    Field(kItemAccelMaxValue, 1000.0f);
    Field(kItemAccelMinValue, -1000.0f);
    // No channel is chosen, so the neutral acceleration of 0.1 acts alone: the speed goes 0.1,
    // 0.2, 0.3 and then stays at 0.35.
    ComputeKeyframeOutput(false);
    float speed = 0.0f, position = 0.0f;
    EXPECT_EQ(At(0), 0.0f);
    for (int f = 1; f <= 9; ++f) {
        // Repeats the float steps in the same order, speed before position, because the comparison
        // below is exact.
        speed = std::min(speed + 0.1f, 0.35f);
        position = position + speed;
        EXPECT_EQ(At(f), position) << f;
    }
    EXPECT_FLOAT_EQ(At(9) - At(8), 0.35f);
}

// A mode and the limits its stretched output should reach, which are the values of that mode's own
// fields.
struct StretchCase {
    int mode;
    float bottom, top;
};

void PrintTo(const StretchCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << ", " << c.bottom << " to " << c.top;
}

class InOutTest : public OutputTest, public ::testing::WithParamInterface<StretchCase> {};

// An in/out range of 10 frames from frame 20: frames 20..28 are computed and stretched to fill
// bottom..top; the others up to F - 2 rest at the lowest value.
TEST_P(InOutTest, RangeIsStretchedAndTheRestRestsAtTheBottom)
{
    const StretchCase c = GetParam();
    Frames(40);
    gData->outputMode = c.mode;
    // The fields of both modes are filled in, and each case reads its own. The negative popup
    // stays off.
    Field(kItemBasicMin, 10.0f);
    Field(kItemBasicMax, 110.0f);
    Field(kItemValueStart, 0.0f);
    Field(kItemValueMax, 100.0f);
    toolkit_->ChooseChannel(kItemValuePositiveChannel, 1);
    // Before the stretch frames 20 and 28 hold 0.5 and 0.7, which is 60 and 80 in basic mode;
    // afterwards they must sit at 10 and 110.
    Channel(0, [](int f) { return f / 40.0f; });
    InOut(20, 10);
    ComputeKeyframeOutput(false);
    EXPECT_FLOAT_EQ(At(20), c.bottom);
    EXPECT_FLOAT_EQ(At(28), c.top);
    EXPECT_LT(At(24), c.top);
    EXPECT_GT(At(24), c.bottom);
    for (int f : {0, 19, 29, 38}) EXPECT_EQ(At(f), c.bottom) << f;
    EXPECT_EQ(At(39), -1.0f);
    EXPECT_EQ(gData->view.outputMin, c.bottom);
    EXPECT_EQ(gData->view.outputMax, c.top);

    // The same output mapped to 0..1, so the resting frames, at the lowest value, become 0.
    ComputeKeyframeOutput(true);
    EXPECT_FLOAT_EQ(At(20), 0.0f);
    EXPECT_FLOAT_EQ(At(28), 1.0f);
    EXPECT_EQ(At(38), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, InOutTest,
                         ::testing::Values(StretchCase{kModeBasic, 10.0f, 110.0f},
                                           StretchCase{kModeKeyframe, 0.0f, 100.0f}));

// Whether an in/out range is set, and what the constant output of 25 becomes when normalised: 0 if
// the range is the empty 25..25, and 0.25, which is 25 / 100, with an in/out range.
struct FlatCase {
    bool inOut;
    float normalised;  // frame 22 after normalising
};

void PrintTo(const FlatCase& c, std::ostream* os) { *os << (c.inOut ? "in/out range" : "whole range"); }

class FlatOutputTest : public OutputTest, public ::testing::WithParamInterface<FlatCase> {};

// Every counted frame equal: the stretch keeps the values (there is no range to map), and the
// normalisation of an output without range shows 0.
TEST_P(FlatOutputTest, EqualFramesNeedNoDivision)
{
    Frames(40);
    gData->outputMode = kModeBasic;
    Field(kItemBasicMin, 0.0f);
    Field(kItemBasicMax, 100.0f);
    Channel(0, [](int) { return 0.25f; });
    if (GetParam().inOut) InOut(20, 10);
    ComputeKeyframeOutput(false);
    EXPECT_EQ(At(22), 25.0f);
    ComputeKeyframeOutput(true);
    EXPECT_EQ(At(22), GetParam().normalised);
    // Dividing by an empty range would be 0 / 0, which gives NaN; the loop covers the resting
    // frames as well.
    for (int f = 0; f <= 38; ++f) EXPECT_FALSE(std::isnan(At(f))) << f;
}

INSTANTIATE_TEST_SUITE_P(Ranges, FlatOutputTest,
                         ::testing::Values(FlatCase{false, 0.0f}, FlatCase{true, 0.25f}));

TEST_F(OutputTest, ScaleCountsOnlyTheFramesAroundTheView)
{
    Frames(40);
    gData->outputMode = kModeBasic;
    // With a maximum of 40 and a channel of f / 40, each frame's output equals its own number, so
    // the range below can be read as frame numbers.
    Field(kItemBasicMax, 40.0f);
    Channel(0, [](int f) { return f / 40.0f; });
    (*toolkit_)[kItemScale].on = true;
    gData->view.viewStart = static_cast<int32_t>(10 * kSpf);
    gData->view.viewLength = static_cast<int32_t>(5 * kSpf);
    ComputeKeyframeOutput(true);
    // Frames strictly between trunc(10 - 2.5) = 7 and trunc(5 + 10 + 2.5) = 17.
    EXPECT_FLOAT_EQ(gData->view.outputMin, 8.0f);
    EXPECT_FLOAT_EQ(gData->view.outputMax, 16.0f);
    EXPECT_FLOAT_EQ(At(8), 0.0f);
    EXPECT_FLOAT_EQ(At(16), 1.0f);
    // A computed value that happens to equal the fill: (0 - 8) / (16 - 8) = -1. Frames outside the
    // counted ones are scaled with the same range and not held within 0..1.
    EXPECT_FLOAT_EQ(At(0), -1.0f);
}

TEST_F(OutputTest, OtherModesComputeNothing)
{
    Frames(10);
    gData->outputMode = 0;
    // Normalising is asked for as well, to show that it leaves the array alone when no output was
    // computed.
    ComputeKeyframeOutput(true);
    EXPECT_EQ(gData->view.outputRangeValid, 0);
    for (int f = 0; f <= 10; ++f) EXPECT_EQ(At(f), -1.0f);
}

}  // namespace
