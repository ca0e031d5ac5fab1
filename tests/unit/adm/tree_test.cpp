// Hierarchy lists: structure queries, multi-selection with control and shift in display order,
// leaf counts, and the notification procedure installed for every entry at every level.
#include "adm_test_support.h"

namespace adm_test {
namespace {

using Path = std::vector<std::string>;

// Reads through a fixed buffer of 99 bytes, ample for the short names used in these tests.
std::string EntryText(ADMListEntryRef entry)
{
    char text[99];
    S().treeEntry->GetText(entry, text, sizeof text);
    return text;
}

// Has the signature of a notification procedure and writes to the same log as the item's own
// "notify 1" lines, so a test can check the order of the two.
void LogEntry(ADMListEntryRef entry, ADMNotifierRef notifier)
{
    Log().push_back("entry " + EntryText(entry) + " " + NotifierType(notifier));
}

// Deselects the clicked entry when it is a group, as a plug-in refusing a pick would.
void DeselectGroups(ADMListEntryRef entry, ADMNotifierRef notifier)
{
    // The log line comes first, so the click is recorded even when the next step undoes it.
    LogEntry(entry, notifier);
    // What makes a group is having a child list at all, not having children in it.
    if (S().treeEntry->GetChildList(entry)) S().treeEntry->Select(entry, false);
}

class TreeTest : public AdmTest {
protected:
    // A (A1, A2 (A2a)), B, C (C1), D (an empty child list); the notification procedure is
    // installed before any entry exists.
    void SetUp() override
    {
        AdmTest::SetUp();
        dialog_ = MakeDialog("Tree", 300, 260);
        tree_ = MakeItem(dialog_, 1, kADMHierarchyListBoxType, Rect(0, 0, 200, 244));
        // With style 5 the control and shift keys change the selection instead of replacing it;
        // one test sets the style back to 0 to lose that.
        S().item->SetItemStyle(tree_, 5);
        top_ = S().item->GetHierarchyList(tree_);
        // At 15 a row, the 244 high box shows about 16 rows, so the small tree fits and only the
        // test that adds 40 rows has to scroll.
        S().tree->SetEntryHeight(top_, 15);
        S().tree->SetEntryNotifyProcRecursive(top_, LogEntry);
        ADMListEntryRef a = Add(top_, "A");
        ADMHierarchyListRef aList = S().treeEntry->CreateChildList(a);
        Add(aList, "A1");
        ADMListEntryRef a2 = Add(aList, "A2");
        // Kept for the tests because it lies deepest and stays hidden until both A and A2 are
        // expanded.
        a2a_ = Add(S().treeEntry->CreateChildList(a2), "A2a");
        Add(top_, "B");
        ADMListEntryRef c = Add(top_, "C");
        Add(S().treeEntry->CreateChildList(c), "C1");
        // D is the boundary case: it has a child list but no children, and still counts as a leaf.
        S().treeEntry->CreateChildList(Add(top_, "D"));
    }

    // Appends, so siblings are indexed in the order of the calls, and returns the entry so that a
    // child list can be made on it.
    ADMListEntryRef Add(ADMHierarchyListRef list, const char* text)
    {
        ADMListEntryRef e = S().tree->InsertEntry(list, kADMEndOfList);
        S().treeEntry->SetText(e, text);
        return e;
    }

    std::vector<std::string> Selected()
    {
        std::vector<std::string> out;
        // The count is read once, before the loop, which is sound because reading the texts does
        // not alter the selection. The order of the result is the host's own; nothing is sorted
        // here.
        const ADMInt32 n = S().tree->NumberOfSelectedEntriesInHierarchy(top_);
        for (ADMInt32 i = 0; i < n; ++i) out.push_back(EntryText(S().tree->IndexSelectedEntryInHierarchy(top_, i)));
        return out;
    }

    void Pick(const Path& path, ADMModifiers keys = 0)
    {
        // A failed ASSERT leaves only this helper. The test that called it runs on and may report
        // further failures that follow from the first.
        ASSERT_TRUE(host::adm::SelectTreeEntry(tree_, path, keys)) << path.back();
    }

    ADMDialogRef dialog_ = nullptr;
    ADMItemRef tree_ = nullptr;
    ADMHierarchyListRef top_ = nullptr;
    ADMListEntryRef a2a_ = nullptr;
};

TEST_F(TreeTest, StructureQueriesNameListsEntriesDepthsAndLeaves)
{
    // Climbs from the deepest entry to its list and from there to the entry that owns the list,
    // then checks that the way down leads back to the same list.
    ADMHierarchyListRef a2List = S().treeEntry->GetList(a2a_);
    ADMListEntryRef a2 = S().tree->GetParentEntry(a2List);
    EXPECT_EQ(EntryText(a2), "A2");
    EXPECT_EQ(S().treeEntry->GetChildList(a2), a2List);
    // Depth counts from 0 at the top level: A is 0, A2 is 1, A2a is 2. The index below is the
    // place within the entry's own list, so A2, after A1, has index 1.
    EXPECT_EQ(S().treeEntry->GetHierarchyDepth(a2a_), 2);
    EXPECT_EQ(S().treeEntry->GetIndex(a2), 1);
    // The top list belongs to the item and not to an entry, hence null. A nested list still names
    // the same item.
    EXPECT_EQ(S().tree->GetParentEntry(top_), nullptr);
    EXPECT_EQ(S().tree->GetItem(a2List), tree_);
    EXPECT_EQ(S().tree->NumberOfEntries(top_), 4);
    EXPECT_EQ(S().treeEntry->GetNotifyProc(a2a_), LogEntry) << "made after the recursive install";
    EXPECT_FALSE(S().treeEntry->IsExpanded(a2)) << "entries start collapsed";

    std::vector<std::string> leaves;
    for (ADMInt32 i = 0; i < S().tree->NumberOfLeafEntriesInHierarchy(top_); ++i) {
        leaves.push_back(EntryText(S().tree->IndexLeafEntryInHierarchy(top_, i)));
    }
    // A, A2 and C have children and are left out. Collapsed entries are counted, since nothing has
    // been expanded yet.
    EXPECT_EQ(leaves, (std::vector<std::string>{"A1", "A2a", "B", "C1", "D"}));
    EXPECT_EQ(S().tree->NumberOfLeafEntriesInHierarchy(a2List), 1) << "a sub-tree's own leaves";
}

TEST_F(TreeTest, ClicksSelectInDisplayOrderWithControlAndShift)
{
    Pick({"A", "A1"});  // expands A on the way, by a click on its expander
    EXPECT_EQ(Log(), (std::vector<std::string>{"entry A1 " kADMUserChangedNotifier,
                                               "notify 1 " kADMUserChangedNotifier}))
        << "the expander click notifies nothing; the entry's procedure runs before the item's";
    // C1 is picked before B so that click order and display order differ. Reaching C1 also expands
    // C, which matters for the count of seven further down.
    Pick({"C", "C1"}, kADMControlModifier);
    Pick({"B"}, kADMControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A1", "B", "C1"})) << "display order, not click order";
    Pick({"A", "A1"}, kADMControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"B", "C1"})) << "control removes a selected entry";

    // A plain click drops the earlier selection and makes A the fixed end of the shift range that
    // follows.
    Pick({"A"});
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A"}));
    Pick({"C"}, kADMShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "A1", "A2", "B", "C"}))
        << "shift extends over the shown rows; collapsed A2a stays out";
    // The seven are A, A1, A2, B, C, C1 and D. C1 is a shown row because C was expanded earlier,
    // while A2a is still hidden under A2.
    Pick({"D"}, kADMShiftModifier | kADMControlModifier);
    EXPECT_EQ(Selected().size(), 7u) << "control and shift add the range A..D";

    S().tree->DeselectAll(top_);
    EXPECT_TRUE(Selected().empty());
    // Selecting through the suite needs no visible row, unlike a click.
    S().treeEntry->Select(a2a_, true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A2a"})) << "collapsed entries count too";
}

TEST_F(TreeTest, WithoutTheMultipleStyleModifiersMakePlainClicks)
{
    S().item->SetItemStyle(tree_, 0);
    Pick({"B"});
    Pick({"C"}, kADMControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"C"}));
}

TEST_F(TreeTest, AProcedureMayDeselectTheClickedEntry)
{
    // Replaces LogEntry at every level, so exactly one procedure runs for each click.
    S().tree->SetEntryNotifyProcRecursive(top_, DeselectGroups);
    Pick({"B"});
    // Control would normally leave A and B selected. The procedure takes A out again during the
    // click, and B must survive that.
    Pick({"A"}, kADMControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"B"}));
    // The item's notification still comes last, even though the entry's procedure has undone the
    // pick.
    EXPECT_EQ(Log().back(), "notify 1 " kADMUserChangedNotifier);
}

TEST_F(TreeTest, ManyRowsScrollSoThatEveryEntryCanBeClicked)
{
    ADMListEntryRef last = nullptr;
    // With the collapsed A to D this makes 44 rows, or 660 units of height in a box of 244, so the
    // last row starts far out of view.
    for (int i = 0; i < 40; ++i) last = Add(top_, ("Row " + std::to_string(i)).c_str());
    Pick({"Row 39"});
    EXPECT_TRUE(S().treeEntry->IsSelected(last));
    // The snapshot is taken after the click, so it must show the new selection as well as the new
    // rows.
    host::adm::DialogState state;
    ASSERT_TRUE(host::adm::Describe(dialog_, state));
    EXPECT_EQ(state.items[0].tree.back().text, "Row 39");
    EXPECT_TRUE(state.items[0].tree.back().selected);
    // A is found but has no child of that name, so the pick reports failure instead of stopping at
    // A.
    EXPECT_FALSE(host::adm::SelectTreeEntry(tree_, Path{"A", "Nothing"}));
}

}  // namespace
}  // namespace adm_test
