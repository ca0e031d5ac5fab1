// Loading the chosen span: exactly the requested span and format from the host, mixed first, the
// frame snapping of a dragged start, the failing host calls with their messages, and the edge
// sources (no compositions, no sound layers, a source of no length, a span beyond 32 bits).
#include <string>
#include <vector>

#include "host/audio/sound_data.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_time.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

// The fixture's project and a composition "Edge" with a layer whose in point lies between frames,
// a layer of a sound file without samples, and a layer whose out point lies beyond 32 bits of
// samples.
const char kEdgeProjectText[] = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    { "id": 1, "type": "footage", "name": "stereo.wav", "file": "stereo.wav" },
    { "id": 2, "type": "footage", "name": "mono.wav", "file": "mono.wav" },
    { "id": 3, "type": "composition", "name": "Beat Comp", "width": 64, "height": 36,
      "frameRate": 30, "duration": 4,
      "layers": [ { "name": "Stereo", "source": 1, "offset": 0.5 },
                  { "name": "Mono", "source": 2 },
                  { "type": "camera", "name": "Cam" } ] },
    { "id": 4, "type": "composition", "name": "Quiet", "width": 10, "height": 10,
      "frameRate": 25, "duration": 2, "layers": [] },
    { "id": 5, "type": "footage", "name": "empty.wav", "file": "empty.wav" },
    { "id": 6, "type": "composition", "name": "Edge", "width": 10, "height": 10,
      "frameRate": 30, "duration": 60000,
      "layers": [ { "name": "Between", "source": 1, "inPoint": { "value": 1000, "scale": 44100 },
                    "duration": { "value": 20000, "scale": 44100 } },
                  { "name": "Empty", "source": 5, "duration": 2 },
                  { "name": "Long", "source": 2, "inPoint": 40000, "duration": 20000 } ] }
  ]
})";

constexpr host::ItemId kStereoItem = 1;

class LoadClipTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        WriteEmptyWave(folder_ / "empty.wav");
        std::string error;
        ASSERT_TRUE(host::ParseProject(kEdgeProjectText, folder_ / "project.json", project_, error))
            << error;
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
    }

    static void WriteEmptyWave(const std::filesystem::path& path)
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_close(file);
    }

    host::adm::ItemState State(int32_t id) const
    {
        const host::adm::DialogState state = Describe(MainDialog());
        return *FindState(state, id);
    }

    void ChooseLayer(const char* comp, const char* layer, bool stereo, bool mixed)
    {
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), comp));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), layer));
        if (stereo || State(kItemStereoChannel).enabled) {  // mono sources disable it
            ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), stereo));
        }
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), mixed));
    }

    // Drags nothing: puts the span bar's thumbs on sample positions of a one-second source.
    static void SetThumbs(int32_t low, int32_t high)
    {
        RangeBar& bar = gData->spanBar;
        bar.followsLayer = 0;
        bar.max = 44100;
        bar.low = low;
        bar.high = high;
    }

    // What the host renders for that span of the stereo file, for comparison.
    std::vector<int16_t> Rendered(int32_t start, int32_t duration, int channels)
    {
        const AEGP_SoundDataFormat format = {44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, channels};
        std::unique_ptr<host::audio::SoundData> sound;
        std::string error;
        EXPECT_TRUE(host_->RenderItemSound(kStereoItem, {start, 44100}, {duration, 44100}, format,
                                           sound, error))
            << error;
        if (!sound) {
            return {};
        }
        return {sound->samples().begin(), sound->samples().end()};
    }

    static std::vector<int16_t> Loaded(const int16_t* samples, size_t count)
    {
        return std::vector<int16_t>(samples, samples + count);
    }

    void ExpectControlsReleased() const
    {
        EXPECT_TRUE(State(kItemLoad).enabled);
        EXPECT_FALSE(State(kItemStopTactline).enabled);
        EXPECT_TRUE(State(kItemCompositionPopup).enabled);
        EXPECT_TRUE(State(kItemLayerPopup).enabled);
        EXPECT_EQ(gData->samples.mixedSound, nullptr);
        EXPECT_EQ(gData->samples.stereoSound, nullptr);
    }

    std::string ProgressText() const
    {
        const host::adm::DialogState s = Describe(gData->dialogs.progressDialog);
        return FindState(s, kProgressTextId)->text;
    }
};

TEST_F(LoadClipTest, BothRenderingsHoldExactlyTheSpanMixedFirstAndStayLocked)
{
    ChooseLayer("Beat Comp", "stereo.wav - (Stereo)", true, true);
    const int32_t length = gData->span.layerOut.value - gData->span.layerIn.value;
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    const SampleBuffers& s = gData->samples;
    EXPECT_EQ(s.mixedLoaded, 1);
    EXPECT_EQ(s.stereoLoaded, 1);
    EXPECT_EQ(s.sampleCount, length);
    EXPECT_EQ(s.clipStart, 0);
    EXPECT_EQ(Loaded(s.mixedSamples, length), Rendered(0, length, 1));
    EXPECT_EQ(Loaded(s.stereoSamples, 2 * static_cast<size_t>(length)), Rendered(0, length, 2));
    // The stereo rendering came last: its channel count stays and the inputs are Left.
    EXPECT_EQ(gData->loadFormat.num_channelsL, 2);
    for (const ChannelSettings& channel : gData->channels) {
        EXPECT_EQ(channel.input, kInputLeft);
    }
    EXPECT_EQ(gData->view.viewStart, 0);
    EXPECT_EQ(gData->view.viewLength, length);
    EXPECT_FALSE(State(kItemLoad).enabled);
    EXPECT_TRUE(State(kItemStopTactline).enabled);
    EXPECT_FALSE(State(kItemCompositionPopup).enabled);
    EXPECT_FALSE(State(kItemLayerPopup).enabled);
    EXPECT_FALSE(Describe(gData->dialogs.progressDialog).visible);

    // Both objects are locked: each unlocks once, and nothing is left at quit.
    EXPECT_EQ(UnloadClip(), A_Err_NONE);
    ExpectControlsReleased();
    Quit();
    EXPECT_TRUE(host_->LeakLines().empty());
}

// The renderings are given back with the suite they were made with: a Sound Data Suite that can
// no longer be acquired when "Stop Tactline" comes leaves nothing behind.
TEST_F(LoadClipTest, TheRenderingsGoBackEvenWhenTheirSuiteCanNoLongerBeAcquired)
{
    ChooseLayer("Beat Comp", "stereo.wav - (Stereo)", true, true);
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    Fail("AEGP Sound Data Suite");
    EXPECT_EQ(UnloadClip(), A_Err_NONE);
    EXPECT_EQ(gData->samples.stereoSound, nullptr);
    EXPECT_EQ(gData->samples.mixedSound, nullptr);
    host_->Failures().Clear();
    Quit();
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

TEST_F(LoadClipTest, OnlyTheCheckedRenderingIsRequested)
{
    ChooseLayer("Beat Comp", "stereo.wav - (Stereo)", false, true);
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    EXPECT_EQ(gData->samples.mixedLoaded, 1);
    EXPECT_EQ(gData->samples.stereoLoaded, 0);
    EXPECT_EQ(gData->samples.stereoSound, nullptr);
    EXPECT_EQ(gData->loadFormat.num_channelsL, 1);
    for (const ChannelSettings& channel : gData->channels) {
        EXPECT_EQ(channel.input, kInputMixed);
    }
    UnloadClip();

    // Neither: nothing is requested and the count stays.
    gData->samples.sampleCount = 1234;
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), false));
    Fail("AEGP_RenderNewItemSoundData");  // would show if anything were requested
    winlite::ClearTranscript();
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    EXPECT_EQ(gData->samples.sampleCount, 1234);
    EXPECT_EQ(gData->samples.mixedLoaded, 0);
    EXPECT_TRUE(Transcript().empty());
}

struct SnapCase {
    int32_t low;
    int32_t high;
    int32_t start;  // after the move to the nearest frame start (1470 samples at 30 fps)
};

const SnapCase kSnaps[] = {
    {1000, 21000, 1470},  // 0.68 frames: the next frame
    {700, 20700, 0},      // 0.48 frames: the frame before
    {1470, 5000, 1470},   // on a frame start already
    {2204, 9000, 1470},   // 1.4993 frames
    {2205, 9000, 2940},   // 1.5 frames, rounded up
};

TEST_F(LoadClipTest, ADraggedStartMovesToTheNearestFrameAndKeepsItsLength)
{
    ChooseLayer("Beat Comp", "stereo.wav - (Stereo)", false, true);
    for (const SnapCase& c : kSnaps) {
        SetThumbs(c.low, c.high);
        ASSERT_EQ(LoadClip(), A_Err_NONE) << c.low;
        const int32_t duration = c.high - c.low;
        EXPECT_EQ(gData->samples.clipStart, c.start) << c.low;
        EXPECT_EQ(gData->samples.sampleCount, duration) << c.low;
        EXPECT_EQ(Loaded(gData->samples.mixedSamples, duration), Rendered(c.start, duration, 1))
            << c.low;
        UnloadClip();
    }
}

TEST_F(LoadClipTest, ASpanThatFollowsTheLayerIsNotMoved)
{
    ChooseLayer("Edge", "stereo.wav - (Between)", false, true);
    ASSERT_EQ(gData->spanBar.followsLayer, 1);
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    EXPECT_EQ(gData->samples.clipStart, 1000);
    EXPECT_EQ(gData->samples.sampleCount, 20000);
    EXPECT_EQ(Loaded(gData->samples.mixedSamples, 20000), Rendered(1000, 20000, 1));
}

struct FailCase {
    const char* call;
    uint64_t nth;  // with both renderings: 1 is the mixed one's call, 2 the stereo one's
    const char* message;
    const char* progress;  // the text shown when the call failed
};

const char kRenderMessage[] =
    "Error: Sound capture stopped. No other operations may be preformed while capture is taking "
    "place. Please try again.";

const FailCase kFailures[] = {
    {"AEGP_RenderNewItemSoundData", 1, kRenderMessage, "Loading Mixed Channel Into Memory..."},
    {"AEGP_RenderNewItemSoundData", 2, kRenderMessage, "Loading Stereo Into Memory..."},
    {"AEGP_GetNumSamples", 1, "Internal Error: AEGP_GetNumSamples",
     "Loading Mixed Channel Into Memory..."},
    {"AEGP_GetNumSamples", 2, "Internal Error: AEGP_GetNumSamples",
     "Loading Stereo Into Memory..."},
    {"AEGP_LockSoundDataSamples", 1, "Internal Error: AEGP_LockSoundDataSamples",
     "Loading Mixed Channel Into Memory..."},
    {"AEGP_LockSoundDataSamples", 2, "Internal Error: AEGP_LockSoundDataSamples",
     "Loading Stereo Into Memory..."},
    {"AEGP Item Suite", 1, kRenderMessage, "Loading Clip Into Memory... Please Stand By"},
    {"AEGP Sound Data Suite", 1, "Internal Error: AEGP_GetNumSamples",
     "Loading Clip Into Memory... Please Stand By"},
};

TEST_F(LoadClipTest, AFailingCallIsReportedAndReleasesEverything)
{
    ChooseLayer("Beat Comp", "stereo.wav - (Stereo)", true, true);
    for (const FailCase& c : kFailures) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
        host_->Failures().Clear();
        Fail(c.call, c.nth);
        winlite::ClearTranscript();
        EXPECT_NE(LoadClip(), A_Err_NONE);
        EXPECT_EQ(Transcript(), std::vector<std::string>{Box(c.message)});
        EXPECT_EQ(ProgressText(), c.progress);
        EXPECT_FALSE(Describe(gData->dialogs.progressDialog).visible);
        // Neither rendering counts as loaded: the report released the mixed one, when its calls
        // all succeeded, with its samples.
        EXPECT_EQ(gData->samples.stereoLoaded, 0);
        EXPECT_EQ(gData->samples.mixedLoaded, 0);
        EXPECT_EQ(gData->samples.mixedSamples, nullptr);
        ExpectControlsReleased();
    }
    host_->Failures().Clear();
    // Every object rendered on the way was given back.
    Quit();
    EXPECT_TRUE(host_->LeakLines().empty());
}

struct ReadFailCase {
    const char* call;  // its first call after the rule fails
    const char* message;
};

// In the order "Reset  In/Out" reaches them: the popups' refill, then the layer's times.
const ReadFailCase kReadFailures[] = {
    {"AEGP_GetNextItem", "Internal Error: Unable to get next item (1)"},
    {"AEGP_GetItemType", "Internal Error: Unable to get item type"},
    {"AEGP_GetItemName", "Internal Error: Unable to get item name"},
    {"AEGP_GetCompFromItem", "Internal Error: Unable to retrieve composition from item."},
    {"AEGP_GetCompNumLayers", "Internal Error: Unable to get number of layers from composition."},
    {"AEGP_GetCompLayerByIndex", "Internal Error: Unable to get layer from index"},
    {"AEGP_GetLayerObjectType", "Internal Error: Unable to get layer type"},
    {"AEGP_GetLayerSourceItem", "Internal Error: Unable to get layer from source item"},
    {"AEGP_GetItemFlags", "Internal Error: Unable to get item flags"},
    {"AEGP_GetLayerName", "Internal Error: Unable to get item name"},
    {"AEGP_GetLayerParentComp", "Internal Error: AEGP_GetLayerParentComp"},
    {"AEGP_GetCompFramerate", "Internal Error: AEGP_GetCompFramerate"},
    {"AEGP_GetMainFootageFromItem", "Internal Error: AEGP_GetMainFootageFromItem"},
    {"AEGP_GetFootageSoundDataFormat", "Internal Error: AEGP_GetFootageSoundDataFormat"},
    {"AEGP_GetItemDuration", "Internal Error: AEGP_GetItemDuration"},
    {"AEGP_GetLayerInPoint", "Internal Error: AEGP_GetLayerInPoint"},
    {"AEGP_GetLayerDuration", "Internal Error: AEGP_GetLayerDuration"},
    {"AEGP_GetLayerOffset", "Internal Error: AEGP_GetLayerOffset"},
    {"AEGP_ConvertLayerToCompTime", "Internal Error: AEGP_ConvertLayerToCompTime"},
    {"PF_GetTimeDisplayPref", "Internal Error: PF_GetTimeDisplayPref"},
};

TEST_F(LoadClipTest, AFailingCallWhileReadingTheSourceIsReportedWithItsMessage)
{
    for (const ReadFailCase& c : kReadFailures) {
        SCOPED_TRACE(c.call);
        ChooseLayer("Beat Comp", "stereo.wav - (Stereo)", false, true);
        ASSERT_EQ(LoadClip(), A_Err_NONE);
        Fail(c.call, 1);
        winlite::ClearTranscript();
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemResetInOut)));
        const std::vector<std::string> lines = Transcript();
        const auto box = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("box ", 0) == 0;
        });
        ASSERT_NE(box, lines.end());
        EXPECT_EQ(*box, Box(c.message));
        // The report gave the loaded sound back.
        EXPECT_EQ(gData->samples.mixedSound, nullptr);
        EXPECT_TRUE(State(kItemCompositionPopup).enabled);
        host_->Failures().Clear();
    }
    Quit();
    EXPECT_TRUE(host_->LeakLines().empty());
}

TEST_F(LoadClipTest, ASourceWithoutSamplesLoadsSilenceOrNothingButNeverFails)
{
    ChooseLayer("Edge", "empty.wav - (Empty)", false, true);
    EXPECT_EQ(gData->span.itemDuration.value, 0);
    // Following the layer: the layer's span, silent beyond the source's end.
    const int32_t length = gData->span.layerOut.value - gData->span.layerIn.value;
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    EXPECT_EQ(gData->samples.sampleCount, length);
    const std::vector<int16_t> samples = Loaded(gData->samples.mixedSamples, length);
    EXPECT_EQ(samples, std::vector<int16_t>(length, 0));
    UnloadClip();
    // A dragged span over a source of no length has no length either: a clip of no samples.
    gData->spanBar.followsLayer = 0;
    winlite::ClearTranscript();
    ASSERT_EQ(LoadClip(), A_Err_NONE);
    EXPECT_EQ(gData->samples.sampleCount, 0);
    EXPECT_EQ(gData->samples.mixedLoaded, 1);
    EXPECT_EQ(gData->view.viewLength, 0);
    EXPECT_TRUE(Transcript().empty());
}

TEST_F(LoadClipTest, ASpanBeyond32BitsIsRefusedWhenTheLayerIsRead)
{
    ChooseLayer("Edge", "stereo.wav - (Between)", false, true);
    winlite::ClearTranscript();
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "mono.wav - (Long)"));
    EXPECT_EQ(Transcript().back(), Info("Internal Error: Time span too large."));
    // The end of the layer chosen before is kept, and so is its span.
    EXPECT_EQ(gData->span.layerOut.value, 21000);
    EXPECT_EQ(gData->span.spanLength, 20000);
}

TEST_F(LoadClipTest, EmptyProjectsAndSoundlessCompositionsOfferNothingToLoad)
{
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Quiet"));
    EXPECT_TRUE(State(kItemLayerPopup).entries.empty());
    EXPECT_FALSE(State(kItemLoad).enabled);

    // A project without compositions.
    project_.items.erase(project_.items.begin() + 2, project_.items.end());
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemCompositionPopup)));
    EXPECT_TRUE(State(kItemCompositionPopup).entries.empty());
    EXPECT_TRUE(State(kItemLayerPopup).entries.empty());
    EXPECT_FALSE(State(kItemLoad).enabled);
    EXPECT_FALSE(ReadLayerSource());
}

}  // namespace
}  // namespace plugin_test
