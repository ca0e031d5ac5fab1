// The registry of toolkit records, handle lookups and the small helpers every suite shares.
#include "host/adm/state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::adm::detail {

namespace {

// Held for the life of the process: a plug-in's playback thread may still relabel an item while
// the process exits, and must find a usable (if empty) toolkit.
template <class T>
union Immortal {
    T value;
    Immortal() : value() {}
    // A union doesn't destroy its members by itself, so this empty body leaves the value's mutex
    // and maps usable while the process exits.
    ~Immortal() {}
};

struct KindNameRow {
    Kind kind;
    const char* name;
};

// Searched in both directions. A Kind added without a row here would get an empty name from
// KindName, and KindOfName could never return it.
constexpr KindNameRow kKindNames[] = {
    {Kind::Frame, kADMFrameType},
    {Kind::StaticText, kADMTextStaticType},
    {Kind::SpinEdit, kADMSpinEditType},
    {Kind::CheckBox, kADMTextCheckBoxType},
    {Kind::RadioButton, kADMTextRadioButtonType},
    {Kind::PopupList, kADMScrollingPopupListType},
    {Kind::Slider, kADMSliderType},
    {Kind::PushButton, kADMTextPushButtonType},
    {Kind::ProgressBar, kADMProgressBarType},
    {Kind::HierarchyList, kADMHierarchyListBoxType},
};

// Needs the mutex held. The maps store bare pointers to records owned elsewhere, so the result may
// be used only until the lock is released.
template <class Record>
Record* Find(std::unordered_map<uintptr_t, Record*>& map, uintptr_t handle, const char* call,
             const char* what)
{
    auto it = map.find(handle);
    if (it == map.end()) {
        RefuseLocked(call, what, handle);
        return nullptr;
    }
    return it->second;
}

// The unit suffix a spin edit shows after its number.
std::string_view UnitSuffix(ADMInt32 units)
{
    switch (units) {
        case 6: return "%";
        // One byte, so ParseSpinText strips exactly one character for it; text in UTF-8 would not
        // match.
        case 7: return "\xB0";  // degrees, Windows-1252
        default: return "";
    }
}

}  // namespace

const char* KindName(Kind kind)
{
    for (const KindNameRow& row : kKindNames) {
        if (row.kind == kind) return row.name;
    }
    return "";
}

// On an unknown name `kind` keeps whatever the caller put there.
bool KindOfName(std::string_view name, Kind& kind)
{
    for (const KindNameRow& row : kKindNames) {
        if (name == row.name) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

Toolkit& State()
{
    // Built on the first call, and the language makes that first construction thread-safe.
    static Immortal<Toolkit> toolkit;
    return toolkit.value;
}

std::unique_lock<std::mutex> Lock()
{
    // The mutex is not recursive: a thread that already holds it must not call this, nor
    // ShouldFail or a Scoped constructor or destructor, which lock it themselves.
    return std::unique_lock<std::mutex>(State().mutex);
}

uintptr_t NewHandleLocked()
{
    // Handles run 0x1000, 0x1010, 0x1020 and so on. Starting above zero keeps 0 free to mean
    // "none" in the records.
    uintptr_t handle = State().nextHandle;
    State().nextHandle += 0x10;
    return handle;
}

void RefuseLocked(const char* call, const char* what, uintptr_t handle)
{
    Toolkit& tk = State();
    // The count accumulates, while the text below keeps just the latest refusal.
    ++tk.refusedCalls;
    char text[160];
    if (handle == 0) {
        std::snprintf(text, sizeof text, "%s: null %s handle", call, what);
    } else {
        std::snprintf(text, sizeof text, "%s: no live %s with handle 0x%llx", call, what,
                      static_cast<unsigned long long>(handle));
    }
    tk.lastRefusal = text;
}

Dialog* FindDialogLocked(uintptr_t handle, const char* call)
{
    return Find(State().dialogByHandle, handle, call, "dialog");
}
Item* FindItemLocked(uintptr_t handle, const char* call)
{
    return Find(State().itemByHandle, handle, call, "item");
}
PopupList* FindPopupListLocked(uintptr_t handle, const char* call)
{
    return Find(State().popupListByHandle, handle, call, "list");
}
PopupEntry* FindPopupEntryLocked(uintptr_t handle, const char* call)
{
    return Find(State().popupEntryByHandle, handle, call, "entry");
}
TreeList* FindTreeListLocked(uintptr_t handle, const char* call)
{
    return Find(State().treeListByHandle, handle, call, "hierarchy list");
}
TreeEntry* FindTreeEntryLocked(uintptr_t handle, const char* call)
{
    return Find(State().treeEntryByHandle, handle, call, "list entry");
}
NotifierRecord* FindNotifierLocked(uintptr_t handle, const char* call)
{
    return Find(State().notifiers, handle, call, "notifier");
}
TrackerRecord* FindTrackerLocked(uintptr_t handle, const char* call)
{
    return Find(State().trackers, handle, call, "tracker");
}
DrawerRecord* FindDrawerLocked(uintptr_t handle, const char* call)
{
    return Find(State().drawers, handle, call, "drawer");
}

// Goes from window to handle to record, so a window whose item has been forgotten gives null
// instead of a stale pointer.
Item* ItemOfWindowLocked(HWND hwnd)
{
    Toolkit& tk = State();
    auto it = tk.itemByWindow.find(hwnd);
    if (it == tk.itemByWindow.end()) return nullptr;
    auto item = tk.itemByHandle.find(it->second);
    return item == tk.itemByHandle.end() ? nullptr : item->second;
}

Dialog* DialogOfWindowLocked(HWND hwnd)
{
    Toolkit& tk = State();
    auto it = tk.dialogByWindow.find(hwnd);
    if (it == tk.dialogByWindow.end()) return nullptr;
    auto dialog = tk.dialogByHandle.find(it->second);
    return dialog == tk.dialogByHandle.end() ? nullptr : dialog->second;
}

bool ShouldFail(std::string_view call)
{
    // The query is copied under the lock and called after it is released, so it may call back into
    // the toolkit without deadlocking. With no query set, nothing fails.
    std::function<bool(std::string_view)> query;
    {
        auto lock = Lock();
        query = State().failureQuery;
    }
    return query && query(call);
}

// ---- Registration of owned records ---------------------------------------------------------------

void RegisterTreeListLocked(TreeList& list)
{
    Toolkit& tk = State();
    // The maps keep addresses, so the list must stay where it is while registered. Its entries are
    // held by unique_ptr, so growth of the vector doesn't move them. Handles must be assigned
    // beforehand.
    tk.treeListByHandle[list.handle] = &list;
    for (auto& entry : list.entries) {
        tk.treeEntryByHandle[entry->handle] = entry.get();
        if (entry->child) RegisterTreeListLocked(*entry->child);
    }
}

void ForgetTreeListLocked(TreeList& list)
{
    // Walks the entries to find their handles, so it must run while the tree is still intact. It
    // removes lookups and frees nothing.
    Toolkit& tk = State();
    tk.treeListByHandle.erase(list.handle);
    for (auto& entry : list.entries) {
        tk.treeEntryByHandle.erase(entry->handle);
        if (entry->child) ForgetTreeListLocked(*entry->child);
    }
}

void ForgetPopupListLocked(PopupList& list)
{
    Toolkit& tk = State();
    tk.popupListByHandle.erase(list.handle);
    for (auto& entry : list.entries) tk.popupEntryByHandle.erase(entry->handle);
}

void ForgetItemLocked(Item& item)
{
    Toolkit& tk = State();
    // Call this before the item is destroyed, since its handle, window and owned lists are read
    // here. Afterwards, events that still name the item by handle simply miss.
    tk.itemByHandle.erase(item.handle);
    tk.itemByWindow.erase(item.hwnd);
    if (item.list) ForgetPopupListLocked(*item.list);
    if (item.tree) ForgetTreeListLocked(*item.tree);
}

// ---- Texts and values ----------------------------------------------------------------------------

void CopyText(std::string_view text, char* buffer, ADMInt32 size)
{
    if (!buffer || size <= 0) return;
    // One byte is kept for the terminator: "Hello" with size 4 gives "Hel", and size 1 gives an
    // empty string.
    const size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

void ApplyTextLocked(Item& item, std::string_view text)
{
    item.text = std::string(text);
    double value = 0;
    // Text that is no number leaves the old value in place. The text itself is stored as given:
    // "150%" in a percent field with range 0 to 100 keeps that text but sets the value to 100.
    if (item.kind == Kind::SpinEdit && ParseSpinText(item, text, value)) {
        item.value = ClampToRange(item, value);
    }
}

double ClampToRange(const Item& item, double value)
{
    const bool ranged = item.kind == Kind::SpinEdit || item.kind == Kind::Slider ||
                        item.kind == Kind::ProgressBar;
    // An inverted range means no limit, but equal bounds do limit: the default 0 to 0 forces every
    // value to 0.
    if (!ranged || item.minimum > item.maximum) return value;
    if (value < item.minimum) return item.minimum;
    if (value > item.maximum) return item.maximum;
    return value;
}

std::string FormatSpinValue(const Item& item, double value)
{
    char text[64];
    if (item.style == 4 && item.units != 11) {
        // Up to three decimals, without trailing zeros.
        std::snprintf(text, sizeof text, "%.3f", value);
        // The point stops the stripping of zeros: "100.000" becomes "100." and then "100", while
        // "2.500" becomes "2.5".
        std::string s = text;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        // A tiny negative such as -0.0001 prints as "-0.000" and is stripped to "-0".
        if (s == "-0") s = "0";
        return s + std::string(UnitSuffix(item.units));
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const long long whole = std::llround(value);
    std::snprintf(text, sizeof text, "%lld", whole);
    return text + std::string(UnitSuffix(item.units));
}

bool ParseSpinText(const Item& item, std::string_view text, double& value)
{
    std::string s(text);
    auto trim = [&s] {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    };
    trim();
    const std::string_view suffix = UnitSuffix(item.units);
    if (!suffix.empty() && s.size() >= suffix.size() &&
        s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
        s.erase(s.size() - suffix.size());
        // Trimmed again for a space before the suffix: " 50 % " becomes "50 %", then "50 ", then
        // "50".
        trim();
    }
    if (s.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(s.c_str(), &end);
    // The number must use up the whole text, so "12abc" fails. The finite check turns away "inf",
    // "nan" and overflows such as "1e999". `value` is written only on success.
    if (end != s.c_str() + s.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// ---- Hierarchy lists -----------------------------------------------------------------------------

void CollectTreeEntries(const TreeList& list, bool throughCollapsed, std::vector<TreeEntry*>& out)
{
    for (const auto& entry : list.entries) {
        // Parents come before their children, and `out` is appended to, not cleared.
        out.push_back(entry.get());
        if (entry->child && (throughCollapsed || entry->expanded)) {
            CollectTreeEntries(*entry->child, throughCollapsed, out);
        }
    }
}

int TreeDepth(const TreeEntry& entry)
{
    int depth = 0;
    // Climbs from list to parent entry: a top-level entry gives 0, its child 1.
    for (const TreeList* list = entry.list; list && list->parent; list = list->parent->list) {
        ++depth;
    }
    return depth;
}

Item* TreeItemLocked(const TreeList& list)
{
    // Looks in the map directly, so a miss isn't counted as a refused call.
    auto it = State().itemByHandle.find(list.item);
    return it == State().itemByHandle.end() ? nullptr : it->second;
}

std::vector<TreeRow> VisibleTreeRowsLocked(const Item& item)
{
    std::vector<TreeRow> rows;
    if (!item.tree) return rows;
    // Style bit 4 hides the expander of an entry whose child list is empty.
    const bool hideEmpty = (item.style & 4) != 0;
    // A lambda can't name itself, so it receives itself as `self` in order to recurse. The rows
    // ignore the scroll position and hold bare entry pointers, valid only while the mutex is held.
    auto walk = [&](auto& self, const TreeList& list, int depth) -> void {
        for (const auto& entry : list.entries) {
            TreeRow row;
            row.entry = entry.get();
            row.depth = depth;
            row.expander = entry->child && !(hideEmpty && entry->child->entries.empty());
            rows.push_back(row);
            if (entry->child && entry->expanded) self(self, *entry->child, depth + 1);
        }
    };
    walk(walk, *item.tree, 0);
    return rows;
}

int TreeRowHeight(const Item& item)
{
    // At least 1, because TreeVisibleRowCount divides by it.
    return std::max(1, item.metrics.entryHeight);
}

int TreeVisibleRowCount(const Item& item)
{
    // An item 100 high with 16-high entries leaves 96, so 6 rows fit. Part rows aren't counted,
    // and a tiny item still reports one.
    const int inner = std::max(0, static_cast<int>(item.bounds.bottom - item.bounds.top) - 4);
    return std::max(1, inner / TreeRowHeight(item));
}

int TreeScrollBarWidth(const Item& item, size_t rowCount)
{
    return rowCount > static_cast<size_t>(TreeVisibleRowCount(item)) ? 12 : 0;
}

}  // namespace host::adm::detail
