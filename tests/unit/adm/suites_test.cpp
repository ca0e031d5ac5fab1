// The suites the toolkit serves, the alert, and handles that are null, dead or of another kind.
#include <cstddef>
#include <functional>

#include "adm_test_support.h"

namespace adm_test {
namespace {

// The size check makes the table exhaustive in both directions: a row the host does not serve
// fails the lookup, and a suite the host gains without a row here fails the count of ten.
TEST(AdmSuites, EveryAcquiredPairIsServedAndNothingElse)
{
    // The key is the pair, not the name: "ADM Basic Suite" has two rows, because its versions 2
    // and 8 are served side by side.
    const std::pair<const char*, int> served[] = {
        {"ADM Dialog Suite", 5},    {"ADM Entry Suite", 2},         {"ADM Item Suite", 5},
        {"ADM List Suite", 2},      {"ADM Tracker Suite", 1},       {"ADM Hierarchy List Suite", 3},
        {"ADM List Entry Suite", 4}, {"ADM Notifier Suite", 2},     {"ADM Basic Suite", 2},
        {"ADM Basic Suite", 8},
    };
    for (const auto& [name, version] : served) EXPECT_NE(host::adm::FindSuite(name, version), nullptr) << name;
    EXPECT_EQ(host::adm::Suites().size(), std::size(served));
    // A known name with another version, an unknown name and a known pair in lower case must all
    // give null, so the match is exact, case-sensitive and never falls back to a neighbouring
    // version.
    EXPECT_EQ(host::adm::FindSuite("ADM Dialog Suite", 4), nullptr);
    EXPECT_EQ(host::adm::FindSuite("ADM Drawer Suite", 1), nullptr);
    EXPECT_EQ(host::adm::FindSuite("adm dialog suite", 5), nullptr);
}

TEST(AdmSuites, TheBasicSuitesThirdFunctionSignalsAnAlert)
{
    // The transcript outlives a single test, so lines left by an earlier one would break the exact
    // comparison at the end.
    winlite::ClearTranscript();
    // The plug-in calls version 8's third function, which takes and returns nothing.
    static_assert(offsetof(ADMBasicSuite8, Beep) == 2 * sizeof(void*));
    // FindSuite returns an untyped pointer. The struct in the cast has to match the version asked
    // for, or the call would go through the wrong slot.
    static_cast<const ADMBasicSuite8*>(host::adm::FindSuite("ADM Basic Suite", 8))->Beep();
    static_cast<const ADMBasicSuite2*>(host::adm::FindSuite("ADM Basic Suite", 2))->Beep();
    S().basic->MessageAlert("Say \"no\"");
    // Both Beep calls log a bare word. The message is logged in quotes, with its own quotes
    // escaped by backslashes.
    EXPECT_EQ(winlite::Transcript(), (std::vector<std::string>{"alert", "alert", "alert \"Say \\\"no\\\"\""}));
}

class DeadHandles : public AdmTest {};

TEST_F(DeadHandles, NullDeadAndForeignHandlesAreRefusedWithoutACrash)
{
    // The set-up keeps handles past the end of their objects on purpose, each killed by a
    // different route: an entry removed, a child list deleted, an item destroyed, a whole dialog
    // destroyed.
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef popup = MakeItem(dialog, 1, kADMScrollingPopupListType, Rect(0, 0, 100, 21));
    ADMListRef list = S().item->GetList(popup);
    ADMEntryRef removed = S().list->InsertEntry(list, 0);
    S().list->RemoveEntry(list, 0);
    ADMItemRef tree = MakeItem(dialog, 2, kADMHierarchyListBoxType, Rect(0, 30, 100, 130));
    ADMListEntryRef parent = S().tree->InsertEntry(S().item->GetHierarchyList(tree), 0);
    ADMHierarchyListRef deletedList = S().treeEntry->CreateChildList(parent);
    ADMListEntryRef orphan = S().tree->InsertEntry(deletedList, 0);
    // Deleting the list must also end the entries inside it, so deletedList and orphan are both
    // expected to be dead from here on.
    S().treeEntry->DeleteChildList(parent);
    ADMItemRef destroyedItem = MakeItem(dialog, 3, kADMTextStaticType, Rect(0, 140, 100, 156));
    S().item->Destroy(destroyedItem);
    ADMDialogRef destroyedDialog = MakeDialog("Gone");
    ADMItemRef itemOfDestroyedDialog = MakeItem(destroyedDialog, 4, kADMSliderType, Rect(0, 0, 50, 8));
    // The slider is never destroyed itself; its handle has to die together with the dialog that
    // holds it.
    S().dialog->Destroy(destroyedDialog);

    // The lambdas capture by reference and run only in the loop below, when all the handles above
    // have met their end. Where a call returns something, it must be the neutral value: null, 0 or
    // false.
    const std::function<void()> calls[] = {
        [&] { S().item->SetText(destroyedItem, "x"); },
        [&] { EXPECT_EQ(S().item->GetIntValue(itemOfDestroyedDialog), 0); },
        [&] { EXPECT_EQ(S().item->GetWindowRef(nullptr), nullptr); },
        [&] { S().item->Invalidate(itemOfDestroyedDialog); },
        [&] { EXPECT_EQ(S().dialog->GetWindowRef(destroyedDialog), nullptr); },
        [&] { S().dialog->Show(destroyedDialog, true); },
        [&] { EXPECT_EQ(S().dialog->CountItems(reinterpret_cast<ADMDialogRef>(popup)), 0); },  // an item as a dialog
        [&] { EXPECT_EQ(S().item->GetList(reinterpret_cast<ADMItemRef>(list)), nullptr); },   // a list as an item
        [&] { S().entry->SetText(removed, "x"); },
        [&] { EXPECT_EQ(S().entry->GetList(removed), nullptr); },
        [&] { EXPECT_EQ(S().list->InsertEntry(nullptr, 0), nullptr); },
        [&] { EXPECT_EQ(S().tree->NumberOfEntries(deletedList), 0); },
        [&] { EXPECT_EQ(S().treeEntry->GetHierarchyDepth(orphan), 0); },
        [&] { S().treeEntry->Select(orphan, true); },
        [&] { EXPECT_EQ(S().notifier->GetItem(nullptr), nullptr); },
        [&] { EXPECT_EQ(S().tracker->GetAction(nullptr), 0); },
        [&] { EXPECT_EQ(S().item->GetDrawerDC(nullptr), nullptr); },
        [&] { EXPECT_FALSE(S().item->DefaultTrack(destroyedItem, nullptr)); },
        [&] { S().item->Destroy(destroyedItem); },
        [&] { S().dialog->Destroy(destroyedDialog); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        // The counter is cumulative, so it is read around each call. Any increase passes, since
        // one call may be refused more than once.
        const size_t before = host::adm::RefusedCalls();
        calls[i]();
        EXPECT_GT(host::adm::RefusedCalls(), before) << "call " << i << " was not refused";
    }
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(S().item->GetWindowRef(destroyedItem))));
    EXPECT_NE(host::adm::LastRefusal().find("no live"), std::string::npos) << host::adm::LastRefusal();
    // The buffer starts with text in it, so a refused read that left it untouched would be
    // noticed.
    char text[8] = "stale";
    S().entry->GetText(removed, text, sizeof text);
    EXPECT_STREQ(text, "") << "a refused read leaves an empty text";
}

}  // namespace
}  // namespace adm_test
