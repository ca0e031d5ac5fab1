// The work panel's controls, driven as a person drives them after a load of the stereo layer (both
// renderings) whose three channels have painted areas: what each writes into the active channel,
// which stage arrays it recomputes, which controls it enables, and the switching between channels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/analysis/channel.h"
#include "plugin/analysis/output.h"
#include "plugin/dialog/channel_panel.h"
#include "plugin/dialog/dialog_events.h"
#include "plugin/dialog/tactline_load.h"
#include "tests/unit/plugin/dialog_fixture.h"

namespace plugin_test {
namespace {

// Everything the "Output Data" block holds: the stage arrays, the marks and the keyframe output.
struct OutputSnapshot {
    // Each vector holds frameCount + 1 values, copied out of the live state, so two snapshots can
    // be compared whole with == and stay valid when a later control rewrites the arrays.
    std::vector<float> stage[kChannels][kStages];
    std::vector<uint8_t> marks[kChannels];
    // Kept apart from the stages because this output follows the active channel, so it may differ
    // after a mere switch of channel while every stage array stays equal.
    std::vector<float> keyframes;
};

// Each test starts with the stereo layer loaded and analysed, channel index 0 active, and nonzero
// values in all stages of all channels. The helpers address controls by item id and compare
// snapshots taken before and after a control moved.
class WorkPanelTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ChooseLayer(kStereoLayer, true, true);
        // A failed load returns here, before the painting, and GoogleTest then skips the test
        // body, so no test runs on arrays that were never filled.
        ASSERT_TRUE(LoadAndAnalyse());
        PaintChannels();
    }

    // Each channel a positive area over the lower bands and a smaller negative one above it,
    // shifted by channel, as the spectrum display would leave them.
    void PaintChannels()
    {
        GlobalData& g = *gData;
        for (int32_t c = 0; c < kChannels; ++c) {
            // Mask value 1 is the positive area and 2 the negative one. Channel 0 gets positive
            // bands 2 to 39 and negative bands 60 to 89; channel 2 gets 10 to 47 and 68 to 89. The
            // areas differ by channel so that the channels' sums can be told apart.
            for (int32_t band = 2 + 4 * c; band < 40 + 4 * c; ++band) {
                for (int32_t level = 0; level < 18; ++level) {
                    g.bandMask[c][band][level] = 1;
                }
            }
            for (int32_t band = 60 + 4 * c; band < 90; ++band) {
                for (int32_t level = 0; level < 12; ++level) {
                    g.bandMask[c][band][level] = 2;
                }
            }
            // BuildCellList takes no channel, so the active channel has to be set to c before the
            // call, and ComputeChannel comes last because the mask has to be complete when the
            // channel is measured.
            g.activeChannel = c;
            BuildCellList();
            ComputeChannel(c);
        }
        // The loop leaves the last channel active. The tests read index 0 as the active channel's
        // settings, so it is put back here.
        g.activeChannel = 0;
        for (int32_t c = 0; c < kChannels; ++c) {
            for (int32_t s = 0; s < kStages; ++s) {
                // Without this, a check that a stage did not change could pass on arrays that hold
                // nothing but zeros. A failure here names the channel and the stage.
                ASSERT_GT(Peak(Snapshot().stage[c][s]), 0.0f) << c << " " << s;
            }
        }
    }

    static int32_t Frames() { return gData->analysis.frameCount; }

    static OutputSnapshot Snapshot()
    {
        const AnalysisState& a = gData->analysis;
        // One value more than the frame count is taken from every array, so a change in the entry
        // after the last frame is noticed too.
        const size_t n = static_cast<size_t>(Frames()) + 1;
        OutputSnapshot out;
        for (int32_t c = 0; c < kChannels; ++c) {
            for (int32_t s = 0; s < kStages; ++s) {
                // The element type is not plain float, so the range assign below converts value by
                // value instead of copying raw memory.
                const UnalignedFloat* values = a.trackValues[c][s];
                out.stage[c][s].assign(values, values + n);
            }
            out.marks[c].assign(a.impulseMarks[c], a.impulseMarks[c] + n);
        }
        out.keyframes.assign(a.keyframeOutput, a.keyframeOutput + n);
        return out;
    }

    static float Peak(const std::vector<float>& values)
    {
        // Starting from zero means that an empty array, or one with only negative values, gives 0
        // and so fails a "greater than zero" check.
        float peak = 0.0f;
        for (float v : values) {
            peak = std::max(peak, v);
        }
        return peak;
    }

    // Every stage array and mark array equal, except those of `changed` channel and stages.
    static void ExpectOnlyChanged(const OutputSnapshot& before, const OutputSnapshot& after,
                                  int32_t channel, std::vector<int32_t> stages)
    {
        for (int32_t c = 0; c < kChannels; ++c) {
            for (int32_t s = 0; s < kStages; ++s) {
                // A channel of -1 matches no index, so a call with -1 and an empty list states
                // that no stage of any channel changed.
                const bool changes =
                    c == channel && std::find(stages.begin(), stages.end(), s) != stages.end();
                // The check works both ways: a listed stage that stayed equal fails just like an
                // unlisted one that moved. The comparison is exact, so even a difference in the
                // last bit counts as a change.
                EXPECT_EQ(before.stage[c][s] != after.stage[c][s], changes)
                    << "channel " << c << " stage " << s;
            }
        }
    }

    // The `stages` of every channel changed, the others not.
    static void ExpectAllChanged(const OutputSnapshot& before, const OutputSnapshot& after,
                                 std::vector<int32_t> stages)
    {
        for (int32_t c = 0; c < kChannels; ++c) {
            for (int32_t s = 0; s < kStages; ++s) {
                const bool changes = std::find(stages.begin(), stages.end(), s) != stages.end();
                EXPECT_EQ(before.stage[c][s] != after.stage[c][s], changes)
                    << "channel " << c << " stage " << s;
            }
        }
    }

    // A fatal failure inside these helpers ends only the helper, not the test that called it, so
    // the id is printed to show which control refused the action.
    void Click(int32_t id) { ASSERT_TRUE(host::adm::Click(ItemRef(id))) << id; }
    void Check(int32_t id, bool on) { ASSERT_TRUE(host::adm::Check(ItemRef(id), on)) << id; }
    void Set(int32_t id, const std::string& value)
    {
        // The value goes in as text, for sliders and number fields alike, which is why callers
        // pass strings such as "-50".
        ASSERT_TRUE(host::adm::SetValue(ItemRef(id), value)) << id << " " << value;
    }
};

// ---- The sliders at both ends -------------------------------------------------------------------

struct SliderCase {
    int32_t id;
    int32_t value;
    // An empty list is a real expectation: the setting is written, yet no stage array may change.
    std::vector<int32_t> stages;  // of the active channel, recomputed
    bool everyChannel = false;    // the setting is every channel's: all three recompute them
};

// Each setting, read back from the state after the slider moved.
double SliderSetting(int32_t id)
{
    // Channel settings are read at index 0, the active channel in the slider test, while the
    // balance weight has a single value for all channels. A float widens to double without loss,
    // so comparing the result with EXPECT_EQ is exact.
    const GlobalData& g = *gData;
    switch (id) {
    case kItemAmplitudeSlider: return g.channelGain[0];
    case kItemSmootherSlider: return g.channels[0].smoothing;
    case kItemBalanceSlider: return g.negativeWeight;
    case kItemFallOffLength: return g.fallOff.curveLength[0];
    case kItemFadeInLength: return g.fadeIn.curveLength[0];
    default: return 0.0;
    }
}

float Expected(int32_t id, int32_t v)
{
    // Amplitude 57 would give 0.4^0 = 1, and position 1 gives 0.4^7, about 0.0016. Balance runs
    // from 50^-1 = 0.02 over 50^0 = 1 to 50^1 = 50. The powers are computed in double and rounded
    // to float once at the end; another order of rounding could break the exact comparison.
    switch (id) {
    case kItemAmplitudeSlider: return static_cast<float>(std::pow(0.4, (57 - v) / 8.0));
    case kItemSmootherSlider: return static_cast<float>(v) / 8.75f;
    case kItemBalanceSlider: return static_cast<float>(std::pow(50.0, v / 50.0));
    default: return static_cast<float>(v);
    }
}

// The rows run one after another in a single test without a reset, so each starts from what the
// previous one left. Neighbouring rows for the same slider therefore use opposite ends, which
// makes sure that the value really moves.
const SliderCase kSliders[] = {
    {kItemAmplitudeSlider, 1, {kStagePositive, kStageNegative, kStageOutput}},
    {kItemAmplitudeSlider, 56, {kStagePositive, kStageNegative, kStageOutput}},
    // Smoothing reaches only the positive sum; stage 1 stays as it was.
    {kItemSmootherSlider, 50, {kStagePositive, kStageOutput}},
    {kItemBalanceSlider, -50, {kStageOutput}, true},
    {kItemBalanceSlider, 50, {kStageOutput}, true},
    // The curves are off: a new length changes nothing the channel shows.
    {kItemFallOffLength, 2, {}},
    {kItemFadeInLength, 100, {}},
};

TEST_F(WorkPanelTest, EverySliderAtEitherEndWritesItsSettingAndRecomputesWhatItAffects)
{
    ShowChannelControl(false);  // the curve sliders are shown with their editors
    for (const SliderCase& c : kSliders) {
        SCOPED_TRACE(std::to_string(c.id) + " = " + std::to_string(c.value));
        if (c.id == kItemBalanceSlider && !State(c.id).enabled) {
            // The manual range enables the balance slider.
            ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
        }
        // Taken only after the range was set to "Manual", because that choice changes the output
        // stage by itself and would otherwise be counted as the slider's work.
        const OutputSnapshot before = Snapshot();
        Set(c.id, std::to_string(c.value));
        EXPECT_EQ(State(c.id).value, c.value);
        EXPECT_EQ(SliderSetting(c.id), Expected(c.id, c.value));
        if (c.everyChannel) {
            // Only channel index 0 was switched to the manual range, yet the output of the other
            // two must follow the new weight as well.
            ExpectAllChanged(before, Snapshot(), c.stages);
        } else {
            ExpectOnlyChanged(before, Snapshot(), 0, c.stages);
        }
    }
    // The loop's last amplitude row was 56 and its last balance row 50, so these two lines check
    // what it left behind.
    EXPECT_EQ(gData->gainPosition[0], 56);
    EXPECT_FLOAT_EQ(gData->negativeWeight, 50.0f);
    Set(kItemBalanceSlider, "-50");
    EXPECT_FLOAT_EQ(gData->negativeWeight, 0.02f);
    Set(kItemBalanceSlider, "0");
    // Any base to the power 0 is exactly 1, so this end can be compared exactly, while 50 and 0.02
    // are compared with a tolerance for rounding.
    EXPECT_EQ(gData->negativeWeight, 1.0f);
}

TEST_F(WorkPanelTest, AnEnabledCurveFollowsItsLengthPointsAndReset)
{
    GlobalData& g = *gData;
    Click(kItemCurveToggle);
    // Taken after the editors were opened, so the difference below comes from the enable box
    // alone.
    OutputSnapshot before = Snapshot();
    Check(kItemFallOffEnable, true);
    EXPECT_EQ(g.fallOff.curveEnabled[0], 1);
    ExpectOnlyChanged(before, Snapshot(), 0, {kStageOutput});
    const std::vector<float> withLength20 = Snapshot().stage[0][kStageOutput];
    Set(kItemFallOffLength, "100");
    EXPECT_NE(Snapshot().stage[0][kStageOutput], withLength20);
    Set(kItemFallOffLength, "20");
    // Going to 100 and back to 20 must give the identical output. That holds only if each reshape
    // starts again from the unshaped sums; shaping the previous output once more would pile up.
    EXPECT_EQ(Snapshot().stage[0][kStageOutput], withLength20);

    // A new point count puts that many points on the straight ramp.
    g.fallOff.curveNeedsRender = 0;
    // On the straight ramp entry i is i / 99, so entry 50 is about 0.505 and 0.9 is clearly off
    // it.
    g.fallOff.curve[0][50] = 0.9f;  // a bent curve, as a drag in the editor would leave it
    Set(kItemFallOffPoints, "8");
    EXPECT_EQ(g.fallOff.pointCount[0], 8);
    EXPECT_EQ(g.fallOff.curve[0][50], 50.0f / 99.0f);
    EXPECT_EQ(g.fallOff.curveNeedsRender, 1);
    // The fall-off field must leave the other curve alone, which still has its 5 points.
    EXPECT_EQ(g.fadeIn.pointCount[0], 5);

    // Leaving the field does nothing, not even the keyframe output's refresh.
    Check(kItemShowKeyframeOut, true);
    // A marker value that any refresh would overwrite. The keyframe track is switched on first,
    // since with it off no refresh would follow and the check would prove nothing.
    g.analysis.keyframeOutput[3] = 7.0f;
    ASSERT_TRUE(host::adm::FocusOut(ItemRef(kItemFallOffPoints)));
    EXPECT_EQ(g.analysis.keyframeOutput[3], 7.0f);
    EXPECT_EQ(g.fallOff.pointCount[0], 8);

    // "Reset" puts the points back on the ramp and reshapes.
    g.fallOff.curve[0][50] = 0.9f;
    // The bent curve has to reach the output before the snapshot. Otherwise the output would still
    // be that of the straight ramp, and the reset would make no visible difference.
    ShapeChannel(0);
    before = Snapshot();
    g.fallOff.curveNeedsRender = 0;
    Click(kItemFallOffReset);
    EXPECT_EQ(g.fallOff.curve[0][50], 50.0f / 99.0f);
    EXPECT_EQ(g.fallOff.curveNeedsRender, 1);
    EXPECT_NE(Snapshot().stage[0][kStageOutput], before.stage[0][kStageOutput]);
}

// ---- Switching channels -------------------------------------------------------------------------

TEST_F(WorkPanelTest, SwitchingChannelsShowsEachChannelsSettingsAndChangesNothingElse)
{
    GlobalData& g = *gData;
    // Channel 1 away from its defaults.
    Click(kItemCurveToggle);
    // The order matters: "Impulse Only" is enabled only once "Impulse Mode" is on.
    Check(kItemImpulseMode, true);
    Check(kItemImpulseOnly, true);
    Set(kItemAmplitudeSlider, "40");
    Set(kItemFadeInLength, "33");
    Set(kItemFallOffLength, "70");
    Set(kItemFadeInPoints, "3");
    Set(kItemFallOffPoints, "9");
    Check(kItemFallOffEnable, true);
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    Check(kItemLeftRadio, true);
    // Channel 2 with a smoothing and the right side.
    Click(kItemChannel2Radio);
    Set(kItemSmootherSlider, "21");
    Check(kItemRightRadio, true);
    // Taken with channel 2 active and all settings made, so each later snapshot differs from it
    // only by what switching itself does.
    const OutputSnapshot before = Snapshot();

    struct Shown {
        int32_t channelRadio;
        bool impulse, impulseOnly, fallOff;
        int32_t amplitude, smoother, fadeInLength, fallOffLength, fadeInPoints, fallOffPoints;
        int32_t inputRadio;
        const char* range;
        // The number as the panel shows it, counted from 1; the test subtracts 1 to get the index.
        const char* n;
    };
    // Read from channel 3, which no control here has touched. Channel 2 is expected to show the
    // same position, because its amplitude slider was not moved either.
    const int32_t automaticGain = g.gainPosition[2];
    // The visits go 1, 3, 2, 1, starting while channel 2 is active, so every click is a real
    // switch. Channel 1 comes twice so that its second showing can be compared with its first.
    const Shown kShown[] = {
        {kItemChannel1Radio, true, true, true, 40, 0, 33, 70, 3, 9, kItemLeftRadio, "Manual", "1"},
        {kItemChannel3Radio, false, false, false, automaticGain, 0, 20, 20, 5, 5, kItemMixedRadio,
         "Automatic", "3"},
        {kItemChannel2Radio, false, false, false, automaticGain, 21, 20, 20, 5, 5, kItemRightRadio,
         "Automatic", "2"},
        {kItemChannel1Radio, true, true, true, 40, 0, 33, 70, 3, 9, kItemLeftRadio, "Manual", "1"},
    };
    std::vector<float> keyframes[kChannels];
    for (const Shown& s : kShown) {
        SCOPED_TRACE(std::string("channel ") + s.n);
        Click(s.channelRadio);
        EXPECT_EQ(g.activeChannel, std::stoi(s.n) - 1);
        EXPECT_EQ(State(kItemImpulseMode).on, s.impulse);
        EXPECT_EQ(State(kItemImpulseOnly).on, s.impulseOnly);
        // The boxes form a chain: "Impulse Only" is enabled by impulse mode, and "Max" by "Impulse
        // Only". Each link has to be set again from the newly chosen channel, or the state of the
        // channel just left would remain.
        EXPECT_EQ(State(kItemImpulseOnly).enabled, s.impulse);
        EXPECT_FALSE(State(kItemImpulseMax).on);
        EXPECT_EQ(State(kItemImpulseMax).enabled, s.impulseOnly);
        EXPECT_EQ(State(kItemSmootherSlider).enabled, !s.impulse);
        EXPECT_EQ(State(kItemFallOffEnable).on, s.fallOff);
        EXPECT_FALSE(State(kItemFadeInEnable).on);
        EXPECT_EQ(State(kItemAmplitudeSlider).value, s.amplitude);
        EXPECT_EQ(State(kItemSmootherSlider).value, s.smoother);
        EXPECT_EQ(State(kItemFadeInLength).value, s.fadeInLength);
        EXPECT_EQ(State(kItemFallOffLength).value, s.fallOffLength);
        EXPECT_EQ(State(kItemFadeInPoints).value, s.fadeInPoints);
        EXPECT_EQ(State(kItemFallOffPoints).value, s.fallOffPoints);
        for (int32_t radio : {kItemMixedRadio, kItemLeftRadio, kItemRightRadio}) {
            // All three radios are checked, so a radio left on from the previous channel fails as
            // well as one that is missing.
            EXPECT_EQ(State(radio).on, radio == s.inputRadio) << radio;
        }
        const bool manual = std::string(s.range) == "Manual";
        EXPECT_EQ(Chosen(State(kItemRangePopup)), s.range);
        for (int32_t id : {kItemPositiveSolo, kItemNegativeSolo, kItemBalanceSlider}) {
            EXPECT_EQ(State(id).enabled, manual) << id;
        }
        EXPECT_EQ(State(kItemOptionsFrame).text, std::string("Channel ") + s.n + " Options");
        EXPECT_EQ(State(kItemMinMaxFrame).text, std::string("Channel ") + s.n + " Min/Max");
        EXPECT_EQ(State(kItemBasicChannelText).text,
                  std::string("Currently Active Channel: ") + s.n);
        // Only the keyframe output of "Basic" follows the active channel; the same channel
        // gives the same output again.
        const OutputSnapshot after = Snapshot();
        ExpectOnlyChanged(before, after, -1, {});
        // The marks are compared apart from the stages and for every channel, since a switch must
        // not measure impulses again with a different result.
        for (int32_t c = 0; c < kChannels; ++c) {
            EXPECT_EQ(after.marks[c], before.marks[c]) << c;
        }
        const int32_t c = g.activeChannel;
        // The first visit stores the output and then compares it with itself, which always holds.
        // The real check is the second visit to channel 1.
        if (keyframes[c].empty()) {
            keyframes[c] = after.keyframes;
        }
        EXPECT_EQ(after.keyframes, keyframes[c]);
    }
    // Shows that the output does follow the channel; if it stayed the same throughout, the
    // comparisons in the loop would pass as well.
    EXPECT_NE(keyframes[0], keyframes[2]);
}

TEST_F(WorkPanelTest, ChoosingTheActiveChannelAgainRecomputesNothing)
{
    GlobalData& g = *gData;
    // A value planted in the stage array, which a recomputation would replace. Together with the
    // cleared render flag it shows whether the handler did any work.
    g.analysis.trackValues[0][kStagePositive][4] = 99.0f;
    g.spectrumNeedsRender = 0;
    // The handler is called directly, so it runs although this radio is already on.
    ActivateChannel(ItemRef(kItemChannel1Radio), nullptr);
    EXPECT_EQ(g.analysis.trackValues[0][kStagePositive][4], 99.0f);
    EXPECT_EQ(g.spectrumNeedsRender, 0);
    // A radio going off changes nothing either.
    g.adm.item->SetBooleanValue(ItemRef(kItemChannel2Radio), false);
    // The notification arrives for a radio that is now off, so the handler has to look at the
    // radio's state and not just at which item called it.
    ActivateChannel(ItemRef(kItemChannel2Radio), nullptr);
    EXPECT_EQ(g.activeChannel, 0);
    EXPECT_EQ(g.analysis.trackValues[0][kStagePositive][4], 99.0f);
}

TEST_F(WorkPanelTest, TheInputRadiosWriteTheActiveChannelsInputAndRecomputeIt)
{
    const GlobalData& g = *gData;
    const OutputSnapshot before = Snapshot();
    Check(kItemRightRadio, true);
    EXPECT_EQ(g.channels[0].input, kInputRight);
    EXPECT_EQ(g.channels[1].input, kInputMixed);
    // The input feeds both area sums and through them the output, so all three stages change, but
    // only in the active channel.
    ExpectOnlyChanged(before, Snapshot(), 0, {kStagePositive, kStageNegative, kStageOutput});
    Check(kItemMixedRadio, true);
    EXPECT_EQ(g.channels[0].input, kInputMixed);
    // Returning to the mixed input must restore every value exactly, compared with the snapshot
    // from before the first change.
    ExpectOnlyChanged(before, Snapshot(), -1, {});
}

TEST_F(WorkPanelTest, AfterAMonoLoadLeftAndRightStayDisabledOnEveryChannel)
{
    Stop();
    ChooseLayer(kMonoLayer, false, true);
    ASSERT_TRUE(LoadAndAnalyse());
    // The two side radios are checked after every click, because each switch sets the controls
    // anew and could enable them by mistake.
    for (int32_t radio : {kItemChannel2Radio, kItemChannel3Radio, kItemChannel1Radio}) {
        Click(radio);
        EXPECT_FALSE(State(kItemLeftRadio).enabled) << radio;
        EXPECT_FALSE(State(kItemRightRadio).enabled) << radio;
        EXPECT_TRUE(State(kItemMixedRadio).on) << radio;
    }
}

// ---- Impulses, solo and range -------------------------------------------------------------------

TEST_F(WorkPanelTest, ImpulseOnlyOffAlsoTurnsMaxOff)
{
    const ChannelSettings& ch = gData->channels[0];
    Check(kItemImpulseMode, true);
    EXPECT_EQ(ch.impulseMode, 1);
    EXPECT_TRUE(State(kItemImpulseOnly).enabled);
    EXPECT_FALSE(State(kItemImpulseMax).enabled);
    EXPECT_FALSE(State(kItemSmootherSlider).enabled);
    Check(kItemImpulseOnly, true);
    EXPECT_TRUE(State(kItemImpulseMax).enabled);
    Check(kItemImpulseMax, true);
    EXPECT_EQ(ch.impulseMax, 1);
    // Every frame is a marked impulse at 1 or nothing.
    for (float v : Snapshot().stage[0][kStageOutput]) {
        // An exact comparison is right here: with "Max" on the values are set to 0 or 1, not
        // scaled towards them.
        ASSERT_TRUE(v == 0.0f || v == 1.0f) << v;
    }
    Check(kItemImpulseOnly, false);
    EXPECT_EQ(ch.impulseOnly, 0);
    EXPECT_EQ(ch.impulseMax, 0);
    EXPECT_FALSE(State(kItemImpulseMax).on);
    EXPECT_FALSE(State(kItemImpulseMax).enabled);
    // Turning the box on again must not bring "Max" back; it was cleared in the settings and not
    // merely hidden.
    Check(kItemImpulseOnly, true);
    EXPECT_FALSE(State(kItemImpulseMax).on);
    EXPECT_EQ(ch.impulseMax, 0);
    // "Impulse Mode" off takes both boxes with it and gives the smoother back.
    Check(kItemImpulseMode, false);
    // The flags are 0 or 1, so their sum is zero only when all three are off.
    EXPECT_EQ(ch.impulseMode + ch.impulseOnly + ch.impulseMax, 0);
    for (int32_t id : {kItemImpulseOnly, kItemImpulseMax}) {
        EXPECT_FALSE(State(id).on) << id;
        EXPECT_FALSE(State(id).enabled) << id;
    }
    EXPECT_TRUE(State(kItemSmootherSlider).enabled);
}

TEST_F(WorkPanelTest, ImpulseModeWithASmoothingMeasuresTheUnsmoothedSum)
{
    Set(kItemSmootherSlider, "30");
    const std::vector<float> smoothed = Snapshot().stage[0][kStagePositive];
    Set(kItemSmootherSlider, "0");
    const std::vector<float> plain = Snapshot().stage[0][kStagePositive];
    // If the smoothing had no effect on this sum, the two comparisons below could not tell the
    // smoothed sum from the plain one.
    ASSERT_NE(smoothed, plain);
    Set(kItemSmootherSlider, "30");
    Check(kItemImpulseMode, true);
    // The smoothing of 30 is still set but not applied in impulse mode, so the sum equals the one
    // measured with 0. Leaving the mode must apply it again without the slider being touched.
    EXPECT_EQ(Snapshot().stage[0][kStagePositive], plain);
    Check(kItemImpulseMode, false);
    EXPECT_EQ(Snapshot().stage[0][kStagePositive], smoothed);
}

// What a setting shows does not depend on a click that came after it: the channel measured afresh
// in the same state shows the same values as right after the click.
TEST_F(WorkPanelTest, SoloInImpulseModeWithASmoothingShowsTheSmoothedSumAtOnce)
{
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    // Set before impulse mode, which disables this slider.
    Set(kItemSmootherSlider, "30");
    const std::vector<float> smoothed = Snapshot().stage[0][kStagePositive];
    Check(kItemImpulseMode, true);
    ASSERT_NE(Snapshot().stage[0][kStagePositive], smoothed);
    Check(kItemPositiveSolo, true);
    // A solo suspends impulse mode, so the smoothing applies again. The sum has to be measured
    // anew at the click; reshaping the old one would show unsmoothed values.
    EXPECT_EQ(Snapshot().stage[0][kStagePositive], smoothed);
    const OutputSnapshot shown = Snapshot();
    // A full measurement in the unchanged state is the reference: if the click had left a stage
    // out of date, this call would alter it.
    ComputeChannel(0);
    const OutputSnapshot fresh = Snapshot();
    for (int32_t s = 0; s < kStages; ++s) {
        EXPECT_EQ(fresh.stage[0][s], shown.stage[0][s]) << s;
    }
}

// The balance weight is every channel's: after it moved, a channel chosen later shows what it
// showed right after the move, and the output of a mode that mixes channels does not change by
// choosing another channel.
TEST_F(WorkPanelTest, BalanceReshapesEveryChannelAtOnce)
{
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    Set(kItemBalanceSlider, "-30");
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemModePopup), "Output to Keyframe"));
    // The negative side is taken from channel 2 whatever channel is active, so this output mixes
    // channels.
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemValueNegativeChannel), "2"));
    // Computed by hand, since the keyframe track is not switched on in this test and the controls
    // then leave the output alone.
    ComputeKeyframeOutput(true);
    const OutputSnapshot moved = Snapshot();
    Check(kItemChannel2Radio, true);
    ComputeKeyframeOutput(true);
    const OutputSnapshot chosen = Snapshot();
    for (int32_t c = 0; c < kChannels; ++c) {
        EXPECT_EQ(chosen.stage[c][kStageOutput], moved.stage[c][kStageOutput]) << c;
    }
    // Every computed frame (the last two are not computed without an in/out range).
    for (int32_t f = 0; f < Frames() - 2; ++f) {
        EXPECT_EQ(chosen.keyframes[f], moved.keyframes[f]) << f;
    }
}

// What must be locked while either solo box is on. The range popup and the channel radios are
// among them, so neither range nor channel can change during a solo.
const int32_t kSoloLocked[] = {kItemRangePopup,      kItemImpulseMode,    kItemBalanceSlider,
                               kItemImpulseMax,      kItemImpulseOnly,    kItemAmplitudeSlider,
                               kItemSmootherSlider,  kItemChannel1Radio,  kItemChannel2Radio,
                               kItemChannel3Radio};

TEST_F(WorkPanelTest, SoloShowsOneAreaAloneAndGivesImpulseModeBackAfterwards)
{
    const GlobalData& g = *gData;
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    Set(kItemBalanceSlider, "-50");  // so that the positive area shows through
    Check(kItemImpulseMode, true);
    Check(kItemImpulseOnly, true);
    const OutputSnapshot impulses = Snapshot();
    // An output of zeros would equal itself after the solo without showing that the impulses came
    // back.
    ASSERT_GT(Peak(impulses.stage[0][kStageOutput]), 0.0f);
    struct SoloCase {
        int32_t box;
        int32_t other;
        int32_t stage;
    };
    for (const SoloCase& s : {SoloCase{kItemPositiveSolo, kItemNegativeSolo, kStagePositive},
                              SoloCase{kItemNegativeSolo, kItemPositiveSolo, kStageNegative}}) {
        SCOPED_TRACE(s.box);
        Check(s.box, true);
        EXPECT_EQ(g.stageSelector, s.stage);
        EXPECT_EQ(g.channels[0].impulseMode, 0);
        EXPECT_FALSE(State(s.other).enabled);
        for (int32_t id : kSoloLocked) {
            EXPECT_FALSE(State(id).enabled) << id;
        }
        // What stays enabled still reshapes, without the impulse mode.
        ShowChannelControl(false);
        Check(kItemFadeInEnable, true);
        // On and off again gives two reshapes while the solo is on and leaves the setting as it
        // was, so the output can still be compared with the earlier one at the end of the case.
        Check(kItemFadeInEnable, false);
        ShowChannelControl(true);
        Check(s.box, false);
        EXPECT_EQ(g.stageSelector, kStageOutput);
        EXPECT_EQ(g.channels[0].impulseMode, 1);
        // The locked list without the smoother and with the other solo box. The smoother stays
        // disabled because impulse mode is on again.
        const int32_t unlocked[] = {kItemRangePopup,    kItemImpulseMode,     s.other,
                                    kItemBalanceSlider, kItemImpulseOnly,     kItemImpulseMax,
                                    kItemAmplitudeSlider, kItemChannel1Radio, kItemChannel2Radio,
                                    kItemChannel3Radio};
        for (int32_t id : unlocked) {
            EXPECT_TRUE(State(id).enabled) << id;
        }
        EXPECT_FALSE(State(kItemSmootherSlider).enabled);
        // The output has its impulses again.
        EXPECT_EQ(Snapshot().stage[0][kStageOutput], impulses.stage[0][kStageOutput]);
    }
    // Without impulse mode the smoother comes back instead of the impulse boxes.
    Check(kItemImpulseMode, false);
    Check(kItemPositiveSolo, true);
    Check(kItemPositiveSolo, false);
    // With impulse mode off before the solo, releasing the solo must not switch it on, so the
    // smoother and the impulse boxes end up the other way round from the cases above.
    EXPECT_TRUE(State(kItemSmootherSlider).enabled);
    EXPECT_FALSE(State(kItemImpulseOnly).enabled);
    EXPECT_EQ(g.channels[0].impulseMode, 0);
}

TEST_F(WorkPanelTest, TheRangePopupOpensTheManualRangeAndTheAutomaticOneDropsTheNegativeArea)
{
    GlobalData& g = *gData;
    const OutputSnapshot before = Snapshot();
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Manual"));
    const LevelRange& meter = g.positiveMeter;
    EXPECT_EQ(g.channels[0].manualRange, 1);
    EXPECT_EQ(meter.topLevel[0], 1.0f);
    EXPECT_EQ(meter.bottomLevel[0], 0.0f);
    // The range opens fully: 1.0 - 0.0 gives a span of 1, with the top handle at 0 and the bottom
    // one at handleMax. The check that handleMax is above 0 makes sure the two handles do not
    // coincide.
    EXPECT_EQ(meter.levelSpan[0], 1.0f);
    EXPECT_EQ(meter.handleTop[0], 0);
    EXPECT_EQ(meter.handleBottom[0], meter.handleMax);
    EXPECT_GT(meter.handleMax, 0);
    for (int32_t id : {kItemPositiveSolo, kItemNegativeSolo, kItemBalanceSlider}) {
        EXPECT_TRUE(State(id).enabled) << id;
    }
    // Opening the range reshapes the output only; the two sums are measured from the areas and do
    // not depend on it.
    ExpectOnlyChanged(before, Snapshot(), 0, {kStageOutput});
    EXPECT_EQ(g.channels[1].manualRange, 0);

    g.spectrumNeedsRender = 0;
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemRangePopup), "Automatic"));
    EXPECT_EQ(g.channels[0].manualRange, 0);
    EXPECT_EQ(g.spectrumNeedsRender, 1);
    for (const auto& band : g.bandMask[0]) {
        for (uint8_t square : band) {
            ASSERT_NE(square, 2);
        }
    }
    EXPECT_EQ(g.channels[0].areaCount[kGroupNegative], 0);
    // Band 65 lies in channel 2's negative area, which begins at band 60 + 4 = 64, so its square
    // must still hold 2.
    EXPECT_GT(g.bandMask[1][65][0], 1);  // another channel's negative area stays
    for (float v : Snapshot().stage[0][kStageNegative]) {
        // It is not enough to clear the mask: the sum over the removed area has to be computed
        // again, or its old values would stay.
        ASSERT_EQ(v, 0.0f);
    }
    for (int32_t id : {kItemPositiveSolo, kItemNegativeSolo, kItemBalanceSlider}) {
        EXPECT_FALSE(State(id).enabled) << id;
    }
}

// ---- The view area and the keyframe column ------------------------------------------------------

TEST_F(WorkPanelTest, StopWhileNothingPlaysClearsTheCurrentPointAndTheRange)
{
    GlobalData& g = *gData;
    g.view.currentPoint.store(4410);
    g.view.inOutActive = 1;
    g.view.inPoint = 100;
    g.view.inOutLength = 2000;
    // Paused counts as not playing, so the button clears the state itself instead of asking the
    // monitor to do it.
    g.transportState.store(kTransportPaused);
    Click(kItemStop);
    // -1 stands for no current point, which the time text shows as dashes.
    EXPECT_EQ(g.view.currentPoint.load(), -1);
    EXPECT_EQ(g.view.inOutActive, 0);
    EXPECT_EQ(g.transportState.load(), kTransportStopped);
    EXPECT_EQ(State(kItemCurrentPointTime).text, "Frame: --;--;--");
    EXPECT_EQ(State(kItemInOutTime).text, "--;--;-- - --;--;--");
    EXPECT_EQ(g.spectrumNeedsRender, 1);
}

TEST_F(WorkPanelTest, PlayAndStopDuringAPlaybackAreRequestsToTheMonitor)
{
    GlobalData& g = *gData;
    // Stands for a running playback. While this request is set, the play button asks for a pause,
    // and stop becomes a request too.
    g.playback.playRequest.store(kPlayRequestPlay);
    g.view.currentPoint.store(4410);
    g.view.inOutActive = 1;
    Click(kItemPlay);
    EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestPause);
    Click(kItemStop);
    EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestStop);
    // The range is dropped at once by the click, unlike the current point, which belongs to the
    // monitor until playback has ended.
    EXPECT_EQ(g.view.inOutActive, 0);
    EXPECT_EQ(g.view.currentPoint.load(), 4410);  // the monitor clears it when it stops
}

TEST_F(WorkPanelTest, TheUseCurrentValueBoxesTakeTheStartingValueFromTheStream)
{
    GlobalData& g = *gData;
    struct BoxCase {
        const char* mode;
        // A reference and not an id, because the box of the speed mode is reached through the
        // dialog state while the other is found by its item id.
        ADMItemRef box;
        int32_t field;
    };
    for (const BoxCase& c : {BoxCase{"Output to Keyframe", ItemRef(kItemValueUseCurrent),
                                     kItemValueStart},
                             BoxCase{"Output to Keyframe Speed", g.dialogs.speedModeUseCurrent,
                                     kItemSpeedStart}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemModePopup), c.mode));
        // A value other than 0, so that the 0 expected after the box goes on is a visible change.
        Set(c.field, "12");
        ASSERT_TRUE(host::adm::Check(c.box, true));
        EXPECT_FALSE(State(c.field).enabled);
        EXPECT_EQ(State(c.field).value, 0);
        ASSERT_TRUE(host::adm::Check(c.box, false));
        EXPECT_TRUE(State(c.field).enabled);
    }
}

TEST_F(WorkPanelTest, ShowKeyframeOutEnablesScaleAndKeepsTheOutputUpToDateAfterEveryControl)
{
    GlobalData& g = *gData;
    Check(kItemShowKeyframeOut, true);
    EXPECT_TRUE(State(kItemScale).enabled);
    // A control without work of its own still refreshes the output while the track is shown.
    g.analysis.keyframeOutput[2] = 7.0f;
    Set(kItemBasicMax, "50");
    EXPECT_NE(g.analysis.keyframeOutput[2], 7.0f);
    Check(kItemShowKeyframeOut, false);
    EXPECT_FALSE(State(kItemScale).enabled);
    // The same marker as above, now with the track hidden: the control still takes its value, but
    // the output must stay untouched.
    g.analysis.keyframeOutput[2] = 7.0f;
    Set(kItemBasicMax, "60");
    EXPECT_EQ(g.analysis.keyframeOutput[2], 7.0f);
}

TEST_F(WorkPanelTest, TheToggleButtonAlternatesBetweenTheSpectrumAndTheCurveEditors)
{
    GlobalData& g = *gData;
    EXPECT_EQ(State(kItemCurveToggle).text, "Show Fade In/Fall Off");
    // The second round shows that closing the editors leaves the button ready to open them again,
    // with both curves marked for drawing each time.
    for (int round = 0; round < 2; ++round) {
        g.fadeIn.curveNeedsRender = g.fallOff.curveNeedsRender = 0;
        Click(kItemCurveToggle);
        EXPECT_EQ(State(kItemCurveToggle).text, "Show  Spectrum");
        EXPECT_FALSE(State(kItemSpectrum).visible);
        for (int32_t id : {kItemFadeInEditor, kItemFallOffEditor, kItemFadeInPoints,
                           kItemFallOffReset, kItemFadeInLength}) {
            EXPECT_TRUE(State(id).visible) << id;
        }
        EXPECT_EQ(g.fadeIn.curveNeedsRender + g.fallOff.curveNeedsRender, 2);
        Click(kItemCurveToggle);
        EXPECT_EQ(State(kItemCurveToggle).text, "Show Fade In/Fall Off");
        EXPECT_TRUE(State(kItemSpectrum).visible);
        EXPECT_FALSE(State(kItemFallOffEditor).visible);
    }
}

// ---- Leaving and loading again ------------------------------------------------------------------

struct EarlyReturnCase {
    const char* what;
    int32_t estimate;
    bool chooseLayer;
    bool refreshed;  // the keyframe output was brought up to date afterwards
};

TEST_F(WorkPanelTest, TactlineRefreshesTheOutputOnlyWhenItDidNotEndEarly)
{
    GlobalData& g = *gData;
    Stop();
    // Written through the host's item interface, without calling the dialog's handler, so that no
    // refresh happens before the cases start.
    g.adm.item->SetBooleanValue(ItemRef(kItemShowKeyframeOut), true);
    // The refused load has to come first: the other case deselects the layer, and nothing selects
    // it again.
    const EarlyReturnCase cases[] = {
        {"a refused large load", 20480001, true, false},
        {"no layer chosen", 0, false, true},
    };
    for (const EarlyReturnCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.chooseLayer) {
            ADMListRef list = g.adm.item->GetList(ItemRef(kItemLayerPopup));
            g.adm.entry->Select(g.adm.list->GetActiveEntry(list), false);
        }
        g.span.memoryEstimate = c.estimate;
        // Queued for both cases, though the one without a layer need not ask. Clearing the answers
        // at the end of each case keeps an unused one from reaching the next.
        winlite::QueueMessageBoxAnswer(IDNO);
        g.analysis.keyframeOutput[2] = 7.0f;
        MainDialogNotify(ItemRef(kItemLoad), nullptr);
        // The marker 7.0 survives only when the load ended early by the refusal; without a layer
        // the handler runs on to its refresh, although no sound is ready in either case.
        EXPECT_EQ(g.analysis.keyframeOutput[2] != 7.0f, c.refreshed);
        EXPECT_EQ(g.soundReady, 0);
        winlite::ClearAnswers();
    }
}

TEST_F(WorkPanelTest, StopTactlineAndTactlineManyTimesLeaveNothingBehind)
{
    // Counted with a load in place, so every round, which stops and loads again, must return to
    // exactly this number. A single block left over per round would already fail in the first.
    const size_t blocks = host_->LiveMemoryBlocks().size();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Click(kItemStopTactline);
        EXPECT_EQ(gData->soundReady, 0);
        EXPECT_EQ(gData->samples.mixedSound, nullptr);
        Click(kItemLoad);
        EXPECT_EQ(gData->soundReady, 1);
        EXPECT_EQ(host_->LiveMemoryBlocks().size(), blocks);
    }
    Quit();
    // Quitting must release the blocks that belong to the load still in place, so the leak check
    // can come only after it.
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace plugin_test
