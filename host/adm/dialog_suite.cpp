// "ADM Dialog Suite" 5: dialogs as top-level windows.
#include <algorithm>

#include "host/adm/state.h"
#include "host/adm/suites.h"

namespace host::adm::detail {

namespace {

// Implements the dialog calls behind the table kDialogSuite5. Each call turns its reference into a
// Dialog record under the toolkit's lock, and a refused one gives a neutral result such as 0, null
// or an empty text. Window functions run after the lock is released, because their messages can
// come back into the toolkit. Create registers the record, makes the window, runs the plug-in's
// init procedure and only then shows the dialog. DestroyDialog takes the record out of the
// registry first and destroys the window last. Both keep the owning list and the maps by handle
// and by window in step.
constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 100;

// A dialog's window, or null for a refused handle.
HWND WindowOf(ADMDialogRef ref, const char* call)
{
    // Only the window handle leaves the lock, so callers never hold a Dialog pointer that another
    // call could free.
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), call);
    return d ? d->hwnd : nullptr;
}

ADMDialogRef Create(const char* name, ADMInt32 id, ADMInt32 style, ADMDialogInitProc init,
                    ADMUserData userData, ADMInt32 options)
{
    if (ShouldFail("ADM Dialog Suite.Create")) return nullptr;
    const char* windowClass = DialogWindowClass();
    uintptr_t handle = 0;
    int x = 0;
    int y = 0;
    {
        auto lock = Lock();
        Toolkit& tk = State();
        auto d = std::make_unique<Dialog>();
        handle = d->handle = NewHandleLocked();
        d->name = name ? name : "";
        d->id = id;
        d->style = style;
        d->options = options;
        d->userData = userData;
        // New dialogs cascade from the screen's top-left corner, so that screen points differ.
        const int n = static_cast<int>(tk.dialogs.size() % 8);
        x = 32 + 24 * n;
        y = 32 + 24 * n;
        tk.dialogByHandle[handle] = d.get();
        tk.dialogs.push_back(std::move(d));
    }
    const RECT outer = DialogWindowRect(RECT{x, y, x + kDefaultWidth, y + kDefaultHeight});
    HWND hwnd = CreateWindowExA(0, windowClass, name ? name : "", kDialogWindowStyle, outer.left,
                                outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                nullptr, nullptr, nullptr, nullptr);
    {
        auto lock = Lock();
        Dialog* d = FindDialogLocked(handle, "ADM Dialog Suite.Create");
        if (!d || !hwnd) {
            if (d) {
                Toolkit& tk = State();
                tk.dialogByHandle.erase(handle);
                std::erase_if(tk.dialogs, [handle](const auto& held) { return held->handle == handle; });
            }
            if (hwnd) {
                lock.unlock();
                DestroyWindow(hwnd);
            }
            return nullptr;
        }
        d->hwnd = hwnd;
        State().dialogByWindow[hwnd] = handle;
    }
    ADMDialogRef ref = RefOf<ADMDialogRef>(handle);
    if (init && init(ref) != kADMNoErr) {
        DestroyDialog(ref);
        return nullptr;
    }
    {
        auto lock = Lock();
        Dialog* d = FindDialogLocked(handle, "ADM Dialog Suite.Create");
        if (!d) return nullptr;
        d->ready = true;
    }
    if (!(options & kADMHiddenDialogOption)) ShowWindow(hwnd, SW_SHOW);
    return ref;
}

ADMInt32 GetID(ADMDialogRef ref)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.GetID");
    return d ? d->id : 0;
}

ADMInt32 GetDialogStyle(ADMDialogRef ref)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.GetDialogStyle");
    return d ? d->style : 0;
}

// Gives the name passed to Create. SetText changes only the window's title, which GetText reads,
// so the two can differ.
void GetName(ADMDialogRef ref, char* buffer, ADMInt32 size)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.GetName");
    CopyText(d ? d->name : "", buffer, size);
}

void SetText(ADMDialogRef ref, const char* title)
{
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.SetText")) SetWindowTextA(hwnd, title ? title : "");
}

void GetText(ADMDialogRef ref, char* buffer, ADMInt32 size)
{
    // Done first, so that a refused reference leaves an empty text and not the buffer's old
    // content.
    CopyText("", buffer, size);
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.GetText")) {
        if (buffer && size > 0) GetWindowTextA(hwnd, buffer, size);
    }
}

void Show(ADMDialogRef ref, ADMBoolean show)
{
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.Show")) ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
}

ADMBoolean IsVisible(ADMDialogRef ref)
{
    HWND hwnd = WindowOf(ref, "ADM Dialog Suite.IsVisible");
    return hwnd && IsWindowVisible(hwnd);
}

void Activate(ADMDialogRef ref, ADMBoolean activate)
{
    HWND hwnd = WindowOf(ref, "ADM Dialog Suite.Activate");
    if (!hwnd) return;
    if (activate) {
        SetActiveWindow(hwnd);
    } else if (GetActiveWindow() == hwnd) {
        // Deactivating acts only if this dialog is the active window; otherwise it would take the
        // activation from another one.
        SetActiveWindow(nullptr);
    }
}

ADMBoolean IsActive(ADMDialogRef ref)
{
    HWND hwnd = WindowOf(ref, "ADM Dialog Suite.IsActive");
    return hwnd && GetActiveWindow() == hwnd;
}

void Size(ADMDialogRef ref, ADMInt32 width, ADMInt32 height)
{
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.Size");
        if (!d) return;
        hwnd = d->hwnd;
        ClampDialogSizeLocked(*d, width, height);
    }
    SizeDialogWindow(hwnd, width, height);
}

void Move(ADMDialogRef ref, ADMInt32 x, ADMInt32 y)
{
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.Move")) MoveDialogWindow(hwnd, x, y);
}

void ToAdmRect(const RECT& r, ADMRect* out)
{
    if (out) *out = ADMRect{r.left, r.top, r.right, r.bottom};
}

void GetLocalRect(ADMDialogRef ref, ADMRect* rect)
{
    // Starts as zeros, which is what a refused reference returns. The client rectangle has its
    // corner at 0, 0, while GetBoundsRect gives the whole window in screen coordinates.
    RECT r{};
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.GetLocalRect")) GetClientRect(hwnd, &r);
    ToAdmRect(r, rect);
}

void GetBoundsRect(ADMDialogRef ref, ADMRect* rect)
{
    RECT r{};
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.GetBoundsRect")) r = DialogBounds(hwnd);
    ToAdmRect(r, rect);
}

// The pointer to member lets one function serve all four limits. A negative value is stored as 0,
// which ClampDialogSizeLocked takes as no limit. The window keeps its present size until the next
// sizing.
void SetLimit(ADMDialogRef ref, int Dialog::*field, ADMInt32 value, const char* call)
{
    auto lock = Lock();
    if (Dialog* d = FindDialogLocked(HandleOf(ref), call)) d->*field = std::max<ADMInt32>(0, value);
}

ADMInt32 GetLimit(ADMDialogRef ref, int Dialog::*field, const char* call)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), call);
    return d ? d->*field : 0;
}

void SetMinWidth(ADMDialogRef ref, ADMInt32 v) { SetLimit(ref, &Dialog::minWidth, v, "ADM Dialog Suite.SetMinWidth"); }
void SetMinHeight(ADMDialogRef ref, ADMInt32 v) { SetLimit(ref, &Dialog::minHeight, v, "ADM Dialog Suite.SetMinHeight"); }
void SetMaxWidth(ADMDialogRef ref, ADMInt32 v) { SetLimit(ref, &Dialog::maxWidth, v, "ADM Dialog Suite.SetMaxWidth"); }
void SetMaxHeight(ADMDialogRef ref, ADMInt32 v) { SetLimit(ref, &Dialog::maxHeight, v, "ADM Dialog Suite.SetMaxHeight"); }
ADMInt32 GetMinWidth(ADMDialogRef ref) { return GetLimit(ref, &Dialog::minWidth, "ADM Dialog Suite.GetMinWidth"); }
ADMInt32 GetMinHeight(ADMDialogRef ref) { return GetLimit(ref, &Dialog::minHeight, "ADM Dialog Suite.GetMinHeight"); }
ADMInt32 GetMaxWidth(ADMDialogRef ref) { return GetLimit(ref, &Dialog::maxWidth, "ADM Dialog Suite.GetMaxWidth"); }
ADMInt32 GetMaxHeight(ADMDialogRef ref) { return GetLimit(ref, &Dialog::maxHeight, "ADM Dialog Suite.GetMaxHeight"); }

void Relayout(ADMDialogRef ref)
{
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.Relayout")) InvalidateRect(hwnd, nullptr, TRUE);
}

void Invalidate(ADMDialogRef ref)
{
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.Invalidate")) InvalidateRect(hwnd, nullptr, TRUE);
}

void Update(ADMDialogRef ref)
{
    // Paints what is already invalid right away, whereas Invalidate only marks the window for a
    // later paint.
    if (HWND hwnd = WindowOf(ref, "ADM Dialog Suite.Update")) UpdateWindow(hwnd);
}

void SetNotifyProc(ADMDialogRef ref, ADMDialogNotifyProc proc)
{
    auto lock = Lock();
    if (Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.SetNotifyProc")) d->notify = proc;
}

ADMDialogNotifyProc GetNotifyProc(ADMDialogRef ref)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.GetNotifyProc");
    return d ? d->notify : nullptr;
}

void DefaultNotify(ADMDialogRef ref, ADMNotifierRef notifier)
{
    HWND hwnd = nullptr;
    bool boundsChanged = false;
    {
        auto lock = Lock();
        Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.DefaultNotify");
        NotifierRecord* n = FindNotifierLocked(HandleOf(notifier), "ADM Dialog Suite.DefaultNotify");
        if (!d || !n) return;
        hwnd = d->hwnd;
        // Copied out because the notifier record is read only under the lock, while the repaint is
        // asked for after it. Other notifier types have no default effect.
        boundsChanged = n->type == kADMBoundsChangedNotifier;
    }
    if (boundsChanged) InvalidateRect(hwnd, nullptr, TRUE);
}

void SetUserData(ADMDialogRef ref, ADMUserData userData)
{
    auto lock = Lock();
    if (Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.SetUserData")) d->userData = userData;
}

ADMUserData GetUserData(ADMDialogRef ref)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.GetUserData");
    return d ? d->userData : nullptr;
}

ADMInt32 CountItems(ADMDialogRef ref)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.CountItems");
    return d ? static_cast<ADMInt32>(d->items.size()) : 0;
}

ADMItemRef IndexItem(ADMDialogRef ref, ADMInt32 index)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.IndexItem");
    // The index counts from 0. A negative one is refused before the cast, which would turn it into
    // a huge number.
    if (!d || index < 0 || static_cast<size_t>(index) >= d->items.size()) return nullptr;
    return RefOf<ADMItemRef>(d->items[static_cast<size_t>(index)]->handle);
}

ADMItemRef GetItem(ADMDialogRef ref, ADMInt32 itemId)
{
    auto lock = Lock();
    Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.GetItem");
    if (!d) return nullptr;
    // If several items share an id, the first in the dialog's list is returned.
    for (const auto& item : d->items) {
        if (item->id == itemId) return RefOf<ADMItemRef>(item->handle);
    }
    return nullptr;
}

}  // namespace

// A limit of 0 is skipped. The maximum is applied after the minimum and wins when they conflict:
// minimum 300 and maximum 200 give 200. The last two lines keep a negative request from reaching
// the window.
void ClampDialogSizeLocked(const Dialog& d, ADMInt32& width, ADMInt32& height)
{
    if (d.minWidth > 0) width = std::max(width, d.minWidth);
    if (d.minHeight > 0) height = std::max(height, d.minHeight);
    if (d.maxWidth > 0) width = std::min(width, d.maxWidth);
    if (d.maxHeight > 0) height = std::min(height, d.maxHeight);
    width = std::max(width, 0);
    height = std::max(height, 0);
}

void DestroyDialog(ADMDialogRef ref)
{
    // The records leave the registry before the windows go, so that the messages of the
    // destruction (a lost focus among them) reach no procedure of the plug-in.
    std::unique_ptr<Dialog> doomed;
    {
        auto lock = Lock();
        Toolkit& tk = State();
        Dialog* d = FindDialogLocked(HandleOf(ref), "ADM Dialog Suite.Destroy");
        // A second call with the same reference ends here, since the first one removed the handle.
        if (!d) return;
        // The items belong to the dialog, so their own registrations are dropped while it still
        // exists.
        for (auto& item : d->items) ForgetItemLocked(*item);
        tk.dialogByHandle.erase(d->handle);
        tk.dialogByWindow.erase(d->hwnd);
        auto it = std::find_if(tk.dialogs.begin(), tk.dialogs.end(),
                               [d](const auto& held) { return held.get() == d; });
        // Ownership moves to doomed, so the record outlives its place in the list and is freed
        // only when the function ends, after the window is gone.
        doomed = std::move(*it);
        tk.dialogs.erase(it);
    }
    if (doomed->hwnd) DestroyWindow(doomed->hwnd);
}

// The entries are matched to the members of ADMDialogSuite5 by position, so their order must
// follow that declaration. Swapping two with the same signature, such as GetMinWidth and
// GetMinHeight, would still compile and silently call the wrong one.
const ADMDialogSuite5 kDialogSuite5 = {
    Create,
    DestroyDialog,
    [](ADMDialogRef ref) -> HWND { return WindowOf(ref, "ADM Dialog Suite.GetWindowRef"); },
    GetID,
    GetDialogStyle,
    GetName,
    SetText,
    GetText,
    Show,
    IsVisible,
    Activate,
    IsActive,
    Size,
    Move,
    GetLocalRect,
    GetBoundsRect,
    SetMinWidth,
    SetMinHeight,
    SetMaxWidth,
    SetMaxHeight,
    GetMinWidth,
    GetMinHeight,
    GetMaxWidth,
    GetMaxHeight,
    Relayout,
    Invalidate,
    Update,
    SetNotifyProc,
    GetNotifyProc,
    DefaultNotify,
    SetUserData,
    GetUserData,
    CountItems,
    IndexItem,
    GetItem,
};

}  // namespace host::adm::detail
