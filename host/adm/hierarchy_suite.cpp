// "ADM Hierarchy List Suite" 3 and "ADM List Entry Suite" 4: the levels and entries of a
// hierarchy list item.
#include <algorithm>

#include "host/adm/state.h"
#include "host/adm/suites.h"

namespace host::adm::detail {

namespace {

template <class T, class F>
T ReadList(ADMHierarchyListRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    TreeList* list = FindTreeListLocked(HandleOf(ref), call);
    return list ? read(*list) : fallback;
}

// Changes a level; the item is painted again.
template <class F>
void ChangeList(ADMHierarchyListRef ref, const char* call, F change)
{
    uintptr_t item = 0;
    {
        auto lock = Lock();
        TreeList* list = FindTreeListLocked(HandleOf(ref), call);
        if (!list) return;
        change(*list);
        item = list->item;
    }
    InvalidateItem(item);
}

template <class T, class F>
T ReadEntry(ADMListEntryRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    TreeEntry* entry = FindTreeEntryLocked(HandleOf(ref), call);
    return entry ? read(*entry) : fallback;
}

template <class F>
void ChangeEntry(ADMListEntryRef ref, const char* call, F change)
{
    uintptr_t item = 0;
    {
        auto lock = Lock();
        TreeEntry* entry = FindTreeEntryLocked(HandleOf(ref), call);
        if (!entry) return;
        change(*entry);
        item = entry->list->item;
    }
    InvalidateItem(item);
}

// The item's metrics, through any of its levels.
template <class F>
void ChangeMetrics(ADMHierarchyListRef ref, const char* call, F change)
{
    ChangeList(ref, call, [&](TreeList& list) {
        if (Item* item = TreeItemLocked(list)) change(item->metrics);
    });
}

template <class T, class F>
T ReadMetrics(ADMHierarchyListRef ref, const char* call, T fallback, F read)
{
    return ReadList<T>(ref, call, fallback, [&](TreeList& list) {
        Item* item = TreeItemLocked(list);
        return item ? read(item->metrics) : fallback;
    });
}

std::vector<TreeEntry*> Selected(const TreeList& list)
{
    std::vector<TreeEntry*> all;
    CollectTreeEntries(list, true, all);
    std::erase_if(all, [](TreeEntry* e) { return !e->selected; });
    return all;
}

std::vector<TreeEntry*> Leaves(const TreeList& list)
{
    std::vector<TreeEntry*> all;
    CollectTreeEntries(list, true, all);
    std::erase_if(all, [](TreeEntry* e) { return e->child && !e->child->entries.empty(); });
    return all;
}

ADMListEntryRef EntryAt(const std::vector<TreeEntry*>& entries, ADMInt32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return RefOf<ADMListEntryRef>(entries[static_cast<size_t>(index)]->handle);
}

void SetNotifyRecursive(TreeList& list, ADMListEntryNotifyProc proc)
{
    list.entryNotify = proc;
    for (auto& entry : list.entries) {
        entry->notify = proc;
        if (entry->child) SetNotifyRecursive(*entry->child, proc);
    }
}

ADMListEntryRef InsertEntry(ADMHierarchyListRef ref, ADMInt32 index)
{
    uintptr_t handle = 0;
    ChangeList(ref, "ADM Hierarchy List Suite.InsertEntry", [&](TreeList& list) {
        auto entry = std::make_unique<TreeEntry>();
        handle = entry->handle = NewHandleLocked();
        entry->list = &list;
        entry->notify = list.entryNotify;
        State().treeEntryByHandle[handle] = entry.get();
        auto& entries = list.entries;
        const bool inside = index >= 0 && static_cast<size_t>(index) <= entries.size();
        entries.insert(inside ? entries.begin() + index : entries.end(), std::move(entry));
    });
    return RefOf<ADMListEntryRef>(handle);
}

void RemoveEntry(ADMHierarchyListRef ref, ADMInt32 index)
{
    ChangeList(ref, "ADM Hierarchy List Suite.RemoveEntry", [&](TreeList& list) {
        if (index < 0 || static_cast<size_t>(index) >= list.entries.size()) return;
        auto it = list.entries.begin() + index;
        State().treeEntryByHandle.erase((*it)->handle);
        if ((*it)->child) ForgetTreeListLocked(*(*it)->child);
        list.entries.erase(it);
    });
}

ADMHierarchyListRef CreateChildList(ADMListEntryRef ref)
{
    uintptr_t handle = 0;
    ChangeEntry(ref, "ADM List Entry Suite.CreateChildList", [&](TreeEntry& entry) {
        if (!entry.child) {
            entry.child = std::make_unique<TreeList>();
            entry.child->handle = NewHandleLocked();
            entry.child->item = entry.list->item;
            entry.child->parent = &entry;
            entry.child->entryNotify = entry.list->entryNotify;
            RegisterTreeListLocked(*entry.child);
        }
        handle = entry.child->handle;
    });
    return RefOf<ADMHierarchyListRef>(handle);
}

void DeleteChildList(ADMListEntryRef ref)
{
    ChangeEntry(ref, "ADM List Entry Suite.DeleteChildList", [](TreeEntry& entry) {
        if (!entry.child) return;
        ForgetTreeListLocked(*entry.child);
        entry.child.reset();
    });
}

}  // namespace

const ADMHierarchyListSuite3 kHierarchyListSuite3 = {
    [](ADMHierarchyListRef ref) -> ADMItemRef {
        return ReadList<ADMItemRef>(ref, "ADM Hierarchy List Suite.GetItem", nullptr,
                                    [](TreeList& list) { return RefOf<ADMItemRef>(list.item); });
    },
    [](ADMHierarchyListRef ref) -> ADMListEntryRef {
        return ReadList<ADMListEntryRef>(ref, "ADM Hierarchy List Suite.GetParentEntry", nullptr,
                                         [](TreeList& list) {
                                             return list.parent ? RefOf<ADMListEntryRef>(list.parent->handle)
                                                                : nullptr;
                                         });
    },
    InsertEntry,
    RemoveEntry,
    [](ADMHierarchyListRef ref, ADMInt32 index) -> ADMListEntryRef {
        return ReadList<ADMListEntryRef>(ref, "ADM Hierarchy List Suite.GetEntry", nullptr,
                                         [&](TreeList& list) -> ADMListEntryRef {
                                             if (index < 0 || static_cast<size_t>(index) >= list.entries.size()) {
                                                 return nullptr;
                                             }
                                             return RefOf<ADMListEntryRef>(
                                                 list.entries[static_cast<size_t>(index)]->handle);
                                         });
    },
    [](ADMHierarchyListRef ref) -> ADMInt32 {
        return ReadList<ADMInt32>(ref, "ADM Hierarchy List Suite.NumberOfEntries", 0, [](TreeList& list) {
            return static_cast<ADMInt32>(list.entries.size());
        });
    },
    [](ADMHierarchyListRef ref, ADMUserData userData) {
        auto lock = Lock();
        if (TreeList* list = FindTreeListLocked(HandleOf(ref), "ADM Hierarchy List Suite.SetUserData")) {
            list->userData = userData;
        }
    },
    [](ADMHierarchyListRef ref) -> ADMUserData {
        return ReadList<ADMUserData>(ref, "ADM Hierarchy List Suite.GetUserData", nullptr,
                                     [](TreeList& list) { return list.userData; });
    },
    [](ADMHierarchyListRef ref, ADMListEntryNotifyProc proc) {
        auto lock = Lock();
        if (TreeList* list =
                FindTreeListLocked(HandleOf(ref), "ADM Hierarchy List Suite.SetEntryNotifyProcRecursive")) {
            SetNotifyRecursive(*list, proc);
        }
    },
    [](ADMHierarchyListRef ref) -> ADMInt32 {
        return ReadList<ADMInt32>(ref, "ADM Hierarchy List Suite.NumberOfSelectedEntriesInHierarchy", 0,
                                  [](TreeList& list) { return static_cast<ADMInt32>(Selected(list).size()); });
    },
    [](ADMHierarchyListRef ref, ADMInt32 index) -> ADMListEntryRef {
        return ReadList<ADMListEntryRef>(ref, "ADM Hierarchy List Suite.IndexSelectedEntryInHierarchy",
                                         nullptr, [&](TreeList& list) { return EntryAt(Selected(list), index); });
    },
    [](ADMHierarchyListRef ref) {
        ChangeList(ref, "ADM Hierarchy List Suite.DeselectAll", [](TreeList& list) {
            for (TreeEntry* e : Selected(list)) e->selected = false;
        });
    },
    [](ADMHierarchyListRef ref) -> ADMInt32 {
        return ReadList<ADMInt32>(ref, "ADM Hierarchy List Suite.NumberOfLeafEntriesInHierarchy", 0,
                                  [](TreeList& list) { return static_cast<ADMInt32>(Leaves(list).size()); });
    },
    [](ADMHierarchyListRef ref, ADMInt32 index) -> ADMListEntryRef {
        return ReadList<ADMListEntryRef>(ref, "ADM Hierarchy List Suite.IndexLeafEntryInHierarchy", nullptr,
                                         [&](TreeList& list) { return EntryAt(Leaves(list), index); });
    },
    [](ADMHierarchyListRef ref, ADMInt32 width) {
        ChangeMetrics(ref, "ADM Hierarchy List Suite.SetEntryWidth",
                      [&](TreeMetrics& m) { m.entryWidth = std::max(0, width); });
    },
    [](ADMHierarchyListRef ref) -> ADMInt32 {
        return ReadMetrics<ADMInt32>(ref, "ADM Hierarchy List Suite.GetEntryWidth", 0,
                                     [](TreeMetrics& m) { return m.entryWidth; });
    },
    [](ADMHierarchyListRef ref, ADMInt32 height) {
        ChangeMetrics(ref, "ADM Hierarchy List Suite.SetEntryHeight",
                      [&](TreeMetrics& m) { m.entryHeight = std::max(1, height); });
    },
    [](ADMHierarchyListRef ref) -> ADMInt32 {
        return ReadMetrics<ADMInt32>(ref, "ADM Hierarchy List Suite.GetEntryHeight", 0,
                                     [](TreeMetrics& m) { return m.entryHeight; });
    },
    [](ADMHierarchyListRef ref, const ADMRect* rect) {
        if (!rect) return;
        ChangeMetrics(ref, "ADM Hierarchy List Suite.SetEntryTextRect", [&](TreeMetrics& m) { m.textRect = *rect; });
    },
    [](ADMHierarchyListRef ref, ADMRect* rect) {
        if (!rect) return;
        *rect = ReadMetrics<ADMRect>(ref, "ADM Hierarchy List Suite.GetEntryTextRect", ADMRect{0, 0, 0, 0},
                                     [](TreeMetrics& m) { return m.textRect; });
    },
    [](ADMHierarchyListRef ref, ADMInt32 width) {
        ChangeMetrics(ref, "ADM Hierarchy List Suite.SetIndentationWidth",
                      [&](TreeMetrics& m) { m.indentation = std::max(0, width); });
    },
    [](ADMHierarchyListRef ref) -> ADMInt32 {
        return ReadMetrics<ADMInt32>(ref, "ADM Hierarchy List Suite.GetIndentationWidth", 0,
                                     [](TreeMetrics& m) { return m.indentation; });
    },
    [](ADMHierarchyListRef ref, ADMBoolean divided) {
        ChangeMetrics(ref, "ADM Hierarchy List Suite.SetDivided", [&](TreeMetrics& m) { m.divided = divided != 0; });
    },
    [](ADMHierarchyListRef ref) -> ADMBoolean {
        return ReadMetrics<ADMBoolean>(ref, "ADM Hierarchy List Suite.IsDivided", 0,
                                       [](TreeMetrics& m) -> ADMBoolean { return m.divided; });
    },
};

const ADMListEntrySuite4 kListEntrySuite4 = {
    [](ADMListEntryRef ref) -> ADMHierarchyListRef {
        return ReadEntry<ADMHierarchyListRef>(ref, "ADM List Entry Suite.GetList", nullptr, [](TreeEntry& e) {
            return RefOf<ADMHierarchyListRef>(e.list->handle);
        });
    },
    [](ADMListEntryRef ref) -> ADMInt32 {
        return ReadEntry<ADMInt32>(ref, "ADM List Entry Suite.GetIndex", -1, [](TreeEntry& e) {
            auto& entries = e.list->entries;
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const auto& held) { return held.get() == &e; });
            return static_cast<ADMInt32>(it - entries.begin());
        });
    },
    [](ADMListEntryRef ref) -> ADMInt32 {
        return ReadEntry<ADMInt32>(ref, "ADM List Entry Suite.GetHierarchyDepth", 0,
                                   [](TreeEntry& e) { return TreeDepth(e); });
    },
    [](ADMListEntryRef ref, const char* text) {
        ChangeEntry(ref, "ADM List Entry Suite.SetText", [&](TreeEntry& e) { e.text = text ? text : ""; });
    },
    [](ADMListEntryRef ref, char* buffer, ADMInt32 size) {
        auto lock = Lock();
        TreeEntry* e = FindTreeEntryLocked(HandleOf(ref), "ADM List Entry Suite.GetText");
        CopyText(e ? e->text : std::string(), buffer, size);
    },
    [](ADMListEntryRef ref, ADMInt32 id) {
        auto lock = Lock();
        if (TreeEntry* e = FindTreeEntryLocked(HandleOf(ref), "ADM List Entry Suite.SetID")) e->id = id;
    },
    [](ADMListEntryRef ref) -> ADMInt32 {
        return ReadEntry<ADMInt32>(ref, "ADM List Entry Suite.GetID", 0, [](TreeEntry& e) { return e.id; });
    },
    [](ADMListEntryRef ref, ADMUserData userData) {
        auto lock = Lock();
        if (TreeEntry* e = FindTreeEntryLocked(HandleOf(ref), "ADM List Entry Suite.SetUserData")) {
            e->userData = userData;
        }
    },
    [](ADMListEntryRef ref) -> ADMUserData {
        return ReadEntry<ADMUserData>(ref, "ADM List Entry Suite.GetUserData", nullptr,
                                      [](TreeEntry& e) { return e.userData; });
    },
    CreateChildList,
    [](ADMListEntryRef ref) -> ADMHierarchyListRef {
        return ReadEntry<ADMHierarchyListRef>(ref, "ADM List Entry Suite.GetChildList", nullptr,
                                              [](TreeEntry& e) {
                                                  return e.child ? RefOf<ADMHierarchyListRef>(e.child->handle)
                                                                 : nullptr;
                                              });
    },
    DeleteChildList,
    [](ADMListEntryRef ref, ADMBoolean expand) {
        ChangeEntry(ref, "ADM List Entry Suite.Expand", [&](TreeEntry& e) { e.expanded = expand != 0; });
    },
    [](ADMListEntryRef ref) -> ADMBoolean {
        return ReadEntry<ADMBoolean>(ref, "ADM List Entry Suite.IsExpanded", 0,
                                     [](TreeEntry& e) -> ADMBoolean { return e.expanded; });
    },
    [](ADMListEntryRef ref, ADMBoolean select) {
        ChangeEntry(ref, "ADM List Entry Suite.Select", [&](TreeEntry& e) { e.selected = select != 0; });
    },
    [](ADMListEntryRef ref) -> ADMBoolean {
        return ReadEntry<ADMBoolean>(ref, "ADM List Entry Suite.IsSelected", 0,
                                     [](TreeEntry& e) -> ADMBoolean { return e.selected; });
    },
    [](ADMListEntryRef ref, ADMBoolean enable) {
        ChangeEntry(ref, "ADM List Entry Suite.Enable", [&](TreeEntry& e) { e.enabled = enable != 0; });
    },
    [](ADMListEntryRef ref) -> ADMBoolean {
        return ReadEntry<ADMBoolean>(ref, "ADM List Entry Suite.IsEnabled", 0,
                                     [](TreeEntry& e) -> ADMBoolean { return e.enabled; });
    },
    [](ADMListEntryRef ref, ADMListEntryNotifyProc proc) {
        auto lock = Lock();
        if (TreeEntry* e = FindTreeEntryLocked(HandleOf(ref), "ADM List Entry Suite.SetNotifyProc")) e->notify = proc;
    },
    [](ADMListEntryRef ref) -> ADMListEntryNotifyProc {
        return ReadEntry<ADMListEntryNotifyProc>(ref, "ADM List Entry Suite.GetNotifyProc", nullptr,
                                                 [](TreeEntry& e) { return e.notify; });
    },
    [](ADMListEntryRef ref, ADMNotifierRef notifier) {
        auto lock = Lock();
        FindTreeEntryLocked(HandleOf(ref), "ADM List Entry Suite.DefaultNotify");
        FindNotifierLocked(HandleOf(notifier), "ADM List Entry Suite.DefaultNotify");
    },
};

}  // namespace host::adm::detail
