// The progress window "Stand By...".
#include <string>

#include "plugin/dialog/progress.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

// Enters the plug-in without choosing its menu command, so each test starts with no dialog at all
// and can observe the progress window being made.
class ProgressTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
    }

    // A snapshot, not a live view: take it again after every call that changes the window. The
    // window must exist by then.
    host::adm::DialogState Window() const { return Describe(gData->dialogs.progressDialog); }

    static int Width(const host::adm::DialogState& s) { return s.bounds.right - s.bounds.left; }
    static int Height(const host::adm::DialogState& s) { return s.bounds.bottom - s.bounds.top; }
};

TEST_F(ProgressTest, TheWindowIsMadeOnFirstUseAndSizedForItsBar)
{
    // Closing before any message was set must be harmless and must not create the window.
    CloseProgress();
    EXPECT_EQ(gData->dialogs.progressDialog, nullptr);
    EXPECT_TRUE(host::adm::Dialogs().empty());

    SetProgressMessage("Preforming Sound Analysis", true);
    host::adm::DialogState s = Window();
    EXPECT_EQ(s.name, "Stand By...");
    EXPECT_EQ(s.style, kADMNoticeFloatingDialogStyle);
    // Setting a message makes and fills the window but leaves it hidden; it is seen as visible
    // only after OpenProgress.
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(Width(s), 200);
    EXPECT_EQ(Height(s), 45);
    const host::adm::ItemState* text = FindState(s, kProgressTextId);
    const host::adm::ItemState* bar = FindState(s, kProgressBarId);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(text->text, "Preforming Sound Analysis");
    EXPECT_EQ(text->justify, 1);
    EXPECT_EQ(bar->kind, kADMProgressBarType);
    EXPECT_EQ(bar->value, 0.0);
    EXPECT_EQ(bar->minimum, 0.0);
    EXPECT_EQ(bar->maximum, 1.0);

    OpenProgress();
    SetProgressValue(0.25f);
    // Replacing the snapshot invalidates text and bar, which point into its items, so later checks
    // look the items up again.
    s = Window();
    EXPECT_TRUE(s.visible);
    // 0.25 is exact in binary, so the float passed in compares equal to the stored value.
    EXPECT_EQ(FindState(s, kProgressBarId)->value, 0.25);

    // A text without a bar: the bar lies outside the shrunk window.
    SetProgressMessage("Loading Stereo Into Memory...", false);
    s = Window();
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(Height(s), 25);
    EXPECT_GE(FindState(s, kProgressBarId)->bounds.top, Height(s));
    EXPECT_EQ(FindState(s, kProgressTextId)->text, "Loading Stereo Into Memory...");

    CloseProgress();
    s = Window();
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(FindState(s, kProgressTextId)->text, "Loading Stereo Into Memory...");
    // Made once: the same window serves the next message.
    ADMDialogRef made = gData->dialogs.progressDialog;
    SetProgressMessage("Creating Keyframes...", true);
    EXPECT_EQ(gData->dialogs.progressDialog, made);
    // The bar stood at 0.25 earlier; a new message with a bar must not inherit that progress.
    EXPECT_EQ(FindState(Window(), kProgressBarId)->value, 0.0);
}

}  // namespace
}  // namespace plugin_test
