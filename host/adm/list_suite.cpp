// "ADM List Suite" 2 and "ADM Entry Suite" 2: the entry list of a popup item.
#include <algorithm>

#include "host/adm/state.h"
#include "host/adm/suites.h"

namespace host::adm::detail {

namespace {

// Serves the entry list of a popup item through two tables of functions, one addressed by list and
// one by entry. Each call takes the toolkit's lock, turns the opaque reference into a handle and
// looks it up; when nothing is found, a read gives its fallback and a change does nothing.
// InsertEntry, RemoveEntry and ChangeEntry also note the item's handle under the lock and
// invalidate the item once the lock is released. A list owns its entries while the handle map only
// points at them, so both must be updated together. The choice is kept in the list as an entry
// handle, 0 for none.
template <class T, class F>
T ReadList(ADMListRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    PopupList* list = FindPopupListLocked(HandleOf(ref), call);
    return list ? read(*list) : fallback;
}

// Hands `read` both the entry and its list, because index and selection are known only to the
// list. Callers name T explicitly, since a nullptr fallback would otherwise make T the type of
// nullptr.
template <class T, class F>
T ReadEntry(ADMEntryRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    PopupEntry* entry = FindPopupEntryLocked(HandleOf(ref), call);
    if (!entry) return fallback;
    // `at` throws if the list's handle is not registered, so an entry must not stay in the handle
    // map longer than its list does.
    PopupList* list = State().popupListByHandle.at(entry->list);
    return read(*entry, *list);
}

// Changes an entry; its popup is painted again.
template <class F>
void ChangeEntry(ADMEntryRef ref, const char* call, F change)
{
    // Filled in under the lock and used after it, so that no list or entry pointer is touched once
    // the lock is gone.
    uintptr_t item = 0;
    {
        auto lock = Lock();
        PopupEntry* entry = FindPopupEntryLocked(HandleOf(ref), call);
        if (!entry) return;
        PopupList* list = State().popupListByHandle.at(entry->list);
        change(*entry, *list);
        item = list->item;
    }
    InvalidateItem(item);
}

// Adds an entry without text and returns its reference, or null for an unknown list. With three
// entries, index 1 makes the new one second, while 3, 7 and -1 all append it.
ADMEntryRef InsertEntry(ADMListRef ref, ADMInt32 index)
{
    uintptr_t handle = 0;
    uintptr_t item = 0;
    {
        auto lock = Lock();
        PopupList* list = FindPopupListLocked(HandleOf(ref), "ADM List Suite.InsertEntry");
        if (!list) return nullptr;
        auto entry = std::make_unique<PopupEntry>();
        handle = entry->handle = NewHandleLocked();
        entry->list = list->handle;
        // The map keeps the bare address. It stays valid when the vector grows or shifts, because
        // the vector moves only the unique_ptr and not the entry itself.
        State().popupEntryByHandle[handle] = entry.get();
        auto& entries = list->entries;
        // An index equal to the size counts as inside: it gives the end position, which insert
        // accepts.
        const bool inside = index >= 0 && static_cast<size_t>(index) <= entries.size();
        entries.insert(inside ? entries.begin() + index : entries.end(), std::move(entry));
        item = list->item;
    }
    InvalidateItem(item);
    return RefOf<ADMEntryRef>(handle);
}

void RemoveEntry(ADMListRef ref, ADMInt32 index)
{
    uintptr_t item = 0;
    {
        auto lock = Lock();
        PopupList* list = FindPopupListLocked(HandleOf(ref), "ADM List Suite.RemoveEntry");
        // An index outside the list changes nothing and causes no repaint.
        if (!list || index < 0 || static_cast<size_t>(index) >= list->entries.size()) return;
        auto it = list->entries.begin() + index;
        // Removing the chosen entry leaves no choice; it does not pass to a neighbour. Otherwise
        // `chosen` would keep a handle that no entry has.
        if (list->chosen == (*it)->handle) list->chosen = 0;
        // The map goes first, because erasing from the vector destroys the entry whose handle is
        // read here.
        State().popupEntryByHandle.erase((*it)->handle);
        list->entries.erase(it);
        item = list->item;
    }
    InvalidateItem(item);
}

}  // namespace

// The initialisers are matched by position, so their order must follow the members of
// ADMListSuite2.
const ADMListSuite2 kListSuite2 = {
    [](ADMListRef ref) -> ADMItemRef {
        return ReadList<ADMItemRef>(ref, "ADM List Suite.GetItem", nullptr,
                                    [](PopupList& list) { return RefOf<ADMItemRef>(list.item); });
    },
    InsertEntry,
    RemoveEntry,
    [](ADMListRef ref, ADMInt32 index) -> ADMEntryRef {
        return ReadList<ADMEntryRef>(ref, "ADM List Suite.GetEntry", nullptr, [&](PopupList& list) {
            // The null reference is spelled with its type so that both returns of the lambda
            // agree.
            if (index < 0 || static_cast<size_t>(index) >= list.entries.size()) return ADMEntryRef{};
            return RefOf<ADMEntryRef>(list.entries[static_cast<size_t>(index)]->handle);
        });
    },
    [](ADMListRef ref) -> ADMInt32 {
        return ReadList<ADMInt32>(ref, "ADM List Suite.NumberOfEntries", 0, [](PopupList& list) {
            return static_cast<ADMInt32>(list.entries.size());
        });
    },
    [](ADMListRef ref, const char* text) -> ADMEntryRef {
        return ReadList<ADMEntryRef>(ref, "ADM List Suite.FindEntry", nullptr, [&](PopupList& list) {
            for (const auto& entry : list.entries) {
                // The comparison is exact and the first match in list order wins, so later
                // duplicates are not found. A null text matches nothing and must be tested first,
                // as a string cannot be compared with a null pointer.
                if (text && entry->text == text) return RefOf<ADMEntryRef>(entry->handle);
            }
            return ADMEntryRef{};
        });
    },
    [](ADMListRef ref) -> ADMEntryRef {
        return ReadList<ADMEntryRef>(ref, "ADM List Suite.GetActiveEntry", nullptr,
                                     [](PopupList& list) { return RefOf<ADMEntryRef>(list.chosen); });
    },
    [](ADMListRef ref, ADMUserData userData) {
        // User data plays no part in the painting, so it is stored without invalidating the item.
        auto lock = Lock();
        if (PopupList* list = FindPopupListLocked(HandleOf(ref), "ADM List Suite.SetUserData")) {
            list->userData = userData;
        }
    },
    [](ADMListRef ref) -> ADMUserData {
        return ReadList<ADMUserData>(ref, "ADM List Suite.GetUserData", nullptr,
                                     [](PopupList& list) { return list.userData; });
    },
};

// Matched by position with the members of ADMEntrySuite2, like the list table above.
const ADMEntrySuite2 kEntrySuite2 = {
    [](ADMEntryRef ref) -> ADMListRef {
        return ReadEntry<ADMListRef>(ref, "ADM Entry Suite.GetList", nullptr,
                                     [](PopupEntry&, PopupList& list) { return RefOf<ADMListRef>(list.handle); });
    },
    [](ADMEntryRef ref) -> ADMInt32 {
        return ReadEntry<ADMInt32>(ref, "ADM Entry Suite.GetIndex", -1, [](PopupEntry& entry, PopupList& list) {
            // Compares addresses and not texts, so entries with equal texts keep their own index.
            // The position is searched for on each call, which spares InsertEntry and RemoveEntry
            // any renumbering.
            auto it = std::find_if(list.entries.begin(), list.entries.end(),
                                   [&](const auto& held) { return held.get() == &entry; });
            return static_cast<ADMInt32>(it - list.entries.begin());
        });
    },
    [](ADMEntryRef ref, ADMBoolean select) {
        ChangeEntry(ref, "ADM Entry Suite.Select", [&](PopupEntry& entry, PopupList& list) {
            if (select) {
                // The list holds a single handle, so choosing one entry drops the previous choice.
                // Deselecting an entry that is not chosen leaves the choice alone: with B chosen,
                // deselecting A keeps B.
                list.chosen = entry.handle;
            } else if (list.chosen == entry.handle) {
                list.chosen = 0;
            }
        });
    },
    [](ADMEntryRef ref) -> ADMBoolean {
        return ReadEntry<ADMBoolean>(ref, "ADM Entry Suite.IsSelected", 0,
                                     [](PopupEntry& entry, PopupList& list) -> ADMBoolean {
                                         return list.chosen == entry.handle;
                                     });
    },
    [](ADMEntryRef ref, const char* text) {
        ChangeEntry(ref, "ADM Entry Suite.SetText",
                    [&](PopupEntry& entry, PopupList&) { entry.text = text ? text : ""; });
    },
    [](ADMEntryRef ref, char* buffer, ADMInt32 size) {
        auto lock = Lock();
        PopupEntry* entry = FindPopupEntryLocked(HandleOf(ref), "ADM Entry Suite.GetText");
        // An unknown entry is passed on as an empty text, so CopyText runs in either case.
        CopyText(entry ? entry->text : std::string(), buffer, size);
    },
    [](ADMEntryRef ref, ADMInt32 id) {
        ChangeEntry(ref, "ADM Entry Suite.SetID", [&](PopupEntry& entry, PopupList&) { entry.id = id; });
    },
    [](ADMEntryRef ref) -> ADMInt32 {
        return ReadEntry<ADMInt32>(ref, "ADM Entry Suite.GetID", 0,
                                   [](PopupEntry& entry, PopupList&) { return entry.id; });
    },
    [](ADMEntryRef ref, ADMUserData userData) {
        auto lock = Lock();
        if (PopupEntry* entry = FindPopupEntryLocked(HandleOf(ref), "ADM Entry Suite.SetUserData")) {
            entry->userData = userData;
        }
    },
    [](ADMEntryRef ref) -> ADMUserData {
        return ReadEntry<ADMUserData>(ref, "ADM Entry Suite.GetUserData", nullptr,
                                      [](PopupEntry& entry, PopupList&) { return entry.userData; });
    },
};

}  // namespace host::adm::detail
