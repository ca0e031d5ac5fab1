// The entry sequence, its failure paths, the update-menu hook and the death hook.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/core/item_ids.h"
#include "plugin/dialog/source_panel.h"
#include "plugin/source/source_time.h"
#include "plugin/views/spectrum_display.h"
#include "plugin/views/view_resources.h"
#include "plugin/views/waveform_view.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

// The transcript line left by a successful menu insertion; tests use its presence and place to
// tell how far the entry got.
const char kMenuInsert[] = "menu-insert \"Velmora Tactline\" menu=14 position=-2";
const char kHooksMessage[] = "Unable to initialize Velmora Tactline command hooks.";

// Follows one whole life of the plug-in: entry, the state it sets up, the command opening the
// dialog, and a quit that returns everything.
TEST_F(PluginTest, EntryFillsTheStateAddsTheCommandAndQuitsClean)
{
    ASSERT_EQ(Enter(), A_Err_NONE);
    EXPECT_EQ(Transcript(), std::vector<std::string>{kMenuInsert});
    ASSERT_NE(gData, nullptr);
    // The refcon handed back to the host is the state record itself, not a copy.
    EXPECT_EQ(refcon_, gData);

    // The one state record, locked for the plug-in's life.
    const std::vector<host::aegp::MemoryBlockInfo> blocks = host_->LiveMemoryBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "Global Data");
    EXPECT_EQ(blocks[0].size, sizeof(GlobalData));
    EXPECT_EQ(blocks[0].locks, 1);

    const GlobalData& g = *gData;
    EXPECT_EQ(g.pluginId, plugin_);
    EXPECT_EQ(g.basicSuite, host_->BasicSuite());
    EXPECT_EQ(g.commandId, static_cast<A_u_long>(*Command()));
    // Every bitmap the views draw, none of the two they never draw, and the font.
    for (int32_t id = 201; id <= 214; ++id) {
        // Ids 201 to 214 map to slots 0 to 13; slots 6 (207) and 13 (214) must stay null, and the
        // other twelve must be filled.
        EXPECT_EQ(g.resources.bitmaps[id - 201] != nullptr, id != 207 && id != 214) << id;
    }
    EXPECT_NE(g.resources.viewFont, nullptr);
    // Both devices; the format keeps the mono device's figures.
    EXPECT_NE(g.playback.devices[kStereoDevice], nullptr);
    EXPECT_NE(g.playback.devices[kMonoDevice], nullptr);
    EXPECT_EQ(g.playback.waveFormat.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(g.playback.waveFormat.nChannels, 1);
    // One channel of two-byte samples gives a block of 2 bytes, and 44100 blocks a second give
    // 88200 bytes.
    EXPECT_EQ(g.playback.waveFormat.nBlockAlign, 2);
    EXPECT_EQ(g.playback.waveFormat.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(g.playback.waveFormat.nSamplesPerSec, 44100u);
    // A COLORREF keeps red in the low byte, so 0x1EFBEB is red 235, green 251, blue 30.
    EXPECT_EQ(g.trackColours[0], 0x1EFBEBu);
    EXPECT_EQ(g.trackColours[7], 0xFFFFFFu);
    EXPECT_EQ(g.analysis.binsPerBand[1], 6);
    EXPECT_EQ(g.analysis.bandsPerGroup[0], 64);
    EXPECT_EQ(g.analysis.fftSize, 2048);
    EXPECT_EQ(g.zoomBar.changeProc, &ApplyZoomBarToView);
    EXPECT_EQ(g.spanBar.changeProc, &SpanBarChanged);
    EXPECT_EQ(g.zoomBar.liveUpdate, 1);
    EXPECT_EQ(g.spanBar.liveUpdate, 0);
    EXPECT_EQ(g.positiveMeter.meterStage, 0);
    EXPECT_EQ(g.negativeMeter.meterStage, 1);
    EXPECT_NE(g.viewMenu, nullptr);
    // The suite pointers have different types; casting them to const void* lets one loop check
    // them all.
    for (const void* suite : {static_cast<const void*>(g.adm.dialog),
                              static_cast<const void*>(g.adm.entry), static_cast<const void*>(g.adm.item),
                              static_cast<const void*>(g.adm.list), static_cast<const void*>(g.adm.tracker),
                              static_cast<const void*>(g.adm.hierarchyList),
                              static_cast<const void*>(g.adm.listEntry),
                              static_cast<const void*>(g.adm.notifier),
                              static_cast<const void*>(g.adm.basic)}) {
        EXPECT_NE(suite, nullptr);
    }

    // The command works, and quitting gives everything back.
    ASSERT_TRUE(ChooseCommand());
    EXPECT_NE(MainDialog(), nullptr);
    // The record stays allocated until the plug-in quits, so the leak check makes sense only after
    // this call.
    Quit();
    EXPECT_EQ(gData, nullptr);
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    EXPECT_EQ(RefusedToolkitCalls(), 0u) << host::adm::LastRefusal();
    EXPECT_EQ(diagnostics_, std::vector<std::string>{});
}

// Without its state record the entry cannot go on: it returns the error code, shows one message
// and adds no command.
TEST_F(PluginTest, FailedAllocationOfTheStateIsReportedAndStopsTheEntry)
{
    struct Case {
        const char* rule;
    };
    // When the lock fails, the handle has already been allocated, so the leak check below also
    // proves that the entry frees it again.
    for (const Case& c : {Case{"AEGP_NewMemHandle"}, Case{"AEGP_LockMemHandle"},
                          Case{"AEGP Memory Suite"}}) {
        SCOPED_TRACE(c.rule);
        // All cases share one host and one transcript; without clearing both, the last case's
        // message and failure rule would carry over.
        winlite::ClearTranscript();
        host_->Failures().Clear();
        Fail(c.rule, std::nullopt, A_Err_ALLOC);
        EXPECT_EQ(Enter(), A_Err_ALLOC);
        EXPECT_EQ(Transcript(),
                  std::vector<std::string>{Info("ERROR: Unable to allocate global memory on load.")});
        EXPECT_EQ(gData, nullptr);
        EXPECT_FALSE(Command());
        EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    }
}

// A file that does not exist, one without resources, and one with a property list only.
class MissingResourcesTest : public PluginTest, public ::testing::WithParamInterface<const char*> {};

// Missing resources are not fatal: the error line comes first, the menu line still follows, and
// the dialog opens with null bitmaps and no font.
TEST_P(MissingResourcesTest, AreReportedAndTheEntryGoesOn)
{
    // Replaces only the leading "@", so "@/absent.aex" becomes the folder followed by
    // "/absent.aex".
    const std::string path = std::string(GetParam()).replace(0, 1, TACTLINE_TEST_PLUGIN_DIR);
    ASSERT_EQ(Enter(path.c_str()), A_Err_NONE);
    EXPECT_EQ(Transcript(),
              (std::vector<std::string>{Info("ERROR: Resources not loaded"), kMenuInsert}));
    for (HBITMAP bitmap : gData->resources.bitmaps) {
        EXPECT_EQ(bitmap, nullptr);
    }
    EXPECT_EQ(gData->resources.viewFont, nullptr);
    // The command still builds the dialog.
    ASSERT_TRUE(ChooseCommand());
    EXPECT_NE(MainDialog(), nullptr);
    Quit();
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

std::string MissingResourcesName(const ::testing::TestParamInfo<const char*>& info)
{
    // Indexed by the parameter's position, so the names must keep the order and number of the
    // values in the instantiation below.
    const char* const names[] = {"Absent", "NoResources", "PropertyListOnly"};
    return names[info.index];
}

// "@" stands for the test plug-ins' folder.
INSTANTIATE_TEST_SUITE_P(Entry, MissingResourcesTest,
                         ::testing::Values("@/absent.aex", "@/broken/nopipl.aex",
                                           "@/hello/hello.aex"),
                         MissingResourcesName);

TEST_F(PluginTest, TheResourceLoaderStopsAtTheFirstMissingBitmap)
{
    // The loader writes through gData, and this test does not call Enter, so a local record takes
    // the place of the one the entry would allocate.
    GlobalData state{};
    gData = &state;
    EXPECT_TRUE(LoadViewResources(kModulePath));
    EXPECT_NE(state.resources.viewFont, nullptr);
    ReleaseViewResources();
    // Releasing also sets the slots to null, which lets the failing load below start from an empty
    // record.
    for (HBITMAP bitmap : state.resources.bitmaps) {
        EXPECT_EQ(bitmap, nullptr);
    }
    EXPECT_EQ(state.resources.viewFont, nullptr);

    // This module has no bitmaps. The load returns false and the font is still null, so a failed
    // load does not leave a font behind.
    const std::string hello = std::string(TACTLINE_TEST_PLUGIN_DIR) + "/hello/hello.aex";
    EXPECT_FALSE(LoadViewResources(hello.c_str()));
    EXPECT_EQ(state.resources.viewFont, nullptr);
    // The local record ends with this test; gData would otherwise point at a dead object for
    // whatever runs next.
    gData = nullptr;
}

TEST_F(PluginTest, WithoutASoundDeviceBothMessagesAppearAndTheCommandStillWorks)
{
    // Has to come before Enter, because the entry is what opens both wave devices.
    winlite::SetWaveBackend(winlite::WaveBackend::None);
    ASSERT_EQ(Enter(), A_Err_NONE);
    // The stereo device is tried first. Failing to open it stops neither the mono attempt nor the
    // menu insertion, so the three lines appear in this order.
    EXPECT_EQ(Transcript(),
              (std::vector<std::string>{Info("Error -- Unable to aquire stereo wave mapper"),
                                        Info("Error -- Unable to aquire mono wave mapper"),
                                        kMenuInsert}));
    EXPECT_EQ(gData->playback.devices[kStereoDevice], nullptr);
    EXPECT_EQ(gData->playback.devices[kMonoDevice], nullptr);
    ASSERT_TRUE(ChooseCommand());
    EXPECT_TRUE(gData->adm.dialog->IsVisible(MainDialog()));
    Quit();
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

// Unlike a failed state allocation, a missing dialog suite still returns A_Err_NONE; that the
// entry gave up shows only in the message, the null state and the absent command.
TEST_F(PluginTest, AMissingToolkitSuiteGivesOneMessageNoCommandAndSuccess)
{
    const char* kSuites[] = {"ADM Dialog Suite",         "ADM Entry Suite",
                             "ADM Item Suite",           "ADM List Suite",
                             "ADM Tracker Suite",        "ADM Hierarchy List Suite",
                             "ADM List Entry Suite",     "ADM Notifier Suite",
                             "ADM Basic Suite"};
    // Failing the suites one at a time stops the entry after a different number of successful
    // acquisitions, so the clean-up is checked from each of those points.
    for (const char* suite : kSuites) {
        SCOPED_TRACE(suite);
        winlite::ClearTranscript();
        host_->Failures().Clear();
        Fail(suite);
        EXPECT_EQ(Enter(), A_Err_NONE);
        EXPECT_EQ(Transcript(),
                  std::vector<std::string>{Info("ERROR: Adobe Dialog Manager Suite Failure.")});
        EXPECT_EQ(gData, nullptr);
        EXPECT_EQ(refcon_, nullptr);
        EXPECT_FALSE(Command());
        // The suites acquired before the failing one, the record and the resources went back.
        EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    }
}

// One registration call made to fail, and what the user then sees.
struct RegistrationCase {
    const char* failing;
    std::vector<std::string> lines;  // after the transcript's menu line, if any
    // True when the failure comes after the menu insertion: the transcript then starts with the
    // menu line, and the host still holds a command that can be chosen.
    bool menuInserted;
    // Both the code the failing call is given and the one Enter must return; the two missing-suite
    // cases override the default.
    A_Err code = A_Err_GENERIC;
};

// googletest finds this overload through the type's namespace and prints the failing call's name
// for a parameter instead of its raw bytes.
void PrintTo(const RegistrationCase& c, std::ostream* os)
{
    *os << c.failing;
}

class RegistrationTest : public PluginTest,
                         public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationTest, AFailingCallGivesItsMessageThenTheSummaryAndGivesEverythingBack)
{
    const RegistrationCase& c = GetParam();
    // The injected code must come back from Enter unchanged, not replaced by a general one.
    Fail(c.failing, std::nullopt, c.code);
    EXPECT_EQ(Enter(), c.code);
    std::vector<std::string> expected;
    if (c.menuInserted) {
        expected.push_back(kMenuInsert);
    }
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Transcript(), expected);
    // No state is left behind: the hooks registered before the failure find none and do nothing.
    EXPECT_EQ(gData, nullptr);
    EXPECT_EQ(refcon_, nullptr);
    // Checked before Quit, so it is the failed entry itself that has to return everything; the
    // check after Quit shows that quitting afterwards leaves nothing behind either.
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    if (c.menuInserted) {
        // The menu command outlives the failed entry. Updating the menus and choosing the command
        // now reach hooks without a state record, and the command must be reported as not handled.
        host_->UpdateMenus();
        EXPECT_FALSE(host_->DispatchCommand(*Command()));
    }
    Quit();
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

// The cases follow the order of the registration steps. A failure before the command has an id
// adds the "Unable to add" line; a failed insertion gives only its own box and the summary. From
// the register suite on, the menu line is already in the transcript and stays there.
INSTANTIATE_TEST_SUITE_P(
    Entry, RegistrationTest,
    ::testing::Values(
        RegistrationCase{"AEGP Command Suite",
                         {Box("Internal Error: AEGP Command Suite"),
                          Info("Unable to add Velmora Tactline to menu."), Info(kHooksMessage)},
                         false, A_Err_MISSING_SUITE},
        RegistrationCase{"AEGP_GetUniqueCommand",
                         {Box("Internal Error: AEGP_GetUniqueCommand"),
                          Info("Unable to add Velmora Tactline to menu."), Info(kHooksMessage)},
                         false},
        RegistrationCase{"AEGP_InsertMenuCommand",
                         {Box("Internal Error: AEGP_InsertMenuCommand"), Info(kHooksMessage)},
                         false},
        RegistrationCase{"AEGP Register Suite",
                         {Box("Internal Error: AEGP Register Suite"), Info(kHooksMessage)}, true,
                         A_Err_MISSING_SUITE},
        RegistrationCase{"AEGP_RegisterCommandHook",
                         {Box("Internal Error: AEGP_RegisterCommandHook"), Info(kHooksMessage)},
                         true},
        RegistrationCase{"AEGP_RegisterUpdateMenuHook",
                         {Box("Internal Error: AEGP_RegisterUpdateMenuHook"), Info(kHooksMessage)},
                         true},
        RegistrationCase{"AEGP_RegisterDeathHook",
                         {Box("Internal Error: AEGP_RegisterDeathHook"), Info(kHooksMessage)},
                         true}),
    [](const ::testing::TestParamInfo<RegistrationCase>& info) {
        // googletest accepts only letters, digits and underscores in a test name, so "AEGP Command
        // Suite" becomes "AEGP_Command_Suite". The results must also differ from each other.
        std::string name = info.param.failing;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The command is to be enabled with the dialog closed, with it open, and with another kind of
// window in front.
TEST_F(PluginTest, TheUpdateMenuHookEnablesTheCommandInEveryState)
{
    ASSERT_EQ(Enter(), A_Err_NONE);
    host_->UpdateMenus();
    EXPECT_TRUE(host_->IsCommandEnabled(*Command()));
    ASSERT_TRUE(ChooseCommand());
    ASSERT_TRUE(gData->adm.dialog->IsVisible(MainDialog()));
    host_->UpdateMenus(AEGP_WindType_OTHER);
    EXPECT_TRUE(host_->IsCommandEnabled(*Command()));

    // The command was enabled by the update just before, so finding it disabled after this one
    // shows that an earlier enabling does not carry over: the hook has to enable it at each
    // update.
    Fail("AEGP_EnableCommand");
    winlite::ClearTranscript();
    host_->UpdateMenus();
    EXPECT_FALSE(host_->IsCommandEnabled(*Command()));
    EXPECT_TRUE(HasLine(Box("Internal Error: AEGP_EnableCommand")));
}

// While the dialog is open, four item windows run window procedures of the plug-in. The death hook
// must take these out, because the windows live on after the state record is gone.
TEST_F(PluginTest, TheDeathHookGivesTheWindowsTheirOwnProceduresBack)
{
    ASSERT_EQ(Enter(), A_Err_NONE);
    ASSERT_TRUE(ChooseCommand());
    struct Replaced {
        int32_t id;
        // Stored as LONG_PTR so that it compares directly with what GetWindowLongA returns.
        LONG_PTR plugInProc;
    };
    const Replaced kReplaced[] = {
        {kItemCompositionPopup, reinterpret_cast<LONG_PTR>(&SourcePopupWindowProc)},
        {kItemLayerPopup, reinterpret_cast<LONG_PTR>(&SourcePopupWindowProc)},
        {kItemWaveformView, reinterpret_cast<LONG_PTR>(&WaveformViewProc)},
        {kItemSpectrum, reinterpret_cast<LONG_PTR>(&SpectrumWindowProc)},
    };
    std::vector<HWND> windows;
    for (const Replaced& r : kReplaced) {
        // The handles are collected now, because the item suite is reached through gData, which is
        // null once the death hooks have run.
        HWND window = gData->adm.item->GetWindowRef(ItemRef(r.id));
        EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), r.plugInProc) << r.id;
        windows.push_back(window);
    }
    host_->RunDeathHooks();
    EXPECT_EQ(gData, nullptr);
    // windows was filled in the order of kReplaced, so one index pairs a window with its former
    // procedure. A procedure left in place would handle later messages with gData null.
    for (size_t i = 0; i < windows.size(); ++i) {
        EXPECT_NE(GetWindowLongA(windows[i], GWL_WNDPROC), kReplaced[i].plugInProc)
            << kReplaced[i].id;
    }
    // Nothing is left to give back; the dialogs stay until the host destroys them.
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    // This test ran the death hooks itself instead of calling Quit, so the flag is set by hand.
    quit_ = true;
    // Destroying the dialogs comes last, so the messages their windows receive on the way out go
    // to the restored procedures.
    host::adm::DestroyAllDialogs();
}

}  // namespace
}  // namespace plugin_test
