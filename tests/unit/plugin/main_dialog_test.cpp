// The main dialog: its build on the first command, its two layouts, the starting state of every
// item and of the views, and the small procedures its items carry.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plugin/dialog/main_dialog.h"
#include "plugin/dialog/mode_panels.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

// Each test starts with the plug-in entered but no dialog built: the first ChooseCommand() builds
// it, so a test that reads MainDialog() or its items has to choose the command first. Checks read
// the dialog through Describe(), and a test describes it again after changing something instead of
// relying on an earlier result.
class MainDialogTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
    }

    // Keeps the order of the dialog's item list and keeps an id twice if two visible items share
    // it, so comparing the result with a list checks order and repeats as well as membership.
    static std::vector<int32_t> VisibleIds(const host::adm::DialogState& state)
    {
        std::vector<int32_t> ids;
        for (const host::adm::ItemState& item : state.items) {
            if (item.visible) {
                ids.push_back(item.id);
            }
        }
        return ids;
    }

    static std::vector<std::string> EntryTexts(const host::adm::ItemState& popup)
    {
        std::vector<std::string> texts;
        for (const host::adm::EntryState& entry : popup.entries) {
            texts.push_back(entry.text);
        }
        return texts;
    }

    // Stops at the first chosen entry. A popup with no choice gives an empty text, which matches
    // none of the labels the tests expect, so the check fails instead of crashing.
    static std::string Chosen(const host::adm::ItemState& popup)
    {
        for (const host::adm::EntryState& entry : popup.entries) {
            if (entry.chosen) {
                return entry.text;
            }
        }
        return "";
    }

    // The kind is needed where two items share an id, as the check box and the number field 426
    // do. A missing item is reported with EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value; the caller then goes on with a default item.
    host::adm::ItemState State(int32_t id, std::string_view kind = {}) const
    {
        const host::adm::DialogState state = Describe(MainDialog());
        const host::adm::ItemState* item = FindState(state, id, kind);
        EXPECT_NE(item, nullptr) << id;
        // Returned by value, since the pointer leads into the local state, which is gone once the
        // method returns.
        return item ? *item : host::adm::ItemState{};
    }

    // The work layout as a load leaves it: everything shown, then only the "Basic" panel.
    void ShowWorkLayout()
    {
        // Set by hand because no sound is loaded here. It also gives the test of the stop button a
        // 1 that has to fall back to 0.
        gData->soundReady = 1;
        ShowWorkPanel(true);
        ShowSourcePanel(false);
        // Has to come last: the work panel shows the items of every mode, and this call narrows
        // them to one. After a fresh build the mode is kModeBasic, so the items 700 to 799 stay.
        ShowModePanel(gData->outputMode);
        winlite::PumpMessages();
    }
};

// Three commands in a row: the first builds and shows, the second hides, the third shows again.
TEST_F(MainDialogTest, TheCommandOpensTheSourceLayoutAndThenTogglesTheDialog)
{
    ASSERT_TRUE(ChooseCommand());
    const host::adm::DialogState first = Describe(MainDialog());
    EXPECT_EQ(first.name, "Tactline");
    EXPECT_EQ(first.title, "Tactline");
    EXPECT_EQ(first.style, kADMFloatingDialogStyle);
    EXPECT_TRUE(first.visible);
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.bounds.right - first.bounds.left, 298);
    EXPECT_EQ(first.bounds.bottom - first.bounds.top, 176);
    // Ids 155, 157 and 158 lie inside the source layout's range but are not visible in it. The
    // comparison is exact, so an item added to this layout has to be added here, at its place in
    // the dialog's order.
    const std::vector<int32_t> sourceIds = {153, 154, 156, 159, 160, 161, 162, 163, 164, 165, 166,
                                            167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177};
    EXPECT_EQ(VisibleIds(first), sourceIds);
    EXPECT_TRUE(FindState(first, kItemMixedChannel)->on);
    EXPECT_FALSE(FindState(first, kItemStereoChannel)->on);
    EXPECT_EQ(RefusedToolkitCalls(), 0u) << host::adm::LastRefusal();

    ASSERT_TRUE(ChooseCommand());
    EXPECT_FALSE(Describe(MainDialog()).visible);
    ASSERT_TRUE(ChooseCommand());
    host::adm::DialogState third = Describe(MainDialog());
    EXPECT_TRUE(third.visible);
    // Comparing the whole description covers the items that are not checked one by one: hiding and
    // showing again may not change any state it records.
    EXPECT_EQ(host::adm::ToJson(third), host::adm::ToJson(first));
    // Still two after three commands, so the later ones reused the dialog instead of building
    // another.
    EXPECT_EQ(host::adm::Dialogs().size(), 2u);  // the main dialog and the stream selection window
}

// An id one above the plug-in's own must be reported as not handled, and must not trigger the
// build that the first command of its own would.
TEST_F(MainDialogTest, OtherCommandsAreLeftAlone)
{
    host_->UpdateMenus();
    EXPECT_FALSE(host_->DispatchCommand(*Command() + 1));
    EXPECT_EQ(MainDialog(), nullptr);
    EXPECT_TRUE(host::adm::Dialogs().empty());
}

// The failed build must leave nothing behind that keeps the next command from trying again. The
// command itself still counts as dispatched the first time; the failure shows only in the logged
// hook error and the absent dialog.
TEST_F(MainDialogTest, WithoutADialogFromTheToolkitTheHookFailsAndTheNextCommandBuilds)
{
    Fail("ADM Dialog Suite.Create", 1);
    ASSERT_TRUE(ChooseCommand());
    EXPECT_EQ(MainDialog(), nullptr);
    EXPECT_TRUE(HasLine("hook-error command plugin=" + std::to_string(plugin_) + " code=4"));
    ASSERT_TRUE(ChooseCommand());
    ASSERT_NE(MainDialog(), nullptr);
    EXPECT_TRUE(Describe(MainDialog()).visible);
}

// Marks a number that is not checked. Zero and -1 are real starting values in the table, so
// neither could serve. NaN is unequal even to itself, so the test has to ask std::isnan instead of
// comparing.
constexpr double kAny = std::numeric_limits<double>::quiet_NaN();

// One expected item, looked up by id and kind together. The fields that do not apply to a kind
// carry a marker that makes the test skip them.
struct ItemStart {
    int32_t id;
    const char* kind;
    const char* text;  // null: not checked
    bool enabled;
    int on;            // -1: not checked
    double value;
    // Decides for both limits: with kAny here the maximum is not checked either, so a row gives
    // both or neither.
    double minimum;
    double maximum;
};

// Texts are compared character by character, including doubled and leading spaces, so a row has to
// repeat the dialog's label exactly. Id 426 stands here twice, as a check box and as a number
// field, and the kind tells the two apart.
const ItemStart kItemStarts[] = {
    {115, kADMSliderType, "", true, -1, 28, 1, 56},
    {75, kADMSliderType, "", true, -1, 0, 0, 50},
    {123, kADMSliderType, "", false, -1, 0, -50, 50},
    {127, kADMSliderType, "", true, -1, 20, 2, 100},
    {124, kADMSliderType, "", true, -1, 20, 2, 100},
    {98, kADMSliderType, "", true, -1, 80, 0, 100},
    {84, kADMSpinEditType, nullptr, true, -1, 5, 2, 10},
    {85, kADMSpinEditType, nullptr, true, -1, 5, 2, 10},
    {153, kADMTextCheckBoxType, "Stereo Channel", true, 0, kAny, kAny, kAny},
    {156, kADMTextCheckBoxType, "Mixed Channel", true, 1, kAny, kAny, kAny},
    {118, kADMTextCheckBoxType, "Channel 1", true, 1, kAny, kAny, kAny},
    {117, kADMTextCheckBoxType, "Channel 2", true, 0, kAny, kAny, kAny},
    {96, kADMTextCheckBoxType, "Waveform", true, 1, kAny, kAny, kAny},
    {20, kADMTextCheckBoxType, "Show Keyframe Out", true, 0, kAny, kAny, kAny},
    {16, kADMTextCheckBoxType, "Scale", false, 0, kAny, kAny, kAny},
    {67, kADMTextCheckBoxType, "Impulse Only", false, 0, kAny, kAny, kAny},
    {72, kADMTextCheckBoxType, "Max", false, 0, kAny, kAny, kAny},
    {80, kADMTextCheckBoxType, "Solo", false, 0, kAny, kAny, kAny},
    {79, kADMTextCheckBoxType, "Solo", false, 0, kAny, kAny, kAny},
    {314, kADMTextCheckBoxType, "Use Streams Current Value", true, 0, kAny, kAny, kAny},
    {426, kADMTextCheckBoxType, "Use Streams Current Value", true, 0, kAny, kAny, kAny},
    {109, kADMTextRadioButtonType, "Channel 1", true, 1, kAny, kAny, kAny},
    {108, kADMTextRadioButtonType, "Channel 2", true, 0, kAny, kAny, kAny},
    {74, kADMTextStaticType, "No Stream Selected", true, -1, kAny, kAny, kAny},
    {700, kADMTextStaticType, "Currently Active Channel: 1", true, -1, kAny, kAny, kAny},
    {133, kADMFrameType, "Channel 1 Options", true, -1, kAny, kAny, kAny},
    {121, kADMFrameType, " Keyframe Options", true, -1, kAny, kAny, kAny},
    {89, kADMTextPushButtonType, "Show  Fall Off/Fade In", true, -1, kAny, kAny, kAny},
    {170, kADMTextPushButtonType, "Reset  In/Out", true, -1, kAny, kAny, kAny},
    {169, kADMTextStaticType, "Compositon:", true, -1, kAny, kAny, kAny},
    {401, kADMTextStaticType, "Stating Value:", true, -1, kAny, kAny, kAny},
    // The mode panels' number fields, as SetOutputDefaults leaves them.
    {702, kADMSpinEditType, "100", true, -1, 100, kAny, kAny},
    {704, kADMSpinEditType, "0", true, -1, 0, kAny, kAny},
    {313, kADMSpinEditType, nullptr, true, -1, 0, kAny, kAny},
    {301, kADMSpinEditType, nullptr, true, -1, 100, kAny, kAny},
    {312, kADMSpinEditType, "-100", true, -1, -100, kAny, kAny},
    {400, kADMSpinEditType, nullptr, true, -1, 0, kAny, kAny},
    {426, kADMSpinEditType, "0", true, -1, 0, kAny, kAny},
    {411, kADMSpinEditType, "1", true, -1, 1, kAny, kAny},
    {416, kADMSpinEditType, "-1", true, -1, -1, kAny, kAny},
    {422, kADMSpinEditType, nullptr, true, -1, -10000, kAny, kAny},
    {424, kADMSpinEditType, nullptr, true, -1, 10000, kAny, kAny},
    {515, kADMSpinEditType, nullptr, true, -1, 0, kAny, kAny},
    {508, kADMSpinEditType, nullptr, true, -1, 1, kAny, kAny},
    {513, kADMSpinEditType, nullptr, true, -1, -1, kAny, kAny},
    {518, kADMSpinEditType, nullptr, true, -1, -10000, kAny, kAny},
    {520, kADMSpinEditType, nullptr, true, -1, 10000, kAny, kAny},
    {526, kADMSpinEditType, nullptr, true, -1, -100, kAny, kAny},
    {528, kADMSpinEditType, nullptr, true, -1, 100, kAny, kAny},
};

TEST_F(MainDialogTest, EveryItemHasItsStartingState)
{
    ASSERT_TRUE(ChooseCommand());
    const host::adm::DialogState state = Describe(MainDialog());
    for (const ItemStart& s : kItemStarts) {
        SCOPED_TRACE(s.id);
        const host::adm::ItemState* item = FindState(state, s.id, s.kind);
        ASSERT_NE(item, nullptr);
        // The guard is required, not just a shortcut: comparing a std::string with a null pointer
        // is undefined.
        if (s.text) {
            EXPECT_EQ(item->text, s.text);
        }
        EXPECT_EQ(item->enabled, s.enabled);
        if (s.on >= 0) {
            EXPECT_EQ(item->on, s.on == 1);
        }
        if (!std::isnan(s.value)) {
            EXPECT_NEAR(item->value, s.value, 1e-6);
        }
        if (!std::isnan(s.minimum)) {
            EXPECT_EQ(item->minimum, s.minimum);
            EXPECT_EQ(item->maximum, s.maximum);
        }
    }
    // Number fields of the mode panels, with their arrow steps.
    EXPECT_EQ(FindState(state, 702)->style, 4);
    // Without the kind this could find the check box that shares the id. The tolerance is there
    // because 0.1 has no exact binary form.
    EXPECT_NEAR(FindState(state, 426, kADMSpinEditType)->step, 0.1, 1e-6);
    EXPECT_NEAR(FindState(state, 515)->step, 0.1, 1e-6);
    EXPECT_NEAR(FindState(state, 424)->step, 1.0, 1e-6);
    EXPECT_EQ(FindState(state, 84)->style, 0);
    // Codes.
    for (int32_t id : {160, 161, 162, 163}) {
        EXPECT_EQ(FindState(state, id)->units, 11) << id;
    }
    EXPECT_EQ(FindState(state, 1)->justify, 1);
    EXPECT_EQ(FindState(state, 152)->justify, 1);
    for (int32_t id : {402, 413, 420, 502, 509, 516}) {
        EXPECT_EQ(FindState(state, id)->font, 9) << id;
    }
    EXPECT_EQ(FindState(state, 129)->style, 3);
    EXPECT_EQ(FindState(state, 130)->style, 3);
    EXPECT_EQ(FindState(state, 94)->tip, "Sets the method used for applying the  keyframe value");
    EXPECT_EQ(FindState(state, 20)->tip, "Shows Keyframe Values In Output");
    EXPECT_EQ(FindState(state, 301)->tip, "The maximum value the keyframe will assign");
    EXPECT_EQ(FindState(state, 312)->tip, "The lowest value the output will assign");
    // What the plug-in draws, tracks or handles itself.
    for (int32_t id : {110, 159}) {
        EXPECT_TRUE(FindState(state, id)->drawProc && FindState(state, id)->trackProc) << id;
    }
    for (int32_t id : {111, 128}) {
        EXPECT_TRUE(FindState(state, id)->drawProc && FindState(state, id)->windowProcReplaced)
            << id;
    }
    for (int32_t id : {166, 168}) {
        EXPECT_TRUE(FindState(state, id)->windowProcReplaced) << id;
    }
    // Label 517 is among these; a later test compares what its procedure draws pixel by pixel.
    for (int32_t id : {500, 523, 514, 502, 503, 507, 509, 510, 512, 516, 517, 519, 525, 527}) {
        EXPECT_TRUE(FindState(state, id)->drawProc) << id;
    }
    // The counterexample: a static text without a draw procedure, which shows that the flag is not
    // simply set for every item.
    EXPECT_FALSE(FindState(state, 401)->drawProc);
}

TEST_F(MainDialogTest, ThePopupsListTheirEntriesWithTheirStartingChoice)
{
    ASSERT_TRUE(ChooseCommand());
    const host::adm::DialogState state = Describe(MainDialog());
    const host::adm::ItemState* range = FindState(state, kItemRangePopup);
    EXPECT_EQ(EntryTexts(*range), (std::vector<std::string>{"Automatic", "Manual"}));
    EXPECT_EQ(Chosen(*range), "Automatic");
    EXPECT_EQ(range->entries[0].id, 1);
    const host::adm::ItemState* mode = FindState(state, kItemModePopup);
    EXPECT_EQ(EntryTexts(*mode), (std::vector<std::string>{"Basic", "Output to Keyframe",
                                                            "Output to Keyframe Speed",
                                                            "Output to Keyframe Speed Change"}));
    EXPECT_EQ(Chosen(*mode), "Basic");
    // The entry's id carries the mode's own value, so the choice can be told from the id and not
    // from the position in the list.
    EXPECT_EQ(mode->entries[1].id, kModeKeyframe);
    EXPECT_EQ(gData->outputMode, kModeBasic);
    // Each pair is a positive popup and its negative counterpart. They share the same entries but
    // start differently, the first on "1" and the second on "Off".
    const int32_t pairs[][2] = {{305, 309}, {412, 419}, {504, 511}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        const host::adm::ItemState* positive = FindState(state, pair[0]);
        const host::adm::ItemState* negative = FindState(state, pair[1]);
        EXPECT_EQ(EntryTexts(*positive), (std::vector<std::string>{"Off", "3", "2", "1"}));
        EXPECT_EQ(Chosen(*positive), "1");
        EXPECT_EQ(Chosen(*negative), "Off");
        // The link is checked in both directions, since each popup holds its partner as user data
        // and either one must be able to reach the other.
        EXPECT_EQ(gData->adm.item->GetUserData(ItemRef(pair[0])), ItemRef(pair[1]));
        EXPECT_EQ(gData->adm.item->GetUserData(ItemRef(pair[1])), ItemRef(pair[0]));
    }
}

TEST_F(MainDialogTest, TheBuildStoresTheViewsStartingValues)
{
    ASSERT_TRUE(ChooseCommand());
    const GlobalData& g = *gData;
    EXPECT_EQ(g.stageSelector, 2);
    EXPECT_EQ(g.negativeWeight, 1.0f);
    for (int32_t c = 0; c < kChannels; ++c) {
        SCOPED_TRACE(c);
        // About 0.0405. The power is computed in double and then narrowed, and the comparison is
        // exact, so the build has to arrive at the same float.
        EXPECT_EQ(g.channelGain[c], static_cast<float>(std::pow(0.4, 3.5)));
        EXPECT_EQ(g.gainPosition[c], 28);
        EXPECT_EQ(g.channels[c].speedScale, 1.0f);
        EXPECT_EQ(g.view.thresholdY[c], 95);
        EXPECT_EQ(g.view.thresholdLevel[c], 0.5f);
        EXPECT_EQ(g.fallOff.curveLength[c], 20);
        EXPECT_EQ(g.fadeIn.curveLength[c], 20);
        EXPECT_EQ(g.fadeIn.pointCount[c], 5);
        // The curve width of 172 divided among 5 points, which gives 34.4 pixels; changing the
        // starting count or the width changes this too.
        EXPECT_FLOAT_EQ(g.fallOff.pointSpacing[c], 172.0f / 5.0f);
        // Rows count downward while levels count upward: row 123, the handle's limit, is level 0,
        // and row 0 is level 1. Both meters are thus expected to start fully open.
        EXPECT_EQ(g.positiveMeter.handleBottom[c], 123);
        EXPECT_EQ(g.negativeMeter.topLevel[c], 1.0f);
    }
    EXPECT_EQ(g.fadeIn.isFadeIn, 1);
    EXPECT_EQ(g.fallOff.isFadeIn, 0);
    EXPECT_EQ(g.fallOff.width, 192);
    EXPECT_EQ(g.fallOff.height, 122);
    EXPECT_EQ(g.fallOff.curveWidth, 172);
    EXPECT_EQ(g.positiveMeter.handleMax, 123);
    EXPECT_EQ(g.zoomBar.max, 371);
    EXPECT_EQ(g.zoomBar.high, 371);
    EXPECT_EQ(g.spanBar.max, 273);
    EXPECT_EQ(g.spanBar.low, 0);
    EXPECT_EQ(g.view.viewWidth, 384);
    EXPECT_EQ(g.view.currentPoint.load(), -1);
    // Set from the start, so that the first paint renders the picture instead of showing one that
    // was never made.
    EXPECT_EQ(g.view.needsRender, 1);
    EXPECT_EQ(g.view.trackBoxes[0], ItemRef(kItemTrack1));
    EXPECT_EQ(g.view.trackBoxes[1], ItemRef(kItemTrack2));
    EXPECT_EQ(g.view.trackBoxes[2], ItemRef(kItemTrack3));
    // The last slot is not a track but the box for the keyframe output, kept in the same array.
    EXPECT_EQ(g.view.trackBoxes[3], ItemRef(kItemShowKeyframeOut));
    EXPECT_EQ(g.spectrumColumns, 128);
    EXPECT_EQ(g.spectrumRows, 50);
    EXPECT_EQ(g.spectrumNeedsRender, 1);
    // The spectrum display fits its grid of 3 x 3 cells.
    const host::adm::ItemState display = State(kItemSpectrum);
    EXPECT_EQ(display.bounds.left, 150);
    EXPECT_EQ(display.bounds.top, 4);
    // 128 columns of 3 pixels make 384, and 50 rows of 3 make 150, so no partial cell is left at
    // the right or bottom edge.
    EXPECT_EQ(display.bounds.right, 150 + 384);
    EXPECT_EQ(display.bounds.bottom, 4 + 150);
    // Its geometry is known before it first paints, for the first analysis.
    EXPECT_EQ(g.spectrumWidth, 384);
    EXPECT_EQ(g.spectrumHeight, 150);
    EXPECT_EQ(g.cellWidth, 3);
    EXPECT_EQ(g.cellHeight, 3);
    // The stream selection window, hidden, with its tree set up.
    const host::adm::DialogState window = Describe(g.streams.selectionWindow);
    EXPECT_EQ(window.title, "Velmora Tactline -- Stream Selection");
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.bounds.right - window.bounds.left, 250);
    EXPECT_EQ(window.maxHeight, 600);
    EXPECT_EQ(gData->adm.item->GetItemStyle(g.streams.streamTreeItem), 5);
    ADMHierarchyListRef tree = gData->adm.item->GetHierarchyList(g.streams.streamTreeItem);
    EXPECT_EQ(gData->adm.hierarchyList->GetEntryHeight(tree), 15);
    EXPECT_EQ(gData->adm.hierarchyList->GetIndentationWidth(tree), 20);
    EXPECT_FALSE(gData->adm.hierarchyList->IsDivided(tree));
}

TEST_F(MainDialogTest, TheWorkLayoutShowsOnlyTheChosenModePanel)
{
    ASSERT_TRUE(ChooseCommand());
    ShowWorkLayout();
    host::adm::DialogState state = Describe(MainDialog());
    EXPECT_EQ(state.bounds.right - state.bounds.left, 718);
    EXPECT_EQ(state.bounds.bottom - state.bounds.top, 408);
    for (const host::adm::ItemState& item : state.items) {
        // Ids from 250 up belong to the mode panels, where only 700 to 799 may show: 702 is
        // visible, 426 hidden. Ids 153 to 177 are the source layout and must all be hidden. Other
        // ids are not checked here.
        if (item.id >= 250) {
            EXPECT_EQ(item.visible, item.id >= 700 && item.id <= 799) << item.id;
        } else if (item.id >= 153 && item.id <= 177) {
            EXPECT_FALSE(item.visible) << item.id;
        }
    }
    // Mode 4 shows both of its items with the id 426.
    ShowModePanel(kModeSpeed);
    // Described again because the earlier state still holds the Basic panel.
    state = Describe(MainDialog());
    EXPECT_TRUE(FindState(state, 426, kADMTextCheckBoxType)->visible);
    EXPECT_TRUE(FindState(state, 426, kADMSpinEditType)->visible);
    EXPECT_FALSE(FindState(state, 702)->visible);
    EXPECT_EQ(gData->outputMode, kModeSpeed);
}

// Draws a reference picture with GDI and compares it with the label's window pixel by pixel, so
// the font, the colours, the line break and the position all have to agree.
TEST_F(MainDialogTest, WrappedLabelsDrawTheirTextInTheViewFontBrokenAtWords)
{
    ASSERT_TRUE(ChooseCommand());
    ShowWorkLayout();
    ShowModePanel(kModeSpeedChange);
    winlite::PumpMessages();
    // "Min Val:" does not fit the label's 33 pixels on one line.
    HWND window = gData->adm.item->GetWindowRef(ItemRef(517));
    winlite::Image image;
    ASSERT_TRUE(winlite::CaptureWindow(window, image));
    ASSERT_EQ(image.width, 33);
    ASSERT_EQ(image.height, 22);

    // The same text drawn the way the label is meant to look.
    HDC windowDc = GetDC(window);
    HDC dc = CreateCompatibleDC(windowDc);
    // Made from the window's DC, not the memory DC: a new memory DC holds a one-pixel monochrome
    // bitmap, and a bitmap compatible with it would have no colours.
    HBITMAP picture = CreateCompatibleBitmap(windowDc, image.width, image.height);
    HGDIOBJ previousPicture = SelectObject(dc, picture);
    HGDIOBJ previousFont = SelectObject(dc, gData->resources.viewFont);
    RECT rect = {0, 0, image.width, image.height};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // A new bitmap's contents are undefined, and DrawTextA paints only around the text, so the
    // rest has to be filled first to match the label's background.
    FillRect(dc, &rect, face);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawTextA(dc, "Min Val:", -1, &rect, DT_WORDBREAK);
    int differing = 0;
    int dark = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows follow each other without padding, so pixel (x, y) is at y * width + x; with a
            // width of 33, (2, 1) is at 35. The value is compared directly with a COLORREF, so
            // both must use the same byte order.
            const uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
            differing += pixel != GetPixel(dc, x, y);
            // Counts pure black, the text colour. Two blank pictures would also show no
            // difference, so the test asks for more than 20 such pixels as proof that text was
            // drawn.
            dark += pixel == 0;
        }
    }
    // The old objects go back in first, because GDI does not delete a bitmap that is still
    // selected into a DC. The view font is only deselected: it belongs to the plug-in's resources
    // and is used again.
    SelectObject(dc, previousFont);
    SelectObject(dc, previousPicture);
    DeleteObject(picture);
    DeleteObject(face);
    DeleteDC(dc);
    ReleaseDC(window, windowDc);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 20);
}

TEST_F(MainDialogTest, TrackBoxesAndInputRadiosReachTheViewAndTheActiveChannel)
{
    ASSERT_TRUE(ChooseCommand());
    ShowWorkLayout();
    // The build leaves this at 1, so without the reset the check after the click would pass even
    // if the click did nothing.
    gData->view.needsRender = 0;
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemTrack2)));
    EXPECT_TRUE(State(kItemTrack2).on);
    // The focus ends on the first track box although the second was clicked.
    EXPECT_TRUE(State(kItemTrack1).focused);
    EXPECT_EQ(gData->view.needsRender, 1);

    // Right comes before left so that the left choice is seen to replace another value. The second
    // channel keeps its mixed input throughout, which shows that the radios reach only the active
    // channel.
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemRightRadio)));
    EXPECT_EQ(gData->channels[0].input, kInputRight);
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLeftRadio)));
    EXPECT_EQ(gData->channels[0].input, kInputLeft);
    EXPECT_EQ(gData->channels[1].input, kInputMixed);
}

// Stopping must undo what ShowWorkLayout() set up: the flag falls to 0, the width returns to the
// 298 of the first opening, and the load button replaces the waveform view. The stop button also
// disables itself, as there is nothing left to stop.
TEST_F(MainDialogTest, StopTactlineReturnsToTheSourceLayout)
{
    ASSERT_TRUE(ChooseCommand());
    ShowWorkLayout();
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
    EXPECT_EQ(gData->soundReady, 0);
    const host::adm::DialogState state = Describe(MainDialog());
    EXPECT_EQ(state.bounds.right - state.bounds.left, 298);
    EXPECT_FALSE(FindState(state, kItemStopTactline)->enabled);
    EXPECT_TRUE(FindState(state, kItemLoad)->visible);
    EXPECT_FALSE(FindState(state, kItemWaveformView)->visible);
}

}  // namespace
}  // namespace plugin_test
