// Items: the walk, kinds, names, flags, lengths, the active item and current times.
#include "aegp_fixture.h"

#include <algorithm>

namespace aegp_test {
namespace {

using ItemTest = HostTest;

// A null handle starts the walk at the root folder, and the walk ends when the host succeeds but
// hands back null. Too few items stop the test at the null check inside the loop; too many fail
// the check after it.
TEST_F(ItemTest, WalksFromTheRootFolderInProjectOrder)
{
    struct Expected {
        const char* name;  // as cut to the buffer
        AEGP_ItemType type;
        AEGP_ItemFlags flags;
        A_Time duration;
    };
    // Durations are compared by value and scale, not as instants, so one second of stereo.wav must
    // come back as 44100/44100 and 1/1 would fail. The solid's entry keeps the first 31 characters
    // of its full name, which with the terminator make 32 bytes.
    const Expected expected[] = {
        {"Root", AEGP_ItemType_FOLDER, 0, {0, 1}},
        {"Sounds", AEGP_ItemType_FOLDER, 0, {0, 1}},
        {"stereo.wav", AEGP_ItemType_FOOTAGE, AEGP_ItemFlag_HAS_AUDIO, {44100, 44100}},
        {"mono22k.wav", AEGP_ItemType_FOOTAGE, AEGP_ItemFlag_HAS_AUDIO, {11025, 22050}},
        {"missing.wav", AEGP_ItemType_FOOTAGE, AEGP_ItemFlag_HAS_AUDIO | AEGP_ItemFlag_MISSING, {3, 1}},
        {"A solid whose name is longer th", AEGP_ItemType_SOLID,
         AEGP_ItemFlag_HAS_VIDEO | AEGP_ItemFlag_STILL, {0, 1}},
        {"Main", AEGP_ItemType_COMP, AEGP_ItemFlag_HAS_VIDEO | AEGP_ItemFlag_HAS_AUDIO, {10, 1}},
        {"Silent", AEGP_ItemType_COMP, AEGP_ItemFlag_HAS_VIDEO, {5, 1}},
        {"Nest", AEGP_ItemType_COMP, AEGP_ItemFlag_HAS_VIDEO | AEGP_ItemFlag_HAS_AUDIO, {4, 1}},
    };
    AEGP_ItemH item = nullptr;
    ASSERT_EQ(item_->AEGP_GetNextItem(nullptr, &item), A_Err_NONE);
    for (const Expected& e : expected) {
        ASSERT_NE(item, nullptr) << e.name;
        A_char name[AEGP_MAX_ITEM_NAME_SIZE];
        // These starting values match no row of the table, so a call that reports success without
        // writing its result still fails the comparison.
        AEGP_ItemType type = AEGP_ItemType_NONE;
        AEGP_ItemFlags flags = -1;
        A_Time duration{-1, 0};
        EXPECT_EQ(item_->AEGP_GetItemName(item, name), A_Err_NONE);
        EXPECT_EQ(item_->AEGP_GetItemType(item, &type), A_Err_NONE);
        EXPECT_EQ(item_->AEGP_GetItemFlags(item, &flags), A_Err_NONE);
        EXPECT_EQ(item_->AEGP_GetItemDuration(item, &duration), A_Err_NONE);
        EXPECT_STREQ(name, e.name);
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(flags, e.flags) << e.name;
        EXPECT_EQ(duration.value, e.duration.value) << e.name;
        EXPECT_EQ(duration.scale, e.duration.scale) << e.name;
        // The same variable is handed in by value and filled through its address, so each step
        // replaces the handle just examined. A failure has to stop the test here, since the next
        // round would work on a handle of unknown state.
        ASSERT_EQ(item_->AEGP_GetNextItem(item, &item), A_Err_NONE);
    }
    EXPECT_EQ(item, nullptr);
}

TEST_F(ItemTest, HandlesAreStableSoTheyCanBeCompared)
{
    EXPECT_EQ(Item("Main"), Item("Main"));
    AEGP_CompH comp = Comp("Main");
    AEGP_ItemH back = nullptr;
    ASSERT_EQ(comp_->AEGP_GetItemFromComp(comp, &back), A_Err_NONE);
    // Going from composition to item must give the very handle the walk gives, because callers
    // compare handles with == and not by what they name.
    EXPECT_EQ(back, Item("Main"));
    AEGP_ItemH source = nullptr;
    ASSERT_EQ(layer_->AEGP_GetLayerSourceItem(Layer("Main", 0), &source), A_Err_NONE);
    EXPECT_EQ(source, Item("stereo.wav"));
    // Footage is an item but no composition, so the conversion is refused.
    EXPECT_EQ(comp_->AEGP_GetCompFromItem(Item("stereo.wav"), &comp), A_Err_PARAMETER);
}

// The host finds items by handle through an index of where they stand; it follows the project when
// its items move or go, so that a handle never names another item.
TEST_F(ItemTest, HandlesFollowTheirItemsWhenTheProjectsItemsMove)
{
    const AEGP_ItemH main = Item("Main");
    const AEGP_ItemH sound = Item("stereo.wav");
    // The vector is changed directly and the host is not told. The handles above were taken before
    // the move, so the lookups below succeed only if the host notices by itself that its positions
    // are out of date.
    std::reverse(project_.items.begin(), project_.items.end());
    A_char name[AEGP_MAX_ITEM_NAME_SIZE] = {};
    ASSERT_EQ(item_->AEGP_GetItemName(main, name), A_Err_NONE);
    EXPECT_STREQ(name, "Main");
    ASSERT_EQ(item_->AEGP_GetItemName(sound, name), A_Err_NONE);
    EXPECT_STREQ(name, "stereo.wav");
    const auto gone = std::find_if(project_.items.begin(), project_.items.end(),
                                   [](const host::Item& item) { return item.name == "stereo.wav"; });
    ASSERT_NE(gone, project_.items.end());
    // Erasing slides the items behind the gap down by one place. A handle resolved by its old
    // position alone could now name a neighbour, which is why the erased item's handle must be
    // refused while the one for "Main" goes on working.
    project_.items.erase(gone);
    AEGP_ItemType type = 0;
    EXPECT_EQ(item_->AEGP_GetItemType(sound, &type), A_Err_PARAMETER);
    ASSERT_EQ(item_->AEGP_GetItemName(main, name), A_Err_NONE);
    EXPECT_STREQ(name, "Main");
}

TEST_F(ItemTest, TheActiveItemIsTheFirstCompositionUnlessTheProjectNamesOne)
{
    AEGP_ItemH active = nullptr;
    ASSERT_EQ(item_->AEGP_GetActiveItem(&active), A_Err_NONE);
    EXPECT_EQ(active, Item("Main"));
    // 7 is an item id, not a position in the list. With nothing named, "Main" was chosen because
    // it comes before "Silent" and "Nest"; the change takes effect on the next call.
    project_.activeItem = 7;
    ASSERT_EQ(item_->AEGP_GetActiveItem(&active), A_Err_NONE);
    EXPECT_EQ(active, Item("Silent"));
}

TEST_F(ItemTest, SettingTheCurrentTimeChangesTheProjectWithinTheComposition)
{
    const AEGP_ItemH main = Item("Main");
    struct Case {
        A_Time set;
        A_Time expected;
    };
    // "Main" lasts 10 s. A time inside it is kept exactly, not rounded to a frame or brought to
    // another scale. -5/2 is -2.5 s and becomes 0 with its scale of 2 kept, and 11 s becomes 10 s.
    const Case cases[] = {
        {{1001, 30000}, {1001, 30000}},
        {{-5, 2}, {0, 2}},     // before the start
        {{11, 1}, {10, 1}},    // after the end
    };
    for (const Case& c : cases) {
        ASSERT_EQ(item_->AEGP_SetItemCurrentTime(main, &c.set), A_Err_NONE);
        A_Time now{};
        ASSERT_EQ(item_->AEGP_GetItemCurrentTime(main, &now), A_Err_NONE);
        EXPECT_EQ(now.value, c.expected.value);
        EXPECT_EQ(now.scale, c.expected.scale);
        // Item 6 is "Main". Reading the project itself shows that the time was stored there and
        // not just remembered by the host.
        EXPECT_EQ(project_.FindItem(6)->AsComposition()->currentTime, (host::Time{c.expected.value, c.expected.scale}));
    }
    // A scale of zero would mean dividing by zero, so such a time is refused rather than brought
    // into range.
    const A_Time invalid{1, 0};
    EXPECT_EQ(item_->AEGP_SetItemCurrentTime(main, &invalid), A_Err_PARAMETER);
    A_Time t{};
    EXPECT_EQ(item_->AEGP_GetItemCurrentTime(Item("stereo.wav"), &t), A_Err_PARAMETER);
}

TEST_F(ItemTest, FootageReportsItsSoundFilesFormat)
{
    struct Case {
        const char* item;
        A_Err err;
        double rate;
        A_long channels;
    };
    // The missing file still yields a footage handle, and only asking for its format fails. A
    // solid has no sound at all, which counts as success with a rate and channel count of zero.
    const Case cases[] = {
        {"stereo.wav", A_Err_NONE, 44100, 2},
        {"mono22k.wav", A_Err_NONE, 22050, 1},
        {"missing.wav", A_Err_GENERIC, 0, 0},
        {"A solid whose name is longer than thirty-one bytes", A_Err_NONE, 0, 0},  // no sound
    };
    for (const Case& c : cases) {
        AEGP_FootageH footage = nullptr;
        ASSERT_EQ(footage_->AEGP_GetMainFootageFromItem(Item(c.item), &footage), A_Err_NONE) << c.item;
        AEGP_SoundDataFormat format{};
        EXPECT_EQ(footage_->AEGP_GetFootageSoundDataFormat(footage, &format), c.err) << c.item;
        // After an expected failure the contents of the format are not checked.
        if (c.err != A_Err_NONE) continue;
        EXPECT_EQ(format.sample_rateF, c.rate) << c.item;
        EXPECT_EQ(format.num_channelsL, c.channels) << c.item;
    }
    AEGP_FootageH footage = nullptr;
    EXPECT_EQ(footage_->AEGP_GetMainFootageFromItem(Item("Main"), &footage), A_Err_PARAMETER);
}

}  // namespace
}  // namespace aegp_test
