// "ADM Item Suite" 5: items as child windows of their dialog's window.
#include <algorithm>
#include <cmath>

#include "host/adm/state.h"
#include "host/adm/suites.h"

namespace host::adm::detail {

namespace {

// Reads a field of a live item, or gives `fallback` for a refused handle.
template <class T, class F>
T Read(ADMItemRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    Item* item = FindItemLocked(HandleOf(ref), call);
    return item ? read(*item) : fallback;
}

// Changes a live item and has it painted again.
template <class F>
void Change(ADMItemRef ref, const char* call, F change)
{
    uintptr_t handle = 0;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), call);
        if (!item) return;
        change(*item);
        handle = item->handle;
    }
    InvalidateItem(handle);
}

HWND WindowOf(ADMItemRef ref, const char* call)
{
    return Read<HWND>(ref, call, nullptr, [](Item& item) { return item.hwnd; });
}

void SetUpKind(Item& item)
{
    switch (item.kind) {
        case Kind::SpinEdit:
            item.minimum = -1e9;
            item.maximum = 1e9;
            break;
        case Kind::Slider:
            item.minimum = 0;
            item.maximum = 100;
            break;
        case Kind::ProgressBar:
            item.minimum = 0;
            item.maximum = 1;
            break;
        case Kind::PopupList:
            item.list = std::make_unique<PopupList>();
            item.list->handle = NewHandleLocked();
            item.list->item = item.handle;
            State().popupListByHandle[item.list->handle] = item.list.get();
            break;
        case Kind::HierarchyList:
            item.tree = std::make_unique<TreeList>();
            item.tree->handle = NewHandleLocked();
            item.tree->item = item.handle;
            RegisterTreeListLocked(*item.tree);
            break;
        default:
            break;
    }
}

ADMItemRef Create(ADMDialogRef dialogRef, ADMInt32 itemId, ADMItemType type, const ADMRect* bounds,
                  ADMItemInitProc init, ADMUserData userData)
{
    if (ShouldFail("ADM Item Suite.Create")) return nullptr;
    const char* windowClass = ItemWindowClass();
    uintptr_t handle = 0;
    HWND parent = nullptr;
    Kind kind = Kind::Frame;
    RECT r{};
    {
        auto lock = Lock();
        Dialog* dialog = FindDialogLocked(HandleOf(dialogRef), "ADM Item Suite.Create");
        if (!dialog) return nullptr;
        if (!type || !KindOfName(type, kind)) {
            State().refusedCalls++;
            State().lastRefusal = std::string("ADM Item Suite.Create: unknown item kind \"") +
                                  (type ? type : "") + "\"";
            return nullptr;
        }
        auto item = std::make_unique<Item>();
        handle = item->handle = NewHandleLocked();
        item->dialog = dialog->handle;
        item->id = itemId;
        item->kind = kind;
        if (bounds) r = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
        item->bounds = r;
        item->userData = userData;
        SetUpKind(*item);
        State().itemByHandle[handle] = item.get();
        dialog->items.push_back(std::move(item));
        parent = dialog->hwnd;
    }
    HWND hwnd = CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top,
                                std::max<LONG>(0, r.right - r.left),
                                std::max<LONG>(0, r.bottom - r.top), parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(itemId)), nullptr,
                                nullptr);
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.Create");
        if (!item) {
            lock.unlock();
            if (hwnd) DestroyWindow(hwnd);
            return nullptr;
        }
        item->hwnd = hwnd;
        if (hwnd) State().itemByWindow[hwnd] = handle;
    }
    ADMItemRef ref = RefOf<ADMItemRef>(handle);
    if (!hwnd) {
        DestroyItem(ref);
        return nullptr;
    }
    // Frames lie below every other item of their dialog, so that the items a frame holds are
    // painted over it and the mouse finds them rather than the frame. Other items keep their order
    // of creation above the frames; frames keep theirs below.
    HWND above = HWND_TOP;
    {
        auto lock = Lock();
        if (Item* item = FindItemLocked(handle, "ADM Item Suite.Create")) {
            for (const auto& other : State().dialogByHandle.at(item->dialog)->items) {
                if (other->handle != handle && other->kind != Kind::Frame && other->hwnd) above = other->hwnd;
            }
        }
    }
    SetWindowPos(hwnd, kind == Kind::Frame ? HWND_BOTTOM : above, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (init && init(ref) != kADMNoErr) {
        DestroyItem(ref);
        return nullptr;
    }
    return ref;
}

// ---- Values --------------------------------------------------------------------------------------

void SetValue(Item& item, double value)
{
    switch (item.kind) {
        case Kind::CheckBox:
        case Kind::RadioButton:
            item.on = value != 0;
            break;
        case Kind::PopupList: {
            // Chooses the first entry whose id is the value.
            for (const auto& entry : item.list->entries) {
                if (entry->id == static_cast<ADMInt32>(value)) {
                    item.list->chosen = entry->handle;
                    break;
                }
            }
            break;
        }
        default:
            item.value = ClampToRange(item, value);
            if (item.focused) {
                item.edit = FormatSpinValue(item, item.value);
                item.replaceOnType = true;
            }
            break;
    }
}

double ValueOf(const Item& item)
{
    switch (item.kind) {
        case Kind::CheckBox:
        case Kind::RadioButton:
            return item.on ? 1 : 0;
        case Kind::PopupList:
            for (const auto& entry : item.list->entries) {
                if (entry->handle == item.list->chosen) return entry->id;
            }
            return -1;
        default:
            return item.value;
    }
}

ADMInt32 ToInt(double value)
{
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return static_cast<ADMInt32>(std::lround(value));
}

void SetRangeEnd(ADMItemRef ref, double value, bool maximum, const char* call)
{
    Change(ref, call, [&](Item& item) {
        (maximum ? item.maximum : item.minimum) = value;
        item.value = ClampToRange(item, item.value);
    });
}

// ---- The table's functions -----------------------------------------------------------------------

void SetText(ADMItemRef ref, const char* text)
{
    Change(ref, "ADM Item Suite.SetText", [&](Item& item) { ApplyTextLocked(item, text ? text : ""); });
}

std::string TextOf(const Item& item)
{
    return item.kind == Kind::SpinEdit ? FormatSpinValue(item, item.value) : item.text;
}

void GetText(ADMItemRef ref, char* buffer, ADMInt32 size)
{
    auto lock = Lock();
    Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.GetText");
    CopyText(item ? TextOf(*item) : std::string(), buffer, size);
}

void Show(ADMItemRef ref, ADMBoolean show)
{
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.Show");
        if (!item) return;
        item->visible = show != 0;
        hwnd = item->hwnd;
    }
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
}

void Enable(ADMItemRef ref, ADMBoolean enable)
{
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.Enable");
        if (!item) return;
        item->enabled = enable != 0;
        if (!item->enabled) item->pressed = item->pressInside = item->dragging = false;
        hwnd = item->hwnd;
    }
    EnableWindow(hwnd, enable ? TRUE : FALSE);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Activate(ADMItemRef ref, ADMBoolean activate)
{
    HWND hwnd = WindowOf(ref, "ADM Item Suite.Activate");
    if (!hwnd) return;
    if (activate) {
        SetFocus(hwnd);
    } else if (GetFocus() == hwnd) {
        SetFocus(nullptr);
    }
}

ADMBoolean IsActive(ADMItemRef ref)
{
    HWND hwnd = WindowOf(ref, "ADM Item Suite.IsActive");
    return hwnd && GetFocus() == hwnd;
}

void SetBoundsRect(ADMItemRef ref, const ADMRect* bounds)
{
    if (!bounds) return;
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.SetBoundsRect");
        if (!item) return;
        item->bounds = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
        hwnd = item->hwnd;
    }
    MoveWindow(hwnd, bounds->left, bounds->top, std::max(0, bounds->right - bounds->left),
               std::max(0, bounds->bottom - bounds->top), TRUE);
}

void GetBoundsRect(ADMItemRef ref, ADMRect* bounds)
{
    if (!bounds) return;
    *bounds = Read<ADMRect>(ref, "ADM Item Suite.GetBoundsRect", ADMRect{0, 0, 0, 0}, [](Item& item) {
        return ADMRect{item.bounds.left, item.bounds.top, item.bounds.right, item.bounds.bottom};
    });
}

void GetLocalRect(ADMItemRef ref, ADMRect* rect)
{
    if (!rect) return;
    *rect = Read<ADMRect>(ref, "ADM Item Suite.GetLocalRect", ADMRect{0, 0, 0, 0}, [](Item& item) {
        return ADMRect{0, 0, item.bounds.right - item.bounds.left, item.bounds.bottom - item.bounds.top};
    });
}

void LocalToScreenPoint(ADMItemRef ref, ADMPoint* point)
{
    HWND hwnd = WindowOf(ref, "ADM Item Suite.LocalToScreenPoint");
    if (!hwnd || !point) return;
    POINT p{point->x, point->y};
    ClientToScreen(hwnd, &p);
    *point = ADMPoint{p.x, p.y};
}

void ScreenToLocalPoint(ADMItemRef ref, ADMPoint* point)
{
    HWND hwnd = WindowOf(ref, "ADM Item Suite.ScreenToLocalPoint");
    if (!hwnd || !point) return;
    POINT p{point->x, point->y};
    ScreenToClient(hwnd, &p);
    *point = ADMPoint{p.x, p.y};
}

void DefaultNotify(ADMItemRef ref, ADMNotifierRef notifier)
{
    auto lock = Lock();
    FindItemLocked(HandleOf(ref), "ADM Item Suite.DefaultNotify");
    FindNotifierLocked(HandleOf(notifier), "ADM Item Suite.DefaultNotify");
}

void DefaultDraw(ADMItemRef ref, ADMDrawerRef drawer)
{
    HDC dc = nullptr;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.DefaultDraw");
        DrawerRecord* d = FindDrawerLocked(HandleOf(drawer), "ADM Item Suite.DefaultDraw");
        if (!item || !d) return;
        dc = d->dc;
    }
    DrawDefault(HandleOf(ref), dc);
}

HDC GetDrawerDC(ADMDrawerRef drawer)
{
    auto lock = Lock();
    DrawerRecord* d = FindDrawerLocked(HandleOf(drawer), "ADM Item Suite.GetDrawerDC");
    return d ? d->dc : nullptr;
}

ADMBoolean DefaultTrack(ADMItemRef ref, ADMTrackerRef tracker)
{
    TrackerRecord event;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.DefaultTrack");
        TrackerRecord* t = FindTrackerLocked(HandleOf(tracker), "ADM Item Suite.DefaultTrack");
        if (!item || !t) return false;
        event = *t;
    }
    return TrackDefault(HandleOf(ref), event) ? 1 : 0;
}

}  // namespace

void DestroyItem(ADMItemRef ref)
{
    std::unique_ptr<Item> doomed;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.Destroy");
        if (!item) return;
        ForgetItemLocked(*item);
        auto d = State().dialogByHandle.find(item->dialog);
        if (d != State().dialogByHandle.end()) {
            auto& items = d->second->items;
            auto it = std::find_if(items.begin(), items.end(),
                                   [item](const auto& held) { return held.get() == item; });
            doomed = std::move(*it);
            items.erase(it);
        }
    }
    if (doomed && doomed->hwnd) DestroyWindow(doomed->hwnd);
}

const ADMItemSuite5 kItemSuite5 = {
    Create,
    DestroyItem,
    [](ADMItemRef ref) -> ADMDialogRef {
        return Read<ADMDialogRef>(ref, "ADM Item Suite.GetDialog", nullptr,
                                  [](Item& item) { return RefOf<ADMDialogRef>(item.dialog); });
    },
    [](ADMItemRef ref) -> HWND { return WindowOf(ref, "ADM Item Suite.GetWindowRef"); },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetID", 0, [](Item& item) { return item.id; });
    },
    [](ADMItemRef ref) -> ADMItemType {
        return Read<ADMItemType>(ref, "ADM Item Suite.GetItemType", nullptr,
                                 [](Item& item) { return KindName(item.kind); });
    },
    SetText,
    GetText,
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetTextLength", 0,
                              [](Item& item) { return static_cast<ADMInt32>(TextOf(item).size()); });
    },
    [](ADMItemRef ref, const char* tip) {
        Change(ref, "ADM Item Suite.SetTipString", [&](Item& item) { item.tip = tip ? tip : ""; });
    },
    [](ADMItemRef ref, char* buffer, ADMInt32 size) {
        auto lock = Lock();
        Item* item = FindItemLocked(HandleOf(ref), "ADM Item Suite.GetTipString");
        CopyText(item ? item->tip : std::string(), buffer, size);
    },
    [](ADMItemRef ref, ADMBoolean enable) {
        Change(ref, "ADM Item Suite.EnableTip", [&](Item& item) { item.tipEnabled = enable != 0; });
    },
    [](ADMItemRef ref) -> ADMBoolean {
        return Read<ADMBoolean>(ref, "ADM Item Suite.IsTipEnabled", 0,
                                [](Item& item) -> ADMBoolean { return item.tipEnabled; });
    },
    [](ADMItemRef ref, ADMUserData userData) {
        Change(ref, "ADM Item Suite.SetUserData", [&](Item& item) { item.userData = userData; });
    },
    [](ADMItemRef ref) -> ADMUserData {
        return Read<ADMUserData>(ref, "ADM Item Suite.GetUserData", nullptr,
                                 [](Item& item) { return item.userData; });
    },
    Show,
    [](ADMItemRef ref) -> ADMBoolean {
        return Read<ADMBoolean>(ref, "ADM Item Suite.IsVisible", 0,
                                [](Item& item) -> ADMBoolean { return item.visible; });
    },
    Enable,
    [](ADMItemRef ref) -> ADMBoolean {
        return Read<ADMBoolean>(ref, "ADM Item Suite.IsEnabled", 0,
                                [](Item& item) -> ADMBoolean { return item.enabled; });
    },
    Activate,
    IsActive,
    [](ADMItemRef ref, ADMBoolean value) {
        Change(ref, "ADM Item Suite.SetBooleanValue", [&](Item& item) { item.on = value != 0; });
    },
    [](ADMItemRef ref) -> ADMBoolean {
        return Read<ADMBoolean>(ref, "ADM Item Suite.GetBooleanValue", 0,
                                [](Item& item) -> ADMBoolean { return item.on; });
    },
    [](ADMItemRef ref, ADMInt32 value) {
        Change(ref, "ADM Item Suite.SetIntValue", [&](Item& item) { SetValue(item, value); });
    },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetIntValue", 0,
                              [](Item& item) { return ToInt(ValueOf(item)); });
    },
    [](ADMItemRef ref, ADMFloat value) {
        Change(ref, "ADM Item Suite.SetFloatValue", [&](Item& item) { SetValue(item, value); });
    },
    [](ADMItemRef ref) -> ADMFloat {
        return Read<ADMFloat>(ref, "ADM Item Suite.GetFloatValue", 0,
                              [](Item& item) { return static_cast<ADMFloat>(ValueOf(item)); });
    },
    [](ADMItemRef ref, ADMInt32 value) { SetRangeEnd(ref, value, false, "ADM Item Suite.SetMinIntValue"); },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetMinIntValue", 0,
                              [](Item& item) { return ToInt(item.minimum); });
    },
    [](ADMItemRef ref, ADMInt32 value) { SetRangeEnd(ref, value, true, "ADM Item Suite.SetMaxIntValue"); },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetMaxIntValue", 0,
                              [](Item& item) { return ToInt(item.maximum); });
    },
    [](ADMItemRef ref, ADMFloat value) { SetRangeEnd(ref, value, false, "ADM Item Suite.SetMinFloatValue"); },
    [](ADMItemRef ref) -> ADMFloat {
        return Read<ADMFloat>(ref, "ADM Item Suite.GetMinFloatValue", 0,
                              [](Item& item) { return static_cast<ADMFloat>(item.minimum); });
    },
    [](ADMItemRef ref, ADMFloat value) { SetRangeEnd(ref, value, true, "ADM Item Suite.SetMaxFloatValue"); },
    [](ADMItemRef ref) -> ADMFloat {
        return Read<ADMFloat>(ref, "ADM Item Suite.GetMaxFloatValue", 0,
                              [](Item& item) { return static_cast<ADMFloat>(item.maximum); });
    },
    [](ADMItemRef ref, ADMFloat step) {
        Change(ref, "ADM Item Suite.SetSmallIncrement", [&](Item& item) { item.step = step; });
    },
    [](ADMItemRef ref) -> ADMFloat {
        return Read<ADMFloat>(ref, "ADM Item Suite.GetSmallIncrement", 0,
                              [](Item& item) { return static_cast<ADMFloat>(item.step); });
    },
    [](ADMItemRef ref, ADMInt32 units) {
        Change(ref, "ADM Item Suite.SetUnits", [&](Item& item) { item.units = units; });
    },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetUnits", 0, [](Item& item) { return item.units; });
    },
    [](ADMItemRef ref, ADMInt32 alignment) {
        Change(ref, "ADM Item Suite.SetJustify", [&](Item& item) { item.justify = alignment; });
    },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetJustify", 0, [](Item& item) { return item.justify; });
    },
    [](ADMItemRef ref, ADMInt32 font) {
        Change(ref, "ADM Item Suite.SetFont", [&](Item& item) { item.font = font; });
    },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetFont", 0, [](Item& item) { return item.font; });
    },
    [](ADMItemRef ref, ADMInt32 style) {
        Change(ref, "ADM Item Suite.SetItemStyle", [&](Item& item) { item.style = style; });
    },
    [](ADMItemRef ref) -> ADMInt32 {
        return Read<ADMInt32>(ref, "ADM Item Suite.GetItemStyle", 0, [](Item& item) { return item.style; });
    },
    SetBoundsRect,
    GetBoundsRect,
    GetLocalRect,
    LocalToScreenPoint,
    ScreenToLocalPoint,
    [](ADMItemRef ref) {
        const uintptr_t handle =
            Read<uintptr_t>(ref, "ADM Item Suite.Invalidate", 0, [](Item& item) { return item.handle; });
        if (handle) InvalidateItem(handle);
    },
    [](ADMItemRef ref) {
        if (HWND hwnd = WindowOf(ref, "ADM Item Suite.Update")) UpdateWindow(hwnd);
    },
    [](ADMItemRef ref, ADMItemNotifyProc proc) {
        Change(ref, "ADM Item Suite.SetNotifyProc", [&](Item& item) { item.notify = proc; });
    },
    [](ADMItemRef ref) -> ADMItemNotifyProc {
        return Read<ADMItemNotifyProc>(ref, "ADM Item Suite.GetNotifyProc", nullptr,
                                       [](Item& item) { return item.notify; });
    },
    DefaultNotify,
    [](ADMItemRef ref, ADMItemDrawProc proc) {
        Change(ref, "ADM Item Suite.SetDrawProc", [&](Item& item) { item.draw = proc; });
    },
    [](ADMItemRef ref) -> ADMItemDrawProc {
        return Read<ADMItemDrawProc>(ref, "ADM Item Suite.GetDrawProc", nullptr,
                                     [](Item& item) { return item.draw; });
    },
    DefaultDraw,
    GetDrawerDC,
    [](ADMItemRef ref, ADMItemTrackProc proc) {
        Change(ref, "ADM Item Suite.SetTrackProc", [&](Item& item) { item.track = proc; });
    },
    [](ADMItemRef ref) -> ADMItemTrackProc {
        return Read<ADMItemTrackProc>(ref, "ADM Item Suite.GetTrackProc", nullptr,
                                      [](Item& item) { return item.track; });
    },
    DefaultTrack,
    [](ADMItemRef ref) -> ADMListRef {
        return Read<ADMListRef>(ref, "ADM Item Suite.GetList", nullptr, [](Item& item) {
            return item.list ? RefOf<ADMListRef>(item.list->handle) : nullptr;
        });
    },
    [](ADMItemRef ref) -> ADMHierarchyListRef {
        return Read<ADMHierarchyListRef>(ref, "ADM Item Suite.GetHierarchyList", nullptr, [](Item& item) {
            return item.tree ? RefOf<ADMHierarchyListRef>(item.tree->handle) : nullptr;
        });
    },
};

}  // namespace host::adm::detail
