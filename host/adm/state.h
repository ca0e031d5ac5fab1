// The toolkit's records and the registry that turns handles into them.
//
// Every record lives in one Toolkit and is guarded by its one mutex: the playback thread of a
// plug-in relabels and invalidates items while the user-interface thread paints them. The mutex is
// never held while a procedure of the plug-in runs, nor across a window-system call that sends a
// message (ShowWindow, SetWindowPos, SetFocus, DestroyWindow, ...): those call back into the toolkit's
// window procedures, which take the mutex themselves. Code that calls out therefore keeps handles,
// not pointers, and looks the record up again afterwards; the record may be gone by then.
//
// Handles are numbers from one counter, never reused, so a dead handle stays dead and a handle of
// one kind never names a record of another.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sdk/adm.h"
#include "sdk/win32.h"

namespace host::adm::detail {

enum class Kind {
    Frame,
    StaticText,
    SpinEdit,
    CheckBox,
    RadioButton,
    PopupList,
    Slider,
    PushButton,
    ProgressBar,
    HierarchyList,
};

// The toolkit's kind name, and the kind of a name (false for an unknown name).
const char* KindName(Kind kind);
bool KindOfName(std::string_view name, Kind& kind);

struct Item;
struct TreeList;

struct PopupEntry {
    uintptr_t handle = 0;
    uintptr_t list = 0;
    std::string text;
    ADMInt32 id = 0;
    ADMUserData userData = nullptr;
};

struct PopupList {
    uintptr_t handle = 0;
    uintptr_t item = 0;
    std::vector<std::unique_ptr<PopupEntry>> entries;
    uintptr_t chosen = 0;  // the chosen entry's handle, 0 for none
    ADMUserData userData = nullptr;
};

struct TreeEntry {
    uintptr_t handle = 0;
    TreeList* list = nullptr;  // the list that holds the entry
    std::string text;
    ADMInt32 id = 0;
    ADMUserData userData = nullptr;
    std::unique_ptr<TreeList> child;
    bool expanded = false;
    bool selected = false;
    bool enabled = true;
    ADMListEntryNotifyProc notify = nullptr;
};

struct TreeList {
    uintptr_t handle = 0;
    uintptr_t item = 0;
    TreeEntry* parent = nullptr;  // null for the top level
    std::vector<std::unique_ptr<TreeEntry>> entries;
    ADMUserData userData = nullptr;
    ADMListEntryNotifyProc entryNotify = nullptr;  // given to entries made later
};

struct TreeMetrics {
    int entryWidth = 0;  // 0: the item's width
    int entryHeight = 16;
    ADMRect textRect{0, 0, 0, 0};  // empty: the entry's whole box
    int indentation = 16;
    bool divided = true;
};

struct Item {
    uintptr_t handle = 0;
    uintptr_t dialog = 0;
    ADMInt32 id = 0;
    Kind kind = Kind::Frame;
    HWND hwnd = nullptr;
    RECT bounds{};  // dialog coordinates

    std::string text;
    std::string tip;
    bool tipEnabled = true;
    ADMUserData userData = nullptr;
    bool visible = true;
    bool enabled = true;

    bool on = false;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    ADMInt32 units = 0;
    ADMInt32 justify = 0;
    ADMInt32 font = 0;
    ADMInt32 style = 0;

    ADMItemNotifyProc notify = nullptr;
    ADMItemDrawProc draw = nullptr;
    ADMItemTrackProc track = nullptr;

    std::unique_ptr<PopupList> list;   // popups
    std::unique_ptr<TreeList> tree;    // hierarchy lists
    TreeMetrics metrics;
    uintptr_t anchor = 0;              // hierarchy lists: the entry a shift-click extends from
    int scrollRow = 0;                 // hierarchy lists: the first row shown

    // Interaction state.
    bool pressed = false;      // buttons, check boxes, radios: the left button is down on it
    bool pressInside = false;  // ... and the mouse is still inside
    bool dragging = false;     // sliders
    double valueAtPress = 0;   // sliders
    bool focused = false;      // spin edits: typing goes into `edit`
    bool replaceOnType = false;
    std::string edit;
};

struct Dialog {
    uintptr_t handle = 0;
    std::string name;
    ADMInt32 id = 0;
    ADMInt32 style = 0;
    ADMInt32 options = 0;
    HWND hwnd = nullptr;
    ADMUserData userData = nullptr;
    ADMDialogNotifyProc notify = nullptr;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // 0 = no limit
    bool ready = false;  // creation is complete: size changes notify from now on
    std::vector<std::unique_ptr<Item>> items;  // creation order
};

// A notification, a mouse or key event, a paint: alive for the call it is handed to.
struct NotifierRecord {
    std::string type;
    uintptr_t item = 0;
    uintptr_t dialog = 0;
};

struct TrackerRecord {
    uintptr_t item = 0;
    ADMPoint point{0, 0};
    ADMAction action = 0;
    ADMModifiers modifiers = 0;
    ADMInt32 virtualKey = 0;
    ADMInt32 character = 0;
};

struct DrawerRecord {
    uintptr_t item = 0;
    HDC dc = nullptr;
};

using PopupChoice = std::variant<int, std::string>;

struct Toolkit {
    std::mutex mutex;
    uintptr_t nextHandle = 0x1000;

    std::vector<std::unique_ptr<Dialog>> dialogs;  // creation order
    std::unordered_map<uintptr_t, Dialog*> dialogByHandle;
    std::unordered_map<uintptr_t, Item*> itemByHandle;
    std::unordered_map<HWND, uintptr_t> itemByWindow;
    std::unordered_map<HWND, uintptr_t> dialogByWindow;
    std::unordered_map<uintptr_t, PopupList*> popupListByHandle;
    std::unordered_map<uintptr_t, PopupEntry*> popupEntryByHandle;
    std::unordered_map<uintptr_t, TreeList*> treeListByHandle;
    std::unordered_map<uintptr_t, TreeEntry*> treeEntryByHandle;
    std::unordered_map<uintptr_t, NotifierRecord*> notifiers;
    std::unordered_map<uintptr_t, TrackerRecord*> trackers;
    std::unordered_map<uintptr_t, DrawerRecord*> drawers;

    std::deque<PopupChoice> popupChoices;
    bool tipsEnabled = true;
    size_t refusedCalls = 0;
    std::string lastRefusal;
    std::function<bool(std::string_view)> failureQuery;
};

Toolkit& State();
std::unique_lock<std::mutex> Lock();

uintptr_t NewHandleLocked();

template <class Ref>
uintptr_t HandleOf(Ref ref)
{
    return reinterpret_cast<uintptr_t>(ref);
}
template <class Ref>
Ref RefOf(uintptr_t handle)
{
    return reinterpret_cast<Ref>(handle);
}

// Lookups with the mutex held. A miss is counted as a refused call, naming `call`.
Dialog* FindDialogLocked(uintptr_t handle, const char* call);
Item* FindItemLocked(uintptr_t handle, const char* call);
PopupList* FindPopupListLocked(uintptr_t handle, const char* call);
PopupEntry* FindPopupEntryLocked(uintptr_t handle, const char* call);
TreeList* FindTreeListLocked(uintptr_t handle, const char* call);
TreeEntry* FindTreeEntryLocked(uintptr_t handle, const char* call);
NotifierRecord* FindNotifierLocked(uintptr_t handle, const char* call);
TrackerRecord* FindTrackerLocked(uintptr_t handle, const char* call);
DrawerRecord* FindDrawerLocked(uintptr_t handle, const char* call);
// The item behind a toolkit window, without counting a miss.
Item* ItemOfWindowLocked(HWND hwnd);
Dialog* DialogOfWindowLocked(HWND hwnd);
void RefuseLocked(const char* call, const char* what, uintptr_t handle);

// Whether the host's failure injection wants `call` to fail now.
bool ShouldFail(std::string_view call);

// Registration of the lists an item owns and of their entries (recursively), and their removal.
void RegisterTreeListLocked(TreeList& list);
void ForgetTreeListLocked(TreeList& list);
void ForgetPopupListLocked(PopupList& list);
void ForgetItemLocked(Item& item);

// Copies a text into a caller's buffer: at most size - 1 characters, always terminated.
void CopyText(std::string_view text, char* buffer, ADMInt32 size);

// Sets an item's text; a spin edit takes the number it reads (clamped), if any.
void ApplyTextLocked(Item& item, std::string_view text);
// Keeps a value within an item's range (when the range is not inverted).
double ClampToRange(const Item& item, double value);
// The text a spin edit shows for its value.
std::string FormatSpinValue(const Item& item, double value);
// Reads a typed number (a unit suffix allowed); false when the text is no number.
bool ParseSpinText(const Item& item, std::string_view text, double& value);

// Hierarchy lists: the entries of a tree in display order (collapsed children included or not).
void CollectTreeEntries(const TreeList& list, bool throughCollapsed, std::vector<TreeEntry*>& out);
int TreeDepth(const TreeEntry& entry);
Item* TreeItemLocked(const TreeList& list);

// ---- Slider metric ------------------------------------------------------------------------------

// A slider's thumb is kSliderThumbWidth wide; its centre runs from kSliderInset to
// width - 1 - kSliderInset, which spans the slider's range.
inline constexpr int kSliderInset = 3;
inline constexpr int kSliderThumbWidth = 7;

// The value of a slider `width` pixels wide at x, rounded to a whole number (the minimum when the
// slider has no range or no room).
double SliderValueAt(const Item& item, int width, int x);

// ---- Scoped transient records --------------------------------------------------------------------

// Registers a notifier, a tracker or a drawer for as long as the object lives.
template <class Record, std::unordered_map<uintptr_t, Record*> Toolkit::*Map>
class Scoped {
public:
    explicit Scoped(Record record) : record_(std::move(record))
    {
        auto lock = Lock();
        handle_ = NewHandleLocked();
        (State().*Map)[handle_] = &record_;
    }
    ~Scoped()
    {
        auto lock = Lock();
        (State().*Map).erase(handle_);
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    uintptr_t handle() const { return handle_; }

private:
    Record record_;
    uintptr_t handle_ = 0;
};

using ScopedNotifier = Scoped<NotifierRecord, &Toolkit::notifiers>;
using ScopedTracker = Scoped<TrackerRecord, &Toolkit::trackers>;
using ScopedDrawer = Scoped<DrawerRecord, &Toolkit::drawers>;

// ---- Calls into the plug-in and into the window system (never with the mutex held) ----------

// Runs the item's notification procedure (or the default handling) with a notifier of `type`.
void NotifyItem(uintptr_t item, const char* type);
void NotifyDialog(uintptr_t dialog, const char* type);
// A hierarchy entry's procedure, then its item's.
void NotifyTreeClick(uintptr_t entry, uintptr_t item);

void InvalidateItem(uintptr_t item);

// Window classes (registered on first use) and the toolkit's window procedures.
const char* DialogWindowClass();
// A dialog's window is placed and sized by its client area, which is the dialog's extent: its
// frame and title bar, where the window system draws them, lie around it.
constexpr DWORD kDialogWindowStyle = WS_POPUP | WS_CAPTION;
RECT DialogWindowRect(RECT client);           // the window rectangle around a client rectangle
RECT DialogBounds(HWND hwnd);                 // the client area in screen coordinates
void SizeDialogWindow(HWND hwnd, int width, int height);
void MoveDialogWindow(HWND hwnd, int x, int y);  // the client area's top-left corner
const char* ItemWindowClass();
WNDPROC ItemWindowProcedure();

// The default tracking and drawing of each kind (behaviour.cpp, look.cpp), called without the mutex.
bool TrackDefault(uintptr_t item, const TrackerRecord& event);
void DrawDefault(uintptr_t item, HDC dc);
// Scrolls a hierarchy list by whole rows (mouse wheel).
void ScrollTree(uintptr_t item, int rows);
// Opens a popup item's list: takes the next queued choice, if any, and notifies it.
void OpenPopup(uintptr_t item);
// The font an item with this font code draws its text in (unknown codes: the dialog font).
HFONT FontOfCode(ADMInt32 code);
// A spin edit's keyboard focus came or went.
void SpinFocusGained(uintptr_t item);
void SpinFocusLost(uintptr_t item);

// Hierarchy list geometry shared by drawing, hit testing and the driving helpers.
struct TreeRow {
    TreeEntry* entry = nullptr;
    int depth = 0;
    bool expander = false;  // an expander is drawn (the entry has a child list worth showing)
};
std::vector<TreeRow> VisibleTreeRowsLocked(const Item& item);
int TreeRowHeight(const Item& item);
int TreeVisibleRowCount(const Item& item);
// The scroll bar's width when the rows do not fit, else 0.
int TreeScrollBarWidth(const Item& item, size_t rowCount);
constexpr int kExpanderWidth = 12;

}  // namespace host::adm::detail
