// Popup menus: item order, insertion by position and by command, stale handles, and
// TrackPopupMenuEx's transcript line and answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/unit/winlite/window_test_support.h"

namespace {

using winlite_test::Receivers;

// Builds popup menus through the Win32 calls, has one tracked with a scripted choice, and checks
// the transcript line, the return value and the messages the owner receives. A choice is queued
// before TrackPopupMenuEx runs, because that call takes its answer from the queue instead of
// waiting for a user. The transcript and the answer queue outlive a single test, so the fixture
// clears them around the tests. Menus made through NewMenu are destroyed at teardown, while a test
// that creates its own must dispose of them itself.
class MenuTest : public winlite_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        winlite::ClearTranscript();
        winlite::ClearAnswers();
        owner = MakeQuiet(nullptr, {0, 0, 100, 100});
    }

    void TearDown() override
    {
        // Menus go while the window fixture is still up. A test may already have destroyed one of
        // these, since DestroyMenu on a dead handle just returns FALSE.
        for (HMENU m : menus) DestroyMenu(m);
        winlite::ClearAnswers();
        WindowFixture::TearDown();
    }

    // Records the handle for TearDown, so callers don't destroy the menu themselves.
    HMENU NewMenu()
    {
        HMENU m = CreatePopupMenu();
        EXPECT_NE(m, nullptr);
        menus.push_back(m);
        return m;
    }

    // Shows `menu` with the answer `answer` queued and returns the transcript line it wrote.
    std::string Shown(HMENU menu, std::optional<UINT> answer = 0, UINT flags = TPM_RETURNCMD,
                      BOOL* result = nullptr)
    {
        // Earlier lines are dropped so that the count below covers this showing alone.
        winlite::ClearTranscript();
        // With std::nullopt nothing is queued, which is how a test shows a menu that gets
        // dismissed. The default of 0 queues an explicit dismissal.
        if (answer) winlite::QueueMenuAnswer(*answer);
        const BOOL r = TrackPopupMenuEx(menu, flags, 10, 10, owner, nullptr);
        if (result) *result = r;
        const auto lines = winlite::Transcript();
        // Any count but one comes back as text such as "(0 lines)", so a comparison in the caller
        // fails with a readable message instead of indexing an empty vector.
        return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
    }

    HWND owner = nullptr;
    std::vector<HMENU> menus;
};

// `item` is a zero-based position when `byPosition` is TRUE and otherwise the command id of the
// item to insert before. With the default mask fType is not consulted; it counts once a caller
// passes MIIM_TYPE.
BOOL InsertString(HMENU menu, UINT item, BOOL byPosition, const char* text, UINT id,
                  UINT mask = MIIM_STRING | MIIM_ID)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.fType = MFT_STRING;
    info.wID = id;
    // dwTypeData is not const because the same structure also receives text in queries; inserting
    // only reads it.
    info.dwTypeData = const_cast<char*>(text);
    return InsertMenuItemA(menu, item, byPosition, &info);
}

// Position 1 of an empty menu is past the end, so "first" is appended. Each later item then pushes
// its predecessors right: first|second, first|third|second, first|fourth|third|second.
TEST_F(MenuTest, InsertingEachItemAtPositionOneReadsFirstThenTheRestBackwards)
{
    HMENU menu = NewMenu();
    const char* texts[] = {"first", "second", "third", "fourth"};
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_TRUE(InsertString(menu, 1, TRUE, texts[i], i + 1));
    }
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(Shown(menu), "popup \"first|fourth|third|second\" -> 0");
}

TEST_F(MenuTest, ItemsGoWhereTheyAreAskedFor)
{
    HMENU menu = NewMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 10, "Ten"));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 30, "Thirty"));

    // Inserted by command, so it lands before "Thirty" and gives Ten|Twenty|Thirty. The next call
    // puts "Zero" in front by position.
    EXPECT_TRUE(InsertString(menu, 30, FALSE, "Twenty", 20)) << "before the item with id 30";
    EXPECT_TRUE(InsertString(menu, 0, TRUE, "Zero", 0));
    EXPECT_TRUE(InsertString(menu, 99, TRUE, "End", 40)) << "past the end appends";
    EXPECT_FALSE(InsertString(menu, 77, FALSE, "Lost", 50)) << "no item has command 77";

    MENUITEMINFOA separator{};
    separator.cbSize = sizeof separator;
    // Only the type is marked valid, so the separator carries neither text nor id. Position 1
    // places it right after "Zero".
    separator.fMask = MIIM_FTYPE;
    separator.fType = MFT_SEPARATOR;
    EXPECT_TRUE(InsertMenuItemA(menu, 1, TRUE, &separator));
    EXPECT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    // As an unsigned position, -1 is the largest UINT and so appends like 99 did. MIIM_TYPE is the
    // older flag that covers type and text together.
    EXPECT_TRUE(InsertString(menu, static_cast<UINT>(-1), TRUE, "Old style", 60,
                             MIIM_TYPE | MIIM_ID));

    EXPECT_EQ(GetMenuItemCount(menu), 8);
    EXPECT_EQ(Shown(menu), "popup \"Zero|-|Ten|Twenty|Thirty|End|-|Old style\" -> 0");

    MENUITEMINFOA bad{};
    bad.cbSize = 4;
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &bad)) << "a structure size that is not one";
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, nullptr));
}

TEST_F(MenuTest, StaleAndForeignHandlesAreRefused)
{
    HMENU menu = CreatePopupMenu();
    // Made without NewMenu because the submenu will be owned by its parent, and destroying the
    // parent must end both handles.
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(sub)) << "a submenu goes with its menu";

    // Two destroyed menus, null, a live handle of the wrong kind (a window) and a value that no
    // call returned.
    const HMENU refused[] = {menu, sub, nullptr, reinterpret_cast<HMENU>(owner),
                             reinterpret_cast<HMENU>(0x1234)};
    for (HMENU m : refused) {
        EXPECT_FALSE(DestroyMenu(m));
        EXPECT_EQ(GetMenuItemCount(m), -1);
        EXPECT_FALSE(AppendMenuA(m, MF_STRING, 1, "x"));
        EXPECT_FALSE(InsertString(m, 0, TRUE, "x", 1));
        // An answer is waiting, so the 0 below comes from the refused handle and not from an empty
        // queue. ClearAnswers then keeps it from reaching the next round.
        winlite::QueueMenuAnswer(1);
        EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
        winlite::ClearAnswers();
    }
    EXPECT_TRUE(winlite::Transcript().empty()) << "nothing was shown";

    HMENU live = NewMenu();
    EXPECT_FALSE(AppendMenuA(live, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Dead submenu"));
    EXPECT_EQ(GetMenuItemCount(live), 0);
}

TEST_F(MenuTest, TrackingAnswersWithTheQueuedChoiceWhenTheMenuHasIt)
{
    HMENU menu = NewMenu();
    AppendMenuA(menu, MF_STRING, 1, "Play");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "Zoom");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 4, "Get Composition Time");
    const std::string items = "popup \"Play|Zoom|-|Get Composition Time\" -> ";

    struct Case {
        std::optional<UINT> queued;
        UINT chosen;
    };
    // `chosen` is both the return value and the number after the arrow. A queued 2 names "Zoom",
    // which is grayed, so the line ends in "-> 0" just as for the unknown 99.
    const Case cases[] = {
        {std::nullopt, 0},  // nothing queued: dismissed
        {0, 0},             // dismissed on purpose
        {4, 4},
        {1, 1},
        {99, 0},  // not an item of this menu
        {2, 0},   // grayed items cannot be chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued ? static_cast<int>(*c.queued) : -1);
        // Starts at a value no case expects, so a result that was never stored cannot pass for a
        // dismissal.
        BOOL result = -1;
        EXPECT_EQ(Shown(menu, c.queued, TPM_RETURNCMD | TPM_RIGHTBUTTON, &result),
                  items + std::to_string(c.chosen));
        EXPECT_EQ(result, static_cast<BOOL>(c.chosen));
        EXPECT_EQ(winlite::PendingMenuAnswers(), 0u) << "each showing takes one answer";
    }

    // Calls TrackPopupMenuEx directly, because Shown would add an answer of its own behind these
    // two.
    winlite::QueueMenuAnswer(4);
    winlite::QueueMenuAnswer(1);
    EXPECT_EQ(winlite::PendingMenuAnswers(), 2u);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 4) << "in order";
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 1);
}

TEST_F(MenuTest, WithoutReturnCmdTheChoiceArrivesAsWmCommand)
{
    HMENU menu = NewMenu();
    AppendMenuA(menu, MF_STRING, 3, "Set Composition Time");

    BOOL result = -1;
    // Without TPM_RETURNCMD the return value only tells whether something was chosen, so command 3
    // yields TRUE while the transcript still names 3.
    EXPECT_EQ(Shown(menu, 3, 0, &result), "popup \"Set Composition Time\" -> 3");
    EXPECT_EQ(result, TRUE);
    EXPECT_TRUE(Receivers(WM_COMMAND).empty()) << "posted, not sent";
    // The posted WM_COMMAND reaches the owner only when the queue is pumped; the id travels in the
    // low word of wParam.
    winlite::PumpMessages();
    ASSERT_EQ(Receivers(WM_COMMAND), std::vector<HWND>{owner});
    EXPECT_EQ(LOWORD(winlite_test::Log().back().wParam), 3);

    // Drops the WM_COMMAND already logged, so the empty result below speaks for the dismissed
    // showing alone.
    Forget();
    EXPECT_EQ(Shown(menu, std::nullopt, 0, &result), "popup \"Set Composition Time\" -> 0");
    EXPECT_EQ(result, FALSE);
    winlite::PumpMessages();
    EXPECT_TRUE(Receivers(WM_COMMAND).empty());
}

// Quotes, newlines and backslashes gain a backslash, which keeps a showing on one line and its
// closing quote unambiguous.
TEST_F(MenuTest, ItemTextsAreEscapedInTheTranscript)
{
    HMENU menu = NewMenu();
    AppendMenuA(menu, MF_STRING, 1, "Say \"hi\"");
    AppendMenuA(menu, MF_STRING, 2, "Two\nlines");
    AppendMenuA(menu, MF_STRING, 3, "back\\slash");
    EXPECT_EQ(Shown(menu, 2), "popup \"Say \\\"hi\\\"|Two\\nlines|back\\\\slash\" -> 2");
}

// A dead owner is refused before an answer is taken, unlike an unknown or grayed choice, which
// uses its answer up.
TEST_F(MenuTest, TrackingNeedsALiveOwner)
{
    HMENU menu = NewMenu();
    AppendMenuA(menu, MF_STRING, 1, "Play");
    winlite::QueueMenuAnswer(1);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, reinterpret_cast<HWND>(0x5555), nullptr),
              0);
    EXPECT_EQ(winlite::PendingMenuAnswers(), 1u) << "the answer is left for the next menu";
    EXPECT_TRUE(winlite::Transcript().empty());
}

}  // namespace
