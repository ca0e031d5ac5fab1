// The toolkit's windows: a top-level window per dialog, a child window per item, their
// window procedures, and the calls from those procedures into the plug-in's procedures (init,
// notification, draw, tracker).
//
// An item's window procedure turns the window's messages into the toolkit's events:
// - WM_PAINT calls the item's draw procedure, or the kind's standard look, with a drawer that holds
//   the paint's device context;
// - left-button presses, moves and releases, key-downs and typed characters become tracker events
//   for the item's tracker procedure, or the kind's standard behaviour; right and middle buttons
//   are not tracked (a window procedure placed in front of the item's sees them);
// - Tab and Shift+Tab move the keyboard focus to the next or the previous control of the dialog;
// - WM_SETFOCUS and WM_KILLFOCUS start and end a spin edit's typing;
// - WM_SETTEXT and WM_GETTEXT read and write the item's text.
// A disabled item ignores mouse and key messages.
#include <mutex>

#include "host/adm/state.h"

namespace host::adm::detail {

namespace {

constexpr const char* kDialogClass = "ADM Dialog";
constexpr const char* kItemClass = "ADM Item";

void FillWithFace(HDC dc, const RECT& rect)
{
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void MoveFocus(HWND from, bool backwards);

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (HDC dc = BeginPaint(hwnd, &ps)) {
                RECT client{};
                GetClientRect(hwnd, &client);
                FillWithFace(dc, client);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE: {
            uintptr_t dialog = 0;
            {
                auto lock = Lock();
                Dialog* d = DialogOfWindowLocked(hwnd);
                if (d && d->ready) dialog = d->handle;
            }
            if (dialog) NotifyDialog(dialog, kADMBoundsChangedNotifier);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_TAB) MoveFocus(hwnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return 0;
        case WM_CLOSE:
            // The window's own close control only hides it; the plug-in destroys its dialogs.
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RunTracker(uintptr_t item, ADMItemTrackProc proc, const TrackerRecord& event)
{
    ScopedTracker tracker(event);
    if (proc) {
        proc(RefOf<ADMItemRef>(item), RefOf<ADMTrackerRef>(tracker.handle()));
    } else {
        TrackDefault(item, event);
    }
}

// The item behind a window with what an event needs; 0 when the window has no live, enabled item.
uintptr_t TrackableItem(HWND hwnd, ADMItemTrackProc& proc)
{
    auto lock = Lock();
    Item* item = ItemOfWindowLocked(hwnd);
    if (!item || !item->enabled) return 0;
    proc = item->track;
    return item->handle;
}

void TrackMouse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ADMItemTrackProc proc = nullptr;
    const uintptr_t item = TrackableItem(hwnd, proc);
    if (!item) return;
    TrackerRecord event;
    event.item = item;
    event.point = ADMPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    event.modifiers = static_cast<ADMModifiers>(wParam & 0x1F);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            event.action = kADMButtonDownAction;
            SetCapture(hwnd);
            break;
        case WM_LBUTTONUP:
            event.action = kADMButtonUpAction;
            break;
        default:
            event.action = (wParam & MK_LBUTTON) ? kADMMouseDragAction : kADMMouseMoveAction;
            break;
    }
    RunTracker(item, proc, event);
    if (message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
}

void TrackKey(HWND hwnd, UINT message, WPARAM wParam)
{
    ADMItemTrackProc proc = nullptr;
    const uintptr_t item = TrackableItem(hwnd, proc);
    if (!item) return;
    TrackerRecord event;
    event.item = item;
    if (message == WM_KEYDOWN) {
        event.action = kADMKeyDownAction;
        event.virtualKey = static_cast<ADMInt32>(wParam);
    } else {
        event.action = kADMCharAction;
        event.character = static_cast<ADMInt32>(wParam);
    }
    RunTracker(item, proc, event);
}

// Whether Tab stops at the item: an enabled, visible control a person can work with by keys. Of a
// group of radio buttons only the one that is on is a stop, as in any desktop dialog.
bool IsTabStopLocked(const Item& item)
{
    if (!item.visible || !item.enabled || !item.hwnd) return false;
    switch (item.kind) {
        case Kind::SpinEdit:
        case Kind::CheckBox:
        case Kind::PopupList:
        case Kind::Slider:
        case Kind::PushButton:
        case Kind::HierarchyList:
            return true;
        case Kind::RadioButton:
            return item.on;
        default:
            return false;
    }
}

// Tab moves the keyboard focus to the dialog's next stop in creation order, Shift+Tab to the one
// before, wrapping around at either end. The item losing the focus ends its typing as a click
// elsewhere does. `from` is an item's window or the dialog's own.
void MoveFocus(HWND from, bool backwards)
{
    HWND target = nullptr;
    {
        auto lock = Lock();
        Dialog* dialog = DialogOfWindowLocked(from);
        const Item* current = nullptr;
        if (!dialog) {
            current = ItemOfWindowLocked(from);
            if (!current) return;
            dialog = State().dialogByHandle.at(current->dialog);
        }
        const auto& items = dialog->items;
        const long count = static_cast<long>(items.size());
        long start = backwards ? count : -1;
        for (long i = 0; current && i < count; ++i) {
            if (items[static_cast<size_t>(i)].get() == current) start = i;
        }
        for (long step = 1; step <= count; ++step) {
            const long i = ((start + (backwards ? -step : step)) % count + count) % count;
            const Item& candidate = *items[static_cast<size_t>(i)];
            if (IsTabStopLocked(candidate)) {
                target = candidate.hwnd;
                break;
            }
        }
    }
    if (target && target != GetFocus()) SetFocus(target);
}

// Win32 paints sibling windows from the top of the z-order down, so a frame, which lies below the
// other items of its dialog, paints after the items it holds. Its DC leaves out the visible
// items other than frames that overlap it, so that its edges and title never cover them; frames
// still draw over each other.
void LeaveOutItemsAbove(HDC dc, const Item& frame)
{
    const Dialog* dialog = State().dialogByHandle.at(frame.dialog);
    for (const auto& other : dialog->items) {
        if (other->kind == Kind::Frame || !other->visible || !other->hwnd) continue;
        const RECT& r = other->bounds;
        const RECT& f = frame.bounds;
        if (r.right <= f.left || r.left >= f.right || r.bottom <= f.top || r.top >= f.bottom) continue;
        ExcludeClipRect(dc, r.left - f.left, r.top - f.top, r.right - f.left, r.bottom - f.top);
    }
}

void PaintItem(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    uintptr_t item = 0;
    ADMItemDrawProc proc = nullptr;
    {
        auto lock = Lock();
        if (Item* it = ItemOfWindowLocked(hwnd)) {
            item = it->handle;
            proc = it->draw;
            if (dc && it->kind == Kind::Frame) LeaveOutItemsAbove(dc, *it);
        }
    }
    if (item && dc) {
        ScopedDrawer drawer(DrawerRecord{item, dc});
        if (proc) {
            proc(RefOf<ADMItemRef>(item), RefOf<ADMDrawerRef>(drawer.handle()));
        } else {
            DrawDefault(item, dc);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT ItemText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    auto lock = Lock();
    Item* item = ItemOfWindowLocked(hwnd);
    handled = item != nullptr;
    if (!item) return 0;
    const std::string text =
        item->kind == Kind::SpinEdit ? FormatSpinValue(*item, item->value) : item->text;
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
    char* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || wParam == 0) return 0;
    CopyText(text, buffer, static_cast<ADMInt32>(wParam));
    return static_cast<LRESULT>(std::min(text.size(), static_cast<size_t>(wParam) - 1));
}

LRESULT CALLBACK ItemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // every look paints its whole rectangle
        case WM_PAINT:
            PaintItem(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            TrackMouse(hwnd, message, wParam, lParam);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_TAB) {
                MoveFocus(hwnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
                return 0;
            }
            TrackKey(hwnd, message, wParam);
            return 0;
        case WM_CHAR:
            if (wParam == '\t') return 0;  // the Tab key has moved the focus already
            TrackKey(hwnd, message, wParam);
            return 0;
        case WM_MOUSEWHEEL: {
            uintptr_t item = 0;
            {
                auto lock = Lock();
                Item* it = ItemOfWindowLocked(hwnd);
                if (it && it->enabled && it->kind == Kind::HierarchyList) item = it->handle;
            }
            // One notch (120) scrolls three rows; wheel forward scrolls up.
            const int notches = static_cast<short>(HIWORD(wParam)) / 120;
            if (item && notches) ScrollTree(item, -3 * notches);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            uintptr_t spin = 0;
            {
                auto lock = Lock();
                Item* it = ItemOfWindowLocked(hwnd);
                if (it && it->kind == Kind::SpinEdit) spin = it->handle;
            }
            if (spin && message == WM_SETFOCUS) SpinFocusGained(spin);
            if (spin && message == WM_KILLFOCUS) SpinFocusLost(spin);
            return 0;
        }
        case WM_CAPTURECHANGED: {
            uintptr_t item = 0;
            {
                auto lock = Lock();
                if (Item* it = ItemOfWindowLocked(hwnd)) {
                    // A press that loses the mouse ends without a click.
                    if (it->pressed || it->dragging) item = it->handle;
                    it->pressed = it->pressInside = false;
                    it->dragging = false;
                }
            }
            if (item) InvalidateItem(item);
            return 0;
        }
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_SETTEXT: {
            uintptr_t item = 0;
            {
                auto lock = Lock();
                if (Item* it = ItemOfWindowLocked(hwnd)) item = it->handle;
            }
            if (!item) return DefWindowProcA(hwnd, message, wParam, lParam);
            const char* text = reinterpret_cast<const char*>(lParam);
            {
                auto lock = Lock();
                Item* it = FindItemLocked(item, "WM_SETTEXT");
                if (!it) return FALSE;
                ApplyTextLocked(*it, text ? text : "");
            }
            InvalidateItem(item);
            return TRUE;
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            bool handled = false;
            const LRESULT result = ItemText(hwnd, message, wParam, lParam, handled);
            return handled ? result : DefWindowProcA(hwnd, message, wParam, lParam);
        }
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA dialogClass{};
        dialogClass.lpfnWndProc = DialogWindowProc;
        dialogClass.lpszClassName = kDialogClass;
        RegisterClassA(&dialogClass);
        WNDCLASSA itemClass{};
        itemClass.lpfnWndProc = ItemWindowProc;
        itemClass.lpszClassName = kItemClass;
        RegisterClassA(&itemClass);
    });
}

}  // namespace

const char* DialogWindowClass()
{
    RegisterClasses();
    return kDialogClass;
}

RECT DialogWindowRect(RECT client)
{
    AdjustWindowRectEx(&client, kDialogWindowStyle, FALSE, 0);
    return client;
}

RECT DialogBounds(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void SizeDialogWindow(HWND hwnd, int width, int height)
{
    const RECT outer = DialogWindowRect(RECT{0, 0, width, height});
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveDialogWindow(HWND hwnd, int x, int y)
{
    const RECT outer = DialogWindowRect(RECT{x, y, x, y});
    SetWindowPos(hwnd, nullptr, outer.left, outer.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const char* ItemWindowClass()
{
    RegisterClasses();
    return kItemClass;
}

WNDPROC ItemWindowProcedure()
{
    return ItemWindowProc;
}

// ---- Notifications -------------------------------------------------------------------------------

void NotifyItem(uintptr_t item, const char* type)
{
    ADMItemNotifyProc proc = nullptr;
    uintptr_t dialog = 0;
    {
        auto lock = Lock();
        auto it = State().itemByHandle.find(item);
        if (it == State().itemByHandle.end()) return;
        proc = it->second->notify;
        dialog = it->second->dialog;
    }
    // Without a procedure the default handling runs, which does nothing further.
    if (!proc) return;
    ScopedNotifier notifier(NotifierRecord{type, item, dialog});
    proc(RefOf<ADMItemRef>(item), RefOf<ADMNotifierRef>(notifier.handle()));
}

void NotifyDialog(uintptr_t dialog, const char* type)
{
    ADMDialogNotifyProc proc = nullptr;
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        auto it = State().dialogByHandle.find(dialog);
        if (it == State().dialogByHandle.end()) return;
        proc = it->second->notify;
        hwnd = it->second->hwnd;
    }
    if (!proc) {
        // The default handling of a change of size draws the whole dialog anew.
        if (std::string_view(type) == kADMBoundsChangedNotifier) InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    ScopedNotifier notifier(NotifierRecord{type, 0, dialog});
    proc(RefOf<ADMDialogRef>(dialog), RefOf<ADMNotifierRef>(notifier.handle()));
}

void NotifyTreeClick(uintptr_t entry, uintptr_t item)
{
    ADMListEntryNotifyProc proc = nullptr;
    uintptr_t dialog = 0;
    {
        auto lock = Lock();
        auto e = State().treeEntryByHandle.find(entry);
        auto i = State().itemByHandle.find(item);
        if (e != State().treeEntryByHandle.end()) proc = e->second->notify;
        if (i != State().itemByHandle.end()) dialog = i->second->dialog;
    }
    if (proc) {
        ScopedNotifier notifier(NotifierRecord{kADMUserChangedNotifier, item, dialog});
        proc(RefOf<ADMListEntryRef>(entry), RefOf<ADMNotifierRef>(notifier.handle()));
    }
    NotifyItem(item, kADMUserChangedNotifier);
}

void InvalidateItem(uintptr_t item)
{
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        auto it = State().itemByHandle.find(item);
        if (it == State().itemByHandle.end()) return;
        hwnd = it->second->hwnd;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace host::adm::detail
