// ReportError abandons the work under way and returns the dialog to its source layout; the two
// small message routines beside it.
#include <string>
#include <vector>

#include "plugin/core/errors.h"
#include "plugin/dialog/main_dialog.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

// Checks what an error report does to a dialog that is busy playing a loaded sound, and how the
// host message and the alert behave. SetUp opens the dialog through the command, and StartWork
// then fills the global data by hand with renderings, locked blocks and a queued wave header, so
// that a report has something to undo. The tests compare the state, the host's live blocks and the
// message transcript before and after the call. Suites acquired through the fixture are recorded
// and given back in TearDown, so a leak check made earlier in a test still sees them.
class ReportTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        basic_ = host_->BasicSuite();
    }

    void TearDown() override
    {
        // One release for each recorded acquisition, duplicates included: StartWork alone takes
        // the item suite, the sound suite and the memory suite twice each. It has to come before
        // the base TearDown, while the basic suite can still be called.
        for (const char* name : acquired_) {
            basic_->ReleaseSuite(name, Version(name));
        }
        PluginTest::TearDown();
    }

    static A_long Version(const std::string& name)
    {
        // Names other than the item and memory suites fall through to the sound data version, so a
        // further suite needs its own branch here. Acquire and TearDown both ask this function,
        // which keeps the version released equal to the version acquired.
        return name == kAEGPItemSuite ? kAEGPItemSuiteVersion4
               : name == kAEGPMemorySuite ? kAEGPMemorySuiteVersion1
                                          : kAEGPSoundDataSuiteVersion1;
    }

    template <class Suite>
    const Suite* Acquire(const char* name)
    {
        const void* suite = nullptr;
        EXPECT_EQ(basic_->AcquireSuite(name, Version(name), &suite), kSPNoError);
        // The pointer itself is stored, not a copy of the text, so the name must outlive the
        // fixture.
        acquired_.push_back(name);
        return static_cast<const Suite*>(suite);
    }

    // The project item with that name.
    AEGP_ItemH Item(const std::string& name)
    {
        const auto* items = Acquire<AEGP_ItemSuite4>(kAEGPItemSuite);
        AEGP_ItemH item = nullptr;
        // A null item starts the walk at the first project item, and a null result ends it. A name
        // that is not found fails the test but still returns, with null.
        items->AEGP_GetNextItem(nullptr, &item);
        while (item) {
            A_char text[AEGP_MAX_ITEM_NAME_SIZE] = {};
            items->AEGP_GetItemName(item, text);
            if (name == text) {
                return item;
            }
            items->AEGP_GetNextItem(item, &item);
        }
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }

    // A rendering of one second of a sound file, locked as the loading leaves it.
    void Load(const char* file, int channels, AEGP_SoundDataH& sound, int16_t*& samples)
    {
        const auto* items = Acquire<AEGP_ItemSuite4>(kAEGPItemSuite);
        const auto* sounds = Acquire<AEGP_SoundDataSuite1>(kAEGPSoundDataSuite);
        // Times are value over scale: 44100 / 44100 is one second, which gives 44100 sample frames
        // at this rate.
        const A_Time start = {0, 44100};
        const A_Time duration = {44100, 44100};
        const AEGP_SoundDataFormat format = {44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, channels};
        // A failed ASSERT leaves this helper only, not the test that called it. The caller owns
        // the rendering through the sound reference from here on.
        ASSERT_EQ(items->AEGP_RenderNewItemSoundData(Item(file), &start, &duration, &format, &sound),
                  A_Err_NONE);
        void* address = nullptr;
        ASSERT_EQ(sounds->AEGP_LockSoundDataSamples(sound, &address), A_Err_NONE);
        samples = static_cast<int16_t*>(address);
    }

    AEGP_MemHandle LockedBlock(const char* name)
    {
        const auto* memory = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite);
        AEGP_MemHandle handle = nullptr;
        void* address = nullptr;
        EXPECT_EQ(memory->AEGP_NewMemHandle(plugin_, name, 64, AEGP_MemFlag_NONE, &handle),
                  A_Err_NONE);
        // The address is dropped because the tests need the block to be locked, not its contents.
        // A report therefore has to deal with a lock as well as with the memory.
        EXPECT_EQ(memory->AEGP_LockMemHandle(handle, &address), A_Err_NONE);
        return handle;
    }

    // The work layout with both renderings loaded, the analysis blocks present and the mixed
    // rendering playing.
    void StartWork()
    {
        GlobalData& g = *gData;
        Load("stereo.wav", 2, g.samples.stereoSound, g.samples.stereoSamples);
        Load("mono.wav", 1, g.samples.mixedSound, g.samples.mixedSamples);
        g.samples.sampleCount = 44100;
        g.analysis.spectrumHandle = LockedBlock("Spectrum Data");
        g.analysis.outputHandle = LockedBlock("Output Data");
        WAVEHDR& header = g.playback.header;
        header.lpData = reinterpret_cast<LPSTR>(g.samples.mixedSamples);
        // The length is in bytes: 44100 mono samples of 2 bytes each make 88200.
        header.dwBufferLength = 2 * 44100;
        g.playback.playDevice = kMonoDevice;
        HWAVEOUT device = g.playback.devices[kMonoDevice];
        // The header must be prepared before it is written, and it must stay in place while the
        // device holds it. That is why it is the one in the global data and not a local.
        ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
        g.playback.playRequest = kPlayRequestPlay;
        g.adm.item->Enable(ItemRef(kItemLoad), false);
        g.adm.item->Enable(ItemRef(kItemStopTactline), true);
        g.adm.item->Enable(ItemRef(kItemCompositionPopup), false);
        g.soundReady = 1;
        ShowWorkPanel(true);
        ShowSourcePanel(false);
    }

    // Names of the host memory blocks that have not been freed, in the order the host lists them.
    std::vector<std::string> LiveBlockNames() const
    {
        std::vector<std::string> names;
        for (const host::aegp::MemoryBlockInfo& block : host_->LiveMemoryBlocks()) {
            names.push_back(block.name);
        }
        return names;
    }

    std::vector<int32_t> VisibleItems() const
    {
        std::vector<int32_t> ids;
        for (const host::adm::ItemState& item : Describe(MainDialog()).items) {
            if (item.visible) {
                ids.push_back(item.id);
            }
        }
        return ids;
    }

    SPBasicSuite* basic_ = nullptr;
    std::vector<const char*> acquired_;
};

TEST_F(ReportTest, AReportAbandonsTheWorkAndReturnsToTheSourceLayout)
{
    StartWork();
    // Records the expected layout by switching to the source panel and back before the report, so
    // the test needs no fixed list of item ids. The work layout must be restored here, or the
    // report would have nothing to change.
    const std::vector<int32_t> sourceLayout = [&] {
        ShowWorkPanel(false);
        ShowSourcePanel(true);
        std::vector<int32_t> ids = VisibleItems();
        ShowWorkPanel(true);
        ShowSourcePanel(false);
        return ids;
    }();
    // Drops whatever the setup wrote, so the next comparison sees the report's output alone.
    winlite::ClearTranscript();

    // The error code passed in comes back unchanged, so a caller can report and return in one
    // expression.
    EXPECT_EQ(ReportError(A_Err_PARAMETER, "Internal Error: AEGP_GetLayerInPoint"), A_Err_PARAMETER);
    EXPECT_EQ(Transcript(), std::vector<std::string>{Box("Internal Error: AEGP_GetLayerInPoint")});
    const GlobalData& g = *gData;
    EXPECT_EQ(g.soundReady, 0);
    EXPECT_EQ(g.samples.stereoSound, nullptr);
    EXPECT_EQ(g.samples.mixedSound, nullptr);
    EXPECT_EQ(g.analysis.spectrumHandle, nullptr);
    EXPECT_EQ(g.analysis.outputHandle, nullptr);
    // The two analysis blocks are gone from the host too, not merely cleared from the global data.
    EXPECT_EQ(LiveBlockNames(), std::vector<std::string>{"Global Data"});
    // The device no longer holds the header.
    EXPECT_EQ(g.playback.header.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestStop);
    // The compact source layout, ready to load again.
    const host::adm::DialogState state = Describe(MainDialog());
    EXPECT_EQ(state.bounds.right - state.bounds.left, 298);
    EXPECT_EQ(state.bounds.bottom - state.bounds.top, 176);
    EXPECT_EQ(VisibleItems(), sourceLayout);
    EXPECT_TRUE(FindState(state, kItemLoad)->enabled);
    EXPECT_FALSE(FindState(state, kItemStopTactline)->enabled);
    EXPECT_TRUE(FindState(state, kItemCompositionPopup)->enabled);

    // A second report frees nothing twice.
    EXPECT_EQ(ReportError(A_Err_GENERIC, nullptr), A_Err_GENERIC);
    // A null message is replaced by a fixed text. The handles were already null at this point, so
    // the checks below would show a repeated release or a refused dialog call.
    EXPECT_TRUE(HasLine(Box("Velmora Tactline: Unknown Internal Error.")));
    EXPECT_EQ(diagnostics_, std::vector<std::string>{});
    EXPECT_EQ(RefusedToolkitCalls(), 0u) << host::adm::LastRefusal();
    // The plug-in must quit before the leaks are read, since its global data is a live block until
    // then.
    Quit();
    std::vector<std::string> leaks = host_->LeakLines();
    // Only the suites this test holds itself.
    std::erase_if(leaks, [](const std::string& line) { return line.rfind("leak suite", 0) == 0; });
    EXPECT_EQ(leaks, std::vector<std::string>{});
}

TEST_F(ReportTest, AReportWithoutAnErrorChangesNothing)
{
    StartWork();
    winlite::ClearTranscript();
    // The cast gives both list elements the same type, which the loop needs to deduce one. With no
    // error, neither a given text nor a null one may show a box.
    for (const char* message : {"Internal Error: AEGP_GetLayerInPoint", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(ReportError(A_Err_NONE, message), A_Err_NONE);
    }
    EXPECT_EQ(Transcript(), std::vector<std::string>{});
    const GlobalData& g = *gData;
    EXPECT_EQ(g.soundReady, 1);
    EXPECT_NE(g.samples.mixedSound, nullptr);
    EXPECT_NE(g.analysis.outputHandle, nullptr);
    EXPECT_NE(g.playback.header.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_TRUE(FindState(Describe(MainDialog()), kItemStopTactline)->visible);
    // Stops the playback and frees the work that the checks above proved to be still in place, so
    // the fixture is not torn down around a playing header.
    ReportError(A_Err_GENERIC, "done");
}

TEST_F(ReportTest, AFailingReportInfoIsReportedInAMessageBox)
{
    // With the host's own message call failing, the routine falls back to a message box. The box
    // holds a fixed text, not the message that could not be shown.
    Fail("AEGP_ReportInfo");
    winlite::ClearTranscript();
    ShowHostMessage("ERROR: Unable to release device context");
    EXPECT_EQ(Transcript(), std::vector<std::string>{Box("Utility Error!")});
}

TEST_F(ReportTest, TheAlertSoundsThroughTheToolkitsBasicSuite)
{
    winlite::ClearTranscript();
    AlertUser();
    AlertUser();
    // Two calls give two alerts, so repeats are not merged. This test acquires no suite of its
    // own, so the leak list after quitting can be compared with an empty one unfiltered.
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"alert", "alert"}));
    Quit();
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace plugin_test
