// Dialogs: creation options, title, visibility and activation, sizes within limits with the
// bounds-changed notification, item coordinates on the screen.
#include "adm_test_support.h"

namespace adm_test {
namespace {

// Checks the toolkit's dialogs through the suite calls a plug-in makes, and through host::adm
// calls that stand for a person's actions. LogDialogNotify runs the default handling, then logs
// the notification type and the dialog's current size, so a test can compare the whole sequence at
// once. The log is shared, and the AdmTest fixture clears it before each test.
void LogDialogNotify(ADMDialogRef dialog, ADMNotifierRef notifier)
{
    S().dialog->DefaultNotify(dialog, notifier);
    ADMRect r{};
    S().dialog->GetLocalRect(dialog, &r);
    Log().push_back(NotifierType(notifier) + " " + std::to_string(r.right) + "x" + std::to_string(r.bottom) +
                    (S().notifier->GetItem(notifier) ? " with item" : ""));
}

TEST_F(AdmTest, DialogsAreTopLevelWindowsShownUnlessCreatedHidden)
{
    ADMDialogRef hidden = S().dialog->Create("Tactline", 0, kADMFloatingDialogStyle, nullptr, nullptr,
                                             kADMHiddenDialogOption);
    // Differs from the first dialog in passing 0 as its options, which is why it is expected to be
    // visible without a Show call.
    ADMDialogRef shown = S().dialog->Create("Stand By...", 0, kADMNoticeFloatingDialogStyle, nullptr, nullptr, 0);
    EXPECT_FALSE(S().dialog->IsVisible(hidden));
    EXPECT_TRUE(S().dialog->IsVisible(shown));
    EXPECT_EQ(GetParent(S().dialog->GetWindowRef(hidden)), nullptr);

    char text[64];
    S().dialog->GetText(hidden, text, sizeof text);
    EXPECT_STREQ(text, "Tactline") << "the name is the first title";
    S().dialog->SetText(hidden, "Velmora");
    S().dialog->GetText(hidden, text, sizeof text);
    EXPECT_STREQ(text, "Velmora");
    // SetText changes only the title: the name given to Create must still read back.
    S().dialog->GetName(hidden, text, sizeof text);
    EXPECT_STREQ(text, "Tactline");

    S().dialog->Activate(hidden, true);
    S().dialog->Show(hidden, true);
    EXPECT_TRUE(S().dialog->IsActive(hidden));
    // Activating one dialog must leave the other inactive, although both are visible by now.
    EXPECT_FALSE(S().dialog->IsActive(shown));
    S().dialog->Activate(hidden, false);
    S().dialog->Show(hidden, false);
    EXPECT_FALSE(S().dialog->IsActive(hidden));
    EXPECT_FALSE(S().dialog->IsVisible(hidden));
}

TEST_F(AdmTest, SizesStayWithinTheLimitsAndEachChangeNotifiesTheBounds)
{
    ADMDialogRef dialog = S().dialog->Create("Velmora Tactline -- Stream Selection", 0,
                                             kADMResizingFloatingDialogStyle, nullptr, nullptr, 0);
    S().dialog->SetMinWidth(dialog, 100);
    S().dialog->SetMinHeight(dialog, 100);
    S().dialog->SetMaxWidth(dialog, 400);
    S().dialog->SetMaxHeight(dialog, 600);
    // Set after the limits, so the expected log starts with the Size call.
    S().dialog->SetNotifyProc(dialog, LogDialogNotify);
    S().dialog->Size(dialog, 250, 200);
    ASSERT_TRUE(host::adm::ResizeDialog(dialog, 300, 400));
    // Both sides are out of range: the width 50 is raised to the minimum 100 and the height 900 is
    // cut to the maximum 600, hence 100x600 in the log.
    ASSERT_TRUE(host::adm::ResizeDialog(dialog, 50, 900));
    // A move leaves the size alone, and the exact comparison below fails if it adds a line.
    S().dialog->Move(dialog, 10, 10);
    EXPECT_EQ(Log(), (std::vector<std::string>{kADMBoundsChangedNotifier " 250x200",
                                               kADMBoundsChangedNotifier " 300x400",
                                               kADMBoundsChangedNotifier " 100x600"}));
    EXPECT_EQ(S().dialog->GetMaxHeight(dialog), 600);

    // MakeDialog's default style is not the resizing one, so the request must be refused, not
    // clamped.
    ADMDialogRef fixed = MakeDialog("Fixed");
    EXPECT_FALSE(host::adm::ResizeDialog(fixed, 200, 200)) << "a person cannot resize a fixed dialog";
}

TEST_F(AdmTest, ItemPointsConvertToTheScreenThroughTheDialogsPosition)
{
    ADMDialogRef dialog = MakeDialog();
    S().dialog->Move(dialog, 100, 50);
    ADMItemRef item = MakeItem(dialog, 111, kADMFrameType, Rect(150, 156, 534, 346));
    ADMPoint p{3, 4};
    // Dialog position, item origin and point add up: 100 + 150 + 3 = 253 across and 50 + 156 + 4 =
    // 210 down. The way back must restore 3 and 4.
    S().item->LocalToScreenPoint(item, &p);
    EXPECT_EQ(p.x, 253);
    EXPECT_EQ(p.y, 210);
    S().item->ScreenToLocalPoint(item, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);

    const ADMRect moved = Rect(150, 4, 534, 154);
    S().item->SetBoundsRect(item, &moved);
    ADMRect r{};
    S().item->GetBoundsRect(item, &r);
    EXPECT_EQ(r.bottom, 154);
    // The local rectangle carries the size, not the position: 534 - 150 = 384 wide and 154 - 4 =
    // 150 high. The item's window must have followed.
    S().item->GetLocalRect(item, &r);
    EXPECT_EQ(r.right, 384);
    EXPECT_EQ(r.bottom, 150);
    RECT window{};
    GetClientRect(S().item->GetWindowRef(item), &window);
    EXPECT_EQ(window.bottom, 150);
}

// Each refusal is tested with the other obstacles removed, so the error names the one that is
// left. The empty log at the end shows that no refused click reached the item's notifier.
TEST_F(AdmTest, HiddenItemsAndDisabledItemsCannotBeDriven)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef button = MakeItem(dialog, 1, kADMTextPushButtonType, Rect(0, 0, 60, 20), "Go");
    S().item->Show(button, false);
    EXPECT_FALSE(S().item->IsVisible(button));
    host::adm::Outcome o = host::adm::Click(button);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.error, "item 1 (ADM Text Push Button Type) is hidden");
    S().item->Show(button, true);
    S().item->Enable(button, false);
    EXPECT_EQ(host::adm::Click(button).error, "item 1 (ADM Text Push Button Type) is disabled");
    S().item->Enable(button, true);
    S().dialog->Show(dialog, false);
    EXPECT_EQ(host::adm::Click(button).error, "item 1 (ADM Text Push Button Type) is in a hidden dialog");
    EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace adm_test
