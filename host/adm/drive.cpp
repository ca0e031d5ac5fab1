// Driving helpers: lookups and descriptions read the toolkit's records; input goes through
// SendMessageA to the item windows, exactly as a window system would deliver it.
#include "host/adm/drive.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/adm/state.h"
#include "host/adm/suites.h"
#include "host/platform/platform.h"

namespace host::adm {

using namespace detail;

namespace {

std::string Quote(std::string_view text)
{
    return "\"" + platform::EscapeTranscriptText(text) + "\"";
}

// How an outcome names an item: its id and kind.
std::string NameLocked(const Item& item)
{
    // Reads the record directly, so the caller must hold the lock, as Reach and Pick do.
    return "item " + std::to_string(item.id) + " (" + KindName(item.kind) + ")";
}

// What the driving of one item needs, checked for what a person could reach.
struct Target {
    // A copy of plain values, so that windows can be called after the lock is released. The handle
    // is kept beside the window so that later steps can look the record up again and notice that
    // the item has gone.
    uintptr_t handle = 0;
    HWND hwnd = nullptr;
    HWND dialogWindow = nullptr;
    Kind kind = Kind::Frame;
    std::string name;
    int width = 0;
    int height = 0;
};

// The gate in front of nearly all item input: the item must be live, enabled and visible, together
// with its dialog. The record is copied under the lock and the window checks run after it is
// released. The result holds only for that moment, so functions that call each other pass through
// here again.
Outcome Reach(ADMItemRef ref, Target& target)
{
    {
        auto lock = Lock();
        auto it = State().itemByHandle.find(HandleOf(ref));
        if (it == State().itemByHandle.end()) return Outcome::Fail("no live item");
        const Item& item = *it->second;
        // at() throws if the dialog is not registered, so this relies on the dialog of a live item
        // being in the map.
        const Dialog& dialog = *State().dialogByHandle.at(item.dialog);
        target.handle = item.handle;
        target.hwnd = item.hwnd;
        target.dialogWindow = dialog.hwnd;
        target.kind = item.kind;
        target.name = NameLocked(item);
        target.width = item.bounds.right - item.bounds.left;
        target.height = item.bounds.bottom - item.bounds.top;
        // Tested after the copy, so that the refusal can use the name already built in target.
        if (!item.enabled) return Outcome::Fail(target.name + " is disabled");
    }
    // The dialog is tested first because IsWindowVisible is also false for a child of a hidden
    // parent. In the other order a hidden dialog would be reported as a hidden item.
    if (!IsWindowVisible(target.dialogWindow)) return Outcome::Fail(target.name + " is in a hidden dialog");
    if (!IsWindowVisible(target.hwnd)) return Outcome::Fail(target.name + " is hidden");
    return Outcome::Ok();
}

// Here and in the two mappings below, whatever is neither Left nor Right counts as the middle
// button.
UINT DownMessage(Button b)
{
    return b == Button::Left ? WM_LBUTTONDOWN : b == Button::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}

UINT UpMessage(Button b)
{
    return b == Button::Left ? WM_LBUTTONUP : b == Button::Right ? WM_RBUTTONUP : WM_MBUTTONUP;
}

// The flag of a held button in a mouse message's wParam. Presses and moves carry it; releases
// leave it out, because the button is already up by then.
WPARAM ButtonBit(Button b)
{
    return b == Button::Left ? MK_LBUTTON : b == Button::Right ? MK_RBUTTON : MK_MBUTTON;
}

LPARAM PointParam(ADMPoint p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(p.x)), static_cast<WORD>(static_cast<int16_t>(p.y)));
}

// Keeps only Shift and Control, so other bits in the modifiers cannot pass for held mouse buttons.
WPARAM KeyBits(ADMModifiers keys)
{
    return keys & (MK_SHIFT | MK_CONTROL);
}

// In the item's own coordinates, since only width and height count; integer division rounds down,
// so a width of 21 gives x = 10.
ADMPoint Centre(const Target& t)
{
    return ADMPoint{t.width / 2, t.height / 2};
}

// An item that no longer exists reads as off.
bool IsOn(uintptr_t handle)
{
    auto lock = Lock();
    auto it = State().itemByHandle.find(handle);
    return it != State().itemByHandle.end() && it->second->on;
}

// The chosen entry of a popup as (index, text); index -1 for none.
std::pair<int, std::string> ChosenEntry(uintptr_t handle, std::string* entries = nullptr)
{
    auto lock = Lock();
    auto it = State().itemByHandle.find(handle);
    // A missing item and an item without a list give the same answer as a list with nothing
    // chosen.
    if (it == State().itemByHandle.end() || !it->second->list) return {-1, ""};
    const PopupList& list = *it->second->list;
    std::pair<int, std::string> chosen{-1, ""};
    for (size_t i = 0; i < list.entries.size(); ++i) {
        // Collects every entry's text, joined by "|", for the failure message in ChooseWith; the
        // loop therefore runs on after the chosen entry is found.
        if (entries) *entries += (i ? "|" : "") + list.entries[i]->text;
        if (list.entries[i]->handle == list.chosen) chosen = {static_cast<int>(i), list.entries[i]->text};
    }
    return chosen;
}

// Leaves the choice in the shared queue, clicks the popup so that opening the list takes it, then
// compares what the record now holds with what was asked. Click's own outcome says only that the
// messages were sent, so success is judged from the chosen entry.
Outcome ChooseWith(ADMItemRef popup, PopupChoice choice)
{
    Target t;
    if (Outcome o = Reach(popup, t); !o) return o;
    if (t.kind != Kind::PopupList) return Outcome::Fail(t.name + " is not a popup");
    size_t before = 0;
    {
        auto lock = Lock();
        // Goes in front of the choices queued by QueuePopupChoice, so this click takes its own
        // choice and leaves theirs in order. The size is read after the push: with two already
        // waiting, before is 3, and a count still at 3 after the click means nothing was taken.
        State().popupChoices.push_front(choice);
        before = State().popupChoices.size();
    }
    Outcome clicked = Click(popup);
    bool consumed = true;
    {
        auto lock = Lock();
        auto& queue = State().popupChoices;
        // The list did not open (a procedure in front swallowed the press): take the choice back.
        if (queue.size() >= before) {
            consumed = false;
            queue.pop_front();
        }
    }
    // Checked only after the queue is restored, so a failed click leaves no stray choice for the
    // next popup that opens.
    if (!clicked) return clicked;
    if (!consumed) return Outcome::Fail(t.name + ": the press did not open the list");
    std::string entries;
    const auto [index, text] = ChosenEntry(t.handle, &entries);
    // The index >= 0 test keeps an empty text from matching the empty text that ChosenEntry
    // reports when nothing is chosen. With several entries of the same text, any of them satisfies
    // a choice by text.
    const bool matched = std::holds_alternative<int>(choice) ? index == std::get<int>(choice)
                                                             : index >= 0 && text == std::get<std::string>(choice);
    if (matched) return Outcome::Ok();
    const std::string wanted = std::holds_alternative<int>(choice) ? std::to_string(std::get<int>(choice))
                                                                   : Quote(std::get<std::string>(choice));
    return Outcome::Fail(t.name + " has no entry " + wanted + " (entries: " + Quote(entries) + ")");
}

// ---- Hierarchy lists -----------------------------------------------------------------------------

struct RowAt {
    int row = -1;        // index among the visible rows
    // Nesting level of the row, which sets how far RowPoint moves to the right.
    int depth = 0;
    bool expander = false;
    bool expanded = false;
    // First row shown at the top of the list, already clamped to the range the rows allow.
    int scrollRow = 0;
    int visibleRows = 0;
    int rowHeight = 1;
    int indentation = 0;
    uintptr_t entry = 0;
};

// Finds the entry at the end of `path` and the row it is shown in (-1 while an entry on the way is
// collapsed, which `collapsedAncestor` names); an error text when the path names no entry.
std::string FindTreePath(uintptr_t item, std::span<const std::string> path, RowAt& at,
                         uintptr_t& collapsedAncestor)
{
    auto lock = Lock();
    auto it = State().itemByHandle.find(item);
    if (it == State().itemByHandle.end() || !it->second->tree) return "no hierarchy list";
    const Item& tree = *it->second;
    // Also guarantees that the loop below runs and leaves entry set before it is used.
    if (path.empty()) return "an empty path";
    const TreeList* list = tree.tree.get();
    const TreeEntry* entry = nullptr;
    collapsedAncestor = 0;
    for (size_t level = 0; level < path.size(); ++level) {
        // The list is present at level 0, as checked above, so it can only be missing from level 1
        // on and path[level - 1] is in range.
        if (!list) return "entry " + Quote(path[level - 1]) + " has no children";
        entry = nullptr;
        std::string names;
        for (const auto& e : list->entries) {
            names += (names.empty() ? "" : "|") + e->text;
            // The first of several entries with the same text wins. The loop still goes on, so
            // that the error can name all the siblings.
            if (!entry && e->text == path[level]) entry = e.get();
        }
        if (!entry) return "no entry " + Quote(path[level]) + " among " + Quote(names);
        // Only the outermost collapsed entry is kept, and the last entry of the path does not
        // count, as it need not be open to be shown. For A, B, C with A open and B collapsed this
        // records B.
        if (level + 1 < path.size() && !entry->expanded && !collapsedAncestor) collapsedAncestor = entry->handle;
        list = entry->child.get();
    }
    at.entry = entry->handle;
    const std::vector<TreeRow> rows = VisibleTreeRowsLocked(tree);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Matched by address, not by text, so equal texts elsewhere in the tree are not confused.
        // If an ancestor is collapsed no row matches and at.row keeps the value the caller passed
        // in.
        if (rows[i].entry == entry) {
            at.row = static_cast<int>(i);
            at.depth = rows[i].depth;
            at.expander = rows[i].expander;
            at.expanded = entry->expanded;
        }
    }
    at.visibleRows = TreeVisibleRowCount(tree);
    // With 20 rows and 8 shown, the highest first row is 12. The clamp matters when the stored
    // scroll position lies beyond that, for example after rows have disappeared.
    const int maxScroll = std::max(0, static_cast<int>(rows.size()) - at.visibleRows);
    at.scrollRow = std::clamp(tree.scrollRow, 0, maxScroll);
    at.rowHeight = TreeRowHeight(tree);
    at.indentation = tree.metrics.indentation;
    return "";
}

// Turns a row into a point to click, in the list's coordinates, and expects the row to be scrolled
// into view. With row 5, scrollRow 3 and a row height of 16, y is 2 + 32 + 8 = 42. At depth 2 with
// an indentation of 10, x0 is 22; the expander is hit at its middle, the text 4 pixels past it.
ADMPoint RowPoint(const RowAt& at, bool expander)
{
    const int y = 2 + (at.row - at.scrollRow) * at.rowHeight + at.rowHeight / 2;
    const int x0 = 2 + at.depth * at.indentation;
    return ADMPoint{expander ? x0 + kExpanderWidth / 2 : x0 + kExpanderWidth + 4, y};
}

// Expands the collapsed entries on the path by clicking their expanders, and scrolls the list so
// that the path's last entry is shown.
Outcome ShowTreePath(ADMItemRef tree, const Target& t, std::span<const std::string> path, RowAt& at)
{
    // Each pass opens one collapsed ancestor and then searches again, since opening it changes the
    // rows. A path of n entries has at most n - 1 ancestors, so n + 1 passes are enough; the bound
    // ends the loop when a click does not expand anything.
    for (size_t guard = 0; guard <= path.size(); ++guard) {
        uintptr_t collapsed = 0;
        const std::string error = FindTreePath(t.handle, path, at, collapsed);
        if (!error.empty()) return Outcome::Fail(t.name + ": " + error);
        if (!collapsed) break;
        // Click the expander of the first collapsed entry on the way.
        size_t depth = 0;
        {
            auto lock = Lock();
            // Depth counts from 0 at the top level, so the collapsed entry at depth 1 is reached
            // by the first two names of the path.
            depth = static_cast<size_t>(TreeDepth(*State().treeEntryByHandle.at(collapsed)));
        }
        // ToggleTreeEntry calls back into this function with the shorter path. The recursion ends
        // there, because the entry is the outermost collapsed one and everything above it is
        // already open.
        if (Outcome o = ToggleTreeEntry(tree, path.first(depth + 1)); !o) return o;
    }
    // Reached when the passes ran out with an ancestor still collapsed, or when the entry has no
    // row.
    if (at.row < 0) return Outcome::Fail(t.name + ": the entry is not shown");
    if (at.row < at.scrollRow || at.row >= at.scrollRow + at.visibleRows) {
        // Aims to put the row in the middle of the list: row 30 with 10 rows shown asks for first
        // row 25. ScrollTree takes the difference from the present position, not the position
        // itself.
        const int wanted = std::max(0, at.row - at.visibleRows / 2);
        ScrollTree(t.handle, wanted - at.scrollRow);
        uintptr_t unused = 0;
        // Read again because RowPoint needs the scroll position that resulted, which may differ
        // from the one asked for.
        FindTreePath(t.handle, path, at, unused);
    }
    return Outcome::Ok();
}

// Copies the entries depth first, so the result holds no pointers into the live tree. Describe
// calls it with the lock held, which the walk over live entries needs.
void DescribeTree(const TreeList& list, std::vector<TreeEntryState>& out)
{
    for (const auto& e : list.entries) {
        TreeEntryState s;
        s.text = e->text;
        s.id = e->id;
        s.selected = e->selected;
        s.expanded = e->expanded;
        s.enabled = e->enabled;
        // Separates an entry whose child list is empty from one that has none; children is empty
        // in both cases.
        s.hasChildList = e->child != nullptr;
        if (e->child) DescribeTree(*e->child, s.children);
        out.push_back(std::move(s));
    }
}

// An entry without a child list gets neither "expanded" nor "children", while one with an empty
// list gets both.
nlohmann::json TreeJson(const std::vector<TreeEntryState>& entries)
{
    nlohmann::json out = nlohmann::json::array();
    for (const TreeEntryState& e : entries) {
        nlohmann::json j{{"text", e.text}, {"id", e.id}, {"selected", e.selected}, {"enabled", e.enabled}};
        if (e.hasChildList) {
            j["expanded"] = e.expanded;
            j["children"] = TreeJson(e.children);
        }
        out.push_back(std::move(j));
    }
    return out;
}

nlohmann::json RectJson(const ADMRect& r)
{
    return nlohmann::json::array({r.left, r.top, r.right, r.bottom});
}

}  // namespace

// ---- Finding -------------------------------------------------------------------------------------

std::vector<ADMDialogRef> Dialogs()
{
    auto lock = Lock();
    std::vector<ADMDialogRef> out;
    for (const auto& d : State().dialogs) out.push_back(RefOf<ADMDialogRef>(d->handle));
    return out;
}

// Matches the window's current title first and falls back to the record's name only when no title
// matches. More than one match is an error, even if one of those dialogs would be unique by name.
DialogLookup FindDialog(std::string_view title)
{
    std::vector<std::pair<ADMDialogRef, std::string>> named;  // (dialog, name)
    std::vector<std::pair<ADMDialogRef, HWND>> windows;
    {
        // The refs and windows are copied first, so that the window texts are read without holding
        // the lock. Both vectors are filled in step, so index i means the same dialog in each.
        auto lock = Lock();
        for (const auto& d : State().dialogs) {
            named.emplace_back(RefOf<ADMDialogRef>(d->handle), d->name);
            windows.emplace_back(RefOf<ADMDialogRef>(d->handle), d->hwnd);
        }
    }
    std::vector<ADMDialogRef> byTitle;
    std::vector<ADMDialogRef> byName;
    for (size_t i = 0; i < windows.size(); ++i) {
        char text[512];
        // Cuts the title to 511 characters, so a longer title given by the caller does not match.
        GetWindowTextA(windows[i].second, text, sizeof text);
        if (title == text) byTitle.push_back(windows[i].first);
        if (title == named[i].second) byName.push_back(named[i].first);
    }
    const std::vector<ADMDialogRef>& found = byTitle.empty() ? byName : byTitle;
    if (found.size() == 1) return DialogLookup{found.front(), ""};
    if (found.empty()) return DialogLookup{nullptr, "no dialog titled " + Quote(title)};
    return DialogLookup{nullptr, std::to_string(found.size()) + " dialogs are titled " + Quote(title)};
}

namespace {

// Visibility only breaks ties: of three matches with exactly one visible, that one is taken, and
// with none or two visible the lookup fails and lists all three. A single match is returned even
// when hidden; Reach refuses it later. The callers hold the lock, which keeps the item pointers
// valid.
ItemLookup Pick(std::vector<const Item*> found, const std::string& what)
{
    if (found.size() > 1) {
        std::vector<const Item*> visible;
        for (const Item* item : found) {
            if (IsWindowVisible(item->hwnd)) visible.push_back(item);
        }
        if (visible.size() == 1) found = visible;
    }
    if (found.size() == 1) return ItemLookup{RefOf<ADMItemRef>(found.front()->handle), ""};
    if (found.empty()) return ItemLookup{nullptr, "no " + what};
    std::string names;
    for (const Item* item : found) names += (names.empty() ? "" : ", ") + NameLocked(*item);
    return ItemLookup{nullptr, std::to_string(found.size()) + " items match " + what + ": " + names};
}

}  // namespace

// An empty kind accepts items of any kind; otherwise it must equal the name that KindName gives,
// which is also what Describe reports.
ItemLookup FindItem(ADMDialogRef dialog, ADMInt32 id, std::string_view kind)
{
    auto lock = Lock();
    auto it = State().dialogByHandle.find(HandleOf(dialog));
    if (it == State().dialogByHandle.end()) return ItemLookup{nullptr, "no live dialog"};
    std::vector<const Item*> found;
    for (const auto& item : it->second->items) {
        if (item->id == id && (kind.empty() || kind == KindName(item->kind))) found.push_back(item.get());
    }
    return Pick(found, "item " + std::to_string(id) + (kind.empty() ? "" : " of kind " + std::string(kind)));
}

ItemLookup FindItemByText(ADMDialogRef dialog, std::string_view text)
{
    auto lock = Lock();
    auto it = State().dialogByHandle.find(HandleOf(dialog));
    if (it == State().dialogByHandle.end()) return ItemLookup{nullptr, "no live dialog"};
    std::vector<const Item*> found;
    for (const auto& item : it->second->items) {
        // An exact match on the stored text. For a spin edit, Describe reports the formatted value
        // instead, so the text seen there need not be the one compared here.
        if (item->text == text) found.push_back(item.get());
    }
    return Pick(found, "item with the text " + Quote(text));
}

// ---- Describing ----------------------------------------------------------------------------------

bool Describe(ADMDialogRef dialog, DialogState& state)
{
    // Works in three steps: the window is looked up under the lock, asked about title, bounds and
    // focus without it, and the record is then copied under the lock again. If the first lookup
    // fails, state is left untouched.
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        auto it = State().dialogByHandle.find(HandleOf(dialog));
        if (it == State().dialogByHandle.end()) return false;
        hwnd = it->second->hwnd;
    }
    char title[512] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    const RECT bounds = DialogBounds(hwnd);
    const HWND focus = GetFocus();
    // Clears what an earlier call left, as the items below are appended.
    state = DialogState{};
    state.ref = dialog;
    state.title = title;
    state.visible = IsWindowVisible(hwnd);
    state.active = GetActiveWindow() == hwnd;
    state.bounds = ADMRect{bounds.left, bounds.top, bounds.right, bounds.bottom};
    std::vector<HWND> itemWindows;
    {
        auto lock = Lock();
        auto it = State().dialogByHandle.find(HandleOf(dialog));
        // Looked up anew, because the dialog may have gone while the lock was released. On this
        // failure state is already partly filled, so callers must heed the return value.
        if (it == State().dialogByHandle.end()) return false;
        const Dialog& d = *it->second;
        state.name = d.name;
        state.id = d.id;
        state.style = d.style;
        state.minWidth = d.minWidth;
        state.minHeight = d.minHeight;
        state.maxWidth = d.maxWidth;
        state.maxHeight = d.maxHeight;
        for (const auto& item : d.items) {
            ItemState s;
            s.ref = RefOf<ADMItemRef>(item->handle);
            s.id = item->id;
            s.kind = KindName(item->kind);
            s.text = item->kind == Kind::SpinEdit ? FormatSpinValue(*item, item->value) : item->text;
            s.bounds = ADMRect{item->bounds.left, item->bounds.top, item->bounds.right, item->bounds.bottom};
            // The item's own flag, which can be true inside a hidden dialog; the dialog's visible
            // above asks the window.
            s.visible = item->visible;
            s.enabled = item->enabled;
            s.focused = item->hwnd == focus;
            s.on = item->on;
            s.value = item->value;
            s.minimum = item->minimum;
            s.maximum = item->maximum;
            s.step = item->step;
            s.units = item->units;
            s.justify = item->justify;
            s.font = item->font;
            s.style = item->style;
            s.tip = item->tip;
            s.tipEnabled = item->tipEnabled;
            if (item->list) {
                for (const auto& e : item->list->entries) {
                    s.entries.push_back(EntryState{e->text, e->id, e->handle == item->list->chosen});
                }
            }
            if (item->tree) DescribeTree(*item->tree, s.tree);
            s.drawProc = item->draw != nullptr;
            s.trackProc = item->track != nullptr;
            // Pushed together with the item's state, so that the loop after the lock can pair them
            // by index.
            itemWindows.push_back(item->hwnd);
            state.items.push_back(std::move(s));
        }
    }
    for (size_t i = 0; i < state.items.size(); ++i) {
        // A window procedure other than the toolkit's own shows that the item's window has been
        // subclassed.
        const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongA(itemWindows[i], GWL_WNDPROC));
        state.items[i].windowProcReplaced = proc != ItemWindowProcedure();
    }
    return true;
}

// Which keys an item has depends on its kind: "on", the value range, "entries" and "tree" appear
// only where they apply. A reader must test for them rather than expect a default.
nlohmann::json ToJson(const DialogState& state)
{
    nlohmann::json items = nlohmann::json::array();
    for (const ItemState& s : state.items) {
        nlohmann::json j{{"id", s.id},
                         {"kind", s.kind},
                         {"text", s.text},
                         {"bounds", RectJson(s.bounds)},
                         {"visible", s.visible},
                         {"enabled", s.enabled},
                         {"focused", s.focused}};
        if (s.kind == kADMTextCheckBoxType || s.kind == kADMTextRadioButtonType) j["on"] = s.on;
        if (s.kind == kADMSpinEditType || s.kind == kADMSliderType || s.kind == kADMProgressBarType) {
            j["value"] = s.value;
            j["minimum"] = s.minimum;
            j["maximum"] = s.maximum;
            j["step"] = s.step;
        }
        // Written for a popup even when it has no entries, so an empty array means an empty list.
        if (s.kind == kADMScrollingPopupListType) {
            nlohmann::json entries = nlohmann::json::array();
            for (const EntryState& e : s.entries) {
                entries.push_back({{"text", e.text}, {"id", e.id}, {"chosen", e.chosen}});
            }
            j["entries"] = entries;
        }
        if (s.kind == kADMHierarchyListBoxType) j["tree"] = TreeJson(s.tree);
        j["units"] = s.units;
        j["alignment"] = s.justify;
        j["font"] = s.font;
        j["style"] = s.style;
        if (!s.tip.empty()) {
            j["tip"] = s.tip;
            j["tipEnabled"] = s.tipEnabled;
        }
        j["drawProc"] = s.drawProc;
        j["trackProc"] = s.trackProc;
        j["windowProcReplaced"] = s.windowProcReplaced;
        items.push_back(std::move(j));
    }
    nlohmann::json limits{{"minWidth", state.minWidth},
                          {"minHeight", state.minHeight},
                          {"maxWidth", state.maxWidth},
                          {"maxHeight", state.maxHeight}};
    return nlohmann::json{{"name", state.name},   {"title", state.title},   {"id", state.id},
                          {"style", state.style}, {"visible", state.visible}, {"active", state.active},
                          {"bounds", RectJson(state.bounds)}, {"limits", limits}, {"items", items}};
}

// ---- Input ---------------------------------------------------------------------------------------

namespace {

// A mouse message at a point of an item's window goes where real input goes: to the window that
// holds the mouse capture, if any, at the same place on the screen; otherwise to the item's window.
void SendPointer(HWND itemWindow, UINT message, WPARAM keys, ADMPoint at)
{
    HWND target = GetCapture();
    // The point can be used as it is when nothing holds the capture, the captured window is gone,
    // or the item itself holds it.
    if (!target || !IsWindow(target) || target == itemWindow) {
        SendMessageA(itemWindow, message, keys, PointParam(at));
        return;
    }
    // Goes by way of screen coordinates: with the item at (100, 50) and the capturing window at
    // (80, 40), the point (5, 5) becomes (105, 55) on the screen and (25, 15) in the target.
    POINT p{at.x, at.y};
    ClientToScreen(itemWindow, &p);
    ScreenToClient(target, &p);
    SendMessageA(target, message, keys, PointParam(ADMPoint{static_cast<ADMInt32>(p.x),
                                                            static_cast<ADMInt32>(p.y)}));
}

}  // namespace

// Leaves the button down; the caller finishes the gesture with Release, with MoveMouse in between
// if needed.
Outcome Press(ADMItemRef item, ADMPoint at, Button button, ADMModifiers keys)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    SendPointer(t.hwnd, DownMessage(button), ButtonBit(button) | KeyBits(keys), at);
    return Outcome::Ok();
}

Outcome MoveMouse(ADMItemRef item, ADMPoint to, std::optional<Button> held, ADMModifiers keys)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    // Without a held button the move is plain hovering.
    const WPARAM buttons = held ? ButtonBit(*held) : 0;
    SendPointer(t.hwnd, WM_MOUSEMOVE, buttons | KeyBits(keys), to);
    return Outcome::Ok();
}

Outcome Release(ADMItemRef item, ADMPoint at, Button button, ADMModifiers keys)
{
    Target t;
    // The item is checked afresh, so if the press disabled or hid it, this fails and sends no
    // button-up. Click and Drag check only once, before the press.
    if (Outcome o = Reach(item, t); !o) return o;
    SendPointer(t.hwnd, UpMessage(button), KeyBits(keys), at);
    return Outcome::Ok();
}

// Ok means that the press and release were sent, not that the item reacted; callers that need the
// effect, such as ChooseWith and SetSliderValue, read the record afterwards. Without a point the
// middle of the item is clicked.
Outcome Click(ADMItemRef item, std::optional<ADMPoint> at, Button button, ADMModifiers keys)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    const ADMPoint p = at.value_or(Centre(t));
    SendMessageA(t.hwnd, DownMessage(button), ButtonBit(button) | KeyBits(keys), PointParam(p));
    // The press may have disabled, hidden or destroyed the item; the release still goes to its
    // window, as the mouse is captured there.
    SendMessageA(t.hwnd, UpMessage(button), KeyBits(keys), PointParam(p));
    return Outcome::Ok();
}

// Each message goes through SendPointer, so a capture taken or released during the drag redirects
// the ones that follow.
Outcome Drag(ADMItemRef item, ADMPoint from, ADMPoint to, int steps, Button button, ADMModifiers keys)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    const WPARAM held = ButtonBit(button) | KeyBits(keys);
    SendPointer(t.hwnd, DownMessage(button), held, from);
    // At least one move is sent, and zero steps cannot reach the division below.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point: from 0 to
        // 10 in 4 steps gives 2, 5, 7, 10.
        const ADMPoint p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        SendPointer(t.hwnd, WM_MOUSEMOVE, held, p);
    }
    SendPointer(t.hwnd, UpMessage(button), KeyBits(keys), to);
    return Outcome::Ok();
}

Outcome Check(ADMItemRef item, bool on)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    if (t.kind != Kind::CheckBox && t.kind != Kind::RadioButton) {
        return Outcome::Fail(t.name + " is not a check box or a radio button");
    }
    // A click would flip a check box that is already right. This comes after Reach, so a disabled
    // item fails even when it has the wanted state.
    if (IsOn(t.handle) == on) return Outcome::Ok();
    if (t.kind == Kind::RadioButton && !on) {
        return Outcome::Fail(t.name + " goes off only when another radio of its group is clicked");
    }
    return Click(item);
}

Outcome Choose(ADMItemRef popup, int index)
{
    return ChooseWith(popup, index);
}

Outcome Choose(ADMItemRef popup, std::string_view text)
{
    return ChooseWith(popup, std::string(text));
}

Outcome Type(ADMItemRef item, std::string_view text)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    // Characters go to the focused window in real use, so the item is focused first; if it has the
    // focus already, no further focus change is caused.
    if (GetFocus() != t.hwnd) SetFocus(t.hwnd);
    for (const char c : text) {
        // One message per byte. The cast stops sign extension, so the byte 0xE9 arrives as 0xE9
        // and not as a huge value. No key-down or key-up goes with it.
        SendMessageA(t.hwnd, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    return Outcome::Ok();
}

// Sends the key straight to the item's window without moving the focus, and no WM_CHAR follows.
Outcome Key(ADMItemRef item, int virtualKey)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    SendMessageA(t.hwnd, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
    // The usual lParam of a key release: repeat count 1 with the "was down" and "being released"
    // bits, 30 and 31, set.
    SendMessageA(t.hwnd, WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
    return Outcome::Ok();
}

// Does not go through Reach, so a disabled or hidden item can lose the focus too. If the item does
// not have the focus, nothing is sent and the outcome is still Ok.
Outcome FocusOut(ADMItemRef item)
{
    HWND hwnd = nullptr;
    HWND dialogWindow = nullptr;
    {
        auto lock = Lock();
        auto it = State().itemByHandle.find(HandleOf(item));
        if (it == State().itemByHandle.end()) return Outcome::Fail("no live item");
        hwnd = it->second->hwnd;
        dialogWindow = State().dialogByHandle.at(it->second->dialog)->hwnd;
    }
    if (GetFocus() == hwnd) SetFocus(dialogWindow);
    return Outcome::Ok();
}

namespace {

// A popup's value: the entry of that text, or "#N" for entry N (from 0); a sign or a number past
// 32 bits is no entry number and is refused (a text such as "#a" is an entry's text).
Outcome SetPopupValue(ADMItemRef item, const Target& t, std::string_view value)
{
    // A lone "#" is treated as text, and the size test makes number[0] below valid.
    if (value.size() > 1 && value[0] == '#') {
        const std::string_view number = value.substr(1);
        // "#-1" is a signed number and is refused below, while "#-" has no digits after the sign
        // and is looked up as text.
        const bool signed_ = (number[0] == '-' || number[0] == '+') && number.size() > 1;
        const std::string_view digits = signed_ ? number.substr(1) : number;
        if (digits.find_first_not_of("0123456789") == std::string_view::npos) {
            uint64_t index = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // from_chars reports numbers beyond 64 bits through ec, and the last test catches the
            // rest: "#2147483648" is refused because it does not fit the int that Choose takes.
            if (signed_ || ec != std::errc() || index > static_cast<uint64_t>(INT32_MAX)) {
                return Outcome::Fail(t.name + ": " + Quote(value) +
                                     " is no entry number (#N with N from 0)");
            }
            return Choose(item, static_cast<int>(index));
        }
    }
    return Choose(item, value);
}

// A slider's value: a click at the x whose value lies nearest the one wanted, then arrow keys for
// what the pixels could not reach.
Outcome SetSliderValue(ADMItemRef item, const Target& t, std::string_view value)
{
    const std::string text(value);
    char* end = nullptr;
    const double wanted = std::strtod(text.c_str(), &end);
    // The whole text must be a number, so "12px" is refused instead of being read as 12.
    if (text.empty() || end != text.c_str() + text.size()) {
        return Outcome::Fail(t.name + ": expected a number, got " + Quote(value));
    }
    double target = 0;
    int bestX = 0;
    {
        auto lock = Lock();
        Item* it = State().itemByHandle.at(t.handle);
        // A value outside the range is not an error: 150 on a slider from 0 to 100 aims for 100.
        target = ClampToRange(*it, wanted);
        // The x whose value lies nearest the one wanted.
        double bestDistance = -1;
        // Tries each pixel column, asking the toolkit for the value there instead of inverting its
        // formula. A negative bestDistance means none yet, and the strict comparison keeps the
        // leftmost of equally near columns.
        for (int x = 0; x < t.width; ++x) {
            const double v = SliderValueAt(*it, t.width, x);
            if (bestDistance < 0 || std::abs(v - target) < bestDistance) {
                bestDistance = std::abs(v - target);
                bestX = x;
            }
        }
    }
    if (Outcome o = Click(item, ADMPoint{bestX, t.height / 2}); !o) return o;
    // Arrow keys for what the pixels could not reach.
    for (int guard = 0; guard < 1000; ++guard) {
        double now = 0;
        {
            auto lock = Lock();
            auto it = State().itemByHandle.find(t.handle);
            // Handling the click or a key may have destroyed the item, so it is looked up again on
            // each pass.
            if (it == State().itemByHandle.end()) return Outcome::Fail(t.name + " is gone");
            now = it->second->value;
        }
        if (now == target) return Outcome::Ok();
        if (Outcome o = Key(item, now < target ? VK_RIGHT : VK_LEFT); !o) return o;
        auto lock = Lock();
        auto it = State().itemByHandle.find(t.handle);
        // The key changed nothing, so further ones are not tried.
        if (it != State().itemByHandle.end() && it->second->value == now) break;  // stuck
    }
    return Outcome::Fail(t.name + ": the value " + Quote(value) + " cannot be reached");
}

}  // namespace

// Turns a text into the input that suits the item's kind, so the change goes through the same
// messages as the other input functions send. Each helper checks the item again with Reach.
Outcome SetValue(ADMItemRef item, std::string_view value)
{
    Target t;
    if (Outcome o = Reach(item, t); !o) return o;
    switch (t.kind) {
        case Kind::SpinEdit: {
            // The text is typed and then followed by Return; if typing is refused, no Return is
            // sent.
            if (Outcome o = Type(item, value); !o) return o;
            return Key(item, VK_RETURN);
        }
        case Kind::CheckBox:
        case Kind::RadioButton: {
            // The accepted words are matched exactly, so "On" or "TRUE" is refused.
            const bool on = value == "on" || value == "1" || value == "true";
            const bool off = value == "off" || value == "0" || value == "false";
            if (!on && !off) return Outcome::Fail(t.name + ": expected on or off, got " + Quote(value));
            return Check(item, on);
        }
        case Kind::PopupList:
            return SetPopupValue(item, t, value);
        case Kind::Slider:
            return SetSliderValue(item, t, value);
        default:
            return Outcome::Fail(t.name + " takes no value");
    }
}

// Clicks the text part of the row, right of the expander, after opening collapsed ancestors and
// scrolling. The modifiers go with the click, so Shift and Control reach the list.
Outcome SelectTreeEntry(ADMItemRef tree, std::span<const std::string> path, ADMModifiers keys)
{
    Target t;
    if (Outcome o = Reach(tree, t); !o) return o;
    if (t.kind != Kind::HierarchyList) return Outcome::Fail(t.name + " is not a hierarchy list");
    RowAt at;
    if (Outcome o = ShowTreePath(tree, t, path, at); !o) return o;
    return Click(tree, RowPoint(at, false), Button::Left, keys);
}

// Flips the entry whichever way it stands; a caller that wants it open must know that it is
// closed, as ShowTreePath does. An entry without an expander is refused, since a click there would
// have nothing to toggle.
Outcome ToggleTreeEntry(ADMItemRef tree, std::span<const std::string> path)
{
    Target t;
    if (Outcome o = Reach(tree, t); !o) return o;
    if (t.kind != Kind::HierarchyList) return Outcome::Fail(t.name + " is not a hierarchy list");
    RowAt at;
    if (Outcome o = ShowTreePath(tree, t, path, at); !o) return o;
    if (!at.expander) return Outcome::Fail(t.name + ": the entry has no expander");
    return Click(tree, RowPoint(at, true));
}

Outcome ResizeDialog(ADMDialogRef dialog, int width, int height)
{
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        auto it = State().dialogByHandle.find(HandleOf(dialog));
        if (it == State().dialogByHandle.end()) return Outcome::Fail("no live dialog");
        const Dialog& d = *it->second;
        if (d.style != kADMResizingModelessDialogStyle && d.style != kADMResizingFloatingDialogStyle) {
            return Outcome::Fail("dialog " + Quote(d.name) + " is not resizable (style " +
                                 std::to_string(d.style) + ")");
        }
        ADMInt32 w = width;
        ADMInt32 h = height;
        // A size outside the dialog's limits is brought into them without an error. The copies are
        // needed because the call changes its arguments in place.
        ClampDialogSizeLocked(d, w, h);
        width = w;
        height = h;
        hwnd = d.hwnd;
    }
    if (!IsWindowVisible(hwnd)) return Outcome::Fail("the dialog is hidden");
    SizeDialogWindow(hwnd, width, height);
    return Outcome::Ok();
}

// ---- Popup lists ---------------------------------------------------------------------------------

void QueuePopupChoice(int index)
{
    auto lock = Lock();
    // Queued at the back, so choices are kept in the order they were added; ChooseWith puts its
    // own in front of them.
    State().popupChoices.push_back(index);
}

void QueuePopupChoice(std::string text)
{
    auto lock = Lock();
    State().popupChoices.push_back(std::move(text));
}

void ClearPopupChoices()
{
    auto lock = Lock();
    State().popupChoices.clear();
}

// Counts the choices no popup has taken yet, so a caller can tell whether all those it queued were
// used.
size_t PendingPopupChoices()
{
    auto lock = Lock();
    return State().popupChoices.size();
}

// ---- Pictures and diagnostics --------------------------------------------------------------------

bool CaptureDialog(ADMDialogRef dialog, const std::string& path, platform::Image& image,
                   std::string& error)
{
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        auto it = State().dialogByHandle.find(HandleOf(dialog));
        if (it == State().dialogByHandle.end()) {
            error = "'" + path + "': no live dialog to take a picture of";
            return false;
        }
        hwnd = it->second->hwnd;
    }
    platform::PumpMessages();
    if (!platform::CaptureWindow(hwnd, image)) {
        error = "'" + path + "': the dialog has no window to take a picture of";
        return false;
    }
    return true;
}

bool SnapshotDialog(ADMDialogRef dialog, const std::string& path, std::string& error)
{
    platform::Image image;
    return CaptureDialog(dialog, path, image, error) && platform::SaveImagePng(image, path, error);
}

size_t RefusedCalls()
{
    auto lock = Lock();
    return State().refusedCalls;
}

std::string LastRefusal()
{
    auto lock = Lock();
    return State().lastRefusal;
}

}  // namespace host::adm
