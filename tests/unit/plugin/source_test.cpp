// The source panel: the popups refilled from the project, the chosen layer's times and format, the
// span's frame numbers and the memory estimate; and the time arithmetic beneath them.
#include <string>
#include <vector>

#include "plugin/source/source_time.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

// Checks the source panel by working its dialog items through the test host, comparing what the
// dialog shows with what gData holds. Two table tests call the time arithmetic directly: the
// rescaling one enters the plug-in first and reads refusals from the transcript, while the
// drop-frame one needs no fixture. The panel tests start from an entered plug-in with its command
// chosen, then pick a composition before a layer, because the layer popup stays empty until then.
// Steps inside a panel test build on the state left by earlier ones, so their order matters.
struct RescaleCase {
    A_long value;
    A_u_long scale;
    double newScale;
    A_long expected;
    A_u_long expectedScale;
};

const RescaleCase kRescale[] = {
    {1, 4, 10, 3, 10},                    // 2.5 + 0.5, truncated
    {-1, 4, 10, -2, 10},                  // -2.5 + 0.5, truncated toward zero
    {1, 2, 44100, 22050, 44100},
    {1001, 30000, 44100, 1471, 44100},    // 1471.47
    {2147483647, 44100, 44100, 2147483647, 44100},  // just below the limit: still too large
};

TEST_F(PluginTest, RescaleTimeRoundsToTheNewScaleAndRefusesWhatDoesNotFit)
{
    ASSERT_EQ(Enter(), A_Err_NONE);
    // The transcript is compared whole at the end, so lines logged while entering must be dropped
    // first.
    winlite::ClearTranscript();
    for (const RescaleCase& c : kRescale) {
        A_Time t = {c.value, c.scale};
        RescaleTime(t, c.newScale);
        // The refused row keeps its value and scale, which are also what a successful conversion
        // would give; the refusal itself shows in the transcript below.
        if (c.value == 2147483647) {
            EXPECT_EQ(t.value, c.value);
            EXPECT_EQ(t.scale, c.scale);
            continue;
        }
        EXPECT_EQ(t.value, c.expected) << c.value << "/" << c.scale;
        EXPECT_EQ(t.scale, c.expectedScale);
    }
    A_Time big = {100000, 1};
    RescaleTime(big, 44100);  // 4.41e9 samples
    EXPECT_EQ(big.value, 100000);
    EXPECT_EQ(big.scale, 1u);
    const std::string overRun = Info("Fatal Internal Error: Base conversion over-run.");
    // One message for the table's last row and one for the big value; the rows that fit log
    // nothing.
    EXPECT_EQ(Transcript(), (std::vector<std::string>{overRun, overRun}));
}

struct DropCase {
    float frame;
    float shown;
};

// Frame 3600 has two blocks behind it and gains 4. Frame 17982 gains 18, two for each of nine
// blocks, and 18000 still gains 18 because the tenth block skips nothing.
const DropCase kDropFrames[] = {
    {1800 + 1, 1800 + 1},      {1800 + 2, 1800 + 4},        {2 * 1800, 2 * 1800 + 4},
    {10 * 1800 - 18, 10 * 1800}, {10 * 1800, 10 * 1800 + 18}, {17, 17},
};

TEST(DropFrameNumber, SkipsTwoNumbersPerBlockButEveryTenth)
{
    for (const DropCase& c : kDropFrames) {
        EXPECT_EQ(DropFrameNumber(c.frame), c.shown) << c.frame;
    }
}

class SourcePanelTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
    }

    // Takes a new description of the main dialog on each call and returns a copy, so a state kept
    // from before an action goes stale. The id must belong to that dialog, as the result is
    // dereferenced unchecked.
    host::adm::ItemState State(int32_t id) const
    {
        const host::adm::DialogState state = Describe(MainDialog());
        return *FindState(state, id);
    }

    // Lists the entry texts in popup order, with " *" after a chosen one, so one comparison covers
    // content, order and choice.
    static std::vector<std::string> Entries(const host::adm::ItemState& popup)
    {
        std::vector<std::string> texts;
        for (const host::adm::EntryState& e : popup.entries) {
            texts.push_back(e.text + (e.chosen ? " *" : ""));
        }
        return texts;
    }

    // A failed assertion here leaves this helper but not the calling test, which would go on
    // without the layer.
    void ChooseLayer(const char* layer)
    {
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), layer));
    }
};

TEST_F(SourcePanelTest, StartsWithNothingChosenAndLoadingDisabled)
{
    // The first composition found on top, the later ones after it.
    EXPECT_EQ(Entries(State(kItemCompositionPopup)),
              (std::vector<std::string>{"Beat Comp", "Quiet"}));
    EXPECT_TRUE(State(kItemLayerPopup).entries.empty());
    EXPECT_FALSE(State(kItemLoad).enabled);
    EXPECT_EQ(State(kItemMemoryEstimate).text, "Estimated Memory Required:0 K");
}

TEST_F(SourcePanelTest, APressRefillsThePopupsFromTheProject)
{
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
    EXPECT_EQ(Entries(State(kItemCompositionPopup)),
              (std::vector<std::string>{"Beat Comp *", "Quiet"}));
    // Audio/video layers with sound only, the last layer first.
    EXPECT_EQ(Entries(State(kItemLayerPopup)),
              (std::vector<std::string>{"mono.wav - (Mono)", "stereo.wav - (Stereo)"}));
    EXPECT_FALSE(State(kItemLoad).enabled);

    // A renamed composition keeps its choice: the match is by handle.
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
    project_.items[3].name = "Renamed";
    // Pressing the layer popup refills the composition popup too, which is how the new name
    // appears there.
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLayerPopup)));
    EXPECT_EQ(Entries(State(kItemCompositionPopup)),
              (std::vector<std::string>{"Renamed *", "Quiet"}));
    EXPECT_EQ(Entries(State(kItemLayerPopup)),
              (std::vector<std::string>{"mono.wav - (Mono)", "stereo.wav - (Stereo) *"}));
    EXPECT_TRUE(State(kItemLoad).enabled);

    // Another composition drops the chosen layer, and loading is disabled with it.
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Quiet"));
    EXPECT_TRUE(State(kItemLayerPopup).entries.empty());
    EXPECT_FALSE(State(kItemLoad).enabled);
}

TEST_F(SourcePanelTest, ChoosingALayerReadsItsTimesAndShowsTheSpan)
{
    ChooseLayer("stereo.wav - (Stereo)");
    const GlobalData& g = *gData;
    EXPECT_EQ(g.span.compFrameRate, 30.0);
    EXPECT_EQ(g.span.layerIn.value, 0);
    EXPECT_EQ(g.span.layerIn.scale, 44100u);
    EXPECT_EQ(g.span.layerOffset.value, 22050);  // the layer starts half a second in
    EXPECT_EQ(g.span.itemDuration.value, 44100);
    EXPECT_EQ(g.loadFormat.sample_rateF, 44100.0);
    EXPECT_EQ(g.loadFormat.encoding, AEGP_SoundEncoding_SIGNED_PCM);
    EXPECT_EQ(g.spanBar.followsLayer, 1);
    // The length is read back from the plug-in, so the checks below test how the shown numbers
    // follow from it.
    const int32_t length = g.span.layerOut.value - g.span.layerIn.value;
    EXPECT_EQ(g.span.spanLength, length);
    EXPECT_EQ(State(kItemInPointLayer).text, "0");
    // The offset of 22050 / 44100 is half a second, 15 frames at 30 per second; composition
    // numbers are the layer's plus 15.
    EXPECT_EQ(State(kItemInPointComp).text, "15");
    EXPECT_EQ(State(kItemOutPointLayer).text, std::to_string(length * 30 / 44100));
    EXPECT_EQ(State(kItemOutPointComp).text, std::to_string(15 + length * 30 / 44100));
    // Mixed only: 2n + 16k bytes, k = n / 30.
    const int32_t estimate = 2 * length + 16 * (length / 30);
    EXPECT_EQ(g.span.memoryEstimate, estimate);
    EXPECT_EQ(State(kItemMemoryEstimate).text,
              "Estimated Memory Required:" + std::to_string(estimate / 1024) + " K");
    EXPECT_TRUE(State(kItemLoad).enabled);
    EXPECT_TRUE(State(kItemStereoChannel).enabled);
}

TEST_F(SourcePanelTest, TheChannelBoxesFollowTheSourceAndGateLoading)
{
    ChooseLayer("stereo.wav - (Stereo)");
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
    const int32_t n = gData->span.spanLength;
    // With k = n / 30, mixed alone takes 2n + 16k and stereo alone 4n + 20k. Both together take
    // 12k less than the sum, 6n + 24k: 299880 bytes for n = 44100.
    EXPECT_EQ(gData->span.memoryEstimate, 6 * n + 24 * (n / 30));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), false));
    EXPECT_EQ(gData->span.memoryEstimate, 4 * n + 20 * (n / 30));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), false));
    EXPECT_FALSE(State(kItemLoad).enabled);
    EXPECT_EQ(gData->span.memoryEstimate, 0);
    // Leaves stereo on and mixed off, so the mono layer chosen next has to change both boxes.
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
    EXPECT_TRUE(State(kItemLoad).enabled);

    // Mono footage: only the mixed rendering.
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "mono.wav - (Mono)"));
    EXPECT_FALSE(State(kItemStereoChannel).enabled);
    EXPECT_FALSE(State(kItemStereoChannel).on);
    EXPECT_TRUE(State(kItemMixedChannel).on);
    // Stereo footage enables both and keeps their marks.
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
    EXPECT_TRUE(State(kItemStereoChannel).enabled);
    EXPECT_FALSE(State(kItemStereoChannel).on);
    EXPECT_TRUE(State(kItemMixedChannel).on);
}

TEST_F(SourcePanelTest, AFailingHostCallIsReportedWithItsMessage)
{
    ChooseLayer("stereo.wav - (Stereo)");
    // Set after the layer is chosen, so that the choice succeeds and the reset meets the failure.
    Fail("AEGP_GetLayerInPoint", 1);
    winlite::ClearTranscript();
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemResetInOut)));
    EXPECT_TRUE(HasLine(Box("Internal Error: AEGP_GetLayerInPoint")));
    Fail("AEGP_GetNextItem", 2, A_Err_PARAMETER);
    winlite::ClearTranscript();
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemResetInOut)));
    // Unlike the first failure, where the message need only be present, this one must log exactly
    // one line.
    EXPECT_EQ(Transcript(),
              std::vector<std::string>{Box("Internal Error: Unable to get next item (2)")});
}

}  // namespace
}  // namespace plugin_test
