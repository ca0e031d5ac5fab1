// Popup menus: a registry of live menus and their items, and TrackPopupMenuEx, which shows the
// menu as one transcript line and answers from the queued menu answers, or, with none queued, from
// the live handler a presenter set (a person choosing).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/modal.h"
#include "winlite/transcript_internal.h"
#include "winlite/window_tree.h"
#include "winlite/winlite.h"

namespace {

// `submenu` is a handle, not a pointer: it is looked up again at each use, so one whose menu has
// since been destroyed is simply not found. An item whose id is 0 cannot be chosen.
struct MenuItem {
    bool separator = false;
    std::string text;
    UINT id = 0;
    UINT state = 0;
    HMENU submenu = nullptr;
    ULONG_PTR data = 0;
};

struct Menu {
    std::vector<MenuItem> items;
};

// One mutex guards the map and the contents of its menus. The menus are held by pointer, so a
// Menu* stays good when the map grows.
struct MenuRegistry {
    std::mutex mutex;
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    uintptr_t nextHandle = 0x40000000;  // apart from window handles, so that a mix-up is refused
};

MenuRegistry& Menus()
{
    static winlite::detail::Immortal<MenuRegistry> registry;
    return registry.value;
}

// The result is good only while r.mutex is held, because DestroyMenu on another thread may free
// the menu. Null is returned for a handle that is not in the registry.
Menu* FindLocked(MenuRegistry& r, HMENU menu)
{
    auto it = r.menus.find(menu);
    return it == r.menus.end() ? nullptr : it->second.get();
}

// Finds the item with command id `id` in `menu` or, depth first, in its submenus.
bool FindByCommandLocked(MenuRegistry& r, HMENU menu, UINT id, Menu*& owner, size_t& index,
                         std::set<HMENU>& seen)
{
    Menu* m = FindLocked(r, menu);
    // `seen` ends the search when menus contain each other, which InsertItem does not rule out,
    // and keeps a menu reached by two paths from being searched twice.
    if (!m || !seen.insert(menu).second) return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        // An item's own id is compared before its submenu is entered, so with duplicate ids the
        // first in depth-first order wins.
        if (!m->items[i].separator && m->items[i].id == id) {
            owner = m;
            index = i;
            return true;
        }
        if (m->items[i].submenu &&
            FindByCommandLocked(r, m->items[i].submenu, id, owner, index, seen)) {
            return true;
        }
    }
    return false;
}

// Gathers the ids that count as a valid choice anywhere in the menu tree. The set folds duplicate
// ids into one.
void CollectChoosableLocked(MenuRegistry& r, HMENU menu, std::set<UINT>& ids,
                            std::set<HMENU>& seen)
{
    Menu* m = FindLocked(r, menu);
    if (!m || !seen.insert(menu).second) return;
    for (const MenuItem& item : m->items) {
        // An item that opens a submenu is not itself a choice, so its own id is not added.
        if (item.submenu) {
            CollectChoosableLocked(r, item.submenu, ids, seen);
        } else if (!item.separator && item.id != 0 && (item.state & MFS_GRAYED) == 0) {
            ids.insert(item.id);
        }
    }
}

void DestroyMenuLocked(MenuRegistry& r, HMENU menu)
{
    auto it = r.menus.find(menu);
    if (it == r.menus.end()) return;
    // The menu leaves the map before its submenus are visited. Should a submenu lead back here,
    // the lookup above finds nothing and the recursion ends.
    std::unique_ptr<Menu> gone = std::move(it->second);
    r.menus.erase(it);
    // Submenus go with their menu, as on Win32.
    for (const MenuItem& item : gone->items) {
        if (item.submenu) DestroyMenuLocked(r, item.submenu);
    }
}

BOOL InsertItem(HMENU menu, UINT item, bool byPosition, MenuItem entry)
{
    MenuRegistry& r = Menus();
    std::lock_guard lock(r.mutex);
    Menu* m = FindLocked(r, menu);
    if (!m) return FALSE;
    // A submenu must be live and must not be the menu itself. Longer loops, such as A in B and B
    // in A, get past this check, which is why the tree walks carry `seen`.
    if (entry.submenu && (!FindLocked(r, entry.submenu) || entry.submenu == menu)) return FALSE;
    if (byPosition) {
        // Before the item now at `item`; past the end (including (UINT)-1) appends.
        const size_t at = std::min(static_cast<size_t>(item), m->items.size());
        // With three items, position 1 inserts between the first and second, while 7 is cut to 3
        // and appends.
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        return TRUE;
    }
    // By command, the match may lie in a submenu; the new item then goes into that submenu, just
    // before the match, and not into `menu`. An unknown id inserts nothing.
    Menu* owner = nullptr;
    size_t index = 0;
    std::set<HMENU> seen;
    if (!FindByCommandLocked(r, menu, item, owner, index, seen)) return FALSE;
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
    return TRUE;
}

}  // namespace

HMENU WINAPI CreatePopupMenu(void)
{
    MenuRegistry& r = Menus();
    std::lock_guard lock(r.mutex);
    HMENU menu = reinterpret_cast<HMENU>(r.nextHandle);
    // Handles run 0x40000000, 0x40000010 and so on. The counter does not go back when a menu is
    // destroyed, so a stale handle does not reach a newer menu.
    r.nextHandle += 0x10;
    r.menus.emplace(menu, std::make_unique<Menu>());
    return menu;
}

BOOL WINAPI DestroyMenu(HMENU menu)
{
    MenuRegistry& r = Menus();
    std::lock_guard lock(r.mutex);
    // DestroyMenuLocked passes over unknown handles silently, so the check here is what makes a
    // second destroy return FALSE.
    if (!FindLocked(r, menu)) return FALSE;
    DestroyMenuLocked(r, menu);
    return TRUE;
}

BOOL WINAPI InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info)
{
    // The shorter structure of older callers (without hbmpItem) is accepted too.
    if (!info || info->cbSize < offsetof(MENUITEMINFOA, hbmpItem)) return FALSE;
    MenuItem entry;
    // Building a std::string from a null pointer is undefined, so null becomes empty text.
    const auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    if (info->fMask & MIIM_FTYPE) entry.separator = (info->fType & MFT_SEPARATOR) != 0;
    // MIIM_TYPE carries kind and text in one flag, where MIIM_FTYPE and MIIM_STRING carry them
    // apart. Fields whose flag is not set keep the defaults of MenuItem.
    if (info->fMask & MIIM_TYPE) {
        entry.separator = (info->fType & MFT_SEPARATOR) != 0;
        if (!entry.separator) entry.text = text(info->dwTypeData);
    }
    if (info->fMask & MIIM_STRING) entry.text = text(info->dwTypeData);
    if (info->fMask & MIIM_ID) entry.id = info->wID;
    if (info->fMask & MIIM_STATE) entry.state = info->fState;
    if (info->fMask & MIIM_SUBMENU) entry.submenu = info->hSubMenu;
    if (info->fMask & MIIM_DATA) entry.data = info->dwItemData;
    return InsertItem(menu, item, byPosition != FALSE, std::move(entry));
}

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    MenuItem entry;
    entry.separator = (flags & MF_SEPARATOR) != 0;
    if (!entry.separator) entry.text = text ? text : "";
    // In Win32 MFS_GRAYED is 3, covering both MF_GRAYED (1) and MF_DISABLED (2), so either flag
    // keeps the item from being chosen.
    entry.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    // With MF_POPUP the `id` argument holds the submenu's handle, and the item's own id stays 0.
    if (flags & MF_POPUP) {
        entry.submenu = reinterpret_cast<HMENU>(id);
    } else {
        entry.id = static_cast<UINT>(id);
    }
    return InsertItem(menu, static_cast<UINT>(-1), true, std::move(entry));
}

int WINAPI GetMenuItemCount(HMENU menu)
{
    MenuRegistry& r = Menus();
    std::lock_guard lock(r.mutex);
    Menu* m = FindLocked(r, menu);
    // -1 tells an unknown menu from an empty one, which gives 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    std::vector<std::string> shown;
    std::set<UINT> choosable;
    std::vector<winlite::MenuEntry> entries;
    {
        // Everything needed is copied under the lock, which is released before anyone is asked, so
        // menus can be used or destroyed while the answer is pending.
        MenuRegistry& r = Menus();
        std::lock_guard lock(r.mutex);
        Menu* m = FindLocked(r, menu);
        if (!m) return FALSE;
        for (const MenuItem& item : m->items) {
            shown.push_back(item.separator ? "-" : item.text);
            // `shown` and `entries` hold only this menu's own rows, whereas `choosable` also takes
            // in ids from its submenus.
            entries.push_back(winlite::MenuEntry{item.text, item.id, item.separator,
                                                 !item.submenu && (item.state & MFS_GRAYED) == 0});
        }
        std::set<HMENU> seen;
        CollectChoosableLocked(r, menu, choosable, seen);
    }
    if (!IsWindow(owner)) return FALSE;

    // nullopt says that no presenter has set a handler, which keeps that case apart from an answer
    // the handler gives.
    const auto askPerson = [&]() -> std::optional<UINT> {
        winlite::PopupMenuHandler ask = winlite::detail::PopupMenuHandlerNow();
        if (!ask) return std::nullopt;
        return ask(entries, POINT{x, y}, owner);
    };
    const UINT chosen = common::AnswerPopupMenu(shown, choosable, askPerson);
    // If 5 is chosen, TPM_RETURNCMD returns 5 and posts nothing; without it the owner is posted
    // WM_COMMAND with wParam 5 and the result is TRUE. No choice gives 0 either way.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen == 0) return FALSE;
    PostMessageA(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}
