// The standard behaviour of each item kind under the mouse and the keys: what the default tracking
// does with a tracker event. Every function here runs without the toolkit's mutex on entry, takes
// it to read and change the item, and lets it go before notifying or calling into the window system.
#include <algorithm>
#include <cmath>

#include "host/adm/live.h"
#include "host/adm/state.h"
#include "host/platform/platform.h"

namespace host::adm::detail {

namespace {

constexpr int kSpinArrowWidth = 11;

// The point is relative to the item's own corner, so only the size of the bounds matters. Right
// and bottom edges are outside: an item 20 wide accepts x from 0 to 19.
bool Inside(const Item& item, ADMPoint p)
{
    return p.x >= 0 && p.y >= 0 && p.x < item.bounds.right - item.bounds.left &&
           p.y < item.bounds.bottom - item.bounds.top;
}

// Shared edges count as inside, so a radio flush against its frame still belongs to it.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// ---- Buttons, check boxes and radio buttons ------------------------------------------------------

// The smallest frame of the dialog whose bounds hold the radio's; 0 when none does.
uintptr_t GroupFrameLocked(const Dialog& dialog, const Item& radio)
{
    uintptr_t best = 0;
    long bestArea = 0;
    for (const auto& item : dialog.items) {
        if (item->kind != Kind::Frame || !Contains(item->bounds, radio.bounds)) continue;
        const long area = static_cast<long>(item->bounds.right - item->bounds.left) *
                          (item->bounds.bottom - item->bounds.top);
        // The first frame found is taken whatever its area, and later ones must be strictly
        // smaller. A radio in an 80 x 40 frame (3200) nested in a 200 x 100 one (20000) belongs to
        // the inner frame.
        if (!best || area < bestArea) {
            best = item->handle;
            bestArea = area;
        }
    }
    // Radios outside any frame share the result 0, so together they form one group of the dialog.
    return best;
}

// Turns a radio on and the others of its group off; notifies the radio, then each that went off.
bool ClickRadio(uintptr_t handle)
{
    // Handles are kept instead of pointers because the loops that use them run after the lock is
    // released, when an item may be gone.
    std::vector<uintptr_t> changed;
    {
        auto lock = Lock();
        Item* radio = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        // A click on a radio that is already on does nothing and sends no notice, so a click can't
        // leave its group with none on.
        if (!radio || radio->on) return false;
        Dialog* dialog = State().dialogByHandle.at(radio->dialog);
        const uintptr_t frame = GroupFrameLocked(*dialog, *radio);
        radio->on = true;
        changed.push_back(handle);
        for (const auto& other : dialog->items) {
            if (other->kind != Kind::RadioButton || other.get() == radio || !other->on) continue;
            if (GroupFrameLocked(*dialog, *other) != frame) continue;
            other->on = false;
            changed.push_back(other->handle);
        }
    }
    // The whole group has its final state, and its repaints are asked for, before the first notice
    // goes out. A handler that reads the other radios therefore never sees two of them on because
    // of this click.
    for (uintptr_t item : changed) InvalidateItem(item);
    for (uintptr_t item : changed) NotifyItem(item, kADMUserChangedNotifier);
    return true;
}

// A completed click (press and release inside) or the space bar.
bool ActivateButton(uintptr_t handle, Kind kind)
{
    // A radio leaves here because ClickRadio sends the notices for the whole group; falling
    // through would notify it twice.
    if (kind == Kind::RadioButton) return ClickRadio(handle);
    if (kind == Kind::CheckBox) {
        {
            auto lock = Lock();
            Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
            if (!item) return false;
            item->on = !item->on;
        }
        InvalidateItem(handle);
    }
    NotifyItem(handle, kADMUserChangedNotifier);
    return true;
}

// pressed records that the press began on this item, and pressInside whether the pointer is over
// it at the moment. Press and drag only change these two; the action itself waits for the release.
bool TrackButton(uintptr_t handle, Kind kind, HWND hwnd, const TrackerRecord& event)
{
    switch (event.action) {
        case kADMButtonDownAction: {
            // Called before the lock is taken, since moving the focus can run SpinFocusLost for
            // the field that loses it, and that takes the lock itself.
            SetFocus(hwnd);
            {
                auto lock = Lock();
                Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
                if (!item) return false;
                item->pressed = item->pressInside = true;
            }
            InvalidateItem(handle);
            return false;
        }
        case kADMMouseDragAction: {
            bool repaint = false;
            {
                auto lock = Lock();
                Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
                // A drag that did not start with a press on this item is ignored.
                if (!item || !item->pressed) return false;
                const bool inside = Inside(*item, event.point);
                // A repaint is needed only when the pointer crosses the item's edge, not for each
                // move within it.
                repaint = inside != item->pressInside;
                item->pressInside = inside;
            }
            if (repaint) InvalidateItem(handle);
            return false;
        }
        case kADMButtonUpAction: {
            bool clicked = false;
            {
                auto lock = Lock();
                Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
                if (!item) return false;
                // The press must have begun here and ended inside. Sliding off before letting go
                // cancels the click, and the pressed state is cleared either way before the notice
                // is sent.
                clicked = item->pressed && Inside(*item, event.point);
                item->pressed = item->pressInside = false;
            }
            InvalidateItem(handle);
            return clicked && ActivateButton(handle, kind);
        }
        case kADMKeyDownAction:
            // Keys act at once on key down, without a pressed state. Space works for all three
            // kinds, Return for push buttons only.
            if (event.virtualKey == VK_SPACE ||
                (kind == Kind::PushButton && event.virtualKey == VK_RETURN)) {
                return ActivateButton(handle, kind);
            }
            return false;
        default:
            return false;
    }
}

// ---- Sliders -------------------------------------------------------------------------------------

int ItemWidth(const Item& item)
{
    return item.bounds.right - item.bounds.left;
}

bool TrackSlider(uintptr_t handle, HWND hwnd, const TrackerRecord& event)
{
    bool notify = false;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item) return false;
        switch (event.action) {
            case kADMButtonDownAction:
                item->dragging = true;
                item->valueAtPress = item->value;
                item->value = SliderValueAt(*item, ItemWidth(*item), event.point.x);
                break;
            case kADMMouseDragAction:
                if (!item->dragging) return false;
                item->value = SliderValueAt(*item, ItemWidth(*item), event.point.x);
                break;
            case kADMButtonUpAction:
                if (!item->dragging) return false;
                item->value = SliderValueAt(*item, ItemWidth(*item), event.point.x);
                item->dragging = false;
                notify = item->value != item->valueAtPress;
                break;
            case kADMKeyDownAction: {
                double v = item->value;
                switch (event.virtualKey) {
                    case VK_LEFT: case VK_DOWN: v -= item->step; break;
                    case VK_RIGHT: case VK_UP: v += item->step; break;
                    case VK_HOME: v = item->minimum; break;
                    case VK_END: v = item->maximum; break;
                    default: return false;
                }
                v = ClampToRange(*item, v);
                notify = v != item->value;
                item->value = v;
                break;
            }
            default:
                return false;
        }
    }
    if (event.action == kADMButtonDownAction) SetFocus(hwnd);
    InvalidateItem(handle);
    if (notify) NotifyItem(handle, kADMUserChangedNotifier);
    return notify;
}

// ---- Spin edits ----------------------------------------------------------------------------------

// Takes the typed text as the new value (an unreadable text falls back to the value); true when
// the value changed.
bool CommitEditLocked(Item& item)
{
    double typed = item.value;
    // typed is set again after a failed parse, so the result does not depend on what ParseSpinText
    // left in it.
    if (!ParseSpinText(item, item.edit, typed)) typed = item.value;
    typed = ClampToRange(item, typed);
    const bool changed = typed != item.value;
    item.value = typed;
    // The text is rebuilt from the clamped value: 500 typed into a field with a maximum of 100
    // becomes 100 on screen too.
    item.edit = FormatSpinValue(item, item.value);
    // Marks the text as if it were selected: the next character typed replaces it instead of being
    // appended.
    item.replaceOnType = true;
    return changed;
}

bool StepSpin(uintptr_t handle, int direction)
{
    bool changed = false;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item) return false;
        double base = item->value;
        // A step starts from the typed text even if it is not committed yet. With value 10, text
        // 25 and step 1, Up gives 26. If the text can't be read, the step starts from the stored
        // value.
        if (item->focused && !ParseSpinText(*item, item->edit, base)) base = item->value;
        const double next = ClampToRange(*item, base + direction * item->step);
        // Compared with the stored value, not with the typed text: with value 10 and text 9, Up
        // lands on 10 again and sends no notice.
        changed = next != item->value;
        item->value = next;
        // The text is refreshed only in a focused field; SpinFocusGained builds it afresh for the
        // others.
        if (item->focused) {
            item->edit = FormatSpinValue(*item, item->value);
            item->replaceOnType = true;
        }
    }
    InvalidateItem(handle);
    if (changed) NotifyItem(handle, kADMUserChangedNotifier);
    return changed;
}

bool TrackSpin(uintptr_t handle, HWND hwnd, const TrackerRecord& event)
{
    int width = 0;
    int height = 0;
    bool focused = false;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item) return false;
        width = item->bounds.right - item->bounds.left;
        height = item->bounds.bottom - item->bounds.top;
        focused = item->focused;
    }
    // The arrows work only in a field wider than 22 pixels; in a narrower one each press goes to
    // the text.
    const bool arrows = width > 2 * kSpinArrowWidth;
    if (event.action == kADMButtonDownAction) {
        // In a field 60 wide the arrows start at x = 47. The upper half steps up and the lower
        // half down, and the press returns before SetFocus, so the focus stays where it was.
        if (arrows && event.point.x >= width - 2 - kSpinArrowWidth) {
            return StepSpin(handle, event.point.y < height / 2 ? 1 : -1);
        }
        SetFocus(hwnd);
        return false;
    }
    // Other actions leave here, before the focus is touched, so a mouse drag or release does not
    // take it.
    if (event.action != kADMKeyDownAction && event.action != kADMCharAction) return false;
    // Typing goes into a field that has the focus.
    if (!focused) SetFocus(hwnd);
    if (event.action == kADMKeyDownAction) {
        if (event.virtualKey == VK_UP) return StepSpin(handle, 1);
        if (event.virtualKey == VK_DOWN) return StepSpin(handle, -1);
    }
    bool commit = false;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item) return false;
        // If the focus change has not run SpinFocusGained by now, the same editing state is set up
        // here, so that the key finds text to work on.
        if (!item->focused) {
            item->focused = true;
            item->edit = FormatSpinValue(*item, item->value);
            item->replaceOnType = true;
        }
        if (event.action == kADMKeyDownAction) {
            switch (event.virtualKey) {
                case VK_RETURN: commit = true; break;
                // Escape throws the typed text away and shows the stored value again, with no
                // commit and no notice.
                case VK_ESCAPE:
                    item->edit = FormatSpinValue(*item, item->value);
                    item->replaceOnType = true;
                    break;
                case VK_BACK:
                    // Text still marked for replacement goes as a whole; otherwise only the last
                    // character does.
                    if (item->replaceOnType) {
                        item->edit.clear();
                    } else if (!item->edit.empty()) {
                        item->edit.pop_back();
                    }
                    item->replaceOnType = false;
                    break;
                case VK_DELETE:
                    item->edit.clear();
                    item->replaceOnType = false;
                    break;
                default: return false;
            }
        } else if (event.character == '\r') {
            // Return may arrive as a key or as a character, and both lead to the same commit.
            commit = true;
        } else if (event.character >= 32 && event.character < 127) {
            // A field showing 50 becomes 7 and then 75 when 7 and 5 are typed, not 5075. Any
            // printable ASCII character is accepted here; whether the text is a number is decided
            // only at the commit.
            if (item->replaceOnType) item->edit.clear();
            item->edit += static_cast<char>(event.character);
            item->replaceOnType = false;
        } else {
            return false;
        }
    }
    bool changed = false;
    if (commit) {
        auto lock = Lock();
        // The lock was released after the edit, so the item is looked up once more before its text
        // is committed.
        if (Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack")) changed = CommitEditLocked(*item);
    }
    InvalidateItem(handle);
    if (changed) NotifyItem(handle, kADMUserChangedNotifier);
    return changed;
}

// ---- Popups --------------------------------------------------------------------------------------

bool ChooseNeighbour(uintptr_t handle, int direction)
{
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item || item->list->entries.empty()) return false;
        auto& entries = item->list->entries;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const auto& e) { return e->handle == item->list->chosen; });
        // With nothing chosen the start lies just outside the list, so Down picks the first entry
        // and Up the last.
        long index = it == entries.end() ? (direction > 0 ? -1 : static_cast<long>(entries.size()))
                                         : it - entries.begin();
        index += direction;
        // The choice stops at both ends without wrapping, and then neither repaints nor notifies.
        if (index < 0 || index >= static_cast<long>(entries.size())) return false;
        item->list->chosen = entries[static_cast<size_t>(index)]->handle;
    }
    InvalidateItem(handle);
    NotifyItem(handle, kADMUserChangedNotifier);
    return true;
}

bool TrackPopup(uintptr_t handle, HWND hwnd, const TrackerRecord& event)
{
    if (event.action == kADMButtonDownAction) {
        SetFocus(hwnd);
        // OpenPopup repaints and notifies by itself. The true returned after it says nothing about
        // whether an entry was chosen.
        OpenPopup(handle);
        return true;
    }
    if (event.action == kADMKeyDownAction) {
        if (event.virtualKey == VK_UP) return ChooseNeighbour(handle, -1);
        if (event.virtualKey == VK_DOWN) return ChooseNeighbour(handle, 1);
    }
    return false;
}

// ---- Hierarchy lists -----------------------------------------------------------------------------

bool TrackTree(uintptr_t handle, HWND hwnd, const TrackerRecord& event)
{
    if (event.action != kADMButtonDownAction) return false;
    SetFocus(hwnd);
    uintptr_t clicked = 0;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item) return false;
        // The rows point into the item's tree, so they are used only while this lock is held. What
        // is needed afterwards leaves as a handle in clicked.
        const std::vector<TreeRow> rows = VisibleTreeRowsLocked(*item);
        const int width = item->bounds.right - item->bounds.left;
        const int height = item->bounds.bottom - item->bounds.top;
        const int visible = TreeVisibleRowCount(*item);
        const int scrollBar = TreeScrollBarWidth(*item, rows.size());
        const int maxScroll = std::max(0, static_cast<int>(rows.size()) - visible);
        // The list may have become shorter since the last scroll, so the old position is brought
        // back into range before a row is worked out from it.
        item->scrollRow = std::clamp(item->scrollRow, 0, maxScroll);
        const ADMPoint p = event.point;
        // The two-pixel border belongs to no row.
        if (p.x < 2 || p.y < 2 || p.x >= width - 2 || p.y >= height - 2) return false;
        if (scrollBar && p.x >= width - 2 - scrollBar) {
            // The scroll bar pages: above the middle up, below it down.
            item->scrollRow = std::clamp(item->scrollRow + (p.y < height / 2 ? -visible : visible), 0,
                                         maxScroll);
        } else {
            // With scrollRow 4 and rows 16 high, y = 40 gives 4 + 38 / 16 = row 6.
            const size_t index = static_cast<size_t>(item->scrollRow + (p.y - 2) / TreeRowHeight(*item));
            // The empty space under the last row does nothing and keeps the selection.
            if (index >= rows.size()) return false;
            const TreeRow& row = rows[index];
            TreeEntry* entry = row.entry;
            const int x0 = 2 + row.depth * item->metrics.indentation;
            // The expander moves right with the depth: at depth 2 and an indentation of 10 it
            // starts at x = 22. It is tested before enabled, so a disabled entry can still be
            // opened and closed.
            if (row.expander && p.x >= x0 && p.x < x0 + kExpanderWidth) {
                entry->expanded = !entry->expanded;
            } else if (entry->enabled) {
                // Multiple selection depends on the lowest style bit; without it Shift and Control
                // are ignored and a click selects one entry.
                const bool multiple = (item->style & 1) != 0;
                const bool shift = multiple && (event.modifiers & kADMShiftModifier);
                const bool control = multiple && (event.modifiers & kADMControlModifier);
                std::vector<TreeEntry*> all;
                CollectTreeEntries(*item->tree, true, all);
                auto anchorRow = std::find_if(rows.begin(), rows.end(), [&](const TreeRow& r) {
                    return r.entry->handle == item->anchor;
                });
                // Shift needs an anchor among the visible rows. If there is none, or it sits in a
                // closed branch, the click is treated as a Control or plain click.
                if (shift && anchorRow != rows.end()) {
                    // Shift alone replaces the selection with the range; with Control the range is
                    // added to it.
                    if (!control) {
                        for (TreeEntry* e : all) e->selected = false;
                    }
                    const size_t a = static_cast<size_t>(anchorRow - rows.begin());
                    // The range works in both directions: with the anchor in row 6 a click on row
                    // 2 selects rows 2 to 6, apart from disabled ones. The anchor stays, so the
                    // next Shift click measures from the same row.
                    for (size_t i = std::min(a, index); i <= std::max(a, index); ++i) {
                        if (rows[i].entry->enabled) rows[i].entry->selected = true;
                    }
                } else if (control) {
                    entry->selected = !entry->selected;
                    // The anchor moves here even when the click has just deselected the entry.
                    item->anchor = entry->handle;
                } else {
                    for (TreeEntry* e : all) e->selected = false;
                    entry->selected = true;
                    item->anchor = entry->handle;
                }
                clicked = entry->handle;
            }
        }
    }
    InvalidateItem(handle);
    // Paging, an expander and a disabled entry leave clicked at 0: the list repaints, but no click
    // is reported.
    if (!clicked) return false;
    NotifyTreeClick(clicked, handle);
    return true;
}

}  // namespace

double SliderValueAt(const Item& item, int width, int x)
{
    const int x0 = kSliderInset;
    const int x1 = width - 1 - kSliderInset;
    if (x1 <= x0 || item.maximum <= item.minimum) return item.minimum;
    const double t = std::clamp(static_cast<double>(x - x0) / (x1 - x0), 0.0, 1.0);
    return std::round(item.minimum + t * (item.maximum - item.minimum));
}

bool TrackDefault(uintptr_t handle, const TrackerRecord& event)
{
    Kind kind = Kind::Frame;
    HWND hwnd = nullptr;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        // A disabled item ignores the mouse and the keys alike, whatever its kind.
        if (!item || !item->enabled) return false;
        kind = item->kind;
        // Kind and window are copied out so that the lock can be released before the dispatch; the
        // trackers take it themselves.
        hwnd = item->hwnd;
    }
    switch (kind) {
        case Kind::PushButton:
        case Kind::CheckBox:
        case Kind::RadioButton:
            return TrackButton(handle, kind, hwnd, event);
        case Kind::Slider:
            return TrackSlider(handle, hwnd, event);
        case Kind::SpinEdit:
            return TrackSpin(handle, hwnd, event);
        case Kind::PopupList:
            return TrackPopup(handle, hwnd, event);
        case Kind::HierarchyList:
            return TrackTree(handle, hwnd, event);
        default:
            return false;  // frames, static texts and progress bars do nothing
    }
}

// A person chooses from the list when no choice is queued and a live chooser is set: the list is
// offered with the toolkit's lock released, and the answer is taken only while the item and the
// entry still exist.
void ChooseLive(uintptr_t handle, std::string& line, uintptr_t& chosen)
{
    PopupListChooser chooser = CurrentPopupListChooser();
    if (!chooser) {
        line += "none";
        return;
    }
    std::vector<std::string> texts;
    HWND hwnd = nullptr;
    // Stays -1 when no entry is chosen, which tells the chooser that there is no current one.
    int current = -1;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item || !item->list) {
            line += "none";
            return;
        }
        for (const auto& entry : item->list->entries) {
            if (entry->handle == item->list->chosen) current = static_cast<int>(texts.size());
            texts.push_back(entry->text);
        }
        hwnd = item->hwnd;
    }
    // The chooser may wait as long as the person does, so it works on copies of the texts and runs
    // without the lock.
    const int index = chooser(hwnd, texts, current);
    auto lock = Lock();
    Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
    // The list may have changed meanwhile. The answer counts only if the entry at that index still
    // has the text that was offered.
    if (index < 0 || !item || !item->list || static_cast<size_t>(index) >= item->list->entries.size() ||
        item->list->entries[static_cast<size_t>(index)]->text != texts[static_cast<size_t>(index)]) {
        line += "none";
        return;
    }
    // Set only on success. On the other paths chosen keeps the caller's 0, by which OpenPopup
    // knows not to notify.
    chosen = item->list->entries[static_cast<size_t>(index)]->handle;
    item->list->chosen = chosen;
    line += std::to_string(index);
}

void OpenPopup(uintptr_t handle)
{
    std::string line = "popup-list \"";
    uintptr_t chosen = 0;
    bool askPerson = false;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "ADM Item Suite.DefaultTrack");
        if (!item || !item->list) return;
        const auto& entries = item->list->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i) line += '|';
            line += platform::EscapeTranscriptText(entries[i]->text);
        }
        line += "\" -> ";
        auto& queue = State().popupChoices;
        if (queue.empty()) {
            askPerson = true;
        } else {
            const PopupChoice choice = queue.front();
            queue.pop_front();
            long index = -1;
            if (const int* wanted = std::get_if<int>(&choice)) {
                if (*wanted >= 0 && static_cast<size_t>(*wanted) < entries.size()) index = *wanted;
                if (index < 0) line += "none (no entry " + std::to_string(*wanted) + ")";
            } else {
                const std::string& text = std::get<std::string>(choice);
                for (size_t i = 0; i < entries.size() && index < 0; ++i) {
                    if (entries[i]->text == text) index = static_cast<long>(i);
                }
                if (index < 0) line += "none (no entry \"" + platform::EscapeTranscriptText(text) + "\")";
            }
            if (index >= 0) {
                chosen = entries[static_cast<size_t>(index)]->handle;
                item->list->chosen = chosen;
                line += std::to_string(index);
            }
        }
    }
    if (askPerson) ChooseLive(handle, line, chosen);
    platform::AppendTranscript(line);
    if (!chosen) return;
    InvalidateItem(handle);
    NotifyItem(handle, kADMUserChangedNotifier);
}

void SpinFocusGained(uintptr_t handle)
{
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "WM_SETFOCUS");
        if (!item) return;
        item->focused = true;
        // Editing starts from the stored value, marked so that the first character typed replaces
        // it.
        item->edit = FormatSpinValue(*item, item->value);
        item->replaceOnType = true;
    }
    InvalidateItem(handle);
}

void SpinFocusLost(uintptr_t handle)
{
    bool changed = false;
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "WM_KILLFOCUS");
        if (!item) return;
        // Leaving the field commits the typed text just as Return does. This must come before edit
        // is cleared below, or the text would be lost.
        if (item->focused) changed = CommitEditLocked(*item);
        item->focused = false;
        item->edit.clear();
    }
    InvalidateItem(handle);
    if (changed) NotifyItem(handle, kADMUserChangedNotifier);
    // Sent on every loss of focus the item is found for, changed or not, and after the change
    // notice, so the plug-in learns of the new value first.
    NotifyItem(handle, kADMDeactivateTextNotifier);
}

void ScrollTree(uintptr_t handle, int rows)
{
    {
        auto lock = Lock();
        Item* item = FindItemLocked(handle, "WM_MOUSEWHEEL");
        if (!item) return;
        const int count = static_cast<int>(VisibleTreeRowsLocked(*item).size());
        const int maxScroll = std::max(0, count - TreeVisibleRowCount(*item));
        // Negative rows scroll up. With 10 rows of which 4 are visible, the top row stays between
        // 0 and 6.
        item->scrollRow = std::clamp(item->scrollRow + rows, 0, maxScroll);
    }
    InvalidateItem(handle);
}

}  // namespace host::adm::detail
