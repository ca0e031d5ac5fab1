// Item kinds under scripted input: what each kind does with presses, drags, keys and typing, which
// notifications it sends, and radio groups.
#include <cctype>
#include <functional>

#include "adm_test_support.h"

namespace adm_test {
namespace {

using host::adm::Click;
using host::adm::Drag;
using host::adm::Key;
using host::adm::Press;
using host::adm::Release;
using host::adm::Type;

// The macro is a string literal that the compiler joins to the text before it. The line names item
// 1, so a row of kKindCases can use it only because InputChangesStateAndNotifies gives its item
// that id.
const std::string kChanged = "notify 1 " kADMUserChangedNotifier;

// One row is one test: setUp prepares the item, act plays the input, notifications is the whole
// expected log in order, and check looks at the state left behind. setUp and check may be null and
// are then skipped; act is called without a test, so each row must have one.
struct KindCase {
    const char* name;
    ADMItemType kind;
    ADMRect bounds;
    std::function<void(ADMItemRef)> setUp;
    std::function<void(ADMItemRef)> act;
    std::vector<std::string> notifications;
    std::function<void(ADMItemRef)> check;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in KindCase's namespace. Without it a failure would show the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Sliders of 107 pixels map x to the value x - 3 over 0..100.
const ADMRect kSlider = Rect(10, 10, 117, 18);
// Mouse points in the rows count from the item's own corner, not the dialog's. The item is 18
// pixels high, so y 3 falls on the up arrow and y 14 on the down arrow.
const ADMRect kSpin = Rect(10, 10, 70, 28);  // arrows at x 47..57: up above y 9, down below

// The rows copy kChanged, kSlider and kSpin while the file's globals are being initialised, so
// those must stay defined above this table. An empty notifications list is a check too: the input
// must then log nothing.
const KindCase kKindCases[] = {
    {"push button click notifies", kADMTextPushButtonType, Rect(10, 10, 80, 30), nullptr,
     [](ADMItemRef i) { Click(i); }, {kChanged}, nullptr},
    {"push button released outside does nothing", kADMTextPushButtonType, Rect(10, 10, 80, 30), nullptr,
     [](ADMItemRef i) {
         // The press lands inside the 70 pixel wide button, then the pointer leaves it before the
         // release at x 200, which must cancel the click.
         Press(i, {5, 5});
         host::adm::MoveMouse(i, {200, 5});
         Release(i, {200, 5});
     },
     {}, nullptr},
    {"push button space bar notifies", kADMTextPushButtonType, Rect(10, 10, 80, 30), nullptr,
     [](ADMItemRef i) { Key(i, VK_SPACE); }, {kChanged}, nullptr},
    {"check box click toggles", kADMTextCheckBoxType, Rect(10, 10, 100, 26), nullptr,
     [](ADMItemRef i) { Click(i); }, {kChanged},
     [](ADMItemRef i) { EXPECT_TRUE(S().item->GetBooleanValue(i)); }},
    {"check box second click turns it off", kADMTextCheckBoxType, Rect(10, 10, 100, 26),
     [](ADMItemRef i) { S().item->SetBooleanValue(i, true); }, [](ADMItemRef i) { Click(i); }, {kChanged},
     [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 0); }},
    {"slider click jumps to the point", kADMSliderType, kSlider, nullptr,
     [](ADMItemRef i) { Click(i, ADMPoint{53, 4}); }, {kChanged},
     [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 50); }},
    {"slider drag notifies once, at the release", kADMSliderType, kSlider, nullptr,
     [](ADMItemRef i) { Drag(i, {13, 4}, {83, 4}, 5); }, {kChanged},
     [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 80); }},
    {"slider drag beyond the end stops at the maximum", kADMSliderType, kSlider, nullptr,
     [](ADMItemRef i) { Drag(i, {13, 4}, {400, 4}); }, {kChanged},
     [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 100); }},
    {"slider click on its own value does not notify", kADMSliderType, kSlider,
     [](ADMItemRef i) { S().item->SetIntValue(i, 20); }, [](ADMItemRef i) { Click(i, ADMPoint{23, 4}); }, {},
     [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 20); }},
    {"slider arrow keys move by the small step", kADMSliderType, kSlider,
     [](ADMItemRef i) {
         // The keys below take the value from 20 to 25, 30 and back to 25. Each key press changes
         // the value and so must notify by itself.
         S().item->SetIntValue(i, 20);
         S().item->SetSmallIncrement(i, 5);
     },
     [](ADMItemRef i) {
         Key(i, VK_RIGHT);
         Key(i, VK_RIGHT);
         Key(i, VK_LEFT);
     },
     {kChanged, kChanged, kChanged}, [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 25); }},
    {"spin edit arrows step and stop at the maximum", kADMSpinEditType, kSpin,
     [](ADMItemRef i) {
         S().item->SetMaxIntValue(i, 10);
         S().item->SetIntValue(i, 8);
         // With a step of 1.5 the value meets the maximum part way through a step: 8, 9.5, then
         // 10. The shortened second step is still a change and notifies; the third click changes
         // nothing, which leaves two log lines for three clicks.
         S().item->SetSmallIncrement(i, 1.5f);
     },
     [](ADMItemRef i) {
         Click(i, ADMPoint{52, 3});  // 9.5
         Click(i, ADMPoint{52, 3});  // 11 is clamped to 10
         Click(i, ADMPoint{52, 3});  // stays 10: no notification
     },
     {kChanged, kChanged}, [](ADMItemRef i) { EXPECT_FLOAT_EQ(S().item->GetFloatValue(i), 10); }},
    {"spin edit down arrow", kADMSpinEditType, kSpin, nullptr, [](ADMItemRef i) { Click(i, ADMPoint{52, 14}); },
     {kChanged}, [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), -1); }},
    {"spin edit typed number and Return", kADMSpinEditType, kSpin, [](ADMItemRef i) { S().item->SetIntValue(i, 5); },
     [](ADMItemRef i) {
         Type(i, "17");  // the first character replaces the whole text
         // Return commits the number. The typed characters must not notify on their own, so the
         // log holds one line, not one for each digit.
         Key(i, VK_RETURN);
     },
     {kChanged}, [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 17); }},
    {"spin edit typed number beyond the maximum is clamped", kADMSpinEditType, kSpin,
     [](ADMItemRef i) { S().item->SetMaxIntValue(i, 100); },
     [](ADMItemRef i) {
         Type(i, "500");
         Key(i, VK_RETURN);
     },
     {kChanged}, [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 100); }},
    {"spin edit unreadable text reverts", kADMSpinEditType, kSpin, [](ADMItemRef i) { S().item->SetIntValue(i, 5); },
     [](ADMItemRef i) {
         // The value starts at 5, not 0, so that going back to the old value can be told apart
         // from reading the text as zero.
         Type(i, "abc");
         Key(i, VK_RETURN);
     },
     {}, [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 5); }},
    {"spin edit backspace edits the typed text", kADMSpinEditType, kSpin, nullptr,
     [](ADMItemRef i) {
         Type(i, "123");
         // Backspace takes the 3 off "123", so Return commits 12.
         Key(i, VK_BACK);
         Key(i, VK_RETURN);
     },
     {kChanged}, [](ADMItemRef i) { EXPECT_EQ(S().item->GetIntValue(i), 12); }},
    {"spin edit number field shows decimals", kADMSpinEditType, kSpin,
     [](ADMItemRef i) {
         S().item->SetItemStyle(i, 4);
         // 0.1f is not exactly one tenth, so the text compared below also shows that the field
         // rounds what it displays.
         S().item->SetSmallIncrement(i, 0.1f);
     },
     [](ADMItemRef i) { Click(i, ADMPoint{52, 3}); }, {kChanged},
     [](ADMItemRef i) {
         char text[32];
         S().item->GetText(i, text, sizeof text);
         EXPECT_STREQ(text, "0.1");
     }},
    {"static text ignores the mouse", kADMTextStaticType, Rect(10, 10, 80, 24), nullptr,
     [](ADMItemRef i) { Click(i); }, {}, nullptr},
    {"frame ignores the mouse", kADMFrameType, Rect(10, 10, 80, 60), nullptr, [](ADMItemRef i) { Click(i); }, {},
     nullptr},
    {"progress bar ignores the mouse", kADMProgressBarType, Rect(10, 10, 80, 24), nullptr,
     [](ADMItemRef i) { Click(i); }, {}, nullptr},
    {"disabled check box ignores even raw messages", kADMTextCheckBoxType, Rect(10, 10, 100, 26),
     [](ADMItemRef i) { S().item->Enable(i, false); },
     [](ADMItemRef i) {
         // The messages go straight to the item's window, past the Click helper, so the item
         // itself has to refuse them while it is disabled.
         HWND w = S().item->GetWindowRef(i);
         SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
     },
     {}, [](ADMItemRef i) { EXPECT_FALSE(S().item->GetBooleanValue(i)); }},
};

// Joins the clean-up in AdmTest to the table: every row runs as its own test, with an empty log
// and its own dialog.
class KindBehaviour : public AdmTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindBehaviour, InputChangesStateAndNotifies)
{
    const KindCase& c = GetParam();
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef item = MakeItem(dialog, 1, c.kind, c.bounds, "Item");
    // The log is not cleared after this, so a notification sent by setUp would fail the comparison
    // below as well.
    if (c.setUp) c.setUp(item);
    c.act(item);
    EXPECT_EQ(Log(), c.notifications);
    if (c.check) c.check(item);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindBehaviour, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "slider click jumps to the point" becomes
                             // slider_click_jumps_to_the_point. Two rows whose names differ only
                             // in punctuation would collide. The cast is needed because
                             // std::isalnum is undefined for negative char values.
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(AdmTest, RadiosInOneFrameFormAGroupAndEachChangeIsNotified)
{
    ADMDialogRef dialog = MakeDialog();
    MakeItem(dialog, 10, kADMFrameType, Rect(0, 0, 100, 80), "A");
    ADMItemRef a1 = MakeItem(dialog, 11, kADMTextRadioButtonType, Rect(4, 14, 96, 26), "A1");
    ADMItemRef a2 = MakeItem(dialog, 12, kADMTextRadioButtonType, Rect(4, 28, 96, 40), "A2");
    ADMItemRef a3 = MakeItem(dialog, 13, kADMTextRadioButtonType, Rect(4, 42, 96, 54), "A3");
    MakeItem(dialog, 20, kADMFrameType, Rect(100, 0, 200, 80), "B");
    ADMItemRef b1 = MakeItem(dialog, 21, kADMTextRadioButtonType, Rect(104, 14, 196, 26), "B1");
    // One radio is on in each frame before the click. The log is not cleared afterwards, so the
    // next comparison also requires these two calls to send nothing.
    S().item->SetBooleanValue(a1, true);
    S().item->SetBooleanValue(b1, true);

    ASSERT_TRUE(Click(a3));
    // The clicked radio reports first, then the one it turned off. A2 was off before and after, so
    // it has no line.
    EXPECT_EQ(Log(), (std::vector<std::string>{"notify 13 " kADMUserChangedNotifier,
                                               "notify 11 " kADMUserChangedNotifier}));
    EXPECT_FALSE(S().item->GetBooleanValue(a1));
    EXPECT_FALSE(S().item->GetBooleanValue(a2));
    EXPECT_TRUE(S().item->GetBooleanValue(a3));
    EXPECT_TRUE(S().item->GetBooleanValue(b1)) << "another frame's radio is another group";

    // The radios lie above their frame: a click at the point reaches them, not the frame.
    const POINT inA2{20, 34};
    // The point (20, 34) lies in both frame A and A2, so the window found depends on which of them
    // is on top.
    EXPECT_EQ(ChildWindowFromPoint(S().dialog->GetWindowRef(dialog), inA2), S().item->GetWindowRef(a2));

    Log().clear();
    ASSERT_TRUE(Click(a3));
    EXPECT_TRUE(Log().empty()) << "a click on the radio that is on changes nothing";
    // Check must report failure here: a radio goes off only when another in its group goes on.
    EXPECT_FALSE(host::adm::Check(a3, false)) << "a radio cannot be clicked off";
}

TEST_F(AdmTest, LeavingASpinEditCommitsTheTypedNumberThenNotifiesDeactivation)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef spin = MakeItem(dialog, 1, kADMSpinEditType, kSpin);
    ADMItemRef button = MakeItem(dialog, 2, kADMTextPushButtonType, Rect(100, 10, 160, 30), "OK");

    // No Return is typed, so the 12 can reach the item's value only through the loss of focus.
    Type(spin, "12");
    ASSERT_TRUE(host::adm::FocusOut(spin));
    EXPECT_EQ(Log(), (std::vector<std::string>{kChanged, "notify 1 " kADMDeactivateTextNotifier}));
    EXPECT_EQ(S().item->GetIntValue(spin), 12);

    Log().clear();
    // FocusOut has already left the field, so it is made active again to be left a second time,
    // now with nothing typed.
    S().item->Activate(spin, true);
    host::adm::FocusOut(spin);
    EXPECT_EQ(Log(), (std::vector<std::string>{"notify 1 " kADMDeactivateTextNotifier}))
        << "leaving without a change only deactivates";

    // A click elsewhere takes the focus before the clicked item acts.
    Log().clear();
    // 3 differs from the committed 12. Typing the same number again would be no change, and the
    // first expected line would be missing.
    Type(spin, "3");
    Click(button);
    EXPECT_EQ(Log(), (std::vector<std::string>{kChanged, "notify 1 " kADMDeactivateTextNotifier,
                                               "notify 2 " kADMUserChangedNotifier}));
}

// Tab and Shift+Tab walk the dialog's controls in creation order, wrapping around, past static
// texts, frames, hidden and disabled items and the radios that are off; the field left commits
// what was typed into it, and typing goes on in the field reached.
TEST_F(AdmTest, TabAndShiftTabMoveTheFocusBetweenTheControls)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef first = MakeItem(dialog, 1, kADMSpinEditType, kSpin);
    MakeItem(dialog, 2, kADMTextStaticType, Rect(0, 30, 60, 45), "Label");
    ADMItemRef hidden = MakeItem(dialog, 3, kADMSpinEditType, Rect(0, 50, 60, 68));
    ADMItemRef disabled = MakeItem(dialog, 4, kADMTextCheckBoxType, Rect(0, 70, 60, 85));
    ADMItemRef radioOff = MakeItem(dialog, 5, kADMTextRadioButtonType, Rect(70, 70, 130, 85));
    ADMItemRef radioOn = MakeItem(dialog, 6, kADMTextRadioButtonType, Rect(70, 90, 130, 105));
    ADMItemRef second = MakeItem(dialog, 7, kADMSpinEditType, Rect(0, 110, 60, 128));
    S().item->Show(hidden, false);
    S().item->Enable(disabled, false);
    S().item->SetBooleanValue(radioOn, true);
    const auto window = [](ADMItemRef item) { return S().item->GetWindowRef(item); };
    const auto tab = [](bool shift) {
        // The key goes to the window that has the focus at the press. Tab then moves the focus, so
        // the releases ask for it again. Shift is pressed before Tab and released after it; left
        // down, it would turn the next forward Tab into a backward one.
        HWND focus = GetFocus();
        if (shift) SendMessageA(focus, WM_KEYDOWN, VK_SHIFT, 1);
        SendMessageA(focus, WM_KEYDOWN, VK_TAB, 1);
        SendMessageA(GetFocus(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
        if (shift) SendMessageA(GetFocus(), WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
    };
    // The text is left uncommitted so that the value 77 read after the Tab proves that Tab commits
    // it.
    Type(first, "77");
    tab(false);
    EXPECT_EQ(S().item->GetIntValue(first), 77);
    // From item 1 the focus passes the label, the hidden field, the disabled check box and the
    // radio that is off, and stops at item 6.
    EXPECT_EQ(GetFocus(), window(radioOn));
    EXPECT_NE(GetFocus(), window(radioOff));
    tab(false);
    EXPECT_EQ(GetFocus(), window(second));
    // Sent to whatever has the focus, not to a named item, which shows that typing follows the Tab
    // without a click.
    SendMessageA(GetFocus(), WM_CHAR, '5', 1);
    tab(false);  // wraps around to the first field
    EXPECT_EQ(GetFocus(), window(first));
    EXPECT_EQ(S().item->GetIntValue(second), 5);
    // Coming back to the first field must not disturb the value committed when it was left.
    EXPECT_EQ(S().item->GetIntValue(first), 77);
    // Going back from the first control wraps around to the last one, item 7.
    tab(true);  // and back
    EXPECT_EQ(GetFocus(), window(second));
    tab(true);
    EXPECT_EQ(GetFocus(), window(radioOn));
}

TEST_F(AdmTest, SettingAStateThroughTheSuitesNeverNotifies)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef check = MakeItem(dialog, 1, kADMTextCheckBoxType, Rect(0, 0, 80, 16));
    ADMItemRef slider = MakeItem(dialog, 2, kADMSliderType, kSlider);
    ADMItemRef spin = MakeItem(dialog, 3, kADMSpinEditType, Rect(0, 40, 60, 58));
    S().item->SetBooleanValue(check, true);
    S().item->SetMinIntValue(slider, 1);
    S().item->SetMaxIntValue(slider, 56);
    // 80 lies above the maximum set just before, so the slider must hold 56.
    S().item->SetIntValue(slider, 80);
    S().item->SetText(spin, "7");
    // Messages still waiting in the queue are handled before the log is read, so a notification
    // that arrives late would be caught too.
    winlite::PumpMessages();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(S().item->GetIntValue(slider), 56) << "values stay within the range";
    EXPECT_EQ(S().item->GetIntValue(spin), 7) << "a spin edit's text sets its value";
}

TEST_F(AdmTest, ProgressBarKeepsItsFloatValueWithinItsRange)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef bar = MakeItem(dialog, 2, kADMProgressBarType, Rect(0, 27, 200, 43));
    S().item->SetMinFloatValue(bar, 0.0f);
    S().item->SetMaxFloatValue(bar, 1.0f);
    // A fraction inside the range must come back as it was set; an item that kept whole numbers
    // would lose it.
    S().item->SetFloatValue(bar, 0.25f);
    EXPECT_FLOAT_EQ(S().item->GetFloatValue(bar), 0.25f);
    // 1.5 is above the maximum of 1, so the bar stops at 1 instead of refusing the call and
    // keeping 0.25.
    S().item->SetFloatValue(bar, 1.5f);
    EXPECT_FLOAT_EQ(S().item->GetFloatValue(bar), 1.0f);
}

}  // namespace
}  // namespace adm_test
