// dialogs.aex: a general plug-in with a dialog that holds one item of every kind, for the script
// tests of the host's dialog commands. Its entry (named by its property list, "DialogsMain")
// acquires the toolkit's suites and keeps them until its death hook, and inserts the menu command
// "Sample Dialog"; choosing it opens the dialog titled "Sample" (built once, shown again later).
//
// What a person does in the dialog is reported through AEGP_ReportInfo, so that a script sees it
// in the transcript:
//   notify ID changed [on|off|value=V|entry=TEXT|selected=N]   an item's user-changed notifier
//   notify ID deactivate value=V                               the spin edit lost the focus
//   notify entry ID selected|unselected                         a hierarchy entry was clicked
//   track ACTION x=X y=Y modifiers=M                            the pad's tracker, mouse events
//   track 3 key=VK, track 4 char=C                              the pad's tracker, keys
//   pad right|middle down|up x=X y=Y modifiers=M                the pad's window procedure
//   pad menu N                                                   the pad's context menu (right
//                                                                button up) closed with N
// Apply copies the slider's value into the progress bar (as a fraction), the check box "Enable
// Reset" enables Reset, and Reset puts the slider back to 50.
#include <cstdio>

#include "sdk/adm.h"
#include "sdk/aegp.h"
#include "sdk/win32.h"

namespace {

// Drives one dialog through toolkit suites whose pointers sit, with the dialog and the pad's
// state, in a single global record that the hooks and callbacks share. The entry point fills the
// record and registers three hooks; the command hook creates the dialog on first use, with
// InitSample as its builder. InitSample attaches the notifiers, the tracker, the drawing procedure
// and the window procedure, which turn events into lines of text for Report. The dialog must be
// destroyed before the suites are released, because destroying it goes through one of them.
enum ItemId : ADMInt32 {
    kModeFrame = 1,
    kFastRadio = 2,
    kPreciseRadio = 3,
    kLevelLabel = 4,
    kLevelSpin = 5,
    kResetCheck = 6,
    kQualityPopup = 7,
    kAmountSlider = 8,
    kApplyButton = 9,
    kProgress = 10,
    kLayerTree = 11,
    kPad = 12,
    kResetButton = 13,
    kHiddenNote = 14,
};

// A null suite pointer means "not held": Release, Report and CommandHook all test for it. The
// sample dialog stays null until CommandHook has built it.
struct Globals {
    SPBasicSuite* basic = nullptr;
    AEGP_PluginID id = 0;
    AEGP_Command command = 0;
    const AEGP_UtilitySuite5* utility = nullptr;
    const ADMDialogSuite5* dialog = nullptr;
    const ADMItemSuite5* item = nullptr;
    const ADMListSuite2* list = nullptr;
    const ADMEntrySuite2* entry = nullptr;
    const ADMHierarchyListSuite3* tree = nullptr;
    const ADMListEntrySuite4* treeEntry = nullptr;
    const ADMTrackerSuite1* tracker = nullptr;
    const ADMNotifierSuite2* notifier = nullptr;
    ADMDialogRef sample = nullptr;
    WNDPROC padProcedure = nullptr;  // the pad item's own window procedure, behind ours
    ADMPoint lastPress{-1, -1};      // where the pad was last pressed, marked by its drawing
};

Globals gGlobals;

// Suite is deduced from the pointer passed in and the cast is unchecked, so name, version and
// pointer type must agree at each call. On failure the pointer is set to null, which lets a later
// Release skip it.
template <class Suite>
A_Err Acquire(const char* name, A_long version, const Suite*& suite)
{
    const void* found = nullptr;
    if (gGlobals.basic->AcquireSuite(name, version, &found) != kSPNoError || !found) {
        suite = nullptr;
        return A_Err_MISSING_SUITE;
    }
    suite = static_cast<const Suite*>(found);
    return A_Err_NONE;
}

// Does nothing for a null pointer and leaves null behind, so cleanup can follow a partly finished
// start and a suite is not given back twice. The name and version must be those it was acquired
// with.
template <class Suite>
void Release(const char* name, A_long version, const Suite*& suite)
{
    if (suite) gGlobals.basic->ReleaseSuite(name, version);
    suite = nullptr;
}

// Text is dropped while the utility suite is not held. If that suite is the one that cannot be
// acquired, the entry's "cannot start" line goes nowhere.
void Report(const char* text)
{
    if (gGlobals.utility) gGlobals.utility->AEGP_ReportInfo(gGlobals.id, text);
}

// Looks in the stored dialog, which is set only from the result of Create. InitSample therefore
// works with the dialog it is handed and the references it has just made.
ADMItemRef ItemOf(ADMInt32 id) { return gGlobals.dialog->GetItem(gGlobals.sample, id); }

// ---- Procedures the toolkit calls ----------------------------------------------------------------

void NotifyItem(ADMItemRef item, ADMNotifierRef notifier)
{
    // One notifier serves all the items MakeItem creates, so the item's ID tells them apart. The
    // notifier's kind is tested first: a deactivation is reported and ends there, a user change
    // goes on to the switch.
    const Globals& g = gGlobals;
    const ADMInt32 id = g.item->GetID(item);
    char text[256];
    if (g.notifier->IsNotifierType(notifier, kADMDeactivateTextNotifier)) {
        std::snprintf(text, sizeof text, "notify %d deactivate value=%g", static_cast<int>(id),
                      static_cast<double>(g.item->GetFloatValue(item)));
        Report(text);
        return;
    }
    // Other kinds get only the default handling, which keeps them out of the transcript.
    if (!g.notifier->IsNotifierType(notifier, kADMUserChangedNotifier)) {
        g.item->DefaultNotify(item, notifier);
        return;
    }
    // Stays empty for items with no value to show, so pressing Apply gives just "notify 9
    // changed". Each filled detail starts with its own space: ticking the check box gives "notify
    // 6 changed on".
    char detail[160] = "";
    switch (id) {
        case kFastRadio:
        case kPreciseRadio:
        case kResetCheck:
            std::snprintf(detail, sizeof detail, " %s", g.item->GetBooleanValue(item) ? "on" : "off");
            break;
        case kLevelSpin:
        case kAmountSlider:
            std::snprintf(detail, sizeof detail, " value=%g", static_cast<double>(g.item->GetFloatValue(item)));
            break;
        case kQualityPopup: {
            // With no active entry this stays empty and the line ends in "entry=". With "High"
            // chosen it reads "notify 7 changed entry=High".
            char chosen[64] = "";
            if (ADMEntryRef e = g.list->GetActiveEntry(g.item->GetList(item))) {
                g.entry->GetText(e, chosen, sizeof chosen);
            }
            std::snprintf(detail, sizeof detail, " entry=%s", chosen);
            break;
        }
        case kLayerTree: {
            const ADMInt32 selected = g.tree->NumberOfSelectedEntriesInHierarchy(g.item->GetHierarchyList(item));
            std::snprintf(detail, sizeof detail, " selected=%d", static_cast<int>(selected));
            break;
        }
        default:
            break;
    }
    std::snprintf(text, sizeof text, "notify %d changed%s", static_cast<int>(id), detail);
    // Sent before the buttons act, so the line for a press comes ahead of anything its action
    // reports.
    Report(text);

    // What the buttons do.
    if (id == kApplyButton) {
        // The slider counts in hundredths of the bar: its starting value of 30 becomes 0.3.
        g.item->SetFloatValue(ItemOf(kProgress), g.item->GetFloatValue(ItemOf(kAmountSlider)) / 100.0f);
    } else if (id == kResetCheck) {
        // Here the item is the check box itself, so its new state is passed straight on and
        // unticking it disables Reset again.
        g.item->Enable(ItemOf(kResetButton), g.item->GetBooleanValue(item));
    } else if (id == kResetButton) {
        g.item->SetIntValue(ItemOf(kAmountSlider), 50);
    }
    g.item->DefaultNotify(item, notifier);
}

// Reports without looking at the notifier's kind, and reads the selection before the default
// handling runs. The ID is the one given by AddTreeEntry, so selecting "Blur" gives "notify entry
// 121 selected".
void NotifyTreeEntry(ADMListEntryRef entry, ADMNotifierRef notifier)
{
    char text[128];
    std::snprintf(text, sizeof text, "notify entry %d %s", static_cast<int>(gGlobals.treeEntry->GetID(entry)),
                  gGlobals.treeEntry->IsSelected(entry) ? "selected" : "unselected");
    Report(text);
    gGlobals.treeEntry->DefaultNotify(entry, notifier);
}

// The action decides which tracker call supplies the detail: a virtual key, a character, or for
// all other actions a point and the modifiers. The result is that of the toolkit's default
// tracking, which runs after the report.
ADMBoolean TrackPad(ADMItemRef item, ADMTrackerRef tracker)
{
    const ADMTrackerSuite1* t = gGlobals.tracker;
    const ADMAction action = t->GetAction(tracker);
    char text[128];
    if (action == kADMKeyDownAction) {
        std::snprintf(text, sizeof text, "track %d key=%d", static_cast<int>(action),
                      static_cast<int>(t->GetVirtualKey(tracker)));
    } else if (action == kADMCharAction) {
        std::snprintf(text, sizeof text, "track %d char=%d", static_cast<int>(action),
                      static_cast<int>(t->GetCharacter(tracker)));
    } else {
        ADMPoint p{};
        t->GetPoint(tracker, &p);
        std::snprintf(text, sizeof text, "track %d x=%d y=%d modifiers=%u", static_cast<int>(action),
                      static_cast<int>(p.x), static_cast<int>(p.y),
                      static_cast<unsigned>(t->GetModifiers(tracker)));
        // Only a press moves the mark; moves and releases are just reported. Invalidating the item
        // asks for the redraw in which DrawPad shows the new position.
        if (action == kADMButtonDownAction) {
            gGlobals.lastPress = p;
            gGlobals.item->Invalidate(item);
        }
    }
    Report(text);
    return gGlobals.item->DefaultTrack(item, tracker);
}

// A pale field inside the frame's etched box, with a cross where the pad was last pressed.
void DrawPad(ADMItemRef item, ADMDrawerRef drawer)
{
    HDC dc = gGlobals.item->GetDrawerDC(drawer);
    ADMRect local{};
    gGlobals.item->GetLocalRect(item, &local);
    // The wider inset at the top leaves room for the frame's title. For the 150 x 162 pad, with a
    // local rectangle from 0,0, the field spans 4,16 to 146,158.
    const RECT inside{local.left + 4, local.top + 16, local.right - 4, local.bottom - 4};
    HBRUSH field = CreateSolidBrush(RGB(236, 240, 248));
    FillRect(dc, &inside, field);
    // The brush was passed to FillRect and not selected into the device context, so it can be
    // deleted at once.
    DeleteObject(field);
    // Drawn after the field, so that the fill cannot cover the frame and its title.
    gGlobals.item->DefaultDraw(item, drawer);
    const ADMPoint p = gGlobals.lastPress;
    // A negative x stands for "no mark", as set at the start and by the menu's "Clear".
    if (p.x < 0) return;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 36, 106));
    HGDIOBJ previous = SelectObject(dc, pen);
    // LineTo leaves out its end point, hence +4 against -3: a press at x=50 paints 47 to 53, three
    // pixels on either side of the centre.
    MoveToEx(dc, p.x - 3, p.y, nullptr);
    LineTo(dc, p.x + 4, p.y);
    MoveToEx(dc, p.x, p.y - 3, nullptr);
    LineTo(dc, p.x, p.y + 4);
    // The old pen goes back first, because a GDI object must not be deleted while it is selected
    // into a device context.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// The pad's context menu, at the point released: "Clear" (1) takes the mark away, "Mark Centre" (2)
// puts it in the middle.
void ShowPadMenu(ADMPoint at)
{
    ADMItemRef pad = ItemOf(kPad);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "Clear");
    AppendMenuA(menu, MF_STRING, 2, "Mark Centre");
    // The menu call wants screen coordinates, while the point arrives in the pad's own. The
    // conversion rewrites this copy in place.
    ADMPoint screen = at;
    gGlobals.item->LocalToScreenPoint(pad, &screen);
    // TPM_RETURNCMD makes the call wait until the menu closes and return the chosen item's number.
    // Dismissing the menu returns 0, which is reported as "pad menu 0" and leaves the mark alone.
    const BOOL chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y,
                                         gGlobals.item->GetWindowRef(pad), nullptr);
    DestroyMenu(menu);
    char text[64];
    std::snprintf(text, sizeof text, "pad menu %d", static_cast<int>(chosen));
    Report(text);
    if (chosen == 1) {
        gGlobals.lastPress = ADMPoint{-1, -1};
    } else if (chosen == 2) {
        ADMRect local{};
        gGlobals.item->GetLocalRect(pad, &local);
        // Halving right and bottom gives the middle of a rectangle that starts at 0,0: the 150 x
        // 162 pad gets its mark at 75,81.
        gGlobals.lastPress = ADMPoint{local.right / 2, local.bottom / 2};
    }
    gGlobals.item->Invalidate(pad);
}

// In front of the pad's own window procedure: the toolkit does not track the right and middle
// buttons, so the pad reports them itself.
LRESULT CALLBACK PadWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null unless the message is one of the four handled here; everything else passes through
    // unreported.
    const char* button = nullptr;
    const char* edge = nullptr;
    switch (message) {
        case WM_RBUTTONDOWN: button = "right"; edge = "down"; break;
        case WM_RBUTTONUP: button = "right"; edge = "up"; break;
        case WM_MBUTTONDOWN: button = "middle"; edge = "down"; break;
        case WM_MBUTTONUP: button = "middle"; edge = "up"; break;
        default: break;
    }
    if (button) {
        char text[128];
        // In mouse messages wParam holds the MK_ flags for buttons and keys. A right press with
        // Shift held gives MK_RBUTTON (2) plus MK_SHIFT (4), so "modifiers=6".
        std::snprintf(text, sizeof text, "pad %s %s x=%d y=%d modifiers=%u", button, edge,
                      GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<unsigned>(wParam));
        Report(text);
    }
    // Runs after the report, so "pad right up" comes before "pad menu N" in the transcript. The
    // pad's own procedure sees the release only once the menu has closed.
    if (message == WM_RBUTTONUP) ShowPadMenu(ADMPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // Each message is passed on, reported or not, so the pad keeps its normal behaviour.
    // CallWindowProcA is used because Win32 allows the value from GetWindowLongA to be a handle
    // rather than a plain address.
    return CallWindowProcA(gGlobals.padProcedure, hwnd, message, wParam, lParam);
}

// ---- Building the dialog -------------------------------------------------------------------------

ADMItemRef MakeItem(ADMDialogRef dialog, ADMInt32 id, ADMItemType kind, ADMInt32 left, ADMInt32 top,
                    ADMInt32 right, ADMInt32 bottom, const char* text)
{
    // The four numbers are edges, not a position and a size: 8, 8, 160, 64 makes an item 152 wide
    // and 56 high.
    const ADMRect bounds{left, top, right, bottom};
    ADMItemRef item = gGlobals.item->Create(dialog, id, kind, &bounds, nullptr, nullptr);
    // Null is passed up unreported; InitSample checks all its items together.
    if (!item) return nullptr;
    if (text) gGlobals.item->SetText(item, text);
    gGlobals.item->SetNotifyProc(item, NotifyItem);
    return item;
}

// Appends at the end of the list, so entries stand in the order of the calls. The entry is
// returned so that the caller can hang a child list on it.
ADMListEntryRef AddTreeEntry(ADMHierarchyListRef list, ADMInt32 id, const char* text)
{
    ADMListEntryRef entry = gGlobals.tree->InsertEntry(list, kADMEndOfList);
    gGlobals.treeEntry->SetText(entry, text);
    gGlobals.treeEntry->SetID(entry, id);
    return entry;
}

ADMErr InitSample(ADMDialogRef dialog)
{
    const Globals& g = gGlobals;
    g.dialog->SetText(dialog, "Sample");
    g.dialog->Size(dialog, 330, 290);

    ADMItemRef frame = MakeItem(dialog, kModeFrame, kADMFrameType, 8, 8, 160, 64, "Mode");
    ADMItemRef fast = MakeItem(dialog, kFastRadio, kADMTextRadioButtonType, 16, 22, 150, 36, "Fast");
    ADMItemRef precise = MakeItem(dialog, kPreciseRadio, kADMTextRadioButtonType, 16, 40, 150, 54, "Precise");
    ADMItemRef label = MakeItem(dialog, kLevelLabel, kADMTextStaticType, 8, 72, 60, 88, "Level");
    ADMItemRef spin = MakeItem(dialog, kLevelSpin, kADMSpinEditType, 64, 70, 160, 90, nullptr);
    ADMItemRef check = MakeItem(dialog, kResetCheck, kADMTextCheckBoxType, 170, 8, 320, 24, "Enable Reset");
    ADMItemRef popup = MakeItem(dialog, kQualityPopup, kADMScrollingPopupListType, 170, 30, 320, 50, nullptr);
    ADMItemRef slider = MakeItem(dialog, kAmountSlider, kADMSliderType, 170, 58, 320, 70, nullptr);
    ADMItemRef apply = MakeItem(dialog, kApplyButton, kADMTextPushButtonType, 170, 78, 240, 98, "Apply");
    ADMItemRef reset = MakeItem(dialog, kResetButton, kADMTextPushButtonType, 250, 78, 320, 98, "Reset");
    ADMItemRef progress = MakeItem(dialog, kProgress, kADMProgressBarType, 8, 98, 160, 110, nullptr);
    ADMItemRef note = MakeItem(dialog, kHiddenNote, kADMTextStaticType, 170, 102, 320, 116, "Hidden note");
    ADMItemRef layers = MakeItem(dialog, kLayerTree, kADMHierarchyListBoxType, 8, 118, 160, 280, nullptr);
    ADMItemRef pad = MakeItem(dialog, kPad, kADMFrameType, 170, 118, 320, 280, "Pad");
    // Checked before any item is configured, so the code below can use each reference without a
    // test of its own.
    if (!frame || !fast || !precise || !label || !spin || !check || !popup || !slider || !apply || !reset ||
        !progress || !note || !layers || !pad) {
        return kADMError;
    }

    g.item->SetBooleanValue(fast, true);
    g.item->SetItemStyle(spin, 4);
    // The limits go in before the value, so 42.5 is set on a control that already has its range of
    // 0 to 100.
    g.item->SetMinFloatValue(spin, 0.0f);
    g.item->SetMaxFloatValue(spin, 100.0f);
    g.item->SetSmallIncrement(spin, 0.5f);
    g.item->SetFloatValue(spin, 42.5f);

    ADMListRef list = g.item->GetList(popup);
    static const struct {
        const char* text;
        ADMInt32 id;
    } kQualities[] = {{"Low", 10}, {"Medium", 20}, {"High", 30}};
    for (const auto& quality : kQualities) {
        ADMEntryRef e = g.list->InsertEntry(list, kADMEndOfList);
        g.entry->SetText(e, quality.text);
        g.entry->SetID(e, quality.id);
        // "Medium" is the choice the dialog opens with. The IDs 10, 20 and 30 do not appear in the
        // transcript, as NotifyItem reports an entry's text.
        if (quality.id == 20) g.entry->Select(e, true);
    }

    g.item->SetIntValue(slider, 30);
    // Matches the check box, which is not ticked here; NotifyItem keeps the two in step from then
    // on.
    g.item->Enable(reset, false);
    // Differs from the slider's 30 on purpose of show: the first Apply visibly moves the bar from
    // 0.25 to 0.3.
    g.item->SetFloatValue(progress, 0.25f);
    g.item->Show(note, false);

    // Two layers; "Effects" holds "Blur". Several entries may be selected.
    g.item->SetItemStyle(layers, 1);
    ADMHierarchyListRef top = g.item->GetHierarchyList(layers);
    // Set once, on the top list while it is still empty; AddTreeEntry installs no notifier of its
    // own.
    g.tree->SetEntryNotifyProcRecursive(top, NotifyTreeEntry);
    ADMListEntryRef layer1 = AddTreeEntry(top, 101, "Layer 1");
    ADMHierarchyListRef layer1Children = g.treeEntry->CreateChildList(layer1);
    AddTreeEntry(layer1Children, 111, "Properties");
    ADMListEntryRef effects = AddTreeEntry(layer1Children, 112, "Effects");
    AddTreeEntry(g.treeEntry->CreateChildList(effects), 121, "Blur");
    ADMListEntryRef layer2 = AddTreeEntry(top, 102, "Layer 2");
    AddTreeEntry(g.treeEntry->CreateChildList(layer2), 113, "Mask");

    g.item->SetTrackProc(pad, TrackPad);
    g.item->SetDrawProc(pad, DrawPad);
    HWND padWindow = g.item->GetWindowRef(pad);
    // The old procedure must be stored before the new one is installed, since PadWindowProc
    // forwards each message through this field and would otherwise call a null procedure.
    gGlobals.padProcedure = reinterpret_cast<WNDPROC>(GetWindowLongA(padWindow, GWL_WNDPROC));
    SetWindowLongA(padWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(PadWindowProc));
    return kADMNoErr;
}

// ---- Hooks ---------------------------------------------------------------------------------------

A_Err CommandHook(AEGP_GlobalRefcon, AEGP_CommandRefcon, AEGP_Command command, AEGP_HookPriority,
                  A_Boolean, A_Boolean* handled)
{
    // Another command is left alone: the handled flag stays as it was and no error is returned.
    if (command != gGlobals.command) return A_Err_NONE;
    *handled = 1;
    if (!gGlobals.dialog) return A_Err_MISSING_SUITE;  // the entry failed and gave its suites back
    if (!gGlobals.sample) {
        // Created hidden and shown below, so the first opening and later ones share the same last
        // step. If creation fails the field stays null, and the next choice of the command tries
        // again.
        gGlobals.sample = gGlobals.dialog->Create("Sample Dialog", 1, kADMFloatingDialogStyle, InitSample,
                                                  nullptr, kADMHiddenDialogOption);
        if (!gGlobals.sample) {
            Report("dialogs: cannot build the dialog");
            return A_Err_GENERIC;
        }
    }
    gGlobals.dialog->Show(gGlobals.sample, true);
    return A_Err_NONE;
}

// The command suite is not kept in the globals, so it is acquired and given back on each call.
// Release also runs after a failed Acquire, where the null pointer makes it do nothing.
A_Err UpdateMenuHook(AEGP_GlobalRefcon, AEGP_UpdateMenuRefcon, AEGP_WindowType)
{
    const AEGP_CommandSuite1* commands = nullptr;
    A_Err err = Acquire(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    if (!err) err = commands->AEGP_EnableCommand(gGlobals.command);
    Release(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    return err;
}

// Serves both the death hook and a failed start, in which some pointers may still be null. The
// utility suite goes last, so Report works until the others are back.
void ReleaseSuites()
{
    Globals& g = gGlobals;
    Release(kADMDialogSuite, kADMDialogSuiteVersion5, g.dialog);
    Release(kADMItemSuite, kADMItemSuiteVersion5, g.item);
    Release(kADMListSuite, kADMListSuiteVersion2, g.list);
    Release(kADMEntrySuite, kADMEntrySuiteVersion2, g.entry);
    Release(kADMHierarchyListSuite, kADMHierarchyListSuiteVersion3, g.tree);
    Release(kADMListEntrySuite, kADMListEntrySuiteVersion4, g.treeEntry);
    Release(kADMTrackerSuite, kADMTrackerSuiteVersion1, g.tracker);
    Release(kADMNotifierSuite, kADMNotifierSuiteVersion2, g.notifier);
    Release(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, g.utility);
}

A_Err DeathHook(AEGP_GlobalRefcon, AEGP_DeathRefcon)
{
    // The dialog goes first because Destroy is called through a suite released just below. If the
    // command was never chosen there is no dialog to destroy.
    if (gGlobals.sample) gGlobals.dialog->Destroy(gGlobals.sample);
    gGlobals.sample = nullptr;
    ReleaseSuites();
    return A_Err_NONE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) A_Err DialogsMain(
    SPBasicSuite* basic, A_long, A_long, const A_char*, const A_char*, AEGP_PluginID id,
    AEGP_GlobalRefcon* global)
{
    // Starts from null pointers, so that cleanup after a failure skips the suites not reached. The
    // basic suite must then be stored before the first Acquire, which calls through it.
    gGlobals = Globals{};
    gGlobals.basic = basic;
    gGlobals.id = id;
    *global = &gGlobals;

    Globals& g = gGlobals;
    // Each step runs only while err is clear, so the first failure skips the rest and is the code
    // returned. The utility suite comes first so that later failures can be reported.
    A_Err err = Acquire(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, g.utility);
    if (!err) err = Acquire(kADMDialogSuite, kADMDialogSuiteVersion5, g.dialog);
    if (!err) err = Acquire(kADMItemSuite, kADMItemSuiteVersion5, g.item);
    if (!err) err = Acquire(kADMListSuite, kADMListSuiteVersion2, g.list);
    if (!err) err = Acquire(kADMEntrySuite, kADMEntrySuiteVersion2, g.entry);
    if (!err) err = Acquire(kADMHierarchyListSuite, kADMHierarchyListSuiteVersion3, g.tree);
    if (!err) err = Acquire(kADMListEntrySuite, kADMListEntrySuiteVersion4, g.treeEntry);
    if (!err) err = Acquire(kADMTrackerSuite, kADMTrackerSuiteVersion1, g.tracker);
    if (!err) err = Acquire(kADMNotifierSuite, kADMNotifierSuiteVersion2, g.notifier);

    // Needed only to set up the menu and the hooks, so these two stay local and are given back
    // below whether or not the setup worked.
    const AEGP_CommandSuite1* commands = nullptr;
    const AEGP_RegisterSuite2* registry = nullptr;
    if (!err) err = Acquire(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    if (!err) err = Acquire(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2, registry);
    // The number comes first because the menu entry and the command hook are both tied to it, and
    // CommandHook compares against it.
    if (!err) err = commands->AEGP_GetUniqueCommand(&g.command);
    if (!err) err = commands->AEGP_InsertMenuCommand(g.command, "Sample Dialog", AEGP_Menu_WINDOW,
                                                     AEGP_MENU_INSERT_SORTED);
    if (!err) err = registry->AEGP_RegisterCommandHook(id, AEGP_HP_BeforeAE, g.command, CommandHook, nullptr);
    if (!err) err = registry->AEGP_RegisterUpdateMenuHook(id, UpdateMenuHook, nullptr);
    if (!err) err = registry->AEGP_RegisterDeathHook(id, DeathHook, nullptr);
    Release(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    Release(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2, registry);
    // The report must come before the suites go back, because Report needs the utility suite.
    if (err) {
        Report("dialogs: cannot start");
        ReleaseSuites();
    }
    return err;
}
