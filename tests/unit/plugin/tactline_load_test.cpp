// The "Tactline" button's load and analysis: the work layout it opens, the automatic gain on the
// amplitude slider, the channel panel's reset and its input choices, the question before a large
// load, and the failures that leave the dialog in its source layout.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/analysis/spectrum.h"
#include "plugin/dialog/tactline_load.h"
#include "tests/unit/plugin/dialog_fixture.h"

namespace plugin_test {
namespace {

// Runs the dialog against the simulated host through choosing a layer, loading, analysing and
// stopping, and compares the dialog items with the state in gData after each step. A session that
// loaded is ended with Stop before another layer is chosen, because the popups for that belong to
// the source layout. Cases that must follow one another, such as loads offering different inputs,
// loop inside one test and share its dialog. The host failures after the load run as parameterised
// tests instead, each with a dialog of its own.
class TactlineLoadTest : public DialogTest {
protected:
    // The source layout with nothing loaded.
    void ExpectUnloaded()
    {
        // The analysis handles are left out on purpose: a declined load keeps those of the load
        // before, while a failed one must have none, so the callers check them.
        const GlobalData& g = *gData;
        EXPECT_EQ(g.soundReady, 0);
        EXPECT_EQ(g.samples.stereoSound, nullptr);
        EXPECT_EQ(g.samples.mixedSound, nullptr);
        EXPECT_EQ(DialogSize(), std::make_pair(298, 176));
        EXPECT_TRUE(State(kItemLoad).visible);
        EXPECT_TRUE(State(kItemLoad).enabled);
        EXPECT_TRUE(State(kItemLayerPopup).enabled);
        EXPECT_FALSE(State(kItemSpectrum).visible);
        EXPECT_FALSE(State(kItemStopTactline).visible);
    }
};

TEST_F(TactlineLoadTest, OpensTheWorkLayoutWithTheSpectrumDisplayAndTheBasicPanel)
{
    ChooseLayer(kStereoLayer, true, true);
    // Choosing the layer may write lines of its own; cleared here, the transcript checked below
    // covers just the load and the analysis.
    winlite::ClearTranscript();
    LoadAndAnalyse();
    const GlobalData& g = *gData;
    EXPECT_EQ(g.soundReady, 1);
    EXPECT_EQ(DialogSize(), std::make_pair(718, 408));
    EXPECT_TRUE(Transcript().empty());  // no question, no error
    for (int32_t id : {kItemSpectrum, kItemAmplitudeSlider, kItemChannel1Radio, kItemCurveToggle,
                       kItemWaveformView, kItemZoomBar, kItemModePopup, kItemBasicChannelText,
                       kItemBasicMax, kItemBasicMin, kItemStopTactline, kItemCreateKeyframes}) {
        EXPECT_TRUE(State(id).visible) << id;
    }
    // The curve editors and their controls give way to the spectrum display, the other modes'
    // panels to "Basic", and the source panel to the work panel.
    for (int32_t id : {kItemFadeInEditor, kItemFallOffEditor, kItemFadeInEnable, kItemFallOffEnable,
                       kItemFadeInReset, kItemFallOffReset, kItemFadeInLength, kItemFallOffLength,
                       kItemFadeInLengthLabel, kItemFallOffLengthLabel, kItemFadeInPoints,
                       kItemFallOffPoints, kItemFadeInPointsLabel, kItemFallOffPointsLabel,
                       kItemValueUseCurrent, kItemValueStart, kItemSpeedStart, kItemAccelInitValue,
                       kItemLoad, kItemLayerPopup, kItemCompositionPopup, kItemMemoryEstimate}) {
        EXPECT_FALSE(State(id).visible) << id;
    }
    EXPECT_TRUE(State(kItemStopTactline).enabled);
    EXPECT_EQ(g.outputMode, kModeBasic);
    EXPECT_EQ(Chosen(State(kItemModePopup)), "Basic");
    // The view follows the zoom bar over the whole clip.
    EXPECT_GT(g.samples.sampleCount, 0);
    EXPECT_EQ(g.view.viewStart, 0);
    EXPECT_EQ(g.view.viewLength, g.samples.sampleCount);
    // The progress window is closed again.
    ASSERT_NE(g.dialogs.progressDialog, nullptr);
    // Closed means hidden here: the dialog reference is still set and the visible flag alone is
    // off.
    EXPECT_FALSE(Describe(g.dialogs.progressDialog).visible);
}

TEST_F(TactlineLoadTest, TheAmplitudeSliderStartsAtTheAutomaticGainPosition)
{
    ChooseLayer(kStereoLayer, true, true);
    LoadAndAnalyse();
    const GlobalData& g = *gData;
    ASSERT_EQ(g.soundReady, 1);
    // The loudest band of all three planes, as the "Spectrum Data" block holds them.
    float peak = 0.0f;
    // A plane holds kBands floats a row, so starting at index kBands skips row 0, which the
    // analysis does not fill, and the last row read is frameCount - 1.
    for (int32_t p = 0; p < kPlanes; ++p) {
        const float* plane = g.analysis.spectrumPlanes[p];
        for (int32_t i = kBands; i < kBands * g.analysis.frameCount; ++i) {
            peak = std::max(peak, plane[i]);
        }
    }
    ASSERT_GT(peak, 0.0f);
    const double h = g.spectrumHeight;
    ASSERT_EQ(h, 150);
    // With a height of 150 this is 45000 / peak: a peak of 450000 gives a gain of 0.1, which the
    // formula below turns into 57 - 20.1 = 36.9, cut to position 36.
    float gain = static_cast<float>(2.0 * h * h / peak);
    // The two bounds are the gains of the slider's end positions: 0.4^7 gives 57 - 56 = 1 and
    // 0.4^0.125 gives 57 - 1 = 56. That is why the strict comparisons with 1 and 56 below rule out
    // a clamped gain.
    gain = std::clamp(gain, static_cast<float>(std::pow(0.4, 7.0)),
                      static_cast<float>(std::pow(0.4, 0.125)));
    const int32_t position =
        static_cast<int32_t>(57.0 + (-8.0 * std::log(static_cast<double>(gain))) / std::log(0.4));
    ASSERT_GT(position, 1);  // a real position, not a clamp
    ASSERT_LT(position, 56);
    EXPECT_EQ(State(kItemAmplitudeSlider).value, position);
    // The gain is compared exactly and unrounded. Worked back from the cut position it would
    // differ: position 36 alone stands for 0.4^(21/8), about 0.090, and not for the 0.1 it came
    // from.
    for (int32_t c = 0; c < kChannels; ++c) {
        EXPECT_EQ(g.gainPosition[c], position) << c;
        EXPECT_EQ(g.channelGain[c], gain) << c;
    }
}

TEST_F(TactlineLoadTest, ASecondLoadResetsEveryChannelToACleanState)
{
    ChooseLayer(kStereoLayer, true, true);
    LoadAndAnalyse();
    ASSERT_EQ(gData->soundReady, 1);
    // What a session leaves behind: paint, impulse settings, curves, a manual range, another
    // active channel, another mode, a current point and a narrowed zoom bar.
    GlobalData& g = *gData;
    for (int32_t c = 0; c < kChannels; ++c) {
        g.bandMask[c][3][4] = 1;
        g.bandMask[c][9][20] = 2;
        g.channels[c].impulseMode = 1;
        g.channels[c].impulseOnly = 1;
        g.channels[c].impulseMax = 1;
        g.channels[c].manualRange = 1;
        g.channels[c].smoothing = 3.0f;
        g.fadeIn.curveEnabled[c] = 1;
        g.fallOff.curveLength[c] = 70;
        g.fadeIn.pointCount[c] = 9;
        g.view.thresholdY[c] = 12;
        g.view.thresholdLevel[c] = 0.9f;
    }
    g.view.thresholdDragging = 1;
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemChannel3Radio)));
    g.activeChannel = 2;
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemImpulseMode), true));
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemModePopup), "Output to Keyframe"));
    g.adm.item->SetText(ItemRef(kItemCurveToggle), "Show  Spectrum");
    g.adm.item->SetIntValue(ItemRef(kItemFallOffPoints), 8);
    g.adm.item->SetIntValue(ItemRef(kItemFadeInLength), 60);
    g.view.currentPoint.store(1000);
    g.view.inOutActive = 1;
    g.zoomBar.low = 40;
    g.zoomBar.high = 90;
    for (LevelRange* meter : {&g.positiveMeter, &g.negativeMeter}) {
        for (int32_t c = 0; c < kChannels; ++c) {
            meter->handleTop[c] = 10;
            meter->handleBottom[c] = 30;
            meter->topLevel[c] = 0.8f;
            meter->bottomLevel[c] = 0.4f;
            meter->levelSpan[c] = 0.4f;
            meter->rangeNarrowed[c] = 1;
        }
    }
    g.currentFrame.store(17);
    g.transportState.store(kTransportPaused);
    g.view.selecting = 1;
    ASSERT_EQ(State(kItemOptionsFrame).text, "Channel 3 Options");
    Stop();

    ChooseLayer(kStereoLayer, true, true);
    LoadAndAnalyse();
    ASSERT_EQ(g.soundReady, 1);
    const int32_t frames = g.analysis.frameCount;
    ASSERT_GT(frames, 20);
    for (int32_t c = 0; c < kChannels; ++c) {
        SCOPED_TRACE(c);
        const uint8_t* mask = &g.bandMask[c][0][0];
        EXPECT_TRUE(std::all_of(mask, mask + kBands * kLevels, [](uint8_t m) { return m == 0; }));
        EXPECT_EQ(g.channels[c].cellCount, 0);
        for (int32_t f = 0; f <= frames; ++f) {
            ASSERT_EQ(g.analysis.trackValues[c][kStageOutput][f], 0.0f) << f;
            ASSERT_EQ(g.analysis.impulseMarks[c][f], 0) << f;
        }
        const ChannelSettings& ch = g.channels[c];
        EXPECT_EQ(ch.impulseMode + ch.impulseOnly + ch.impulseMax + ch.manualRange, 0);
        EXPECT_EQ(ch.smoothing, 0.0f);
        for (const CurveEditorState* curve : {&g.fadeIn, &g.fallOff}) {
            EXPECT_EQ(curve->pointCount[c], 5);
            EXPECT_EQ(curve->curveLength[c], 20);
            EXPECT_EQ(curve->curveEnabled[c], 0);
        }
        EXPECT_EQ(g.view.thresholdY[c], 95);
        EXPECT_EQ(g.view.thresholdLevel[c], 0.5f);
    }
    EXPECT_EQ(g.view.thresholdDragging, 0);
    EXPECT_EQ(g.view.selecting, 0);
    // Both level ranges whole; the automatic positive one follows the new (empty) sums.
    const LevelRange& negative = g.negativeMeter;
    ASSERT_GT(negative.handleMax, 0);
    for (int32_t c = 0; c < kChannels; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(negative.handleTop[c], 0);
        EXPECT_EQ(negative.handleBottom[c], negative.handleMax);
        EXPECT_EQ(negative.topLevel[c], 1.0f);
        EXPECT_EQ(negative.bottomLevel[c], 0.0f);
        EXPECT_EQ(negative.levelSpan[c], 1.0f);
        EXPECT_EQ(negative.rangeNarrowed[c], 0);
        EXPECT_NE(g.positiveMeter.topLevel[c], 0.8f);
    }
    // Nothing plays and the first frame is current, so the spectrum display shows no bars.
    EXPECT_EQ(g.transportState.load(), kTransportStopped);
    EXPECT_EQ(g.currentFrame.load(), 0);
    EXPECT_EQ(State(kItemOptionsFrame).text, "Channel 1 Options");
    EXPECT_EQ(State(kItemMinMaxFrame).text, "Channel 1 Min/Max");
    EXPECT_EQ(g.activeChannel, 0);
    EXPECT_TRUE(State(kItemChannel1Radio).on);
    EXPECT_FALSE(State(kItemChannel2Radio).on);
    EXPECT_FALSE(State(kItemChannel3Radio).on);
    EXPECT_FALSE(State(kItemImpulseMode).on);
    for (int32_t id : {kItemImpulseOnly, kItemImpulseMax}) {
        EXPECT_FALSE(State(id).on) << id;
        EXPECT_FALSE(State(id).enabled) << id;
    }
    EXPECT_FALSE(State(kItemFadeInEnable).on);
    EXPECT_FALSE(State(kItemFallOffEnable).on);
    EXPECT_TRUE(State(kItemSmootherSlider).enabled);
    EXPECT_EQ(State(kItemSmootherSlider).value, 0);
    EXPECT_EQ(Chosen(State(kItemRangePopup)), "Automatic");
    EXPECT_FALSE(State(kItemPositiveSolo).enabled);
    EXPECT_FALSE(State(kItemBalanceSlider).enabled);
    EXPECT_EQ(State(kItemFadeInPoints).value, 5);
    EXPECT_EQ(State(kItemFallOffPoints).value, 5);
    EXPECT_EQ(State(kItemFadeInLength).value, 20);
    EXPECT_EQ(State(kItemFallOffLength).value, 20);
    EXPECT_EQ(State(kItemCurveToggle).text, "Show Fade In/Fall Off");
    EXPECT_EQ(g.outputMode, kModeBasic);
    EXPECT_EQ(Chosen(State(kItemModePopup)), "Basic");
    EXPECT_EQ(State(kItemBasicChannelText).text, "Currently Active Channel: 1");
    EXPECT_FALSE(State(kItemValueUseCurrent).visible);
    EXPECT_EQ(g.view.currentPoint.load(), -1);
    EXPECT_EQ(g.view.inOutActive, 0);
    EXPECT_EQ(State(kItemCurrentPointTime).text, "Frame: --;--;--");
    EXPECT_EQ(g.zoomBar.low, 0);
    EXPECT_EQ(g.zoomBar.high, g.zoomBar.max);
    EXPECT_EQ(g.view.viewStart, 0);
    EXPECT_EQ(g.view.viewLength, g.samples.sampleCount);
}

// One load and the radio buttons it should leave. In each row mixedEnabled repeats mixed and
// sidesEnabled repeats stereo; the mixed input is preferred when it was loaded, otherwise the left
// one. checked is a dialog item and input the channel setting, and both must name the same choice.
struct InputCase {
    const char* layer;
    bool stereo;
    bool mixed;
    bool mixedEnabled;
    bool sidesEnabled;  // "Left" and "Right"
    int32_t checked;    // the one radio of the three that is on
    ChannelInput input;
};

// In this order, so that each load follows one that offered other choices.
const InputCase kInputs[] = {
    {kStereoLayer, true, true, true, true, kItemMixedRadio, kInputMixed},
    {kStereoLayer, true, false, false, true, kItemLeftRadio, kInputLeft},
    {kMonoLayer, false, true, true, false, kItemMixedRadio, kInputMixed},
    {kStereoLayer, true, false, false, true, kItemLeftRadio, kInputLeft},
    {kStereoLayer, false, true, true, false, kItemMixedRadio, kInputMixed},
};

TEST_F(TactlineLoadTest, TheInputRadiosOfferWhatWasLoaded)
{
    for (const InputCase& c : kInputs) {
        SCOPED_TRACE(std::string(c.layer) + (c.stereo ? " stereo" : "") + (c.mixed ? " mixed" : ""));
        ChooseLayer(c.layer, c.stereo, c.mixed);
        LoadAndAnalyse();
        ASSERT_EQ(gData->soundReady, 1);
        EXPECT_EQ(State(kItemMixedRadio).enabled, c.mixedEnabled);
        EXPECT_EQ(State(kItemLeftRadio).enabled, c.sidesEnabled);
        EXPECT_EQ(State(kItemRightRadio).enabled, c.sidesEnabled);
        for (int32_t id : {kItemMixedRadio, kItemLeftRadio, kItemRightRadio}) {
            // Also proves that the other two are off. In the second case Left must be on and
            // Mixed, which the load before had turned on, must have gone off.
            EXPECT_EQ(State(id).on, id == c.checked) << id;
        }
        // The choice goes to all channels, not just to the active one whose radios are showing.
        for (int32_t ch = 0; ch < kChannels; ++ch) {
            EXPECT_EQ(gData->channels[ch].input, c.input) << ch;
        }
        Stop();
    }
}

// A release of the analysis blocks that cannot get the memory suite keeps their handles, and a
// later release frees them: at quit no analysis block is left, however many loads came between.
TEST_F(TactlineLoadTest, BlocksAMemorySuiteFailureLeftBehindAreFreedLater)
{
    ChooseLayer(kStereoLayer, true, true);
    ASSERT_TRUE(LoadAndAnalyse());
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        Stop();
        // The next acquisition is the one the new analysis makes to release the old blocks.
        Fail("AEGP Memory Suite", 1);
        winlite::ClearTranscript();
        ASSERT_TRUE(LoadAndAnalyse());
        ASSERT_EQ(gData->soundReady, 1);
        EXPECT_NE(gData->analysis.unreleasedBlocks[2 * load], nullptr);
        EXPECT_NE(gData->analysis.unreleasedBlocks[2 * load + 1], nullptr);
        host_->Failures().Clear();
    }
    Quit();
    for (const std::string& line : host_->LeakLines()) {
        EXPECT_EQ(line.find("Data\""), std::string::npos) << line;
    }
}

struct NoRenderingCase {
    const char* layer;
    bool stereo;       // loaded first with these boxes
    int32_t button;    // what is pressed once both boxes are off
};

const NoRenderingCase kNoRendering[] = {
    {kMonoLayer, false, kItemLayerPopup},  // opened and closed without a choice: a refill
    {kStereoLayer, true, kItemResetInOut},
    {kStereoLayer, true, kItemLayerPopup},
};

// With neither rendering chosen there is nothing to load: the button stays disabled whatever
// refills the source panel, and a load asked for anyway is refused before the work layout.
TEST_F(TactlineLoadTest, NothingIsLoadedWithoutARenderingChosen)
{
    for (const NoRenderingCase& c : kNoRendering) {
        SCOPED_TRACE(std::string(c.layer) + " " + std::to_string(c.button));
        ChooseLayer(c.layer, c.stereo, true);
        ASSERT_TRUE(LoadAndAnalyse());
        ASSERT_EQ(gData->soundReady, 1);
        Stop();
        // The unload leaves nothing that points at the released samples.
        const SampleBuffers& s = gData->samples;
        EXPECT_EQ(s.mixedSamples, nullptr);
        EXPECT_EQ(s.stereoSamples, nullptr);
        EXPECT_EQ(s.mixedLoaded, 0);
        EXPECT_EQ(s.stereoLoaded, 0);
        EXPECT_TRUE(State(kItemLoad).enabled);

        if (c.stereo) {
            ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), false));
        }
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), false));
        EXPECT_FALSE(State(kItemLoad).enabled);
        ASSERT_TRUE(host::adm::Click(ItemRef(c.button)));
        EXPECT_FALSE(State(kItemLoad).enabled);

        EXPECT_FALSE(LoadAndAnalyse());
        EXPECT_EQ(gData->soundReady, 0);
        EXPECT_EQ(DialogSize(), std::make_pair(298, 176));
        EXPECT_EQ(s.mixedSound, nullptr);
        EXPECT_EQ(s.stereoSound, nullptr);
        EXPECT_TRUE(State(kItemLayerPopup).enabled);

        // A box checked again makes the button usable again.
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), true));
        EXPECT_TRUE(State(kItemLoad).enabled);
    }
}

// The estimate is written straight into gData, so no huge clip is needed to reach the limit. Zero
// can mean "no question" because IDYES and IDNO are both non-zero.
struct LargeLoadCase {
    int32_t estimate;
    int answer;  // 0: nothing queued, no question expected
    bool loads;
};

const LargeLoadCase kLargeLoads[] = {
    {20480000, 0, true},  // exactly the limit: no question
    {20480001, IDNO, false},
    {20480001, IDYES, true},
};

TEST_F(TactlineLoadTest, ALargeLoadAsksFirstAndANoChangesNothing)
{
    // The line up to the answer; the transcript ends it with the word for the button, which each
    // case appends.
    const std::string question =
        "box \"Velmora Media\" \"This operation may take a long time. Do you want to continue?\" "
        "yesno -> ";
    for (const LargeLoadCase& c : kLargeLoads) {
        SCOPED_TRACE(c.estimate);
        ChooseLayer(kStereoLayer, true, true);
        // Set after ChooseLayer, so that an estimate worked out for the chosen layer cannot
        // overwrite it.
        gData->span.memoryEstimate = c.estimate;
        // The analysis of the load before stays until the next analysis.
        const AEGP_MemHandle spectrumBefore = gData->analysis.spectrumHandle;
        winlite::ClearTranscript();
        if (c.answer) {
            // Queued before the load, because the question is asked and answered inside
            // LoadAndAnalyse.
            winlite::QueueMessageBoxAnswer(c.answer);
        }
        LoadAndAnalyse();
        if (c.answer) {
            // Comparing the whole transcript shows that the question came exactly once and that
            // nothing else was reported, on a No as well.
            EXPECT_EQ(Transcript(), std::vector<std::string>{
                                        question + (c.answer == IDYES ? "yes" : "no")});
        } else {
            EXPECT_TRUE(Transcript().empty());
        }
        if (c.loads) {
            EXPECT_EQ(gData->soundReady, 1);
            EXPECT_EQ(DialogSize(), std::make_pair(718, 408));
            Stop();
        } else {
            ExpectUnloaded();
            // The No case has to follow one that loaded: the handle is then the one left by that
            // analysis, and its being unchanged shows that the refusal came before the old results
            // were touched.
            EXPECT_EQ(gData->analysis.spectrumHandle, spectrumBefore);
        }
    }
}

// One failure to provoke: the name of a host call or of a suite being acquired, which occurrence
// fails, counted from 1, and the transcript line that must report it.
struct FailureCase {
    const char* call;
    uint64_t nth;
    std::string line;
};

// GoogleTest finds this by its name and by the namespace of FailureCase, and prints a parameter as
// "AEGP_NewMemHandle@2"; without it the struct would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.call << "@" << c.nth;
}

TEST_F(TactlineLoadTest, AFailedLoadOrAnalysisLeavesTheSourceLayoutUsable)
{
    // The case that fails in the load stays first. Analysis handles can outlive Stop until the
    // next analysis, so after another case it might still find the old ones where null is expected
    // below.
    const FailureCase cases[] = {
        {"AEGP_GetNumSamples", 1, Box("Internal Error: AEGP_GetNumSamples")},
        {"AEGP_NewMemHandle", 1,
         Box("ERROR: Insufficient memory. Please shorten clip or raise maximum memory")},
        {"AEGP_NewMemHandle", 2, Info("Memory Allocation Error: Free memory and try again")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.call) + "@" + std::to_string(c.nth));
        ChooseLayer(kStereoLayer, true, true);
        winlite::ClearTranscript();
        host_->Failures().Clear();
        Fail(c.call, c.nth);
        LoadAndAnalyse();
        // Cleared again so that a failure which has not struck yet cannot hit the second load
        // further down.
        host_->Failures().Clear();
        EXPECT_TRUE(HasLine(c.line));
        // Made a std::string because == on two const char pointers would compare addresses and not
        // text.
        const bool loadFailed = std::string(c.call) == "AEGP_GetNumSamples";
        // Works both ways: the extra message must follow a failed load and must be absent when the
        // load succeeded and the analysis failed.
        EXPECT_EQ(HasLine(Info("Insufficient memory. Please shorten clip length.")), loadFailed);
        ExpectUnloaded();
        EXPECT_EQ(gData->analysis.outputHandle, nullptr);
        EXPECT_EQ(gData->analysis.spectrumHandle, nullptr);
        // The next load works.
        LoadAndAnalyse();
        // No ChooseLayer came before this second load, so the failed one must also have kept the
        // layer chosen.
        EXPECT_EQ(gData->soundReady, 1);
        Stop();
    }
}

// A frame rate that gives no frame grid (more than one frame a sample, or a frame of a billion
// samples or more) is told, and the source layout stays usable.
TEST_F(TactlineLoadTest, AFrameRateWithoutAFrameGridIsToldAndNothingLoads)
{
    const struct {
        host::FrameRate rate;
        const char* shown;
    } cases[] = {
        {{50000, 1}, "50000"},
        {{1, 100000}, "1e-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        project_.FindItem(3)->AsComposition()->frameRate = c.rate;
        ChooseLayer(kStereoLayer, true, true);
        winlite::ClearTranscript();
        EXPECT_FALSE(LoadAndAnalyse());
        EXPECT_TRUE(HasLine(Info(std::string("Cannot analyse at ") + c.shown +
                                 " frames per second: the composition's frame rate must lie between 0.0000441 and 44100.")))
            << testing::PrintToString(Transcript());
        ExpectUnloaded();
    }
}

// The memory suite failing as the host quits: the analysis memory cannot be given back, and the
// user is told so.
TEST_F(TactlineLoadTest, AMemorySuiteThatFailsAtQuitIsTold)
{
    ChooseLayer(kStereoLayer, true, true);
    ASSERT_TRUE(LoadAndAnalyse());
    winlite::ClearTranscript();
    Fail("AEGP Memory Suite");
    Quit();
    EXPECT_TRUE(HasLine(Box("Internal Error: Unable to acquire the memory suite to free the analysis data.")))
        << testing::PrintToString(Transcript());
}

// Every host call between a load of the stereo layer (mixed and stereo) and the work layout,
// failing once: the first call after the load of each operation and suite, and the later calls of
// one that stand at another place. The counts follow the fixture's project: the load itself
// acquires the item suite once; four items follow the root folder; "Beat Comp" holds two sound
// layers before the camera.
const FailureCase kAfterLoad[] = {
    // The composition popup's refill.
    {"AEGP Item Suite", 2, Box("Internal Error: Unable to get next item (1)")},
    {"AEGP_GetNextItem", 1, Box("Internal Error: Unable to get next item (1)")},
    {"AEGP_GetNextItem", 2, Box("Internal Error: Unable to get next item (2)")},
    {"AEGP_GetNextItem", 3, Box("Internal Error: Unable to get next item (3)")},
    {"AEGP_GetItemType", 1, Box("Internal Error: Unable to get item type")},
    {"AEGP_GetItemName", 1, Box("Internal Error: Unable to get item name")},
    // The layer popup's refill.
    {"AEGP Comp Suite", 1, Box("Internal Error: Unable to retrieve composition from item.")},
    {"AEGP Layer Suite", 1,
     Box("Internal Error: Unable to get number of layers from composition.")},
    {"AEGP Item Suite", 3, Box("Internal Error: Unable to get item flags")},
    {"AEGP_GetCompFromItem", 1, Box("Internal Error: Unable to retrieve composition from item.")},
    {"AEGP_GetCompNumLayers", 1,
     Box("Internal Error: Unable to get number of layers from composition.")},
    {"AEGP_GetCompLayerByIndex", 1, Box("Internal Error: Unable to get layer from index")},
    {"AEGP_GetLayerObjectType", 1, Box("Internal Error: Unable to get layer type")},
    {"AEGP_GetLayerSourceItem", 1, Box("Internal Error: Unable to get layer from source item")},
    {"AEGP_GetItemFlags", 1, Box("Internal Error: Unable to get item flags")},
    {"AEGP_GetLayerName", 1, Box("Internal Error: Unable to get item name")},
    // The chosen layer's source, format and times.
    {"AEGP Layer Suite", 2, Box("Internal Error: AEGP_GetLayerSourceItem")},
    {"AEGP Comp Suite", 2, Box("Internal Error: AEGP_GetCompFramerate")},
    {"AEGP Item Suite", 4, Box("Internal Error: AEGP_GetItemType")},
    {"AEGP_GetLayerSourceItem", 3, Box("Internal Error: AEGP_GetLayerSourceItem")},
    {"AEGP_GetLayerParentComp", 1, Box("Internal Error: AEGP_GetLayerParentComp")},
    {"AEGP_GetCompFramerate", 1, Box("Internal Error: AEGP_GetCompFramerate")},
    {"AEGP_GetItemType", 5, Box("Internal Error: AEGP_GetItemType")},
    {"AEGP Footage Suite", 1, Box("Internal Error: AEGP_GetMainFootageFromItem")},
    {"AEGP_GetMainFootageFromItem", 1, Box("Internal Error: AEGP_GetMainFootageFromItem")},
    {"AEGP_GetFootageSoundDataFormat", 1, Box("Internal Error: AEGP_GetFootageSoundDataFormat")},
    {"AEGP_GetItemDuration", 1, Box("Internal Error: AEGP_GetItemDuration")},
    {"AEGP_GetLayerInPoint", 1, Box("Internal Error: AEGP_GetLayerInPoint")},
    {"AEGP_GetLayerDuration", 1, Box("Internal Error: AEGP_GetLayerDuration")},
    {"AEGP_GetLayerInPoint", 2, Box("Internal Error: AEGP_GetLayerInPoint")},
    {"AEGP_GetLayerOffset", 1, Box("Internal Error: AEGP_GetLayerOffset")},
    {"AEGP_GetLayerDuration", 2, Box("Internal Error: AEGP_GetLayerDuration")},
    // The analysis.
    {"AEGP Memory Suite", 1, Box("Velmora Tactline: Unknown Internal Error.")},
    {"AEGP_NewMemHandle", 1,
     Box("ERROR: Insufficient memory. Please shorten clip or raise maximum memory")},
    {"AEGP_LockMemHandle", 1,
     Box("ERROR: Insufficient memory. Please shorten clip or raise maximum memory")},
    {"AEGP_LockMemHandle", 2,
     Box("ERROR: Insufficient memory. Please shorten clip or raise maximum memory preferences.")},
};

// Each row becomes a test with a new fixture, so its call counts do not depend on the rows before
// it.
class ErrorAfterLoadTest : public TactlineLoadTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ErrorAfterLoadTest, StopsTheWorkAndLeavesTheSourceLayoutUsable)
{
    const FailureCase& c = GetParam();
    ChooseLayer(kStereoLayer, true, true);
    // Set up after ChooseLayer, whose own host calls would otherwise use up the count and move the
    // failure to another place.
    Fail(c.call, c.nth);
    EXPECT_FALSE(LoadAndAnalyse());
    host_->Failures().Clear();
    EXPECT_TRUE(HasLine(c.line));
    EXPECT_FALSE(HasLine(Info("Insufficient memory. Please shorten clip length.")));
    const GlobalData& g = *gData;
    // These checks are spelled out instead of calling ExpectUnloaded, which also wants the load
    // button enabled; that cannot be asked before a layer is chosen again.
    EXPECT_EQ(g.soundReady, 0);
    EXPECT_EQ(g.samples.stereoSound, nullptr);
    EXPECT_EQ(g.samples.mixedSound, nullptr);
    EXPECT_EQ(DialogSize(), std::make_pair(298, 176));
    EXPECT_FALSE(State(kItemSpectrum).visible);
    EXPECT_FALSE(State(kItemStopTactline).visible);
    EXPECT_TRUE(State(kItemLayerPopup).enabled);
    EXPECT_EQ(g.analysis.outputHandle, nullptr);
    EXPECT_EQ(g.analysis.spectrumHandle, nullptr);
    // Null handles in gData do not prove that the memory was freed, so the host's own list of live
    // blocks is searched by name as well.
    for (const host::aegp::MemoryBlockInfo& block : host_->LiveMemoryBlocks()) {
        EXPECT_NE(block.name, "Spectrum Data");
        EXPECT_NE(block.name, "Output Data");
    }
    // A refill cut short by its error may have lost the choice; chosen again, the layer loads.
    ChooseLayer(kStereoLayer, true, true);
    EXPECT_TRUE(State(kItemLoad).enabled);
    EXPECT_TRUE(LoadAndAnalyse());
    EXPECT_EQ(g.soundReady, 1);
    Stop();
}

INSTANTIATE_TEST_SUITE_P(EveryCall, ErrorAfterLoadTest, ::testing::ValuesIn(kAfterLoad),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and wants each one unique. Spaces are therefore replaced and the
                             // count added, as in AEGP_Item_Suite_2; a new row needs a pair of
                             // call and count not yet in the table.
                             std::string name = info.param.call;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + "_" + std::to_string(info.param.nth);
                         });

}  // namespace
}  // namespace plugin_test
