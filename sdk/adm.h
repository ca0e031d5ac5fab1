// The host's dialog toolkit (ADM) as the plug-in uses it: dialogs, items, popup lists and their
// entries, hierarchy lists and their entries, trackers, notifiers and the toolkit's basic services.
// Each suite is a struct of function pointers acquired from the host's basic suite by name and
// version (the names and versions are the k...Suite / k...SuiteVersion pairs below).
//
// Conventions:
// - Handles are opaque. A null or dead handle (or one of the wrong kind) is refused: the call does
//   nothing and returns 0, false, null or an empty text.
// - Rectangles have exclusive right and bottom edges. An item's bounds are in its dialog's
//   coordinates; an item's local rectangle is (0, 0, width, height).
// - Texts are zero-terminated ANSI. A read into a buffer of `size` bytes copies at most size - 1
//   characters and always terminates the buffer (when size > 0).
// - Setting a state through a suite never notifies; notifiers run only for what a person does with
//   the mouse and the keyboard, for a dialog's change of size, and when a spin edit loses the
//   keyboard focus (whatever moved it: its typing ends with its notifications).
// - Every call runs on the user-interface thread, except the item calls marked "any thread".
// - What the toolkit's codes (dialog styles and options, item styles, units, alignments, fonts)
//   look like and do is described in docs/adm.md.
#pragma once

#include <cstdint>

#include "sdk/hostapi.h"
#include "sdk/win32.h"

extern "C" {

// ---- Basic types ---------------------------------------------------------------------------------

typedef int32_t ADMInt32;
typedef uint32_t ADMUInt32;
typedef float ADMFloat;
typedef unsigned char ADMBoolean;
typedef char ADMChar;
typedef ADMInt32 ADMErr;
typedef void* ADMUserData;

#define kADMNoErr 0
#define kADMError 1

typedef struct ADMDialog* ADMDialogRef;
typedef struct ADMItem* ADMItemRef;
typedef struct ADMList* ADMListRef;                    // the entry list of a popup item
typedef struct ADMEntry* ADMEntryRef;                  // an entry of a popup item's list
typedef struct ADMHierarchyList* ADMHierarchyListRef;  // a level of a hierarchy list item
typedef struct ADMListEntry* ADMListEntryRef;          // an entry of a hierarchy list
typedef struct ADMNotifier* ADMNotifierRef;            // valid only during the call it is given to
typedef struct ADMTracker* ADMTrackerRef;              // valid only during the call it is given to
typedef struct ADMDrawer* ADMDrawerRef;                // valid only during the call it is given to

typedef struct ADMRect {
    ADMInt32 left;
    ADMInt32 top;
    ADMInt32 right;
    ADMInt32 bottom;
} ADMRect;

typedef struct ADMPoint {
    ADMInt32 x;
    ADMInt32 y;
} ADMPoint;

static_assert(sizeof(ADMRect) == 16 && sizeof(ADMPoint) == 8);

// ---- Procedures the toolkit calls ----------------------------------------------------------------

// Init procedures run once, right after creation; a non-zero result destroys what was created and
// the creating call returns null.
typedef ADMErr (HOSTAPI* ADMDialogInitProc)(ADMDialogRef dialog);
typedef ADMErr (HOSTAPI* ADMItemInitProc)(ADMItemRef item);

typedef void (HOSTAPI* ADMDialogNotifyProc)(ADMDialogRef dialog, ADMNotifierRef notifier);
typedef void (HOSTAPI* ADMItemNotifyProc)(ADMItemRef item, ADMNotifierRef notifier);
typedef void (HOSTAPI* ADMListEntryNotifyProc)(ADMListEntryRef entry, ADMNotifierRef notifier);

// Called for every paint of the item (its window's WM_PAINT), on the user-interface thread.
typedef void (HOSTAPI* ADMItemDrawProc)(ADMItemRef item, ADMDrawerRef drawer);
// Called for every mouse and key event that reaches the item's window; returns what the default
// tracking returned when it passes the event on (see ADMItemSuite5::DefaultTrack).
typedef ADMBoolean (HOSTAPI* ADMItemTrackProc)(ADMItemRef item, ADMTrackerRef tracker);

// ---- Names ---------------------------------------------------------------------------------------

// Item kinds, given to ADMItemSuite5::Create.
typedef const char* ADMItemType;
#define kADMFrameType "ADM Frame Type"
#define kADMTextStaticType "ADM Text Static Type"
#define kADMSpinEditType "ADM Spin Edit Type"
#define kADMTextCheckBoxType "ADM Text Check Box Type"
#define kADMTextRadioButtonType "ADM Text Radio Button Type"
#define kADMScrollingPopupListType "ADM Scrolling Popup List Type"
#define kADMSliderType "ADM Slider Type"
#define kADMTextPushButtonType "ADM Text Push Button Type"
#define kADMProgressBarType "ADM Progress Bar Type"
#define kADMHierarchyListBoxType "ADM Hierarchy List Box Type"

// Notifier kinds.
#define kADMUserChangedNotifier "ADM User Changed Notifier"
#define kADMDeactivateTextNotifier "ADM Deactivate Text Notifier"
#define kADMBoundsChangedNotifier "ADM Bounds Changed Notifier"

// Tracker actions.
typedef ADMInt32 ADMAction;
#define kADMButtonDownAction 2    // the left button went down
#define kADMMouseDragAction 1     // the mouse moved with the left button held
#define kADMButtonUpAction (-2)   // the left button went up
#define kADMMouseMoveAction (-1)  // the mouse moved with no button held
#define kADMKeyDownAction 3       // a key went down (see GetVirtualKey)
#define kADMCharAction 4          // a character was typed (see GetCharacter)

// Tracker modifiers: the key and button state at the event (the bits of a mouse message's wParam).
typedef ADMUInt32 ADMModifiers;
#define kADMLeftButtonModifier 0x0001
#define kADMRightButtonModifier 0x0002
#define kADMShiftModifier 0x0004
#define kADMControlModifier 0x0008
#define kADMMiddleButtonModifier 0x0010

// Dialog styles (ADMDialogSuite5::Create).
#define kADMModelessDialogStyle 0
#define kADMResizingModelessDialogStyle 1
#define kADMFloatingDialogStyle 3
#define kADMResizingFloatingDialogStyle 4
#define kADMNoticeFloatingDialogStyle 7

// Dialog options, bits (ADMDialogSuite5::Create).
#define kADMHiddenDialogOption 0x2  // the dialog is created hidden; otherwise it is shown

// An insertion index beyond the end of a list appends.
#define kADMEndOfList (-1)

// ---- Dialog Suite --------------------------------------------------------------------------------

#define kADMDialogSuite "ADM Dialog Suite"
#define kADMDialogSuiteVersion5 5

typedef struct ADMDialogSuite5 {
    // A top-level window named `name` (also its first title). Null when the toolkit cannot make it.
    ADMDialogRef (HOSTAPI* Create)(const char* name, ADMInt32 id, ADMInt32 style,
                                   ADMDialogInitProc init, ADMUserData userData, ADMInt32 options);
    void (HOSTAPI* Destroy)(ADMDialogRef dialog);

    HWND (HOSTAPI* GetWindowRef)(ADMDialogRef dialog);
    ADMInt32 (HOSTAPI* GetID)(ADMDialogRef dialog);
    ADMInt32 (HOSTAPI* GetDialogStyle)(ADMDialogRef dialog);
    void (HOSTAPI* GetName)(ADMDialogRef dialog, char* buffer, ADMInt32 size);

    void (HOSTAPI* SetText)(ADMDialogRef dialog, const char* title);
    void (HOSTAPI* GetText)(ADMDialogRef dialog, char* buffer, ADMInt32 size);

    void (HOSTAPI* Show)(ADMDialogRef dialog, ADMBoolean show);
    ADMBoolean (HOSTAPI* IsVisible)(ADMDialogRef dialog);
    // Makes the dialog the active window, or gives up activation when it holds it.
    void (HOSTAPI* Activate)(ADMDialogRef dialog, ADMBoolean activate);
    ADMBoolean (HOSTAPI* IsActive)(ADMDialogRef dialog);

    // The size is kept within the dialog's minimum and maximum sizes (0 = no limit).
    void (HOSTAPI* Size)(ADMDialogRef dialog, ADMInt32 width, ADMInt32 height);
    void (HOSTAPI* Move)(ADMDialogRef dialog, ADMInt32 x, ADMInt32 y);
    void (HOSTAPI* GetLocalRect)(ADMDialogRef dialog, ADMRect* rect);   // (0, 0, width, height)
    void (HOSTAPI* GetBoundsRect)(ADMDialogRef dialog, ADMRect* rect);  // screen coordinates
    void (HOSTAPI* SetMinWidth)(ADMDialogRef dialog, ADMInt32 width);
    void (HOSTAPI* SetMinHeight)(ADMDialogRef dialog, ADMInt32 height);
    void (HOSTAPI* SetMaxWidth)(ADMDialogRef dialog, ADMInt32 width);
    void (HOSTAPI* SetMaxHeight)(ADMDialogRef dialog, ADMInt32 height);
    ADMInt32 (HOSTAPI* GetMinWidth)(ADMDialogRef dialog);
    ADMInt32 (HOSTAPI* GetMinHeight)(ADMDialogRef dialog);
    ADMInt32 (HOSTAPI* GetMaxWidth)(ADMDialogRef dialog);
    ADMInt32 (HOSTAPI* GetMaxHeight)(ADMDialogRef dialog);

    // Lays the dialog out again: every item is drawn anew at the next paint.
    void (HOSTAPI* Relayout)(ADMDialogRef dialog);
    void (HOSTAPI* Invalidate)(ADMDialogRef dialog);
    // Paints whatever is invalid in the dialog at once.
    void (HOSTAPI* Update)(ADMDialogRef dialog);

    void (HOSTAPI* SetNotifyProc)(ADMDialogRef dialog, ADMDialogNotifyProc proc);
    ADMDialogNotifyProc (HOSTAPI* GetNotifyProc)(ADMDialogRef dialog);
    void (HOSTAPI* DefaultNotify)(ADMDialogRef dialog, ADMNotifierRef notifier);

    void (HOSTAPI* SetUserData)(ADMDialogRef dialog, ADMUserData userData);
    ADMUserData (HOSTAPI* GetUserData)(ADMDialogRef dialog);

    // Items in creation order; GetItem gives the first item with the id.
    ADMInt32 (HOSTAPI* CountItems)(ADMDialogRef dialog);
    ADMItemRef (HOSTAPI* IndexItem)(ADMDialogRef dialog, ADMInt32 index);
    ADMItemRef (HOSTAPI* GetItem)(ADMDialogRef dialog, ADMInt32 itemId);
} ADMDialogSuite5;

// ---- Item Suite ----------------------------------------------------------------------------------

#define kADMItemSuite "ADM Item Suite"
#define kADMItemSuiteVersion5 5

typedef struct ADMItemSuite5 {
    // A child window of the dialog at `bounds`, visible and enabled. Null for an unknown kind.
    ADMItemRef (HOSTAPI* Create)(ADMDialogRef dialog, ADMInt32 itemId, ADMItemType type,
                                 const ADMRect* bounds, ADMItemInitProc init, ADMUserData userData);
    void (HOSTAPI* Destroy)(ADMItemRef item);

    ADMDialogRef (HOSTAPI* GetDialog)(ADMItemRef item);
    HWND (HOSTAPI* GetWindowRef)(ADMItemRef item);
    ADMInt32 (HOSTAPI* GetID)(ADMItemRef item);
    ADMItemType (HOSTAPI* GetItemType)(ADMItemRef item);  // one of the kind names above, or null

    // Any thread.
    void (HOSTAPI* SetText)(ADMItemRef item, const char* text);
    void (HOSTAPI* GetText)(ADMItemRef item, char* buffer, ADMInt32 size);
    ADMInt32 (HOSTAPI* GetTextLength)(ADMItemRef item);

    void (HOSTAPI* SetTipString)(ADMItemRef item, const char* tip);
    void (HOSTAPI* GetTipString)(ADMItemRef item, char* buffer, ADMInt32 size);
    void (HOSTAPI* EnableTip)(ADMItemRef item, ADMBoolean enable);
    ADMBoolean (HOSTAPI* IsTipEnabled)(ADMItemRef item);

    void (HOSTAPI* SetUserData)(ADMItemRef item, ADMUserData userData);
    ADMUserData (HOSTAPI* GetUserData)(ADMItemRef item);

    void (HOSTAPI* Show)(ADMItemRef item, ADMBoolean show);
    ADMBoolean (HOSTAPI* IsVisible)(ADMItemRef item);  // the item's own flag, whatever its dialog's
    void (HOSTAPI* Enable)(ADMItemRef item, ADMBoolean enable);
    ADMBoolean (HOSTAPI* IsEnabled)(ADMItemRef item);
    // Gives the item the keyboard focus, or takes the focus away from it.
    void (HOSTAPI* Activate)(ADMItemRef item, ADMBoolean activate);
    ADMBoolean (HOSTAPI* IsActive)(ADMItemRef item);

    // On/off state of check boxes and radio buttons.
    void (HOSTAPI* SetBooleanValue)(ADMItemRef item, ADMBoolean value);
    ADMBoolean (HOSTAPI* GetBooleanValue)(ADMItemRef item);
    // Values: a number for spin edits, sliders and progress bars; the on/off state as 1 or 0 for
    // check boxes and radio buttons; the chosen entry's id for popups, -1 with none chosen (setting
    // chooses the first entry with that id). Set values are kept within the minimum and maximum.
    void (HOSTAPI* SetIntValue)(ADMItemRef item, ADMInt32 value);
    ADMInt32 (HOSTAPI* GetIntValue)(ADMItemRef item);  // rounded to the nearest integer
    void (HOSTAPI* SetFloatValue)(ADMItemRef item, ADMFloat value);
    ADMFloat (HOSTAPI* GetFloatValue)(ADMItemRef item);
    void (HOSTAPI* SetMinIntValue)(ADMItemRef item, ADMInt32 value);
    ADMInt32 (HOSTAPI* GetMinIntValue)(ADMItemRef item);
    void (HOSTAPI* SetMaxIntValue)(ADMItemRef item, ADMInt32 value);
    ADMInt32 (HOSTAPI* GetMaxIntValue)(ADMItemRef item);
    void (HOSTAPI* SetMinFloatValue)(ADMItemRef item, ADMFloat value);
    ADMFloat (HOSTAPI* GetMinFloatValue)(ADMItemRef item);
    void (HOSTAPI* SetMaxFloatValue)(ADMItemRef item, ADMFloat value);
    ADMFloat (HOSTAPI* GetMaxFloatValue)(ADMItemRef item);
    // The step of a spin edit's arrows and of a slider's arrow keys.
    void (HOSTAPI* SetSmallIncrement)(ADMItemRef item, ADMFloat step);
    ADMFloat (HOSTAPI* GetSmallIncrement)(ADMItemRef item);

    void (HOSTAPI* SetUnits)(ADMItemRef item, ADMInt32 units);
    ADMInt32 (HOSTAPI* GetUnits)(ADMItemRef item);
    void (HOSTAPI* SetJustify)(ADMItemRef item, ADMInt32 alignment);
    ADMInt32 (HOSTAPI* GetJustify)(ADMItemRef item);
    void (HOSTAPI* SetFont)(ADMItemRef item, ADMInt32 font);
    ADMInt32 (HOSTAPI* GetFont)(ADMItemRef item);
    void (HOSTAPI* SetItemStyle)(ADMItemRef item, ADMInt32 style);
    ADMInt32 (HOSTAPI* GetItemStyle)(ADMItemRef item);

    void (HOSTAPI* SetBoundsRect)(ADMItemRef item, const ADMRect* bounds);
    void (HOSTAPI* GetBoundsRect)(ADMItemRef item, ADMRect* bounds);
    void (HOSTAPI* GetLocalRect)(ADMItemRef item, ADMRect* rect);
    // From item coordinates to screen coordinates and back.
    void (HOSTAPI* LocalToScreenPoint)(ADMItemRef item, ADMPoint* point);
    void (HOSTAPI* ScreenToLocalPoint)(ADMItemRef item, ADMPoint* point);

    // Any thread: the item is painted again by the user-interface thread's message pump.
    void (HOSTAPI* Invalidate)(ADMItemRef item);
    // Paints the item at once if it is invalid.
    void (HOSTAPI* Update)(ADMItemRef item);

    void (HOSTAPI* SetNotifyProc)(ADMItemRef item, ADMItemNotifyProc proc);
    ADMItemNotifyProc (HOSTAPI* GetNotifyProc)(ADMItemRef item);
    // The toolkit's own handling of a notification, after the item's state has already changed:
    // nothing further happens.
    void (HOSTAPI* DefaultNotify)(ADMItemRef item, ADMNotifierRef notifier);

    void (HOSTAPI* SetDrawProc)(ADMItemRef item, ADMItemDrawProc proc);
    ADMItemDrawProc (HOSTAPI* GetDrawProc)(ADMItemRef item);
    // Draws the item's standard look with the drawer of the paint under way.
    void (HOSTAPI* DefaultDraw)(ADMItemRef item, ADMDrawerRef drawer);
    // The device context a drawer paints through (the item window's, origin at the item).
    HDC (HOSTAPI* GetDrawerDC)(ADMDrawerRef drawer);

    void (HOSTAPI* SetTrackProc)(ADMItemRef item, ADMItemTrackProc proc);
    ADMItemTrackProc (HOSTAPI* GetTrackProc)(ADMItemRef item);
    // The item kind's standard behaviour for the event (a press on a button, a drag of a slider);
    // true when the event changed the item's state.
    ADMBoolean (HOSTAPI* DefaultTrack)(ADMItemRef item, ADMTrackerRef tracker);

    // The entry list of a popup item, the top level of a hierarchy list item; null otherwise.
    ADMListRef (HOSTAPI* GetList)(ADMItemRef item);
    ADMHierarchyListRef (HOSTAPI* GetHierarchyList)(ADMItemRef item);
} ADMItemSuite5;

// ---- List Suite (popup lists) --------------------------------------------------------------------

#define kADMListSuite "ADM List Suite"
#define kADMListSuiteVersion2 2

typedef struct ADMListSuite2 {
    ADMItemRef (HOSTAPI* GetItem)(ADMListRef list);
    // A new entry with an empty text and id 0 at `index`; an index outside 0..count appends.
    ADMEntryRef (HOSTAPI* InsertEntry)(ADMListRef list, ADMInt32 index);
    void (HOSTAPI* RemoveEntry)(ADMListRef list, ADMInt32 index);
    ADMEntryRef (HOSTAPI* GetEntry)(ADMListRef list, ADMInt32 index);
    ADMInt32 (HOSTAPI* NumberOfEntries)(ADMListRef list);
    // The first entry with that text.
    ADMEntryRef (HOSTAPI* FindEntry)(ADMListRef list, const char* text);
    ADMEntryRef (HOSTAPI* GetActiveEntry)(ADMListRef list);  // the chosen entry, or null
    void (HOSTAPI* SetUserData)(ADMListRef list, ADMUserData userData);
    ADMUserData (HOSTAPI* GetUserData)(ADMListRef list);
} ADMListSuite2;

// ---- Entry Suite (entries of popup lists) --------------------------------------------------------

#define kADMEntrySuite "ADM Entry Suite"
#define kADMEntrySuiteVersion2 2

typedef struct ADMEntrySuite2 {
    ADMListRef (HOSTAPI* GetList)(ADMEntryRef entry);
    ADMInt32 (HOSTAPI* GetIndex)(ADMEntryRef entry);
    // Choosing an entry makes it the list's only chosen entry; unchoosing it leaves none chosen.
    void (HOSTAPI* Select)(ADMEntryRef entry, ADMBoolean select);
    ADMBoolean (HOSTAPI* IsSelected)(ADMEntryRef entry);
    void (HOSTAPI* SetText)(ADMEntryRef entry, const char* text);
    void (HOSTAPI* GetText)(ADMEntryRef entry, char* buffer, ADMInt32 size);
    // The entry's value.
    void (HOSTAPI* SetID)(ADMEntryRef entry, ADMInt32 id);
    ADMInt32 (HOSTAPI* GetID)(ADMEntryRef entry);
    void (HOSTAPI* SetUserData)(ADMEntryRef entry, ADMUserData userData);
    ADMUserData (HOSTAPI* GetUserData)(ADMEntryRef entry);
} ADMEntrySuite2;

// ---- Hierarchy List Suite ------------------------------------------------------------------------

#define kADMHierarchyListSuite "ADM Hierarchy List Suite"
#define kADMHierarchyListSuiteVersion3 3

typedef struct ADMHierarchyListSuite3 {
    ADMItemRef (HOSTAPI* GetItem)(ADMHierarchyListRef list);
    // The entry whose child list this is; null for the top level.
    ADMListEntryRef (HOSTAPI* GetParentEntry)(ADMHierarchyListRef list);

    // A new entry (empty text, id 0, no child list, collapsed) at `index`; an index outside
    // 0..count appends.
    ADMListEntryRef (HOSTAPI* InsertEntry)(ADMHierarchyListRef list, ADMInt32 index);
    void (HOSTAPI* RemoveEntry)(ADMHierarchyListRef list, ADMInt32 index);
    ADMListEntryRef (HOSTAPI* GetEntry)(ADMHierarchyListRef list, ADMInt32 index);
    ADMInt32 (HOSTAPI* NumberOfEntries)(ADMHierarchyListRef list);

    void (HOSTAPI* SetUserData)(ADMHierarchyListRef list, ADMUserData userData);
    ADMUserData (HOSTAPI* GetUserData)(ADMHierarchyListRef list);

    // The notification procedure of every entry of this list and of every list below it, those
    // there now and those made later.
    void (HOSTAPI* SetEntryNotifyProcRecursive)(ADMHierarchyListRef list,
                                                ADMListEntryNotifyProc proc);

    // Over this list and every list below it, in display order (an entry, then its children, then
    // its next sibling; collapsed children included).
    ADMInt32 (HOSTAPI* NumberOfSelectedEntriesInHierarchy)(ADMHierarchyListRef list);
    ADMListEntryRef (HOSTAPI* IndexSelectedEntryInHierarchy)(ADMHierarchyListRef list,
                                                             ADMInt32 index);
    void (HOSTAPI* DeselectAll)(ADMHierarchyListRef list);
    // Leaf entries: entries without child entries.
    ADMInt32 (HOSTAPI* NumberOfLeafEntriesInHierarchy)(ADMHierarchyListRef list);
    ADMListEntryRef (HOSTAPI* IndexLeafEntryInHierarchy)(ADMHierarchyListRef list, ADMInt32 index);

    // Metrics of the whole hierarchy list item, whichever of its lists is given.
    void (HOSTAPI* SetEntryWidth)(ADMHierarchyListRef list, ADMInt32 width);
    ADMInt32 (HOSTAPI* GetEntryWidth)(ADMHierarchyListRef list);
    void (HOSTAPI* SetEntryHeight)(ADMHierarchyListRef list, ADMInt32 height);
    ADMInt32 (HOSTAPI* GetEntryHeight)(ADMHierarchyListRef list);
    // The text's rectangle within an entry's box (the box begins after the indentation and the
    // expander).
    void (HOSTAPI* SetEntryTextRect)(ADMHierarchyListRef list, const ADMRect* rect);
    void (HOSTAPI* GetEntryTextRect)(ADMHierarchyListRef list, ADMRect* rect);
    void (HOSTAPI* SetIndentationWidth)(ADMHierarchyListRef list,
                                        ADMInt32 width);  // pixels per level
    ADMInt32 (HOSTAPI* GetIndentationWidth)(ADMHierarchyListRef list);
    void (HOSTAPI* SetDivided)(ADMHierarchyListRef list,
                               ADMBoolean divided);  // a line under each entry
    ADMBoolean (HOSTAPI* IsDivided)(ADMHierarchyListRef list);
} ADMHierarchyListSuite3;

// ---- List Entry Suite (entries of hierarchy lists) -----------------------------------------------

#define kADMListEntrySuite "ADM List Entry Suite"
#define kADMListEntrySuiteVersion4 4

typedef struct ADMListEntrySuite4 {
    ADMHierarchyListRef (HOSTAPI* GetList)(ADMListEntryRef entry);  // the list that holds the entry
    ADMInt32 (HOSTAPI* GetIndex)(ADMListEntryRef entry);            // within that list
    ADMInt32 (HOSTAPI* GetHierarchyDepth)(ADMListEntryRef entry);   // 0 at the top level

    void (HOSTAPI* SetText)(ADMListEntryRef entry, const char* text);
    void (HOSTAPI* GetText)(ADMListEntryRef entry, char* buffer, ADMInt32 size);
    void (HOSTAPI* SetID)(ADMListEntryRef entry, ADMInt32 id);  // the entry's 32-bit value
    ADMInt32 (HOSTAPI* GetID)(ADMListEntryRef entry);
    void (HOSTAPI* SetUserData)(ADMListEntryRef entry, ADMUserData userData);
    ADMUserData (HOSTAPI* GetUserData)(ADMListEntryRef entry);

    // A child list that inherits the notification procedure of the entry's own list.
    ADMHierarchyListRef (HOSTAPI* CreateChildList)(ADMListEntryRef entry);
    ADMHierarchyListRef (HOSTAPI* GetChildList)(ADMListEntryRef entry);
    void (HOSTAPI* DeleteChildList)(ADMListEntryRef entry);

    void (HOSTAPI* Expand)(ADMListEntryRef entry, ADMBoolean expand);
    ADMBoolean (HOSTAPI* IsExpanded)(ADMListEntryRef entry);
    void (HOSTAPI* Select)(ADMListEntryRef entry, ADMBoolean select);
    ADMBoolean (HOSTAPI* IsSelected)(ADMListEntryRef entry);
    // A disabled entry is drawn grey and ignores clicks.
    void (HOSTAPI* Enable)(ADMListEntryRef entry, ADMBoolean enable);
    ADMBoolean (HOSTAPI* IsEnabled)(ADMListEntryRef entry);

    void (HOSTAPI* SetNotifyProc)(ADMListEntryRef entry, ADMListEntryNotifyProc proc);
    ADMListEntryNotifyProc (HOSTAPI* GetNotifyProc)(ADMListEntryRef entry);
    // Nothing further happens.
    void (HOSTAPI* DefaultNotify)(ADMListEntryRef entry, ADMNotifierRef notifier);
} ADMListEntrySuite4;

// ---- Tracker Suite -------------------------------------------------------------------------------

#define kADMTrackerSuite "ADM Tracker Suite"
#define kADMTrackerSuiteVersion1 1

typedef struct ADMTrackerSuite1 {
    void (HOSTAPI* GetPoint)(ADMTrackerRef tracker, ADMPoint* point);  // item coordinates
    ADMAction (HOSTAPI* GetAction)(ADMTrackerRef tracker);
    ADMModifiers (HOSTAPI* GetModifiers)(ADMTrackerRef tracker);
    ADMInt32 (HOSTAPI* GetVirtualKey)(ADMTrackerRef tracker);  // kADMKeyDownAction: the VK_ code
    ADMInt32 (HOSTAPI* GetCharacter)(ADMTrackerRef tracker);   // kADMCharAction: the character
    ADMItemRef (HOSTAPI* GetItem)(ADMTrackerRef tracker);
} ADMTrackerSuite1;

// ---- Notifier Suite ------------------------------------------------------------------------------

#define kADMNotifierSuite "ADM Notifier Suite"
#define kADMNotifierSuiteVersion2 2

typedef struct ADMNotifierSuite2 {
    ADMBoolean (HOSTAPI* IsNotifierType)(ADMNotifierRef notifier, const char* type);
    void (HOSTAPI* GetNotifierType)(ADMNotifierRef notifier, char* buffer, ADMInt32 size);
    ADMItemRef (HOSTAPI* GetItem)(ADMNotifierRef notifier);  // null for a dialog's notification
    ADMDialogRef (HOSTAPI* GetDialog)(ADMNotifierRef notifier);
} ADMNotifierSuite2;

// ---- Basic Suite ---------------------------------------------------------------------------------

#define kADMBasicSuite "ADM Basic Suite"
#define kADMBasicSuiteVersion2 2
#define kADMBasicSuiteVersion8 8

typedef struct ADMBasicSuite2 {
    ADMInt32 (HOSTAPI* GetToolkitVersion)(void);
    // Shows a text in the toolkit's alert (transcript line: alert "TEXT").
    void (HOSTAPI* MessageAlert)(const char* text);
    // Signals that the user's action was refused (transcript line: alert).
    void (HOSTAPI* Beep)(void);
} ADMBasicSuite2;

typedef struct ADMBasicSuite8 {
    ADMInt32 (HOSTAPI* GetToolkitVersion)(void);
    void (HOSTAPI* MessageAlert)(const char* text);
    void (HOSTAPI* Beep)(void);
    // Tips are enabled at start; while disabled no item shows its tip.
    void (HOSTAPI* EnableToolTips)(ADMBoolean enable);
    ADMBoolean (HOSTAPI* AreToolTipsEnabled)(void);
} ADMBasicSuite8;

}  // extern "C"
