// The driving helpers a script runner builds on: lookups by title, id and text, the description
// and its JSON, and setting items the way a person would.
#include <algorithm>

#include "adm_test_support.h"

namespace adm_test {
namespace {

// The procedure the spin edit's window had before Forwarding was put in front of it. Forwarding
// needs it for every message it passes on, so it is filled from the return value of
// SetWindowLongA, which is the procedure just replaced.
WNDPROC gSaved = nullptr;

// Hands every message on unchanged, so the item behaves as before while its window's procedure is
// no longer the one it was created with.
LRESULT CALLBACK Forwarding(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(gSaved, hwnd, message, wParam, lParam);
}

class DriveTest : public AdmTest {
protected:
    // The creation order matters: check box, spin edit, popup, slider and then the two labels
    // become items 0 to 5, and the description test reads the JSON by these indexes.
    void SetUp() override
    {
        AdmTest::SetUp();
        dialog_ = MakeDialog("Tactline", 400, 200);
        S().dialog->SetText(dialog_, "Velmora Tactline");
        // The check box and the spin edit share the ID 426, so that ID alone is ambiguous until
        // the kind is given or one of them is hidden.
        check_ = MakeItem(dialog_, 426, kADMTextCheckBoxType, Rect(0, 0, 140, 16), "Use Streams Current Value");
        spin_ = MakeItem(dialog_, 426, kADMSpinEditType, Rect(0, 20, 48, 38));
        popup_ = MakeItem(dialog_, 94, kADMScrollingPopupListType, Rect(0, 40, 126, 61), "Keyframe Value");
        slider_ = MakeItem(dialog_, 115, kADMSliderType, Rect(0, 70, 88, 78));
        // Two labels with the same text under different IDs make a lookup by this text ambiguous.
        MakeItem(dialog_, 165, kADMTextStaticType, Rect(150, 0, 200, 16), "Layer:");
        MakeItem(dialog_, 167, kADMTextStaticType, Rect(150, 20, 200, 36), "Layer:");
        ADMListRef list = S().item->GetList(popup_);
        // Both entries go in at index 0, so the later one ends on top: the list reads Basic (ID
        // 7), then Output to Keyframe (ID 3).
        for (const char* text : {"Output to Keyframe", "Basic"}) {
            ADMEntryRef e = S().list->InsertEntry(list, 0);
            S().entry->SetText(e, text);
            S().entry->SetID(e, text[0] == 'B' ? 7 : 3);
        }
        S().item->SetMinIntValue(slider_, 1);
        S().item->SetMaxIntValue(slider_, 56);
    }

    ADMDialogRef dialog_ = nullptr;
    ADMItemRef check_ = nullptr, spin_ = nullptr, popup_ = nullptr, slider_ = nullptr;
};

TEST_F(DriveTest, LookupsNameWhatTheyCannotTellApart)
{
    EXPECT_EQ(host::adm::FindDialog("Velmora Tactline").dialog, dialog_);
    EXPECT_EQ(host::adm::FindDialog("Tactline").dialog, dialog_) << "the name when no title matches";
    EXPECT_EQ(host::adm::FindDialog("Nothing").error, "no dialog titled \"Nothing\"");

    // An ambiguous lookup returns no item at all, and its error lists each candidate with its ID
    // and kind so that the caller can narrow the search.
    const host::adm::ItemLookup both = host::adm::FindItem(dialog_, 426);
    EXPECT_EQ(both.item, nullptr);
    EXPECT_EQ(both.error, "2 items match item 426: item 426 (ADM Text Check Box Type), item 426 (ADM Spin Edit Type)");
    EXPECT_EQ(host::adm::FindItem(dialog_, 426, kADMSpinEditType).item, spin_);
    S().item->Show(check_, false);
    EXPECT_EQ(host::adm::FindItem(dialog_, 426).item, spin_) << "the only visible one";
    EXPECT_EQ(host::adm::FindItem(dialog_, 999).error, "no item 999");

    EXPECT_EQ(host::adm::FindItemByText(dialog_, "Keyframe Value").item, popup_);
    // Items 165 and 167 both read "Layer:", so the lookup reports an error instead of settling for
    // the first match.
    EXPECT_FALSE(host::adm::FindItemByText(dialog_, "Layer:").error.empty());
}

TEST_F(DriveTest, SetValueActsAsAPersonWouldForEachKind)
{
    ASSERT_TRUE(host::adm::SetValue(spin_, "12.5"));
    EXPECT_FLOAT_EQ(S().item->GetFloatValue(spin_), 12.5f);
    ASSERT_TRUE(host::adm::SetValue(check_, "on"));
    EXPECT_TRUE(S().item->GetBooleanValue(check_));
    ASSERT_TRUE(host::adm::SetValue(popup_, "Output to Keyframe"));
    // A popup's integer value is the ID of the chosen entry, not its position: Output to Keyframe
    // stands at index 1 but gives 3, and "#0" picks the top entry, Basic, which gives 7.
    EXPECT_EQ(S().item->GetIntValue(popup_), 3);
    ASSERT_TRUE(host::adm::SetValue(popup_, "#0"));
    EXPECT_EQ(S().item->GetIntValue(popup_), 7);
    // Covers both ends of the range 1 to 56 and two values between. Each value differs from the
    // one before it, so each makes one notification, which is where the count of 4 below comes
    // from.
    for (int value : {28, 56, 1, 37}) {
        ASSERT_TRUE(host::adm::SetValue(slider_, std::to_string(value)));
        EXPECT_EQ(S().item->GetIntValue(slider_), value);
    }
    EXPECT_EQ(host::adm::SetValue(check_, "maybe").error,
              "item 426 (ADM Text Check Box Type): expected on or off, got \"maybe\"");
    // Every change was a person's: each one notified.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "notify 115 " kADMUserChangedNotifier), 4);
}

TEST_F(DriveTest, DescriptionCarriesStateEntriesAndReplacedWindowProcedures)
{
    S().item->SetTipString(popup_, "Sets the method used for applying the  keyframe value");
    host::adm::Choose(popup_, "Basic");
    // Replacing the procedure before Describe runs is what makes items[1] report
    // windowProcReplaced as true, while the untouched check box at items[0] reports false.
    gSaved = reinterpret_cast<WNDPROC>(
        SetWindowLongA(S().item->GetWindowRef(spin_), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Forwarding)));

    host::adm::DialogState state;
    ASSERT_TRUE(host::adm::Describe(dialog_, state));
    const nlohmann::json j = host::adm::ToJson(state);
    EXPECT_EQ(j["title"], "Velmora Tactline");
    EXPECT_EQ(j["name"], "Tactline");
    ASSERT_EQ(j["items"].size(), 6u);
    const nlohmann::json& popup = j["items"][2];
    EXPECT_EQ(popup["kind"], kADMScrollingPopupListType);
    EXPECT_EQ(popup["entries"][0], (nlohmann::json{{"text", "Basic"}, {"id", 7}, {"chosen", true}}));
    EXPECT_EQ(popup["tip"], "Sets the method used for applying the  keyframe value");
    EXPECT_EQ(j["items"][1]["windowProcReplaced"], true);
    EXPECT_EQ(j["items"][0]["windowProcReplaced"], false);
    EXPECT_EQ(j["items"][3]["minimum"], 1);
    EXPECT_EQ(j["items"][0]["bounds"], (nlohmann::json{0, 0, 140, 16}));

    // Messages through the procedure in front still reach the item.
    ASSERT_TRUE(host::adm::SetValue(spin_, "4"));
    // The new value can only arrive if Forwarding passes the input on to the saved procedure,
    // since the replacement is still in place here.
    EXPECT_EQ(S().item->GetIntValue(spin_), 4);
}

}  // namespace
}  // namespace adm_test
