// The level meters: their picture (scale, bar of the current frame, handles live or disabled),
// the handle drags with their limits, the levels they give the channel, and the meters' refusal
// of the mouse outside a manual range on the channel output.
#include "plugin/analysis/channel.h"
#include "tests/unit/plugin/loaded_views_fixture.h"

namespace plugin_test {
namespace {

constexpr COLORREF kFace = RGB(212, 208, 200);

class LevelMeterTest : public LoadedViewTest {
protected:
    void SetUp() override
    {
        LoadedViewTest::SetUp();
        GlobalData& g = *gData;
        g.channels[0].manualRange = 1;
        for (LevelRange* meter : {&g.positiveMeter, &g.negativeMeter}) {
            Place(*meter, 0, 123);
        }
    }

    static void Place(LevelRange& meter, int32_t top, int32_t bottom)
    {
        meter.handleTop[0] = top;
        meter.handleBottom[0] = bottom;
        meter.topLevel[0] = (123.0f - static_cast<float>(top)) / 123.0f;
        meter.bottomLevel[0] = (123.0f - static_cast<float>(bottom)) / 123.0f;
        meter.levelSpan[0] = meter.topLevel[0] - meter.bottomLevel[0];
    }
};

TEST_F(LevelMeterTest, TheMeterShowsTheCurrentFramesSumAsABlackBarBetweenItsHandles)
{
    GlobalData& g = *gData;
    EXPECT_EQ(g.positiveMeter.handleMax, 123);
    EXPECT_EQ(g.negativeMeter.handleMax, 123);
    g.currentFrame.store(3);
    g.analysis.trackValues[0][kStagePositive][3] = 0.5f;
    g.analysis.trackValues[0][kStageNegative][3] = 0.25f;
    Place(g.positiveMeter, 20, 100);
    Repaint(kItemPositiveMeter);
    Repaint(kItemNegativeMeter);
    // The button-face meter, the black frame of the white scale (16, 10, 23, 134).
    EXPECT_EQ(Pixel(kItemPositiveMeter, 3, 70), kFace);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 16, 70), kBlack);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 22, 50), kBlack);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 19, 10), kBlack);
    // The bar rises from row 132 to trunc(133 - v * 122): 72 for 0.5, 102 for 0.25.
    EXPECT_EQ(Pixel(kItemPositiveMeter, 19, 72), kBlack);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 19, 71), kWhite);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 19, 132), kBlack);
    EXPECT_EQ(Pixel(kItemNegativeMeter, 19, 102), kBlack);
    EXPECT_EQ(Pixel(kItemNegativeMeter, 19, 101), kWhite);
    // The handles' outer rows: the top one's (205) at handleTop + 9, the bottom one's (202) at
    // handleBottom + 11, black while the handles are live.
    EXPECT_EQ(Pixel(kItemPositiveMeter, 1, 29), kBlack);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 1, 111), kBlack);
    EXPECT_EQ(Pixel(kItemNegativeMeter, 1, 9), kBlack);
    EXPECT_EQ(Pixel(kItemNegativeMeter, 1, 134), kBlack);
    // Not live: "Automatic", or another stage shown. Black turns white.
    struct {
        uint8_t manual;
        int32_t stage;
    } const disabled[] = {{0, kStageOutput}, {1, kStagePositive}, {1, kStageNegative}};
    for (const auto& d : disabled) {
        g.channels[0].manualRange = d.manual;
        g.stageSelector = d.stage;
        Repaint(kItemPositiveMeter);
        EXPECT_EQ(Pixel(kItemPositiveMeter, 1, 29), kWhite) << int{d.manual} << " " << d.stage;
        EXPECT_EQ(Pixel(kItemPositiveMeter, 1, 111), kWhite);
    }
    g.stageSelector = kStageOutput;
    // A current frame outside the clip shows the scale empty.
    g.currentFrame.store(-5);
    Repaint(kItemPositiveMeter);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 19, 120), kWhite);
}

// A click in the waveform view moves the current frame, and the meters show the new frame's sum,
// as after the arrow keys.
TEST_F(LevelMeterTest, TheMetersFollowTheCurrentPointThatAClickInTheWaveformViewSets)
{
    GlobalData& g = *gData;
    UnalignedFloat* positive = g.analysis.trackValues[0][kStagePositive];
    for (int32_t f = 0; f <= g.analysis.frameCount; ++f) {
        positive[f] = f == 3 ? 0.0f : 0.5f;
    }
    g.currentFrame.store(3);
    Repaint(kItemPositiveMeter);
    ASSERT_EQ(Pixel(kItemPositiveMeter, 19, 72), kWhite);
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemWaveformView), ADMPoint{200, 100}));
    ASSERT_NE(g.currentFrame.load(), 3);
    EXPECT_EQ(Pixel(kItemPositiveMeter, 19, 72), kBlack);
}

struct HandleDrag {
    const char* what;
    int from;  // y of the press, with the handles at 0 and 123
    int to;
    int32_t top;
    int32_t bottom;
};

const HandleDrag kHandleDrags[] = {
    {"top handle down", 5, 35, 30, 123},
    {"top handle above the meter", 5, -50, 0, 123},
    {"top handle onto the bottom one", 5, 200, 123, 123},
    {"bottom handle up", 138, 100, 0, 85},
    {"bottom handle onto the top one", 138, 0, 0, 0},
    {"bottom handle below the meter", 138, 300, 0, 123},
    {"between the handles", 60, 20, 0, 123},
};

TEST_F(LevelMeterTest, HandleDragsSetTheLevelsWithinTheirLimits)
{
    GlobalData& g = *gData;
    LevelRange& meter = g.negativeMeter;
    for (const HandleDrag& d : kHandleDrags) {
        SCOPED_TRACE(d.what);
        Place(meter, 0, 123);
        meter.rangeNarrowed[0] = 1;
        ASSERT_TRUE(host::adm::Drag(ItemRef(kItemNegativeMeter), {19, d.from}, {19, d.to}));
        EXPECT_EQ(meter.handleTop[0], d.top);
        EXPECT_EQ(meter.handleBottom[0], d.bottom);
        EXPECT_EQ(meter.meterDragMode, 0);
        const float top = (123.0f - static_cast<float>(d.top)) / 123.0f;
        const float bottom = (123.0f - static_cast<float>(d.bottom)) / 123.0f;
        EXPECT_FLOAT_EQ(meter.topLevel[0], top);
        EXPECT_FLOAT_EQ(meter.bottomLevel[0], bottom);
        EXPECT_FLOAT_EQ(meter.levelSpan[0], top - bottom);
        EXPECT_EQ(meter.rangeNarrowed[0], d.top != 0 || d.bottom != 123);
    }
    // The handles are drawn where they were left.
    Place(meter, 0, 123);
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemNegativeMeter), {19, 5}, {19, 45}));
    EXPECT_EQ(Pixel(kItemNegativeMeter, 1, 49), kBlack);
}

TEST_F(LevelMeterTest, TheMetersIgnoreTheMouseOutsideAManualRangeOnTheChannelOutput)
{
    GlobalData& g = *gData;
    struct {
        uint8_t manual;
        int32_t stage;
    } const refused[] = {{0, kStageOutput}, {1, kStagePositive}, {1, kStageNegative}};
    for (const auto& r : refused) {
        g.channels[0].manualRange = r.manual;
        g.stageSelector = r.stage;
        Place(g.negativeMeter, 0, 123);
        ASSERT_TRUE(host::adm::Drag(ItemRef(kItemNegativeMeter), {19, 5}, {19, 50}));
        EXPECT_EQ(g.negativeMeter.handleTop[0], 0);
        EXPECT_FLOAT_EQ(g.negativeMeter.topLevel[0], 1.0f);
    }
    g.stageSelector = kStageOutput;
}

// The negative meter is repainted whenever what it shows changes: its handles live or disabled
// as the range mode and the solos allow, and its bar after a negative area is painted.
TEST_F(LevelMeterTest, TheNegativeMeterIsRepaintedWhenItsRangeModeSoloOrAreaChanges)
{
    GlobalData& g = *gData;
    g.channels[0].manualRange = 0;
    g.currentFrame.store(10);
    Repaint(kItemNegativeMeter);
    const auto handle = [&] { return Pixel(kItemNegativeMeter, 1, 9); };
    ASSERT_EQ(handle(), kWhite);
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    EXPECT_EQ(handle(), kBlack);
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Automatic"));
    EXPECT_EQ(handle(), kWhite);
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    ASSERT_EQ(handle(), kBlack);
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemNegativeSolo), true));
    EXPECT_EQ(handle(), kWhite);
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemNegativeSolo), false));
    EXPECT_EQ(handle(), kBlack);
    // The whole grid painted negative: frame 10's negative sum shows as a bar at once.
    ASSERT_EQ(Pixel(kItemNegativeMeter, 19, 131), kWhite);
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemSpectrum), {1, 1},
                                {g.spectrumWidth - 2, g.spectrumHeight - 2}, 8,
                                host::adm::Button::Middle));
    winlite::PumpMessages();
    const float v = Stage(0, kStageNegative)[10];
    ASSERT_GT(v, 0.04f);
    const int top = static_cast<int>(133.0f - v * 122.0f);
    EXPECT_EQ(Pixel(kItemNegativeMeter, 19, top), kBlack);
    EXPECT_EQ(Pixel(kItemNegativeMeter, 19, top - 1), kWhite);
}

TEST_F(LevelMeterTest, ARaisedBottomHandleCutsTheSumsBelowItFromTheChannelOutput)
{
    GlobalData& g = *gData;
    UnalignedFloat* positive = g.analysis.trackValues[0][kStagePositive];
    UnalignedFloat* negative = g.analysis.trackValues[0][kStageNegative];
    for (int32_t f = 0; f < Frames(); ++f) {
        positive[f] = f % 2 ? 0.8f : 0.3f;
        negative[f] = 0.0f;
    }
    // The bottom handle from 123 to row 61: bottomLevel 62 / 123.
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemPositiveMeter), {19, 138}, {19, 76}));
    ASSERT_EQ(g.positiveMeter.handleBottom[0], 61);
    const float bottom = 62.0f / 123.0f;
    const UnalignedFloat* out = Stage(0, kStageOutput);
    for (int32_t f = 0; f < Frames(); ++f) {
        ASSERT_FLOAT_EQ(out[f], f % 2 ? (0.8f - bottom) / (1.0f - bottom) : 0.0f) << f;
    }
}

}  // namespace
}  // namespace plugin_test
