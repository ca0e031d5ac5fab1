// Popup items: their entry lists, and the order in which a press reaches a window procedure placed
// in front of the item's, opens the list and notifies the choice.
#include "adm_test_support.h"
#include "host/adm/live.h"

namespace adm_test {
namespace {

// The popup's own procedure, saved when RefillingProc is placed in front of it. RefillingProc
// passes every message on to it, which is how the list gets opened at all.
WNDPROC gSavedProc = nullptr;

// Adds an entry with its text and ID. The ID matters to the tests because it is what the popup's
// integer value reports once the entry is chosen.
ADMEntryRef AddEntry(ADMListRef list, ADMInt32 index, const char* text, ADMInt32 id)
{
    ADMEntryRef entry = S().list->InsertEntry(list, index);
    S().entry->SetText(entry, text);
    S().entry->SetID(entry, id);
    return entry;
}

// Returns "(none)" when no entry is chosen, so a lost choice shows up in a comparison as a
// readable word rather than as a null entry.
std::string ChosenText(ADMItemRef popup)
{
    ADMEntryRef chosen = S().list->GetActiveEntry(S().item->GetList(popup));
    if (!chosen) return "(none)";
    char text[64];
    S().entry->GetText(chosen, text, sizeof text);
    return text;
}

// Reads the choice while the notification is running, so the logged text shows that the popup
// already holds the new entry when its notifier is called.
void LogChoice(ADMItemRef item, ADMNotifierRef)
{
    Log().push_back("notify chosen " + ChosenText(item));
}

// Stands for a plug-in's procedure in front of a popup: it refills the list on every press.
LRESULT CALLBACK RefillingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the press refills the list. This happens before the call to the saved procedure below,
    // so the list that opens already has the new entries.
    if (message == WM_LBUTTONDOWN) {
        Log().push_back("front press");
        ADMItemRef popup = nullptr;
        // A window procedure is given only the window handle, so the item is found by comparing
        // that handle with the window of every item in every dialog.
        for (ADMDialogRef d : host::adm::Dialogs()) {
            for (ADMInt32 i = 0; i < S().dialog->CountItems(d); ++i) {
                if (S().item->GetWindowRef(S().dialog->IndexItem(d, i)) == hwnd) popup = S().dialog->IndexItem(d, i);
            }
        }
        // The old entries are removed from the front until none is left, since each removal moves
        // the next one to index 0. This also drops the chosen entry, and the popup has no choice
        // until a new one is made.
        ADMListRef list = S().item->GetList(popup);
        while (S().list->NumberOfEntries(list) > 0) S().list->RemoveEntry(list, 0);
        AddEntry(list, kADMEndOfList, "New A", 1);
        AddEntry(list, kADMEndOfList, "New B", 2);
    }
    return CallWindowProcA(gSavedProc, hwnd, message, wParam, lParam);
}

class PopupTest : public AdmTest {
protected:
    // The list is fetched once and kept, so the tests fill and read the same list that the popup
    // opens.
    void SetUp() override
    {
        AdmTest::SetUp();
        dialog_ = MakeDialog();
        popup_ = MakeItem(dialog_, 5, kADMScrollingPopupListType, Rect(10, 10, 150, 31));
        list_ = S().item->GetList(popup_);
    }

    ADMDialogRef dialog_ = nullptr;
    ADMItemRef popup_ = nullptr;
    ADMListRef list_ = nullptr;
};

TEST_F(PopupTest, PressReachesTheProcedureInFrontBeforeTheListOpensAndTheChoiceIsNotified)
{
    // "Old" is the only entry when Choose is called. "New B" can be found only if the name is
    // looked up after the press has refilled the list.
    AddEntry(list_, 0, "Old", 9);
    S().item->SetNotifyProc(popup_, LogChoice);
    gSavedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(S().item->GetWindowRef(popup_), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(RefillingProc)));

    ASSERT_TRUE(host::adm::Choose(popup_, "New B")) << "the choice names an entry of the refilled list";
    EXPECT_EQ(Log(), (std::vector<std::string>{"front press", "notify chosen New B"}));
    EXPECT_EQ(S().item->GetIntValue(popup_), 2);
    // The transcript gives the position of the pick, 1 for the second entry, while the popup's
    // integer value above is that entry's ID, 2.
    EXPECT_EQ(winlite::Transcript(), (std::vector<std::string>{"popup-list \"New A|New B\" -> 1"}));

    // With no choice queued the list closes unchanged and nothing is notified.
    Log().clear();
    host::adm::Click(popup_);
    EXPECT_EQ(Log(), (std::vector<std::string>{"front press"}));
    EXPECT_EQ(ChosenText(popup_), "(none)") << "the refill removed the chosen entry";
    EXPECT_EQ(winlite::Transcript().back(), "popup-list \"New A|New B\" -> none");
}

// An opened list draws its entries in its item's font: the dialog font (13-pixel cells) unless
// the item was given another, and the dialog font for a window that is no item's.
TEST_F(PopupTest, TheOpenedListTakesItsItemsFont)
{
    const auto cellHeight = [](HFONT font) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, "Ag", 2, &size);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return size.cy;
    };
    HWND window = S().item->GetWindowRef(popup_);
    // The dialog font asks for a 13-pixel cell, which is a 12-pixel one in Liberation Sans Narrow.
    EXPECT_EQ(cellHeight(host::adm::PopupListFont(window)), 12);
    S().item->SetFont(popup_, 3);  // the small font
    EXPECT_EQ(cellHeight(host::adm::PopupListFont(window)), 11);
    EXPECT_EQ(cellHeight(host::adm::PopupListFont(nullptr)), 12);
}

TEST_F(PopupTest, QueuedChoicesAreTakenInOrderByIndexOrText)
{
    // The IDs come from the digit itself, as '3' - '0' gives 3. Each ID is therefore one more than
    // the entry's index.
    for (const char* text : {"1", "2", "3"}) AddEntry(list_, kADMEndOfList, text, text[0] - '0');
    // Each opening of the list takes one queued choice. Index 2 is the third entry, "3"; the text
    // "1" is matched by name; "9" matches nothing.
    host::adm::QueuePopupChoice(2);
    host::adm::QueuePopupChoice("1");
    host::adm::QueuePopupChoice("9");
    host::adm::Click(popup_);
    EXPECT_EQ(ChosenText(popup_), "3");
    host::adm::Click(popup_);
    EXPECT_EQ(ChosenText(popup_), "1");
    host::adm::Click(popup_);
    EXPECT_EQ(ChosenText(popup_), "1") << "an unknown entry leaves the choice alone";
    EXPECT_EQ(winlite::Transcript().back(), "popup-list \"1|2|3\" -> none (no entry \"9\")");
    // Three clicks but two lines: the one with the unknown entry notified nothing.
    EXPECT_EQ(Log().size(), 2u);
    // Index 7 is beyond the three entries, so Choose reports failure.
    EXPECT_FALSE(host::adm::Choose(popup_, 7));
}

TEST_F(PopupTest, EntriesInsertAtTheirIndexAndTheListKeepsItsOwnUserData)
{
    // Each at the front: the list reads Off, 3, 2, 1.
    AddEntry(list_, 0, "1", 1);
    AddEntry(list_, 0, "2", 2);
    AddEntry(list_, 0, "3", 3);
    ADMEntryRef off = AddEntry(list_, 0, "Off", 0);
    // Index 1 of an empty or short list appends, so the first stays on top.
    ADMItemRef other = MakeItem(dialog_, 6, kADMScrollingPopupListType, Rect(10, 40, 150, 61));
    ADMListRef second = S().item->GetList(other);
    // "first" is appended to the empty list and "second" lands behind it at index 1. "third" then
    // takes index 1 and pushes "second" down, which gives first, third, second.
    AddEntry(second, 1, "first", 1);
    AddEntry(second, 1, "second", 2);
    AddEntry(second, 1, "third", 3);

    auto texts = [](ADMListRef list) {
        std::string all;
        for (ADMInt32 i = 0; i < S().list->NumberOfEntries(list); ++i) {
            char text[16];
            S().entry->GetText(S().list->GetEntry(list, i), text, sizeof text);
            all += std::string(all.empty() ? "" : ",") + text;
        }
        return all;
    };
    EXPECT_EQ(texts(list_), "Off,3,2,1");
    EXPECT_EQ(texts(second), "first,third,second");
    EXPECT_EQ(S().entry->GetIndex(off), 0);

    S().item->SetIntValue(popup_, 2);
    EXPECT_EQ(ChosenText(popup_), "2");
    // Selecting an entry directly and setting the popup's value act on the same choice: the value
    // becomes Off's ID, 0, and entry "2" loses its selection.
    S().entry->Select(off, true);
    EXPECT_EQ(S().item->GetIntValue(popup_), 0);
    EXPECT_FALSE(S().entry->IsSelected(S().list->FindEntry(list_, "2"))) << "one chosen entry at a time";
    // Index 0 is Off, the chosen entry. Removing it leaves the popup without a choice and with the
    // value -1; the choice does not pass to the entry that moves up.
    S().list->RemoveEntry(list_, 0);
    EXPECT_EQ(S().list->GetActiveEntry(list_), nullptr);
    EXPECT_EQ(S().item->GetIntValue(popup_), -1);

    // The list hands back the very pointer it was given. The variable only lends its address and
    // is never read or written through it here.
    int remembered = 0;
    S().list->SetUserData(list_, &remembered);
    EXPECT_EQ(S().list->GetUserData(list_), &remembered);
    EXPECT_EQ(S().list->GetItem(list_), popup_);
}

}  // namespace
}  // namespace adm_test
