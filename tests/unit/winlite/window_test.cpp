// The window tree: classes, creation, subclassing, texts, visibility, focus and capture,
// coordinates, destruction and stale handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "winlite/internal.h"
#include "tests/unit/winlite/window_test_support.h"

namespace {

using winlite_test::Log;
using winlite_test::Receivers;
using winlite_test::Seen;

// Drives the window API through small trees of windows and checks it three ways: the value each
// call returns, the state queried afterwards, and the order of messages in the shared log. The
// fixture's recording procedure fills that log, and its creation helpers decide whether creation
// messages stay in it or are wiped. Window procedures are plain function pointers with no test
// object, so the ones defined here pass results back through file-level variables. A test that
// swaps a window's procedure also stops the recording for that window, unless the new procedure
// writes to the log itself.
class WindowTest : public winlite_test::WindowFixture {};

// Filters the log by window and keeps arrival order, but drops the parameters and the interleaving
// with other windows. Tests that need either read the log directly.
std::vector<UINT> MessagesOf(HWND hwnd)
{
    std::vector<UINT> out;
    for (const Seen& s : Log()) {
        if (s.hwnd == hwnd) out.push_back(s.message);
    }
    return out;
}

TEST_F(WindowTest, CreationSendsTheCreateSequenceAndKeepsWhatItWasGiven)
{
    // Make is used rather than MakeQuiet because the creation messages are what is tested. It
    // takes edges, so {100, 50, 400, 250} asks for a 300 by 200 window at (100, 50).
    HWND top = Make(nullptr, {100, 50, 400, 250}, WS_VISIBLE, "Main");
    HWND child = Make(top, {10, 20, 60, 40}, 0, "Item", 77);

    // Only the visible top-level window goes on to WM_SHOWWINDOW and WM_ACTIVATE. The child is
    // made with style 0, to which Make adds just WS_CHILD, so its sequence stops at WM_MOVE.
    EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE,
                                                  WM_SHOWWINDOW, WM_ACTIVATE}));
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    for (const Seen& s : Log()) {
        // The exact sequence above already requires one WM_SIZE for this window, so a loop that
        // matched nothing would not go unnoticed.
        if (s.hwnd == top && s.message == WM_SIZE) {
            EXPECT_EQ(LOWORD(s.lParam), 300);
            EXPECT_EQ(HIWORD(s.lParam), 200);
        }
    }

    char text[16];
    EXPECT_EQ(GetWindowTextA(child, text, sizeof text), 4);
    EXPECT_STREQ(text, "Item");
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 77);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_TRUE(GetWindowLongA(top, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), top);

    RECT client;
    ASSERT_TRUE(GetClientRect(child, &client));
    // The client area equals the whole window, with no frame taken off: 60 - 10 = 50 wide and 40 -
    // 20 = 20 high.
    EXPECT_EQ(client.right, 50);
    EXPECT_EQ(client.bottom, 20);
    RECT screen;
    ASSERT_TRUE(GetWindowRect(child, &screen));
    // Screen position is the parent's origin plus the child's own: 100 + 10 = 110 and 50 + 20 =
    // 70. Adding the 50 by 20 size gives 160 and 90.
    EXPECT_EQ(screen.left, 110);
    EXPECT_EQ(screen.top, 70);
    EXPECT_EQ(screen.right, 160);
    EXPECT_EQ(screen.bottom, 90);
}

LPVOID gCreateParam = nullptr;
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_CREATE, lParam points to the creation arguments. The caller's parameter is copied out
    // here, before -1 makes the creation fail, so the test can still compare it.
    if (message == WM_CREATE) {
        gCreateParam = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams;
        return -1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, CreationFailsForUnknownClassesOrphanChildrenAndRefusedCreates)
{
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    // WS_CHILD needs a live parent. Both a null parent and a handle that names no window must make
    // the creation fail.
    EXPECT_EQ(CreateWindowExA(0, winlite_test::kRecordingClass, "", WS_CHILD, 0, 0, 10, 10,
                              nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, winlite_test::kRecordingClass, "", WS_CHILD, 0, 0, 10, 10,
                              reinterpret_cast<HWND>(0x1234), nullptr, nullptr, nullptr),
              nullptr);

    WNDCLASSA wc{};
    wc.lpfnWndProc = RefusingProc;
    wc.lpszClassName = "WinliteTestRefusing";
    const ULONG_PTR atom = RegisterClassA(&wc);
    ASSERT_NE(atom, 0u);
    EXPECT_EQ(RegisterClassA(&wc), 0u) << "a class name is registered once";
    int param = 0;
    EXPECT_EQ(CreateWindowExA(0, "winlitetestrefusing", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, &param),
              nullptr)
        << "class names are case-insensitive and WM_CREATE returning -1 fails the creation";
    // Only the address is compared, which shows that the caller's pointer reaches the procedure
    // unchanged.
    EXPECT_EQ(gCreateParam, &param);
    // Registration outlives a window, so the test removes its own class. Success here also shows
    // that the refused creation left no live window behind, since one would block the removal.
    EXPECT_TRUE(UnregisterClassA("WinliteTestRefusing", nullptr));
    EXPECT_FALSE(UnregisterClassA("WinliteTestRefusing", nullptr));
}

TEST_F(WindowTest, UnregisteringAClassWithLiveWindowsIsRefused)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WinliteTestPlain";
    ASSERT_NE(RegisterClassA(&wc), 0u);
    // Created without the fixture's helper, so TearDown does not know this window and the test has
    // to destroy it itself.
    HWND hwnd = CreateWindowExA(0, "WinliteTestPlain", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(UnregisterClassA("WinliteTestPlain", nullptr));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("WinliteTestPlain", nullptr));
}

// ---- Subclassing ---------------------------------------------------------------------------------

WNDPROC gPrevious = nullptr;
// Both procedures append their name for WM_USER only, so other messages passing through the chain
// cannot disturb the expected order.
std::vector<std::string> gOrder;

// Forwards every message, WM_USER included, and returns what the inner procedure returned.
// gPrevious must hold the replaced procedure before a message arrives, because it is the only link
// to the rest of the chain.
LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) gOrder.push_back("subclass");
    return CallWindowProcA(gPrevious, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Base(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) {
        gOrder.push_back("base");
        // A result that default handling would not give for WM_USER, so seeing 42 at the sender
        // proves that this procedure answered.
        return 42;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassSeesMessagesFirstAndRestoringPutsTheOriginalBack)
{
    HWND hwnd = MakeQuiet(nullptr, {0, 0, 50, 50});
    // Base takes the recording procedure's place, so from here on gOrder, not the log, is the
    // evidence for this window.
    SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Base));
    gOrder.clear();

    gPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(gPrevious, Base);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 42) << "the result comes back through";
    EXPECT_EQ(gOrder, (std::vector<std::string>{"subclass", "base"}));

    // Posting only queues the message. The procedures run during the pump, adding a second
    // subclass and base pair to the two entries already there.
    PostMessageA(hwnd, WM_USER, 0, 0);
    winlite::PumpMessages();
    EXPECT_EQ(gOrder.size(), 4u) << "posted messages take the same path";

    // The value handed back is the procedure being replaced, now Subclass, which confirms that
    // nothing else had been installed in between.
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gPrevious)),
              reinterpret_cast<LONG_PTR>(Subclass));
    gOrder.clear();
    SendMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"base"}));
}

// ---- Texts and window longs ----------------------------------------------------------------------

LRESULT CALLBACK SwallowSetText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answers without calling DefWindowProcA, which is where the text would be stored. Everything
    // else is forwarded, so reading the text still works.
    if (message == WM_SETTEXT) return FALSE;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, TextsTravelAsMessagesThroughTheWindowProcedure)
{
    HWND hwnd = MakeQuiet(nullptr, {0, 0, 50, 50});
    EXPECT_TRUE(SetWindowTextA(hwnd, "Hello there"));
    EXPECT_EQ(Receivers(WM_SETTEXT), std::vector<HWND>{hwnd});
    EXPECT_EQ(GetWindowTextLengthA(hwnd), 11);

    // Four bytes hold three characters and the terminator, so "Hello there" becomes "Hel". The
    // returned count of 3 leaves out the terminator.
    char small[4] = "xyz";
    EXPECT_EQ(GetWindowTextA(hwnd, small, sizeof small), 3) << "cut to the buffer, terminated";
    EXPECT_STREQ(small, "Hel");
    EXPECT_EQ(GetWindowTextA(hwnd, small, 0), 0);

    SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SwallowSetText));
    EXPECT_FALSE(SetWindowTextA(hwnd, "Ignored"));
    char text[32];
    GetWindowTextA(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "Hello there") << "a procedure that does not pass WM_SETTEXT on keeps it";
}

TEST_F(WindowTest, WindowLongsReturnTheirPreviousValue)
{
    HWND hwnd = MakeQuiet(nullptr, {0, 0, 50, 50});
    struct Case {
        int index;
        LONG_PTR first;
        LONG_PTR second;
    };
    // The recording class asks for 16 extra bytes, so 8-byte values at offsets 0 and 8 fill them
    // exactly. The negative user value checks that the sign survives, and the large one that no
    // upper half is cut off.
    const Case cases[] = {
        {GWL_USERDATA, static_cast<LONG_PTR>(0x123456789ABCLL), -7},  // a full pointer fits
        {GWL_ID, 5, 6},
        {GWL_EXSTYLE, 0x10, 0x20},
        {0, 11, 12},  // the class's extra bytes
        {8, 13, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SetWindowLongPtrA(hwnd, c.index, c.first);
        EXPECT_EQ(GetWindowLongPtrA(hwnd, c.index), c.first);
        // The first value went in through the Ptr form and comes back whole from the plain form,
        // so both names must carry a full LONG_PTR.
        EXPECT_EQ(SetWindowLongA(hwnd, c.index, c.second), c.first);
        EXPECT_EQ(GetWindowLongA(hwnd, c.index), c.second);
    }
    // An 8-byte value at offset 9 would end at byte 17 of 16. The write is refused with 0 and a
    // later read also gives 0.
    EXPECT_EQ(SetWindowLongA(hwnd, 9, 1), 0) << "past the extra bytes";
    EXPECT_EQ(GetWindowLongA(hwnd, 9), 0);
}

// ---- Visibility, enabling, geometry --------------------------------------------------------------

TEST_F(WindowTest, ShowAndEnableReportThePreviousStateAndNotifyOnlyOnChange)
{
    // The parent starts hidden while the child carries its own WS_VISIBLE. Showing the parent must
    // therefore reveal the child without touching the child's style.
    HWND top = MakeQuiet(nullptr, {0, 0, 100, 100}, 0);
    HWND child = MakeQuiet(top, {0, 0, 10, 10}, WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child)) << "a hidden parent hides its children";

    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(ShowWindow(top, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(child));
    // Two show calls produce one message, because the second changes nothing. The child is not
    // notified either, since only its effective visibility changed.
    EXPECT_EQ(Receivers(WM_SHOWWINDOW), std::vector<HWND>{top});
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));

    // The checks below index the log from 0, so earlier show and hide messages have to be gone
    // first.
    Forget();
    EXPECT_FALSE(EnableWindow(child, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "was disabled";
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
    // Three calls but two real changes: the repeated disable sends nothing. This is an ASSERT
    // because the next lines index both entries.
    ASSERT_EQ(Receivers(WM_ENABLE).size(), 2u);
    EXPECT_EQ(Log()[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(Log()[1].wParam, static_cast<WPARAM>(TRUE));

    HWND disabled = MakeQuiet(top, {0, 0, 5, 5}, WS_VISIBLE | WS_DISABLED);
    EXPECT_FALSE(IsWindowEnabled(disabled));
}

TEST_F(WindowTest, MoveAndSetWindowPosChangeOnlyWhatTheyAreAskedTo)
{
    HWND top = MakeQuiet(nullptr, {0, 0, 200, 200});
    HWND child = MakeQuiet(top, {10, 10, 30, 40});

    // The cases share one child and each starts from the rectangle the previous one left, so their
    // order matters. "size only" keeps (5, 6) and ignores the 99s, giving {5, 6, 15, 26}; "move
    // only" then keeps that 10 by 20 size.
    struct Case {
        const char* what;
        int x, y, cx, cy;
        UINT flags;
        RECT expected;  // in parent client coordinates
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {"move and size", 5, 6, 50, 60, SWP_NOZORDER, {5, 6, 55, 66}, {WM_MOVE, WM_SIZE}},
        {"size only", 99, 99, 10, 20, SWP_NOMOVE | SWP_NOZORDER, {5, 6, 15, 26}, {WM_SIZE}},
        {"move only", 1, 2, 99, 99, SWP_NOSIZE | SWP_NOZORDER, {1, 2, 11, 22}, {WM_MOVE}},
        {"nothing changes", 1, 2, 10, 20, SWP_NOZORDER, {1, 2, 11, 22}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forget();
        EXPECT_TRUE(SetWindowPos(child, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        RECT r;
        // GetWindowRect answers in screen coordinates. They match the expected parent coordinates
        // only because the parent sits at (0, 0).
        GetWindowRect(child, &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(MessagesOf(child), c.messages);
    }

    // The zeros are ignored thanks to SWP_NOMOVE and SWP_NOSIZE. Without those flags the call
    // would also move the child and shrink it to nothing.
    EXPECT_TRUE(SetWindowPos(child, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(SetWindowPos(child, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_TRUE(IsWindowVisible(child));

    Forget();
    EXPECT_TRUE(MoveWindow(child, 20, 30, 40, 50, TRUE));
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    EXPECT_FALSE(MoveWindow(reinterpret_cast<HWND>(0x5555), 0, 0, 1, 1, TRUE));
}

// ---- Coordinates ---------------------------------------------------------------------------------

TEST_F(WindowTest, ClientToScreenAddsTheOriginsOfEveryAncestor)
{
    HWND top = MakeQuiet(nullptr, {100, 50, 400, 300});
    HWND child = MakeQuiet(top, {10, 20, 110, 120});
    HWND grandchild = MakeQuiet(child, {3, 4, 23, 24});

    POINT p{1, 1};
    ASSERT_TRUE(ClientToScreen(grandchild, &p));
    // Every level adds its origin: 1 + 3 + 10 + 100 = 114 across and 1 + 4 + 20 + 50 = 75 down.
    // ScreenToClient has to subtract the same sums.
    EXPECT_EQ(p.x, 114);
    EXPECT_EQ(p.y, 75);
    ASSERT_TRUE(ScreenToClient(grandchild, &p));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    p = {0, 0};
    ClientToScreen(top, &p);
    EXPECT_EQ(p.x, 100) << "a top-level window's client origin is its position";
    EXPECT_EQ(p.y, 50);

    // A move of the middle window carries the grandchild along.
    MoveWindow(child, 30, 40, 100, 100, FALSE);
    RECT r;
    GetWindowRect(grandchild, &r);
    // With the middle window now at (30, 40), the sums are 100 + 30 + 3 = 133 and 50 + 40 + 4 =
    // 94.
    EXPECT_EQ(r.left, 133);
    EXPECT_EQ(r.top, 94);
    EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(0x5555), &p));
}

TEST_F(WindowTest, ChildWindowFromPointFindsTheTopmostDirectChild)
{
    HWND top = MakeQuiet(nullptr, {0, 0, 200, 100});
    HWND first = MakeQuiet(top, {10, 10, 60, 60});
    HWND second = MakeQuiet(top, {40, 40, 90, 90}, 0);  // hidden, overlapping the first
    HWND inner = MakeQuiet(first, {0, 0, 5, 5});
    (void)inner;

    struct Case {
        POINT point;
        HWND expected;
    };
    // The first child covers 10 to 59 and the second 40 to 89 on both axes, so (50, 50) is in
    // both. A point in the parent but in no child gives the parent itself; a point outside the
    // parent gives null.
    const Case cases[] = {
        {{15, 15}, first},   // the direct child, not the grandchild under the point
        {{50, 50}, first},   // both hold it: the first created is on top
        {{80, 80}, second},  // hidden children count
        {{150, 50}, top},    // no child there
        {{59, 59}, first},   // last pixel inside
        {{60, 20}, top},     // right edge is exclusive
        {{200, 50}, nullptr},
        {{-1, 50}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(ChildWindowFromPoint(top, c.point), c.expected);
    }

    // SWP_NOZORDER is left out on purpose here: with it the HWND_TOP argument would be ignored and
    // the stacking would stay as it was.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{50, 50}), second) << "raised to the top";
    SetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{50, 50}), first);
}

TEST(WindowPacking, MouseCoordinatesUnpackAsSigned16Bit)
{
    struct Case {
        int x, y;
        int expectedX, expectedY;
    };
    // Each coordinate keeps its low 16 bits and is read back as signed, so 40000 becomes 40000 -
    // 65536 = -25536. Pairing negative with positive values shows that one half does not spill
    // into the other.
    const Case cases[] = {
        {-5, 70000, -5, 4464},  // 70000 wraps to 70000 - 65536
        {32767, -32768, 32767, -32768},
        {40000, -1, -25536, -1},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const LPARAM lp = MAKELPARAM(c.x, c.y);
        EXPECT_EQ(GET_X_LPARAM(lp), c.expectedX);
        EXPECT_EQ(GET_Y_LPARAM(lp), c.expectedY);
    }
}

// ---- Focus, capture, activation ------------------------------------------------------------------

TEST_F(WindowTest, FocusMovesWithAKillFocusSetFocusPair)
{
    HWND top = MakeQuiet(nullptr, {0, 0, 100, 100});
    HWND a = MakeQuiet(top, {0, 0, 10, 10});
    HWND b = MakeQuiet(top, {20, 0, 30, 10});

    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(SetFocus(b), b) << "no change, no messages";
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(SetFocus(nullptr), b);
    EXPECT_EQ(GetFocus(), nullptr);
    // An unknown handle yields null and must send nothing, which the exact count of four focus
    // messages below confirms.
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x5555)), nullptr);

    std::vector<Seen> focus;
    for (const Seen& s : Log()) {
        if (s.message == WM_SETFOCUS || s.message == WM_KILLFOCUS) focus.push_back(s);
    }
    // The other window travels in wParam: the one gaining focus for WM_KILLFOCUS, the one losing
    // it for WM_SETFOCUS. The loser is told first.
    struct Expected {
        HWND hwnd;
        UINT message;
        HWND other;
    };
    const Expected expected[] = {
        {a, WM_SETFOCUS, nullptr},
        {a, WM_KILLFOCUS, b},
        {b, WM_SETFOCUS, a},
        {b, WM_KILLFOCUS, nullptr},
    };
    // An ASSERT, because the loop runs over the recorded messages and would index past the
    // expected array if there were more of them.
    ASSERT_EQ(focus.size(), std::size(expected));
    for (size_t i = 0; i < focus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(focus[i].hwnd, expected[i].hwnd);
        EXPECT_EQ(focus[i].message, expected[i].message);
        EXPECT_EQ(reinterpret_cast<HWND>(focus[i].wParam), expected[i].other);
    }
}

TEST_F(WindowTest, CaptureChangesTellTheWindowLosingIt)
{
    HWND top = MakeQuiet(nullptr, {0, 0, 100, 100});
    HWND a = MakeQuiet(top, {0, 0, 10, 10});
    HWND b = MakeQuiet(top, {20, 0, 30, 10});

    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);

    ASSERT_EQ(Receivers(WM_CAPTURECHANGED), (std::vector<HWND>{a, b}));
    // lParam names the new owner of the capture, so a is told about b, while b gets 0 because the
    // release has no successor.
    EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].lParam), b);
    EXPECT_EQ(Log()[1].lParam, 0);

    SetCapture(a);
    SetFocus(a);
    Forget();
    EnableWindow(a, FALSE);
    EXPECT_EQ(GetCapture(), nullptr) << "a disabled window loses the mouse";
    EXPECT_EQ(GetFocus(), nullptr) << "and the keyboard";
}

TEST_F(WindowTest, ActivationGoesToTopLevelWindows)
{
    HWND one = MakeQuiet(nullptr, {0, 0, 100, 100});
    HWND two = MakeQuiet(nullptr, {0, 0, 100, 100});
    HWND child = MakeQuiet(one, {0, 0, 10, 10});
    EXPECT_EQ(GetActiveWindow(), two) << "showing a window activates it";
    EXPECT_EQ(SetActiveWindow(child), two);
    EXPECT_EQ(GetActiveWindow(), one) << "a child stands for its top-level window";
    // Creating the child cleared the log, so these entries come from SetActiveWindow alone: the
    // old window is deactivated before the new one is activated.
    ASSERT_EQ(Receivers(WM_ACTIVATE), (std::vector<HWND>{two, one}));
    EXPECT_EQ(LOWORD(Log()[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(Log()[1].wParam), WA_ACTIVE);
    ShowWindow(one, SW_HIDE);
    // Activation does not fall back to the other top-level window, although that one is still
    // visible.
    EXPECT_EQ(GetActiveWindow(), nullptr) << "a hidden window is not active";
}

// ---- Destruction ---------------------------------------------------------------------------------

TEST_F(WindowTest, DestroyTellsParentThenChildrenAndRefusesStaleHandles)
{
    HWND top = MakeQuiet(nullptr, {0, 0, 100, 100});
    HWND a = MakeQuiet(top, {0, 0, 50, 50});
    HWND a1 = MakeQuiet(a, {0, 0, 10, 10});
    HWND b = MakeQuiet(top, {50, 0, 100, 50});
    // Make would add WS_CHILD to a window with a parent, so the popup is created directly. It is
    // owned rather than a child, and must go when its owner's top-level window goes.
    HWND owned = CreateWindowExA(0, winlite_test::kRecordingClass, "", WS_POPUP, 0, 0, 10, 10, a,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetParent(owned), top) << "a popup's parent is its owner, the top-level window";
    // Focus, capture and a queued message are placed on different descendants, so that one
    // DestroyWindow call has to clean up all three.
    SetFocus(a1);
    SetCapture(b);
    PostMessageA(b, WM_USER, 0, 0);
    Forget();

    EXPECT_TRUE(DestroyWindow(top));

    // The owned popup is finished first. In the tree WM_DESTROY runs from parent to children,
    // while WM_NCDESTROY runs from the innermost window outwards, so a1 comes before a and top
    // comes last.
    EXPECT_EQ(Receivers(WM_DESTROY), (std::vector<HWND>{owned, top, a, a1, b}));
    EXPECT_EQ(Receivers(WM_NCDESTROY), (std::vector<HWND>{owned, a1, a, b, top}));
    EXPECT_EQ(Receivers(WM_KILLFOCUS), std::vector<HWND>{a1});
    EXPECT_EQ(Receivers(WM_CAPTURECHANGED), std::vector<HWND>{b});
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);

    Forget();
    // Each call must report failure for a dead handle without reaching any procedure. TearDown
    // relies on this too, as it calls DestroyWindow again on the windows made by the fixture.
    for (HWND gone : {top, a, a1, b, owned}) {
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_EQ(SendMessageA(gone, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
        EXPECT_EQ(GetWindowLongA(gone, GWL_USERDATA), 0);
        EXPECT_FALSE(DestroyWindow(gone));
        EXPECT_FALSE(InvalidateRect(gone, nullptr, TRUE));
        RECT r;
        EXPECT_FALSE(GetClientRect(gone, &r));
        winlite::detail::Surface surface;
        POINT origin;
        EXPECT_FALSE(winlite::detail::WindowDrawTarget(gone, surface, origin, r));
    }
    // The WM_USER posted to b before the destruction is the message that must not be delivered
    // here.
    EXPECT_EQ(winlite::PumpMessages(), 0) << "messages queued for destroyed windows are dropped";
    EXPECT_TRUE(Log().empty());
}

LRESULT CALLBACK CloseOnUser(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This procedure replaces the recording one, so it has to log for itself or the WM_NCDESTROY
    // check would find nothing.
    winlite_test::Log().push_back(Seen{hwnd, message, wParam, lParam});
    if (message == WM_USER) {
        // The window is already destroyed when this nested call returns. Nothing after it uses the
        // handle, and the 1 still has to reach the outer sender.
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, AWindowMayDestroyItselfFromItsOwnProcedure)
{
    HWND hwnd = MakeQuiet(nullptr, {0, 0, 10, 10});
    SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CloseOnUser));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 1);
    EXPECT_FALSE(IsWindow(hwnd)) << "DefWindowProcA destroys on WM_CLOSE";
    // Exactly one entry shows that the nested close destroyed the window once, and that its final
    // message still went through the replaced procedure.
    EXPECT_EQ(Receivers(WM_NCDESTROY), std::vector<HWND>{hwnd});
}

}  // namespace
