// The channel procedures on small hand-computed cases: cells from the band mask, covered shares,
// smoothing, level ranges, impulses, fall-off and fade-in, and the curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis_support.h"
#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"

namespace {

using analysis_test::NewState;
using analysis_test::OutputArrays;

// An expected cell in the terms the list uses: `run` is the number of squares less one, so levels
// 0..4 give first 0 and run 4, and `group` is the mask value less one, 0 for positive paint (1)
// and 1 for negative paint (2).
struct Cell {
    int band, first, run, group;
};

// The size check comes first because the loop indexes both lists by the expected count. ASSERT_EQ
// returns from this helper alone, so a wrong count stops the comparison here while the calling
// test goes on.
void ExpectCells(const ChannelSettings& ch, const std::vector<Cell>& cells)
{
    ASSERT_EQ(ch.cellCount, static_cast<int>(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        const ChannelCell& c = ch.cells[i];
        EXPECT_EQ(c.band, cells[i].band) << "cell " << i;
        EXPECT_EQ(c.firstLevel, cells[i].first) << "cell " << i;
        EXPECT_EQ(c.run, cells[i].run) << "cell " << i;
        EXPECT_EQ(c.group, cells[i].group) << "cell " << i;
    }
}

// Works on channel 1 instead of 0, so that a procedure that ignored the active channel would be
// noticed.
class CellListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // NewState also points gData at the new record, which is why the next line can already use
        // it.
        state_ = NewState();
        gData->activeChannel = 1;
    }
    // The record itself is freed later, with the fixture; clearing gData first keeps it from
    // pointing at freed memory.
    void TearDown() override { gData = nullptr; }

    // Returns a reference to the whole mask of channel 1, the channel SetUp makes active, so
    // writes through it are what BuildCellList reads.
    uint8_t (&Mask())[kBands][kLevels] { return gData->bandMask[1]; }

    std::unique_ptr<GlobalData> state_;
};

TEST_F(CellListTest, RunsOfEqualPaintBecomeCells)
{
    // Three ways for a run to end are painted here: a change of paint with no gap (level 4 to 5),
    // an empty square (levels 7 and 8) and the last level of the last band (127, 49). The areas
    // count squares, not cells: 5 + 1 = 6 positive and 2 + 1 = 3 negative.
    for (int j = 0; j <= 4; ++j) Mask()[3][j] = 1;
    Mask()[3][5] = Mask()[3][6] = 2;
    Mask()[3][9] = 1;
    Mask()[127][49] = 2;
    BuildCellList();
    const ChannelSettings& ch = gData->channels[1];
    ExpectCells(ch, {{3, 0, 4, 0}, {3, 5, 1, 1}, {3, 9, 0, 0}, {127, 49, 0, 1}});
    EXPECT_EQ(ch.areaCount[0], 6);
    EXPECT_EQ(ch.areaCount[1], 3);
    EXPECT_EQ(gData->channels[0].cellCount, 0);  // only the active channel

    // No BuildCellList follows: the call is expected to wipe the negative squares from the mask
    // and to bring the list and both counts up to date itself. `ch` is a reference, so it shows
    // the new state.
    ClearNegativeArea();
    ExpectCells(ch, {{3, 0, 4, 0}, {3, 9, 0, 0}});
    EXPECT_EQ(ch.areaCount[0], 6);
    EXPECT_EQ(ch.areaCount[1], 0);
    EXPECT_EQ(Mask()[3][5], 0);
}

TEST_F(CellListTest, RunsBeyondTheListAreDroppedWithTheirSquares)
{
    // Alternating paint in every band: 6400 runs of one square.
    for (int b = 0; b < kBands; ++b) {
        // Neighbouring squares never share a value, so no two merge and each of the 128 * 50
        // squares is a run of its own.
        for (int j = 0; j < kLevels; ++j) Mask()[b][j] = j % 2 ? 2 : 1;
    }
    BuildCellList();
    const ChannelSettings& ch = gData->channels[1];
    // The list fills in band order, then level order. With 50 runs per band it is full after bands
    // 0..59, so the last cell kept is band 59, level 49, and the 3000 kept squares split evenly
    // into 1500 and 1500.
    ASSERT_EQ(ch.cellCount, kMaxCells);
    EXPECT_EQ(ch.cells[kMaxCells - 1].band, 59);
    EXPECT_EQ(ch.cells[kMaxCells - 1].firstLevel, 49);
    EXPECT_EQ(ch.areaCount[0], 1500);
    EXPECT_EQ(ch.areaCount[1], 1500);
}

// A channel with per-frame arrays of its own and one spectrum plane that all inputs read.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override { state_ = NewState(); }
    void TearDown() override
    {
        // The arrays must go while gData is still set, because their destructor clears handles
        // through it.
        arrays_.reset();
        gData = nullptr;
    }

    // Call after SetUp and once per test: the arrays register themselves in gData when built and
    // clear its handles when destroyed, and a second call would build the new ones before
    // destroying the old.
    void Frames(int frames)
    {
        arrays_ = std::make_unique<OutputArrays>(frames);
        // The plane is stored frame by frame, so band b of frame f is at f * kBands + b. It must
        // have its final size before its address is handed out, since a later resize could move
        // it.
        plane_.assign(static_cast<size_t>(frames) * kBands, 0.0f);
        for (float*& p : gData->analysis.spectrumPlanes) p = plane_.data();
    }

    // Channel 0's values for one stage. Each stage has one entry more than there are frames, so
    // index `frames` is valid too.
    UnalignedFloat* Stage(int stage) { return gData->analysis.trackValues[0][stage]; }
    // Copies the values into ordinary aligned floats, which the test macros can bind references
    // to. The spare entry after the last frame is left out.
    std::vector<float> Output()
    {
        const int f = arrays_->frames();
        return std::vector<float>(Stage(kStageOutput), Stage(kStageOutput) + f);
    }
    // Fills the positive stage directly, so that ShapeChannel can be tested without a spectrum or
    // a mask. Frames beyond the end of `v` keep their zero.
    void SetPositive(const std::vector<float>& v)
    {
        for (size_t f = 0; f < v.size(); ++f) Stage(kStagePositive)[f] = v[f];
    }

    std::unique_ptr<GlobalData> state_;
    std::unique_ptr<OutputArrays> arrays_;
    std::vector<float> plane_;
};

TEST_F(ChannelTest, SumsAreTheCoveredShareOfEachArea)
{
    Frames(14);
    // Positive run in band 0 over levels 2..5, negative run in band 1 over levels 0..1.
    for (int j = 2; j <= 5; ++j) gData->bandMask[0][0][j] = 1;
    gData->bandMask[0][1][0] = gData->bandMask[0][1][1] = 2;
    BuildCellList();
    gData->channelGain[0] = 450.0f;  // 450 / (150 * 3): one grid row per unit
    // The run starts at level 2 and has 4 squares, so a band value v covers (v - 2) / 4 of it,
    // held within 0..1: 2.5 gives 0.125, 5 gives 0.75 and 7 gives 1.
    const float band0[14] = {1, 2, 3, 4, 6, 7, 2.5f, 5, 3, 0, 0, 0, 0, 0};
    for (int f = 0; f < 14; ++f) plane_[f * kBands] = band0[f];
    // The negative run has 2 squares from level 0: a value of 1 covers half of it and 3 covers all
    // of it.
    plane_[7 * kBands + 1] = 1.0f;
    plane_[8 * kBands + 1] = 3.0f;

    ComputeChannel(0);

    // Below the first level and exactly at it: 0; above first + run + 1: the whole run.
    const float positive[14] = {0, 0, 0.25f, 0.5f, 1, 1, 0.125f, 0.75f, 0.25f, 0, 0, 0, 0, 0};
    const float negative[14] = {0, 0, 0, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 0};
    for (int f = 0; f < 14; ++f) {
        EXPECT_EQ(float{Stage(kStagePositive)[f]}, positive[f]) << "frame " << f;
        EXPECT_EQ(float{Stage(kStageNegative)[f]}, negative[f]) << "frame " << f;
    }
    // The automatic range spans the inner frames 6..8.
    const LevelRange& range = gData->positiveMeter;
    // Frames 6..8 hold 0.125, 0.75 and 0.25. The full shares at frames 4 and 5 lie outside them,
    // so they don't raise the top to 1.
    EXPECT_EQ(range.topLevel[0], 0.75f);
    EXPECT_EQ(range.bottomLevel[0], 0.125f);
    EXPECT_EQ(range.levelSpan[0], 0.625f);
    // The handle positions run downwards from the top over 123 pixels: 123 * (1 - 0.75) = 30.75
    // becomes 30 and 123 * (1 - 0.125) = 107.625 becomes 107.
    EXPECT_EQ(range.handleTop[0], 30);
    EXPECT_EQ(range.handleBottom[0], 107);
    EXPECT_EQ(range.rangeNarrowed[0], 1);

    // Each positive share is mapped through the range and the negative share is taken off: frame 2
    // is (0.25 - 0.125) / 0.625 = 0.2, frame 7 is 1 - 0.5, and frame 8 would be 0.2 - 1, which is
    // held at 0.
    const float output[14] = {0, 0, 0.2f, 0.6f, 1, 1, 0, 0.5f, 0, 0, 0, 0, 0, 0};
    const std::vector<float> out = Output();
    for (int f = 0; f < 14; ++f) EXPECT_FLOAT_EQ(out[f], output[f]) << "frame " << f;
    // The scale is one over the largest rise between neighbouring frames, here 0 to 0.5 at frame
    // 7.
    EXPECT_FLOAT_EQ(gData->channels[0].speedScale, 2.0f);
}

// One setting of the smoother with the positive stage it should leave. The input is a single full
// frame at 7, so the expected row is the set of weights itself, centred there.
struct SmoothCase {
    float smoothing;
    bool impulseMode;
    float expected[14];
};

// googletest finds PrintTo by argument lookup and uses it to show the parameter in failure
// messages; without it the raw bytes of the struct would be printed.
void PrintTo(const SmoothCase& c, std::ostream* os)
{
    *os << "smoothing " << c.smoothing << (c.impulseMode ? ", impulse mode" : "");
}

class SmoothingTest : public ChannelTest, public ::testing::WithParamInterface<SmoothCase> {};

// The average must read the unsmoothed values: if it worked in place, frames already averaged
// would feed later ones and the spread would run on past frame 10. Impulse mode leaves the values
// unsmoothed even when sigma is 4.
TEST_P(SmoothingTest, SevenFrameAverageOfTheUnsmoothedValues)
{
    const SmoothCase c = GetParam();
    Frames(14);
    gData->bandMask[0][0][0] = 1;  // one square: full share once the band reaches a row
    BuildCellList();
    gData->channelGain[0] = 450.0f;
    plane_[7 * kBands] = 2.0f;
    gData->channels[0].smoothing = c.smoothing;
    gData->channels[0].impulseMode = c.impulseMode;
    ComputeChannel(0);
    for (int f = 0; f < 14; ++f) {
        EXPECT_FLOAT_EQ(float{Stage(kStagePositive)[f]}, c.expected[f]) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Smoother, SmoothingTest,
    ::testing::Values(
        // sigma 4: weights 0.5, 0.5, 1, 1, 1, 0.5, 0.5 over 5.
        SmoothCase{4.0f, false, {0, 0, 0, 0, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f, 0, 0, 0}},
        SmoothCase{4.0f, true, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        SmoothCase{0.0f, false, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}));

// Constant shares for both areas, the level range each is mapped through, the weight of the
// negative one and the resulting output.
struct RangeCase {
    float positive, negative;
    float positiveBottom, positiveTop;
    float negativeTop;
    float weight;
    float expected;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << "positive " << c.positive << " in " << c.positiveBottom << ".." << c.positiveTop << ", negative "
        << c.negative << " up to " << c.negativeTop << ", weight " << c.weight;
}

class LevelRangeTest : public ChannelTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(LevelRangeTest, OutputIsPositiveLessWeightedNegative)
{
    const RangeCase c = GetParam();
    Frames(4);
    // With a manual range ShapeChannel keeps the levels set below instead of deriving them from
    // the frames.
    gData->channels[0].manualRange = 1;
    LevelRange& p = gData->positiveMeter;
    p.bottomLevel[0] = c.positiveBottom;
    p.topLevel[0] = c.positiveTop;
    // The span is stored beside the two levels and must agree with them. The negative bottom stays
    // 0, so its span equals its top.
    p.levelSpan[0] = c.positiveTop - c.positiveBottom;
    gData->negativeMeter.topLevel[0] = c.negativeTop;
    gData->negativeMeter.levelSpan[0] = c.negativeTop;
    gData->negativeWeight = c.weight;
    for (int f = 0; f < 4; ++f) {
        Stage(kStagePositive)[f] = c.positive;
        Stage(kStageNegative)[f] = c.negative;
    }
    ShapeChannel(0);
    EXPECT_FLOAT_EQ(Output()[1], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LevelRangeTest,
    ::testing::Values(RangeCase{0.4f, 0.4f, 0, 1, 1, 1, 0},        // equal coverage cancels
                      RangeCase{1, 0.5f, 0, 1, 0.5f, 1, 0},        // 0.5 fills a 0..0.5 range
                      RangeCase{1, 0.7f, 0, 1, 0.5f, 1, 0},        // and more counts fully
                      RangeCase{1, 0.25f, 0, 1, 0.5f, 1, 0.5f},
                      RangeCase{0.6f, 0, 0.5f, 0.5f, 1, 1, 1},     // above an empty range: 1
                      RangeCase{0.5f, 0, 0.5f, 0.5f, 1, 1, 0},     // at it: 0
                      RangeCase{0.75f, 0, 0.5f, 1, 1, 1, 0.5f},
                      RangeCase{1, 1, 0, 1, 1, 0.02f, 0.98f}));    // balance at -50

// The switches for one run of the impulse detector over the same ten-frame signal, and the output
// expected from it.
struct ImpulseCase {
    float threshold;
    bool only, max, preview;
    float expected[10];
};

void PrintTo(const ImpulseCase& c, std::ostream* os)
{
    *os << "threshold " << c.threshold << (c.only ? ", only" : "") << (c.max ? ", max" : "")
        << (c.preview ? ", preview" : "");
}

class ImpulseTest : public ChannelTest, public ::testing::WithParamInterface<ImpulseCase> {};

// Rises only, against the largest rise (here 1), and the peak of each run above the threshold that
// ends at an exact 0.
TEST_P(ImpulseTest, RisesPeaksAndTheirSwitches)
{
    const ImpulseCase c = GetParam();
    Frames(10);
    gData->channels[0].manualRange = 1;
    gData->channels[0].impulseMode = 1;
    gData->channels[0].impulseOnly = c.only;
    gData->channels[0].impulseMax = c.max;
    gData->thresholdPreview = c.preview;
    gData->view.thresholdLevel[0] = c.threshold;
    // The rises into frames 2 and 6 are 0.75 - 0.25 = 0.5 and 1 - 0 = 1; falling frames give 0.
    // With `only`, frames without an impulse go to 0, and with `max` an impulse counts as 1
    // whatever its height. The preview gives the plain rises again even with both switches on.
    SetPositive({0.125f, 0.25f, 0.75f, 0.5f, 0, 0, 1, 0.25f, 0, 0});
    ShapeChannel(0);
    const std::vector<float> out = Output();
    for (int f = 0; f < 10; ++f) EXPECT_EQ(out[f], c.expected[f]) << "frame " << f;
    EXPECT_EQ(gData->channels[0].speedScale, 1.0f);
    const uint8_t* marks = gData->analysis.impulseMarks[0];
    // The marks don't depend on the switches, so they are checked the same way for every case.
    EXPECT_EQ(marks[6], 1);
    EXPECT_EQ(marks[2], c.threshold < 0.5f ? 1 : 0);  // 0.5 equal to the threshold opens nothing
}

INSTANTIATE_TEST_SUITE_P(
    Impulses, ImpulseTest,
    ::testing::Values(
        ImpulseCase{0.5f, false, false, false, {0.125f, 0.25f, 0.5f, 0, 0, 0, 1, 0, 0, 0}},
        ImpulseCase{0.4f, true, false, false, {0, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0}},
        ImpulseCase{0.4f, true, true, false, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        ImpulseCase{0.4f, true, true, true, {0.125f, 0.25f, 0.5f, 0, 0, 0, 1, 0, 0, 0}}));

// With no rise at all the scale is 1 / 0. The output must still be 0, not the NaN that 0 times
// infinity would give, and the marks stay clear up to the spare entry.
TEST_F(ChannelTest, FlatSignalGivesInfiniteScaleAndNoImpulses)
{
    Frames(8);
    gData->channels[0].impulseMode = 1;
    ShapeChannel(0);
    EXPECT_TRUE(std::isinf(gData->channels[0].speedScale));
    for (float v : Output()) EXPECT_EQ(v, 0.0f);
    for (int f = 0; f <= 8; ++f) EXPECT_EQ(gData->analysis.impulseMarks[0][f], 0);
}

struct CurveCase {
    bool fallOff, fadeIn;
    float after, before;  // at 10 frames after and before the peak
};

void PrintTo(const CurveCase& c, std::ostream* os)
{
    *os << (c.fallOff ? "fall-off" : "no fall-off") << ", " << (c.fadeIn ? "fade-in" : "no fade-in");
}

class FallOffTest : public ChannelTest, public ::testing::WithParamInterface<CurveCase> {};

// With the straight curve and a length of 20 frames a peak's value is halved 10 frames away.
TEST_P(FallOffTest, StraightCurveHalvesThePeakTenFramesAway)
{
    const CurveCase c = GetParam();
    Frames(40);
    gData->channels[0].manualRange = 1;
    // Both curves are prepared in every case, so that the enable flags alone decide which side of
    // the peak is filled. The point count is set before the reset, which lays the points out.
    for (CurveEditorState* curve : {&gData->fallOff, &gData->fadeIn}) {
        SetCurvePointCount(5, 0, *curve);
        ResetCurve(0, *curve);
    }
    gData->fallOff.curveEnabled[0] = c.fallOff;
    gData->fadeIn.curveEnabled[0] = c.fadeIn;
    std::vector<float> signal(40, 0.0f);
    signal[15] = 0.8f;
    SetPositive(signal);
    ShapeChannel(0);
    const std::vector<float> out = Output();
    EXPECT_EQ(out[15], 0.8f);
    EXPECT_NEAR(out[25], c.after, 1e-6);
    EXPECT_NEAR(out[5], c.before, 1e-6);
    if (c.fallOff) {
        for (int n = 1; n < 20; ++n) EXPECT_NEAR(out[15 + n], 0.8 * (1 - n / 20.0), 1e-5) << n;
        EXPECT_EQ(out[35], 0.0f);  // the curve has ended
    }
    // Impulse mode is off, so a peak and its curves leave no marks.
    for (int f = 0; f <= 40; ++f) EXPECT_EQ(gData->analysis.impulseMarks[0][f], 0) << f;
}

INSTANTIATE_TEST_SUITE_P(Curves, FallOffTest,
                         ::testing::Values(CurveCase{true, false, 0.4f, 0},
                                           CurveCase{false, true, 0, 0.4f},
                                           CurveCase{true, true, 0.4f, 0.4f},
                                           CurveCase{false, false, 0, 0}));

TEST_F(ChannelTest, FallOffFromTheLastFrameUsesTheSpareEntry)
{
    // The peak is in frame 5, the last one, so the first step of its fall lands on index 6: 0.8 *
    // (1 - 1 / 20) = 0.76. Each stage needs its extra entry for this write.
    Frames(6);
    gData->channels[0].manualRange = 1;
    SetCurvePointCount(5, 0, gData->fallOff);
    ResetCurve(0, gData->fallOff);
    gData->fallOff.curveEnabled[0] = 1;
    SetPositive({0, 0, 0, 0, 0, 0.8f});
    ShapeChannel(0);
    EXPECT_EQ(Output()[5], 0.8f);
    EXPECT_NEAR(float{Stage(kStageOutput)[6]}, 0.76f, 1e-6);  // the fall's first step, past the end
}

TEST(Curves, ResetGivesTheStraightRampAndItsPoints)
{
    auto state = NewState();
    CurveEditorState& curve = state->fallOff;
    curve.curveWidth = 172;
    curve.height = 122;
    // The spacing is the width over the count: 172 / 4 = 43 and 172 / 5 = 34.4. The count returns
    // to 4 before the reset, so the points below are those of four.
    SetCurvePointCount(4, 2, curve);
    EXPECT_EQ(curve.pointCount[2], 4);
    EXPECT_EQ(curve.pointSpacing[2], 43.0f);
    SetCurvePointCount(5, 2, curve);
    EXPECT_EQ(curve.pointSpacing[2], 34.4f);
    SetCurvePointCount(4, 2, curve);
    ResetCurve(2, curve);
    // Four control points between two end points. The comparison is exact, so the expressions
    // matter: 7 * (1.0f / 99) may round differently from 7.0f / 99. The inner heights are level *
    // 122 to the nearest pixel, for example 25 / 99 * 122 = 30.8, which becomes 31.
    const float levels[6] = {7 * (1.0f / 99), 25.0f / 99, 50.0f / 99, 75.0f / 99, 100.0f / 99,
                             1 - 7 * (1.0f / 99)};
    const int ys[6] = {8, 31, 62, 92, 123, 113};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(curve.pointLevel[2][i], levels[i]) << i;
        EXPECT_EQ(curve.pointY[2][i], ys[i]) << i;
    }
    for (int k = 0; k < 100; ++k) EXPECT_EQ(curve.curve[2][k], k / 99.0f);
    EXPECT_EQ(curve.pointCount[0], 0);  // other channels untouched
    // There is no fixture here to do this, and `state` is freed when the test returns.
    gData = nullptr;
}

TEST(Curves, SmoothCurveReachesEachControlPoint)
{
    auto state = NewState();
    CurveEditorState& curve = state->fadeIn;
    curve.curveWidth = 172;
    curve.height = 122;
    SetCurvePointCount(5, 1, curve);
    ResetCurve(1, curve);
    curve.pointLevel[1][2] = 0.9f;  // bend the second point up
    // Moving a point doesn't change the 100 curve values; they follow when the curve is built
    // again.
    BuildSmoothCurve(1, curve);
    const float* values = curve.curve[1];
    EXPECT_FLOAT_EQ(values[0], curve.pointLevel[1][0] / 7.0f);
    for (int s = 1; s <= 5; ++s) {
        // Five segments share the 100 values, 20 each, so segment s ends at index 20 * s - 1,
        // where the curve should meet point s.
        EXPECT_NEAR(values[20 * s - 1], curve.pointLevel[1][s], 0.005) << "segment " << s;
    }
    EXPECT_GT(values[39], values[59]);  // the bend stands out of the ramp
    gData = nullptr;
}

}  // namespace
