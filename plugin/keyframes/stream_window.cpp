/*
 * Creates the stream selection window once, hidden, and later only shows and hides it, so its
 * trees persist between openings. All state sits in gData->streams, so gData and its dialog and
 * item suites must be set before the window is created. Bounds changes go to the window's
 * notifier, which places the visible tree and the button; both of those items share a second
 * notifier. The layoutReady flag links the two: while it is 0, neither another layout nor hiding
 * through the button takes place. Opening the window is also what builds the tree or checks it
 * against the project.
 */
#include "plugin/keyframes/stream_window.h"

#include "plugin/core/global_data.h"
#include "plugin/keyframes/stream_tree.h"

namespace {

const char kWindowName[] = "Velmora Tactline -- Stream Selection";

// The layout takes 6 off the width and 45 off the height, so a local area of 100 x 100 still
// leaves the tree 94 x 52.
constexpr ADMInt32 kMinWidth = 100;
constexpr ADMInt32 kMinHeight = 100;
constexpr ADMInt32 kMaxWidth = 400;
constexpr ADMInt32 kMaxHeight = 600;
constexpr ADMInt32 kStartWidth = 250;
constexpr ADMInt32 kStartHeight = 200;

constexpr ADMInt32 kOkButtonId = 1;
constexpr ADMInt32 kReferenceTreeId = 2;
constexpr ADMInt32 kStreamTreeId = 3;

// Left, top, right, bottom: 76 x 18, the size the layout keeps when it moves the button.
constexpr ADMRect kOkButtonBounds = {108, 318, 184, 336};
// One pixel, outside the visible area: the reference tree is never seen.
constexpr ADMRect kReferenceTreeBounds = {700, 700, 701, 701};
constexpr ADMRect kStreamTreeBounds = {4, 4, 288, 312};

constexpr ADMInt32 kTreeEntryWidth = 600;
constexpr ADMInt32 kTreeEntryHeight = 15;
constexpr ADMRect kTreeTextRect = {0, 0, 500, 15};
constexpr ADMInt32 kTreeIndentation = 20;
constexpr ADMInt32 kTreeStyle = 5;

}  // namespace

void CreateStreamSelectionWindow()
{
    GlobalData& g = *gData;
    StreamSelectionState& s = g.streams;
    const ADMDialogSuite5* dialogs = g.adm.dialog;
    const ADMItemSuite5* items = g.adm.item;
    // Set before the notifier is installed, which ignores bounds changes unless this is 1.
    s.layoutReady = 1;
    s.selectionWindow = dialogs->Create(kWindowName, 0, kADMResizingFloatingDialogStyle, nullptr,
                                        nullptr, kADMHiddenDialogOption);
    // The handle stays null, and OpenStreamSelection then does nothing.
    if (!s.selectionWindow) {
        return;
    }
    dialogs->SetText(s.selectionWindow, kWindowName);
    dialogs->SetMinWidth(s.selectionWindow, kMinWidth);
    dialogs->SetMinHeight(s.selectionWindow, kMinHeight);
    dialogs->SetMaxWidth(s.selectionWindow, kMaxWidth);
    dialogs->SetMaxHeight(s.selectionWindow, kMaxHeight);
    dialogs->SetNotifyProc(s.selectionWindow, OnSelectionWindowNotify);
    s.okButton = items->Create(s.selectionWindow, kOkButtonId, kADMTextPushButtonType,
                               &kOkButtonBounds, nullptr, nullptr);
    if (s.okButton) {
        items->SetText(s.okButton, "OK");
        items->SetNotifyProc(s.okButton, OnSelectionItemNotify);
    }
    // Gets no notifier of ours, unlike the button and the visible tree.
    s.referenceTreeItem =
        items->Create(s.selectionWindow, kReferenceTreeId, kADMHierarchyListBoxType,
                      &kReferenceTreeBounds, nullptr, nullptr);
    s.streamTreeItem = items->Create(s.selectionWindow, kStreamTreeId, kADMHierarchyListBoxType,
                                     &kStreamTreeBounds, nullptr, nullptr);
    if (s.streamTreeItem) {
        items->SetNotifyProc(s.streamTreeItem, OnSelectionItemNotify);
    }
    // Sized last, so that a layout this sets off finds both items already created.
    dialogs->Size(s.selectionWindow, kStartWidth, kStartHeight);
}

void ApplyStreamTreeSettings()
{
    GlobalData& g = *gData;
    ADMItemRef tree = g.streams.streamTreeItem;
    if (!tree || !g.adm.hierarchyList) {
        return;
    }
    const ADMHierarchyListSuite3* lists = g.adm.hierarchyList;
    ADMHierarchyListRef list = g.adm.item->GetHierarchyList(tree);
    lists->SetEntryWidth(list, kTreeEntryWidth);
    lists->SetEntryHeight(list, kTreeEntryHeight);
    lists->SetEntryTextRect(list, &kTreeTextRect);
    lists->SetIndentationWidth(list, kTreeIndentation);
    lists->SetDivided(list, false);
    g.adm.item->SetItemStyle(tree, kTreeStyle);
}

void OnSelectionWindowNotify(ADMDialogRef window, ADMNotifierRef notifier)
{
    GlobalData& g = *gData;
    StreamSelectionState& s = g.streams;
    g.adm.dialog->DefaultNotify(window, notifier);
    // Only a change of the window's bounds lays it out, and never within a layout.
    if (!g.adm.notifier->IsNotifierType(notifier, kADMBoundsChangedNotifier) ||
        s.layoutReady != 1) {
        return;
    }
    // Moving the items below may send further notifications; until the flag is 1 again they start
    // no nested layout.
    s.layoutReady = 0;
    ADMRect rect{};
    g.adm.dialog->GetLocalRect(window, &rect);
    const ADMInt32 w = rect.right - rect.left;
    const ADMInt32 h = rect.bottom - rect.top;
    // For a local area of 250 x 200 the tree is {0, 3, 244, 155} and the button {87, 160, 163,
    // 178}: centred, 5 below the tree.
    const ADMRect tree = {0, 3, w - 6, h - 45};
    const ADMRect button = {w / 2 - 38, h - 40, w / 2 + 38, h - 22};
    if (s.streamTreeItem) {
        g.adm.item->SetBoundsRect(s.streamTreeItem, &tree);
    }
    if (s.okButton) {
        g.adm.item->SetBoundsRect(s.okButton, &button);
    }
    s.layoutReady = 1;
}

void OnSelectionItemNotify(ADMItemRef item, ADMNotifierRef notifier)
{
    GlobalData& g = *gData;
    StreamSelectionState& s = g.streams;
    if (item == s.okButton && s.layoutReady == 1) {
        g.adm.dialog->Show(s.selectionWindow, false);
    }
    g.adm.item->DefaultNotify(item, notifier);
}

void OpenStreamSelection()
{
    GlobalData& g = *gData;
    StreamSelectionState& s = g.streams;
    if (!s.selectionWindow || !g.adm.dialog) {
        return;
    }
    g.adm.dialog->Show(s.selectionWindow, true);
    // The flag is set whatever the build returns, so later openings go through the comparison
    // instead.
    if (!s.treeBuilt) {
        BuildStreamTree(s.streamTreeItem);
        s.treeBuilt = 1;
    } else {
        // A tree that no longer matches the project is rebuilt, its selection emptied, silently.
        CheckProjectChange();
    }
}
