// The progress window "Stand By...".
#include <algorithm>
#include <string>
#include <vector>

#include "plugin/core/progress.h"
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

// What the progress window shows while a load and its analysis keep the host busy, as a live
// presenter sees it: each time the window is repainted at once, its picture. Every picture shows
// a text; during the analysis the bar fills picture by picture.
TEST_F(ProgressTest, TheWindowIsRepaintedWithItsTextAndBarWhileTheWorkRuns)
{
    struct Shot {
        bool text;    // dark ink in the text's row
        int filled;   // highlighted pixels in the bar's row, -1 when the bar is outside the window
    };
    std::vector<Shot> shots;
    winlite::SetUpdateListener([&](HWND top) {
        if (!gData->dialogs.progressDialog ||
            top != gData->adm.dialog->GetWindowRef(gData->dialogs.progressDialog)) {
            return;
        }
        winlite::Image image;
        ASSERT_TRUE(winlite::CaptureWindow(top, image));
        Shot shot{false, -1};
        for (int x = 0; x < image.width; ++x) {
            shot.text = shot.text || image.pixels[static_cast<size_t>(15 * image.width + x)] == 0;
        }
        if (image.height > 35) {
            shot.filled = 0;
            for (int x = 0; x < image.width; ++x) {
                shot.filled += image.pixels[static_cast<size_t>(35 * image.width + x)] ==
                               RGB(10, 36, 106);
            }
        }
        shots.push_back(shot);
    });
    ASSERT_TRUE(ChooseCommand());
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), true));
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
    winlite::PumpMessages();
    winlite::SetUpdateListener({});
    ASSERT_EQ(gData->soundReady, 1);
    ASSERT_GE(shots.size(), 4u);
    std::vector<int> fills;
    for (const Shot& shot : shots) {
        if (shot.filled >= 0) {
            fills.push_back(shot.filled);
        }
    }
    // The loading texts first, without a bar, each shown with its ink.
    EXPECT_EQ(shots.front().filled, -1);
    for (const Shot& shot : shots) {
        EXPECT_TRUE(shot.text);
    }
    // Both renderings are analysed, each filling the bar from its start to its end.
    ASSERT_GE(fills.size(), 10u);
    int rises = 0;
    for (size_t i = 1; i < fills.size(); ++i) {
        rises += fills[i] > fills[i - 1];
    }
    EXPECT_GE(rises, 8);
    EXPECT_GE(*std::max_element(fills.begin(), fills.end()), 190);
}

}  // namespace
}  // namespace plugin_test
