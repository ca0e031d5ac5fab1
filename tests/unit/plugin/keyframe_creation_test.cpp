// "Create Keyframes": the frames written and their times, the value of each keyframe by stream type,
// dimension and mode, the limits, extra layers, a project changed since the selection, and every
// failing host call of the writing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "plugin/analysis/output.h"
#include "plugin/keyframes/keyframe_creation.h"
#include "tests/unit/plugin/stream_fixture.h"

namespace plugin_test {
namespace {

// A path runs from the layer's entry at the top of the tree down to the entry of the stream, and
// each string must equal the entry's text for Pick to find it. "X Only" lies one level deeper,
// below the position's own entry.
const std::vector<std::string> kRotation = {kBeatLayer, "Properties", "Rotation (degrees)"};
const std::vector<std::string> kOpacity = {kBeatLayer, "Properties", "Opacity (percent)"};
const std::vector<std::string> kBeatPositionX = {kBeatLayer, "Properties", kPosition2D, "X Only"};
const std::vector<std::string> kCamPositionX = {kCamLayer, "Properties", kPosition3D, "X Only"};
const std::vector<std::string> kBass = {kCtrlLayer, "Effects", "Bass", "Slider ()"};
const std::vector<std::string> kAmount = {kCtrlLayer, "Effects", "Nest", "Amount (percent)"};
const std::vector<std::string> kAngle = {kCtrlLayer, "Effects", "Nest", "Direction",
                                         "Angle (degrees)"};

// Ids of layer streams, as FindStream and LayerKeyframes take them. They do not depend on the
// order of the layers.
constexpr int kRotationId = 3;
constexpr int kOpacityId = 4;
constexpr int kPositionId = 1;
// Positions of the layers in the composition, not lasting identities: deleting or adding a layer
// above one of them makes the constant point at another layer.
constexpr size_t kBeat = 0, kCtrl = 1, kCopy = 2, kCam = 3;
// Index of the effect on both "Ctrl" and its copy. The extra-layer test reads the same effect and
// parameter index on the two layers, which works because their layout is the same.
constexpr size_t kNest = 1;
constexpr size_t kAngleParam = 3;

// Runs the tests with the stream selection already open, so that a test can pick streams, press
// "Create Keyframes" and compare the host's project with the plug-in's output. Settings and
// results are shared through gData, which makes the order of calls matter: modes and fields have
// to be set before PressCreate, and must still be the same when Output computes the values again.
class KeyframeTest : public StreamTest {
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        OpenSelection();
    }

    // Channel 1's output rises by 1/100 a frame, so "Basic" gives the frame number as its output.
    void SetChannelRamp()
    {
        const GlobalData& g = *gData;
        for (int32_t f = 0; f <= g.analysis.frameCount; ++f) {
            g.analysis.trackValues[0][kStageOutput][f] = static_cast<float>(f) / 100.0f;
        }
    }

    void SetField(int32_t id, float value) { gData->adm.item->SetFloatValue(ItemRef(id), value); }

    // A failed ASSERT leaves this helper but not the test that called it, which then runs on in
    // the former mode and reports further mismatches.
    void ChooseMode(const char* mode) { ASSERT_TRUE(host::adm::Choose(ItemRef(kItemModePopup), mode)); }

    // The values written, in the mode's own units, as the plug-in computes them.
    std::vector<double> Output()
    {
        // Both calls fill the same keyframeOutput buffer, so the values have to be copied out
        // between them. Widening the floats to double is exact, which lets the tests compare with
        // EXPECT_DOUBLE_EQ.
        ComputeKeyframeOutput(false);
        std::vector<double> out;
        for (int32_t f = 0; f <= gData->analysis.frameCount; ++f) {
            out.push_back(gData->analysis.keyframeOutput[f]);
        }
        // Puts the buffer back on the 0 to 1 scale, so that asking for the expected values leaves
        // the view's data as the view uses it.
        ComputeKeyframeOutput(true);
        return out;
    }

    // Returns a copy made under the host's lock. Taken before PressCreate, it keeps the old
    // animation as a reference while the project's stream is overwritten. The stream must exist,
    // since the result of the search is dereferenced directly.
    host::Stream LayerStream(size_t layer, int id)
    {
        auto lock = host_->Lock();
        return *LayerAt(layer).FindStream(id);
    }

    // Evaluates a stream between its keyframes by linear interpolation, which is how the tests get
    // the value an animation had at a frame without a keyframe of its own.
    host::StreamValue ValueAt(const host::Stream& stream, double seconds)
    {
        const std::optional<host::Time> t = host::FromSeconds(seconds, 44100);
        return host::ValueAt(stream, host::Interpolation::Linear, *t);
    }

    double CurrentSeconds()
    {
        auto lock = host_->Lock();
        return host::ToSeconds(project_.FindItem(kBeatComp)->AsComposition()->currentTime);
    }

    // The view holds its range in samples, so frames are multiplied by the samples per frame and
    // the fraction is cut off. With 1471.47 samples a frame, for instance, frame 10 starts at
    // sample 14714 and a length of 20 frames is 29429 samples.
    void SetInOut(int32_t firstFrame, int32_t frames)
    {
        WaveformViewState& view = gData->view;
        const float spf = gData->analysis.samplesPerFrame;
        view.inOutActive = 1;
        view.inPoint = static_cast<int32_t>(static_cast<float>(firstFrame) * spf);
        view.inOutLength = static_cast<int32_t>(static_cast<float>(frames) * spf);
    }

    // One keyframe for every frame first .. first + count - 1, at `shift` seconds of layer time
    // before the source layer's time of the frame.
    void ExpectFrameTimes(const std::vector<host::Keyframe>& keys, int32_t first, int32_t count,
                          double shift)
    {
        // The size is asserted first because the loop indexes keys up to count. With a shift of
        // 0.5, a frame at 1.0 s of source time is expected at 0.5 s of the layer's time.
        ASSERT_EQ(static_cast<int32_t>(keys.size()), count);
        for (int32_t k = 0; k < count; ++k) {
            EXPECT_NEAR(host::ToSeconds(keys[k].time), SourceFrameSeconds(first + k) - shift, 1e-9)
                << k;
        }
    }

    // The number of keyframes when no in/out range is active: a clip of 100 frames gets 98, for
    // frames 0 to 97.
    int32_t WrittenFrames() const { return gData->analysis.frameCount - 2; }
};

TEST_F(KeyframeTest, TheFrameRangeAndTheProgressStep)
{
    // The cases overwrite the analysis' frame count, so the real one is saved here and put back
    // after the loop.
    GlobalData& g = *gData;
    const int32_t frames = g.analysis.frameCount;
    const float spf = g.analysis.samplesPerFrame;
    struct Case {
        int32_t frameCount;
        bool inOut;
        int32_t inFrame, inFrames;
        int32_t first, count;
    };
    // Without a range, two frames fewer than the clip are written. With one, the count is one less
    // than its length: 20 frames give 19, and 1 frame gives 0. From frame 90 the 19 frames would
    // pass the end, so 100 - 90 = 10 remain.
    const Case kCases[] = {
        {100, false, 0, 0, 0, 98},
        {100, true, 10, 20, 10, 19},
        {100, true, 90, 20, 90, 10},  // a range reaching past the clip stops at its end
        {100, true, 10, 1, 10, 0},
    };
    for (const Case& c : kCases) {
        g.analysis.frameCount = c.frameCount;
        g.view.inOutActive = c.inOut;
        g.view.inPoint = static_cast<int32_t>(static_cast<float>(c.inFrame) * spf);
        g.view.inOutLength = static_cast<int32_t>(static_cast<float>(c.inFrames) * spf);
        // No case expects -1, so a result that is left unset shows up as a mismatch.
        int32_t first = -1;
        int32_t count = -1;
        KeyframeFrameRange(first, count);
        EXPECT_EQ(first, c.first) << c.inFrame;
        EXPECT_EQ(count, c.count) << c.inFrame;
    }
    g.analysis.frameCount = frames;
    g.view.inOutActive = 0;
    // The expected steps equal count / 40 in whole numbers, but at least 1: 79 / 40 gives 1, 80 /
    // 40 gives 2, and 30 or 0 would give 0 and are raised to 1. A step of 0 could not serve as an
    // interval.
    for (auto [count, step] : {std::pair{30, 1}, {79, 1}, {80, 2}, {100, 2}, {4000, 100}, {0, 1}}) {
        EXPECT_EQ(KeyframeProgressStep(count), step) << count;
    }
}

TEST_F(KeyframeTest, WithoutATargetNothingIsWritten)
{
    PressCreate();
    EXPECT_EQ(Transcript(), std::vector<std::string>{Box("No Streams Are Selected")});
    // Two is the number of keyframes the rotation has from the fixture, so this count means that
    // nothing was added.
    EXPECT_EQ(LayerKeyframes(kBeat, kRotationId).size(), 2u);
    // Without output values nothing is shown at all.
    Pick(kRotation);
    // Drops the message of the first press, so that the check below sees what the second press
    // shows.
    winlite::ClearTranscript();
    gData->outputMode = 0;
    PressCreate();
    EXPECT_TRUE(Transcript().empty());
    EXPECT_EQ(LayerKeyframes(kBeat, kRotationId).size(), 2u);
}

TEST_F(KeyframeTest, WritesOneKeyframePerFrameAtEachTargetLayersOwnTime)
{
    SetChannelRamp();
    // Has to be copied before the press, because writing "X Only" replaces the keyframes of the
    // whole position stream, y included.
    const host::Stream position = LayerStream(kBeat, kPositionId);
    Pick(kBass);
    // The second argument adds to the selection instead of replacing it, which leaves two targets
    // to be written in one press.
    Pick(kBeatPositionX, true);
    PressCreate();
    EXPECT_TRUE(Transcript().empty()) << testing::PrintToString(Transcript());
    const std::vector<double> out = Output();
    // "Ctrl" starts half a second into the composition: its keyframes lie half a second earlier
    // in its own time.
    const std::vector<host::Keyframe> bass = ParamKeyframes(kCtrl, 0, 1);
    ExpectFrameTimes(bass, 0, WrittenFrames(), 0.5);
    const std::vector<host::Keyframe> xOnly = LayerKeyframes(kBeat, kPositionId);
    ExpectFrameTimes(xOnly, 0, WrittenFrames(), 0.0);
    for (int32_t f = 0; f < WrittenFrames(); ++f) {
        EXPECT_DOUBLE_EQ(bass[f].value[0], out[f]) << f;
        EXPECT_DOUBLE_EQ(xOnly[f].value[0], out[f]) << f;
        // y follows the position's own animation.
        EXPECT_DOUBLE_EQ(xOnly[f].value[1], ValueAt(position, SourceFrameSeconds(f))[1]) << f;
    }
    // Shows that the ramp took effect and the comparisons above did not run on a constant output:
    // with 100 frames the last one written is 97, and its output is 97.
    EXPECT_DOUBLE_EQ(out[WrittenFrames() - 1], WrittenFrames() - 1);
    EXPECT_DOUBLE_EQ(CurrentSeconds(), 0.0);
    EXPECT_EQ(HostObjectLeaks(), std::vector<std::string>{});
    // The view shows the output on its 0 to 1 scale again.
    EXPECT_LE(gData->analysis.keyframeOutput[WrittenFrames() - 1], 1.0f);
    EXPECT_EQ(gData->streams.targetCount, 2);
}

TEST_F(KeyframeTest, XOnlyOfAThreeDimensionalStreamKeepsYAndZ)
{
    SetChannelRamp();
    // The reference for y and z. Both are expected to be the old animation's values at the frame's
    // time, now held in a keyframe of their own on that frame.
    const host::Stream position = LayerStream(kCam, kPositionId);
    Pick(kCamPositionX);
    PressCreate();
    const std::vector<double> out = Output();
    const std::vector<host::Keyframe> keys = LayerKeyframes(kCam, kPositionId);
    ExpectFrameTimes(keys, 0, WrittenFrames(), 0.0);
    for (int32_t f = 0; f < WrittenFrames(); ++f) {
        const host::StreamValue own = ValueAt(position, SourceFrameSeconds(f));
        EXPECT_DOUBLE_EQ(keys[f].value[0], out[f]) << f;
        EXPECT_DOUBLE_EQ(keys[f].value[1], own[1]) << f;
        EXPECT_DOUBLE_EQ(keys[f].value[2], own[2]) << f;
    }
}

TEST_F(KeyframeTest, ValuesAreKeptWithinTheStreamsLimits)
{
    // One output goes to two streams at once. Opacity is held within 0 to 100 while rotation takes
    // the value as it is, so 130 becomes 100 and 130, and -5 becomes 0 and -5.
    struct Case {
        float output;
        double opacity, rotation;
    };
    const Case kCases[] = {{130.0f, 100.0, 130.0}, {-5.0f, 0.0, -5.0}, {42.0f, 42.0, 42.0}};
    Pick(kRotation);
    Pick(kOpacity, true);
    for (const Case& c : kCases) {
        // "Basic" with channel outputs of 0 gives its minimum in every frame.
        SetField(kItemBasicMin, c.output);
        // The later cases write over the keyframes of the earlier ones. The count stays at
        // WrittenFrames because a keyframe set at a time that already has one replaces it.
        PressCreate();
        for (auto [id, expected] : {std::pair{kOpacityId, c.opacity}, {kRotationId, c.rotation}}) {
            const std::vector<host::Keyframe> keys = LayerKeyframes(kBeat, id);
            ASSERT_EQ(static_cast<int32_t>(keys.size()), WrittenFrames());
            for (const host::Keyframe& key : keys) {
                EXPECT_DOUBLE_EQ(key.value[0], expected) << id << " " << c.output;
            }
        }
    }
}

TEST_F(KeyframeTest, CurrentValueWithZeroOutputLeavesTheAnimationAsItWas)
{
    // No ramp is set here, so the channel outputs stay at 0 and the sum of current value and
    // output is the old value. A wrong sampling time of the current value would show as a
    // difference on the animated rotation.
    const host::Stream before = LayerStream(kBeat, kRotationId);
    ChooseMode("Output to Keyframe");
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemValueUseCurrent), true));
    Pick(kRotation);
    PressCreate();
    const std::vector<host::Keyframe> keys = LayerKeyframes(kBeat, kRotationId);
    ExpectFrameTimes(keys, 0, WrittenFrames(), 0.0);
    for (int32_t f = 0; f < WrittenFrames(); ++f) {
        EXPECT_DOUBLE_EQ(keys[f].value[0], ValueAt(before, SourceFrameSeconds(f))[0]) << f;
    }
}

TEST_F(KeyframeTest, SpeedModeAddsTheOutputToTheValueAtTheFirstFrame)
{
    const host::Stream before = LayerStream(kBeat, kRotationId);
    ChooseMode("Output to Keyframe Speed");
    ASSERT_TRUE(host::adm::Check(gData->dialogs.speedModeUseCurrent, true));
    // In speed mode the output builds up from frame to frame. With a neutral speed of 1 it grows
    // by 1 a frame, from 0 at frame 10 to 2 at frame 12.
    SetField(kItemSpeedNeutral, 1.0f);
    SetInOut(10, 20);
    Pick(kRotation);
    PressCreate();
    const std::vector<double> out = Output();
    ASSERT_DOUBLE_EQ(out[12], 2.0);  // one step a frame from the range's start
    // The base is read once, at the first frame of the range, and not at the frame being written
    // as in "Output to Keyframe". Frame 12 therefore gets the rotation of frame 10 plus 2,
    // whatever the old animation did in between.
    const double start = ValueAt(before, SourceFrameSeconds(10))[0];
    // The 19 new keyframes lie between the two the stream had at 0 and 1 s.
    std::vector<host::Keyframe> keys = LayerKeyframes(kBeat, kRotationId);
    // The 2 old keyframes plus 19 new ones, since a range of 20 frames writes 19. Those outside
    // the range have to survive unchanged.
    ASSERT_EQ(keys.size(), 21u);
    EXPECT_EQ(keys.front(), before.keyframes.front());
    EXPECT_EQ(keys.back(), before.keyframes.back());
    keys = std::vector<host::Keyframe>(keys.begin() + 1, keys.end() - 1);
    ExpectFrameTimes(keys, 10, 19, 0.0);
    for (int32_t k = 0; k < 19; ++k) {
        EXPECT_DOUBLE_EQ(keys[k].value[0], start + out[10 + k]) << k;
    }
    // The composition's current time is left at the first frame written, here frame 10. Without a
    // range that is frame 0.
    EXPECT_NEAR(CurrentSeconds(), SourceFrameSeconds(10), 1e-9);
}

// With the stream's own value as the base, the limits apply to the sum: an output that pulls a
// limited stream down moves it, and one that would push it past a limit stops at the limit.
TEST_F(KeyframeTest, CurrentValuePlusOutputIsKeptWithinTheLimitsAsASum)
{
    // The set function runs after ChooseMode, as it fills in the fields belonging to that mode.
    // The sign tells which way the output must move for the case to test anything.
    struct Case {
        const char* mode;
        std::function<void()> set;  // gives the mode a falling or rising output
        double sign;                // -1: the output falls below 0, +1: it rises above it
    };
    const Case kCases[] = {
        {"Output to Keyframe", [&] {
             ASSERT_TRUE(host::adm::Check(ItemRef(kItemValueUseCurrent), true));
             SetField(kItemValueMax, -100.0f);  // channel 1 pushes towards -100
         }, -1.0},
        {"Output to Keyframe Speed", [&] {
             ASSERT_TRUE(host::adm::Check(gData->dialogs.speedModeUseCurrent, true));
             SetField(kItemSpeedNeutral, -2.0f);
         }, -1.0},
        {"Output to Keyframe Speed", [&] {
             ASSERT_TRUE(host::adm::Check(gData->dialogs.speedModeUseCurrent, true));
             SetField(kItemSpeedNeutral, 2.0f);
         }, 1.0},
    };
    SetChannelRamp();
    Pick(kOpacity);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mode) + (c.sign < 0 ? " falling" : " rising"));
        const host::Stream before = LayerStream(kBeat, kOpacityId);
        // Without keyframes the opacity is constant, which is what allows the fixed base of 100 in
        // the expected value.
        ASSERT_TRUE(before.keyframes.empty());
        ChooseMode(c.mode);
        c.set();
        PressCreate();
        const std::vector<double> out = Output();
        const std::vector<host::Keyframe> keys = LayerKeyframes(kBeat, kOpacityId);
        ASSERT_EQ(static_cast<int32_t>(keys.size()), WrittenFrames());
        // Makes sure the output really goes more than 20 beyond 0 in the case's direction. An
        // output of -30 must give 70; were the output limited to 0 to 100 before the addition, it
        // would become 0 and the opacity would stay at 100. An output of +30 makes 130, which
        // stops at 100.
        ASSERT_GT(c.sign * out[WrittenFrames() - 1], 20.0);
        for (int32_t f = 0; f < WrittenFrames(); ++f) {
            // Opacity stands at 100 within 0 .. 100.
            EXPECT_DOUBLE_EQ(keys[f].value[0], std::clamp(100.0 + out[f], 0.0, 100.0)) << f;
        }
        // The next case starts from the stream as it was.
        {
            // Without this the keyframes just written would remain, and the next case would fail
            // its check that the stream has none.
            auto lock = host_->Lock();
            *LayerAt(kBeat).FindStream(kOpacityId) = before;
        }
    }
}

TEST_F(KeyframeTest, ExtraLayersOfTheSameLayoutReceiveTheTargetsOnce)
{
    SetChannelRamp();
    ChooseMode("Output to Keyframe");
    // With the current value as the base, a second pass over a layer would add to the result of
    // the first: an output of 40 would end as 80. That makes a double write visible, which plain
    // overwriting would hide.
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemValueUseCurrent), true));
    Pick(kAngle);
    Pick({kCtrlLayer}, true);  // the target's own layer again
    Pick({kCopyLayer}, true);
    // The target's own layer is counted among the extra layers at selection. That it is not
    // written a second time is settled during the writing, as the values below show.
    ASSERT_EQ(gData->streams.extraLayerCount, 2);
    winlite::ClearTranscript();
    PressCreate();
    EXPECT_TRUE(Transcript().empty()) << testing::PrintToString(Transcript());
    const std::vector<double> out = Output();
    // The angle stands at 0: a layer written twice would hold twice the output.
    for (auto [layer, shift] : {std::pair{kCtrl, 0.5}, {kCopy, 0.0}}) {
        const std::vector<host::Keyframe> keys = ParamKeyframes(layer, kNest, kAngleParam);
        ExpectFrameTimes(keys, 0, WrittenFrames(), shift);
        for (int32_t f = 0; f < WrittenFrames(); ++f) {
            EXPECT_DOUBLE_EQ(keys[f].value[0], out[f]) << layer << " " << f;
        }
    }
}

TEST_F(KeyframeTest, ExtraLayersOfAnotherLayoutAreLeftOutWithAMessagePerTarget)
{
    Pick(kBass);
    Pick(kAmount, true);
    Pick({kMonoLayer}, true);
    PressCreate();
    const std::string message = Box(
        "Some layers selected do not have the same properties or effects. These layers will not "
        "receive keyframes.");
    // Two targets give the message twice. Leaving out the unsuitable layer does not stop the work:
    // both targets on "Ctrl" still get their keyframes.
    EXPECT_EQ(Transcript(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(static_cast<int32_t>(ParamKeyframes(kCtrl, 0, 1).size()), WrittenFrames());
    EXPECT_EQ(static_cast<int32_t>(ParamKeyframes(kCtrl, kNest, 1).size()), WrittenFrames());
}

// An extra layer whose entries are as many as the target layer's but of other kinds: an "Angle
// Control" where the target layer has its "Slider Control".
TEST_F(KeyframeTest, ExtraLayersWithOtherKindsOfEntriesAreLeftOut)
{
    {
        auto lock = host_->Lock();
        // Swaps the first effect in place, so the number of effects stays the same and the kind of
        // entry has to be compared to tell the layers apart.
        LayerAt(kCopy).effects[0] =
            host::MakeEffect(*project_.effects.FindByMatchName("HOST Angle Control"));
    }
    // Closing and reopening the selection builds its tree from the edited project. The edit thus
    // comes before the selection and is not taken for a project change.
    ASSERT_TRUE(host::adm::Click(gData->streams.okButton));
    OpenSelection();  // the tree follows the edit
    Pick(kBass);
    Pick({kCopyLayer}, true);
    // The layer is accepted when picked; it is turned down at the press, where its entries are
    // compared with those of the target's layer.
    ASSERT_EQ(gData->streams.extraLayerCount, 1);
    winlite::ClearTranscript();
    PressCreate();
    EXPECT_EQ(Transcript(), std::vector<std::string>{Box(
        "Some layers selected do not have the same properties or effects. These layers will not "
        "receive keyframes.")});
    EXPECT_EQ(static_cast<int32_t>(ParamKeyframes(kCtrl, 0, 1).size()), WrittenFrames());
    EXPECT_TRUE(ParamKeyframes(kCopy, 0, 1).empty());
}

// What identifies a layer is the layer and its whole name: a rename past the 30th character of
// its entry, and a layer deleted and replaced by one of the same names, are project changes.
TEST_F(KeyframeTest, ALayerRenamedLateInItsNameOrReplacedIsAProjectChange)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;  // before the pick
        std::function<void()> change;   // between the pick and "Create Keyframes"
    };
    // Declared before the cases because their functions capture it by reference and run later,
    // inside the loop.
    std::string error;
    const Case kCases[] = {
        {"renamed past the compared characters",
         [&] { ASSERT_TRUE(host_->RenameLayer(kBeatComp, kBeat, "Beat 1234567890123456789A", error)); },
         [&] { ASSERT_TRUE(host_->RenameLayer(kBeatComp, kBeat, "Beat 1234567890123456789B", error)); }},
        {"deleted and replaced",
         [] {},
         [&] {
             // The old layer goes first, so the number of layers and the name at the top are the
             // same again after the three steps. What differs is the layer itself.
             ASSERT_TRUE(host_->DeleteLayer(kBeatComp, kBeat, error));
             ASSERT_TRUE(host_->AddLayer(kBeatComp, 1, error));  // on top, as layer 0
             ASSERT_TRUE(host_->RenameLayer(kBeatComp, 0, "Beat", error));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case renames or replaces the layer, so the project is set up afresh before the next
        // one.
        Restart();
        c.prepare();
        ASSERT_TRUE(host::adm::Click(gData->streams.okButton));
        OpenSelection();
        ADMHierarchyListRef top = gData->adm.item->GetHierarchyList(Tree());
        char first[kEntryTextSize] = {};
        // The path for Pick is built from the text the tree shows, as an entry of a long name need
        // not show the whole of it. After a change the visible text alone could then look the
        // same.
        gData->adm.listEntry->GetText(gData->adm.hierarchyList->GetEntry(top, 0), first,
                                      sizeof first);
        Pick({first, "Properties", "Rotation (degrees)"});
        ASSERT_EQ(gData->streams.targetCount, 1);
        c.change();
        winlite::ClearTranscript();
        PressCreate();
        EXPECT_EQ(Transcript(), std::vector<std::string>{Box(
                                    "Project change detected. Please re-select streams.")});
        EXPECT_EQ(gData->streams.targetCount, 0);
        // Layer 0 is the renamed layer in one case and the replacement in the other, so neither
        // may have received keyframes.
        const std::vector<host::Keyframe> keys = LayerKeyframes(0, kRotationId);
        EXPECT_LE(keys.size(), 2u);  // at most what the stream had
    }
}

TEST_F(KeyframeTest, AProjectChangedSinceTheSelectionEmptiesItAndWritesNothing)
{
    // A rename, an added layer and a removed one, applied one after another without a restart. The
    // last keeps layers 0 to 3 and so relies on the one before it having made sure there are more
    // than four.
    const std::vector<std::function<void(host::Composition&)>> kChanges = {
        [](host::Composition& comp) { comp.layers[kCam].name = "Camera"; },
        [](host::Composition& comp) { comp.layers.push_back(comp.layers[kCam]); },
        [](host::Composition& comp) { comp.layers.erase(comp.layers.begin() + 4, comp.layers.end()); },
    };
    for (size_t i = 0; i < kChanges.size(); ++i) {
        // A detected change empties the selection, so the stream has to be picked anew in each
        // pass; otherwise the press would end with the message about no selected streams.
        Pick(kRotation);
        {
            auto lock = host_->Lock();
            kChanges[i](*project_.FindItem(kBeatComp)->AsComposition());
        }
        winlite::ClearTranscript();
        PressCreate();
        EXPECT_EQ(Transcript(),
                  std::vector<std::string>{Box("Project change detected. Please re-select streams.")})
            << i;
        EXPECT_EQ(gData->streams.targetCount, 0) << i;
        EXPECT_EQ(TargetLabel(), "No Stream Selected") << i;
        EXPECT_EQ(LayerKeyframes(kBeat, kRotationId).size(), 2u) << i;
        EXPECT_EQ(gData->soundReady, 1) << i;
    }
}

TEST_F(KeyframeTest, AnEmptyRangeAddsNoKeyframes)
{
    // A length of one frame gives a count of 0. The press must then succeed quietly, keep the two
    // old keyframes and release whatever it had opened.
    SetInOut(10, 1);
    Pick(kRotation);
    PressCreate();
    EXPECT_TRUE(Transcript().empty());
    EXPECT_EQ(LayerKeyframes(kBeat, kRotationId).size(), 2u);
    EXPECT_EQ(HostObjectLeaks(), std::vector<std::string>{});
}

// Calls the project check makes before anything is written, so that a failure rule can pass them.
class KeyframeFailureTest : public KeyframeTest {
protected:
    // Counts the legal stream ids over all layers, one opening for each in the check. Used as this
    // number plus one, a failure rule lets the check through: with 50 legal streams, the 51st call
    // fails, which is the first of the writing.
    uint64_t LegalLayerStreams()
    {
        auto lock = host_->Lock();
        uint64_t n = 0;
        for (const host::Layer& layer : project_.FindItem(kBeatComp)->AsComposition()->layers) {
            for (int id = 0; id < host::kLayerStreamIdCount; ++id) {
                n += host::IsLayerStreamLegal(layer, id) ? 1 : 0;
            }
        }
        return n;
    }

    uint64_t EffectCount()
    {
        auto lock = host_->Lock();
        uint64_t n = 0;
        for (const host::Layer& layer : project_.FindItem(kBeatComp)->AsComposition()->layers) {
            n += layer.effects.size();
        }
        return n;
    }

    // Every parameter but the layer input is opened once.
    uint64_t WalkedParams()
    {
        // The one subtracted per effect is the layer input. An effect needs at least that
        // parameter, as the unsigned subtraction would wrap around on an empty list.
        auto lock = host_->Lock();
        uint64_t n = 0;
        for (const host::Layer& layer : project_.FindItem(kBeatComp)->AsComposition()->layers) {
            for (const host::Effect& effect : layer.effects) {
                n += effect.params.size() - 1;
            }
        }
        return n;
    }

    // Each stream entry of the tree had its type read.
    uint64_t StreamEntries()
    {
        uint64_t n = 0;
        // A std::function captured by reference lets the lambda call itself for the children.
        // Entries with id 0 are passed over in the count, but their children are still visited,
        // since streams lie below layers and groups.
        std::function<void(const std::vector<host::adm::TreeEntryState>&)> walk =
            [&](const std::vector<host::adm::TreeEntryState>& entries) {
                for (const host::adm::TreeEntryState& e : entries) {
                    n += e.id != 0 ? 1 : 0;
                    walk(e.children);
                }
            };
        // Reads the tree from the selection window, so the selection has to be open when this is
        // called.
        const host::adm::DialogState state = Describe(gData->streams.selectionWindow);
        walk(FindState(state, 3)->tree);
        return n;
    }
};

TEST_F(KeyframeFailureTest, EveryFailingCallIsReportedAndReleasesWhatItHeld)
{
    // The leak is the one line expected to remain in the host. It is set where the failing call is
    // itself the release or the end of an object, which then stays open; a null means that
    // everything held was given back.
    struct Case {
        std::string call;
        uint64_t nth;
        const char* message;
        const char* leak;
    };
    // The counts are taken once, from the project as SetUp left it, and have to hold for the
    // project that Restart builds for each case. Disposing of streams counts layer streams and
    // parameters together, as both are released through the same call. The last case fails the
    // suite instead of a call and ends in the message of the first call needing it.
    const std::vector<Case> kCases = {
        {"AEGP_ConvertLayerToCompTime", 1, "Internal Error: AEGP_ConvertLayerToCompTime", nullptr},
        {"AEGP_GetItemFromComp", 1, "Internal Error: Unable to retrieve item from composition.", nullptr},
        {"AEGP_SetItemCurrentTime", 1, "Internal Error: Unable to set time for current item.", nullptr},
        {"AEGP_GetCompFromItem", 2, "Internal Error: AEGP_GetCompFromItem", nullptr},
        {"AEGP_GetCompLayerByIndex", 6, "Internal Error: AEGP_GetCompLayerByIndex", nullptr},
        {"AEGP_GetNewLayerStream", LegalLayerStreams() + 1, "Internal Error: AEGP_GetNewLayerStream", nullptr},
        {"AEGP_GetLayerEffectByIndex", EffectCount() + 1, "Internal Error: AEGP_GetLayerEffectByIndex", nullptr},
        {"AEGP_GetNewEffectStreamByIndex", WalkedParams() + 1, "Internal Error: AEGP_GetNewEffectStreamByIndex", nullptr},
        {"AEGP_GetStreamProperties", 1, "Internal Error: AEGP_GetStreamProperties", nullptr},
        {"AEGP_GetStreamType", StreamEntries() + 1, "Internal Error: AEGP_GetStreamType", nullptr},
        {"AEGP_StartAddKeyframes", 1, "AEGP_StartAddKeyframes", nullptr},
        {"AEGP_ConvertCompToLayerTime", 1, "Internal Error: AEGP_ConvertCompToLayerTime", nullptr},
        {"AEGP_GetNewStreamValue", 1, "Internal Error: AEGP_GetNewStreamValue", nullptr},
        {"AEGP_DisposeStreamValue", 1, "Internal Error: AEGP_DisposeStreamValue", "leak stream-value 1"},
        {"AEGP_AddKeyframes", 1, "Internal Error: AEGP_AddKeyframes", nullptr},
        {"AEGP_SetAddKeyframeValue", 3, "Internal Error: AEGP_SetAddKeyframeValue", nullptr},
        {"AEGP_EndAddKeyframes", 1, "Internal Error:AEGP_EndAddKeyframes", "leak keyframe-add 1"},
        {"AEGP_DisposeStream", LegalLayerStreams() + WalkedParams() + 1, "Internal Error: AEGP_DisposeStream", "leak stream 1"},
        {"AEGP_DisposeEffect", EffectCount() + 1, "Internal Error: AEGP_DisposeEffect", "leak effect 1"},
        {"AEGP Keyframe Suite", 1, "AEGP_StartAddKeyframes", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call + "@" + std::to_string(c.nth));
        Restart();
        Pick(kRotation);
        Pick(kBass, true);
        winlite::ClearTranscript();
        // Set after the picks, so that the rule is met while keyframes are being created and not
        // while streams are being selected.
        Fail(c.call, c.nth);
        PressCreate();
        // One message although there are two targets: the first failure ends the whole operation,
        // and the clean-up that follows adds no message of its own.
        EXPECT_EQ(Transcript(), std::vector<std::string>{Box(c.message)});
        ExpectReported(c.message, c.leak);
        EXPECT_FALSE(Describe(gData->dialogs.progressDialog).visible);
        // A failure before the commit leaves the stream's keyframes as they were.
        if (c.call == "AEGP_SetAddKeyframeValue" || c.call == "AEGP_EndAddKeyframes") {
            // The rotation still has its two keyframes because added ones take effect when
            // AEGP_EndAddKeyframes succeeds. Failing at the third value or at the commit itself
            // therefore leaves no partial result.
            EXPECT_EQ(LayerKeyframes(kBeat, kRotationId).size(), 2u);
        }
    }
}

}  // namespace
}  // namespace plugin_test
