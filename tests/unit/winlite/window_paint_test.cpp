// Invalidation and painting: which windows get WM_PAINT and in what order, the message queue's
// order, invalidation from other threads, erasing, framebuffers and draw targets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "winlite/internal.h"
#include "tests/unit/winlite/window_test_support.h"

namespace {

using winlite_test::Paints;
using winlite_test::PaintedWindows;
using winlite_test::Str;

// Captured pixels are compared directly with RGB() values, whose top byte is 0; this equals
// RGB(255, 255, 255).
constexpr uint32_t kWhite = 0x00FFFFFF;

class PaintTest : public winlite_test::WindowFixture {
protected:
    // top (0,0)-(200,100) holds A, B and a hidden H; A holds A1.
    void Build()
    {
        // Rectangles are left, top, right, bottom in the parent's client coordinates, so A is 100
        // by 80 and A1 is 20 by 20. H is created last and so lies lowest among its siblings.
        top = Make(nullptr, {0, 0, 200, 100});
        a = Make(top, {10, 10, 110, 90});
        a1 = Make(a, {5, 5, 25, 25});
        b = Make(top, {120, 10, 190, 90});
        h = Make(top, {0, 0, 50, 50}, 0);
    }

    HWND top = nullptr, a = nullptr, a1 = nullptr, b = nullptr, h = nullptr;
};

TEST_F(PaintTest, PaintsParentsBeforeChildrenAndOnlyInvalidVisibleWindows)
{
    Build();
    // New windows start out invalid. Tests that look at later invalidations pump once first, then
    // call Forget, so that these first paints are not counted.
    winlite::PumpMessages();
    // Siblings paint from the top of the z-order down, as on Win32 (B was created after A, so it
    // lies below and paints after A's subtree).
    EXPECT_EQ(PaintedWindows(), (std::vector<HWND>{top, a, a1, b}));

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<HWND> painted;
    };
    // In top's client coordinates this lies within B, which spans 120 to 190 across and 10 to 90
    // down, and clear of A.
    const RECT insideB{150, 20, 160, 30};
    // Misses A and B. It does overlap H, but H is still hidden when this case runs, so only top
    // paints.
    const RECT noChild{0, 0, 5, 5};
    const RECT a1Part1{0, 0, 2, 2};
    const RECT a1Part2{10, 10, 12, 12};
    // The cases share one set of windows and their order matters: showing H leaves it visible,
    // which is why the last case expects it, after B.
    const Case cases[] = {
        {"a grandchild alone", [&] { InvalidateRect(a1, nullptr, TRUE); }, {a1}},
        {"the parent over one child", [&] { InvalidateRect(top, &insideB, TRUE); }, {top, b}},
        {"the parent where no child is", [&] { InvalidateRect(top, &noChild, TRUE); }, {top}},
        {"a child, then its parent",
         [&] {
             // The child is invalidated first but painted second: paint order follows the window
             // tree, not the order of the requests.
             InvalidateRect(a1, nullptr, FALSE);
             InvalidateRect(a, nullptr, FALSE);
         },
         {a, a1}},
        {"a hidden window", [&] { InvalidateRect(h, nullptr, TRUE); }, {}},
        {"a burst of invalidations", [&] {
             // Two separate parts of one window merge into a single request, so A1 appears once in
             // the expected list.
             InvalidateRect(a1, &a1Part1, FALSE);
             InvalidateRect(a1, &a1Part2, FALSE);
         }, {a1}},
        {"showing the hidden window", [&] { ShowWindow(h, SW_SHOWNA); }, {h}},
        {"everything", [&] { InvalidateRect(nullptr, nullptr, TRUE); }, {top, a, a1, b, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forget();
        c.act();
        winlite::PumpMessages();
        EXPECT_EQ(PaintedWindows(), c.painted);
        EXPECT_EQ(winlite::PumpMessages(), 0) << "all valid afterwards";
    }
}

TEST_F(PaintTest, ABurstGivesOnePaintOfTheBoundingRectangle)
{
    Build();
    winlite::PumpMessages();

    struct Case {
        RECT first;
        BOOL firstErase;
        RECT second;
        BOOL secondErase;
        std::string area;
        BOOL fErase;  // the class has no brush, so an asked-for erase is left to the procedure
    };
    // The expected area is the union of both rectangles cut to A's 100 by 80 client. In the last
    // case the union -10,-10,500,500 becomes 0,0,100,80. An erase asked for by either call holds
    // for the merged paint.
    const Case cases[] = {
        {{1, 1, 5, 5}, FALSE, {10, 10, 20, 20}, FALSE, "1,1,20,20", FALSE},
        {{1, 1, 5, 5}, TRUE, {2, 2, 3, 3}, FALSE, "1,1,5,5", TRUE},
        {{-10, -10, 3, 3}, FALSE, {95, 75, 500, 500}, TRUE, "0,0,100,80", TRUE},  // cut to client
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        Forget();
        InvalidateRect(a, &c.first, c.firstErase);
        InvalidateRect(a, &c.second, c.secondErase);
        winlite::PumpMessages();
        // A1 may paint too where the area reaches it, as 10,10,20,20 does, so only the first paint
        // and A's own count are checked.
        ASSERT_GE(Paints().size(), 1u);
        EXPECT_EQ(Paints()[0].hwnd, a);
        EXPECT_EQ(Str(Paints()[0].area), c.area);
        EXPECT_EQ(Paints()[0].erase, c.fErase);
        EXPECT_EQ(winlite_test::PaintCount(a), 1);
    }
}

TEST_F(PaintTest, ValidateRectShrinksTheRegionWhereItCan)
{
    HWND w = MakeQuiet(nullptr, {0, 0, 100, 100});
    const RECT top{0, 0, 100, 40};
    const RECT corner{0, 40, 10, 50};
    InvalidateRect(w, nullptr, FALSE);
    // The strip spans the full width, so removing it leaves a rectangle again: 0,40,100,100.
    ValidateRect(w, &top);
    ValidateRect(w, &corner);  // inside what is left: a bounding rectangle cannot lose a corner
    winlite::PumpMessages();
    ASSERT_EQ(Paints().size(), 1u);
    EXPECT_EQ(Str(Paints()[0].area), "0,40,100,100");

    // A null rectangle validates the whole client, so the pending paint is dropped and nothing is
    // left to pump.
    InvalidateRect(w, nullptr, FALSE);
    ValidateRect(w, nullptr);
    EXPECT_EQ(winlite::PumpMessages(), 0);
}

// A window procedure is a plain function without access to the fixture, so its state lives in
// globals that the test sets before each use.
int gLazyPaints = 0;
bool gInvalidateOnce = false;

LRESULT CALLBACK LazyPainter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ++gLazyPaints;
        if (gInvalidateOnce) {
            // Cleared before invalidating, so the paint this causes does not ask for yet another
            // and the pump comes to an end.
            gInvalidateOnce = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;  // never calls BeginPaint
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(PaintTest, AProcedureThatNeverValidatesIsPaintedOnce)
{
    HWND w = MakeQuiet(nullptr, {0, 0, 10, 10});
    // Replaces the procedure after creation, so LazyPainter sees only the messages sent from here
    // on.
    SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LazyPainter));
    gLazyPaints = 0;
    InvalidateRect(w, nullptr, TRUE);
    EXPECT_EQ(winlite::PumpMessages(), 1);
    EXPECT_EQ(gLazyPaints, 1);

    // Invalidated again while painting: that is a new request and paints again.
    gInvalidateOnce = true;
    InvalidateRect(w, nullptr, TRUE);
    // One paint for the request above and one for the invalidation made inside it; with the
    // earlier paint that makes three in all.
    EXPECT_EQ(winlite::PumpMessages(), 2);
    EXPECT_EQ(gLazyPaints, 3);
}

TEST_F(PaintTest, RetrievalTakesPostedMessagesThenQuitThenPaint)
{
    HWND w = MakeQuiet(nullptr, {0, 0, 10, 10});
    HWND other = MakeQuiet(nullptr, {0, 0, 10, 10});
    // The requests are made in the reverse of the expected order, paint then quit then posts, so
    // the checks show priority and not order of arrival.
    InvalidateRect(w, nullptr, TRUE);
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 1, 2);
    PostMessageA(other, WM_USER + 1, 0, 0);

    MSG msg;
    // PM_NOREMOVE leaves the message queued, so the unfiltered peek further down still finds the
    // same WM_USER.
    ASSERT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER)) << "filtered by window";
    // Equal bounds select a single message number, so this passes over the WM_USER posted earlier
    // and leaves it in place.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, other) << "filtered by range";

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    // GetMessageA returns 0 for WM_QUIT but still fills in msg, with the exit code given to
    // PostQuitMessage in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE) << "WM_QUIT ends the loop";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(msg.hwnd, w);
    // PM_REMOVE does not take a WM_PAINT away: it stands for the window's invalid area and comes
    // back until a paint, here through DispatchMessageA, validates it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "due until validated";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    EXPECT_TRUE(Paints().empty()) << "retrieval alone does not paint";
    DispatchMessageA(&msg);
    EXPECT_EQ(PaintedWindows(), std::vector<HWND>{w});
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(TranslateMessage(&msg));
}

TEST_F(PaintTest, GetMessageWaitsForAnotherThreadToPostOrInvalidate)
{
    HWND w = MakeQuiet(nullptr, {0, 0, 10, 10});
    std::thread other([w] {
        // The pauses give GetMessageA time to block on an empty queue before each event, so both a
        // post and an invalidation are tried as what wakes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageA(w, WM_USER + 7, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        InvalidateRect(w, nullptr, FALSE);
    });
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&msg);
    other.join();
    EXPECT_EQ(PaintedWindows(), std::vector<HWND>{w});
}

TEST_F(PaintTest, InvalidationFromManyThreadsWhileTheInterfacePumps)
{
    Build();
    winlite::PumpMessages();
    Forget();
    const HWND targets[] = {top, a, a1, b};
    // Each thread counts itself out after its last request; the interface thread keeps pumping
    // until none is left.
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // A 7 by 9 rectangle that moves with i and has its own rows per thread: i = 53 and
                // t = 2 give 3,10,10,19.
                const RECT r{i % 50, t * 5, i % 50 + 7, t * 5 + 9};
                // Adding t makes threads at the same step aim at different windows.
                InvalidateRect(targets[(i + t) % 4], &r, (i & 1) ? TRUE : FALSE);
                if (i % 100 == 0) InvalidateRect(nullptr, nullptr, FALSE);
                if (i % 50 == 0) PostMessageA(top, WM_USER, 0, 0);
                if (i % 60 == 0) UpdateWindow(a);  // leaves the painting to the interface thread
            }
            --running;
        });
    }
    while (running > 0) winlite::PumpMessages();
    for (auto& thread : threads) thread.join();
    // The last requests may arrive after the loop's final pump, so one more is needed once all
    // threads are joined.
    winlite::PumpMessages();

    for (HWND target : targets) {
        // Requests merge depending on timing, so only a lower bound on the paints can be checked.
        EXPECT_GE(winlite_test::PaintCount(target), 1);
    }
    EXPECT_EQ(winlite::PumpMessages(), 0);
}

TEST_F(PaintTest, UpdateWindowPaintsTheWindowAndItsInvalidChildrenAtOnce)
{
    Build();
    winlite::PumpMessages();
    Forget();
    InvalidateRect(a1, nullptr, FALSE);
    InvalidateRect(a, nullptr, FALSE);
    InvalidateRect(b, nullptr, FALSE);
    // Only A's subtree is painted, parent first although A1 was invalidated before it. B stays
    // invalid until the pump at the end.
    EXPECT_TRUE(UpdateWindow(a));
    EXPECT_EQ(PaintedWindows(), (std::vector<HWND>{a, a1}));
    Forget();
    EXPECT_TRUE(UpdateWindow(a));
    EXPECT_TRUE(Paints().empty()) << "a valid window is not painted";
    winlite::PumpMessages();
    EXPECT_EQ(PaintedWindows(), std::vector<HWND>{b});
}

// ---- Framebuffers and draw targets ----------------------------------------------------------------

uint32_t PixelOf(const winlite::Image& image, int x, int y)
{
    // Rows are stored one after another from the top, and x and y must lie inside the image. The
    // cast makes the index arithmetic use size_t.
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

void Poke(HWND hwnd, int x, int y, uint32_t pixel)
{
    winlite::detail::Surface surface;
    POINT origin;
    RECT clip;
    // The write goes straight to the framebuffer at the window's origin and invalidates nothing,
    // so no repaint covers it. The clip is not applied, so the point must lie inside the
    // framebuffer.
    ASSERT_TRUE(winlite::detail::WindowDrawTarget(hwnd, surface, origin, clip));
    surface.pixels[(origin.y + y) * surface.width + origin.x + x] = pixel;
}

COLORREF gPaintFill = 0;

// Fills the whole client with gPaintFill through BeginPaint's DC.
LRESULT CALLBACK FillingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(gPaintFill);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // Pixel 5,3 is the bottom right corner of the 6 by 4 client. The white paint covers it; the
    // black one has only 1,1,4,3 invalid, so the corner must still read white.
    EXPECT_EQ(GetPixel(dc, 5, 3), gPaintFill == RGB(0, 0, 0) ? RGB(255, 255, 255) : gPaintFill)
        << "the paint's DC still reads outside what it may draw on";
    EndPaint(hwnd, &ps);
    return 0;
}

// A paint that fills its whole window changes only the part that was invalid, as on Win32, where
// BeginPaint's DC is clipped to the update region; a DC of GetDC still draws everywhere.
TEST_F(PaintTest, BeginPaintDrawsOnlyWhereTheWindowWasInvalid)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = FillingProc;
    wc.lpszClassName = "WinliteTestFilling";
    ASSERT_NE(RegisterClassA(&wc), 0u);
    HWND w = CreateWindowExA(0, "WinliteTestFilling", "", WS_VISIBLE, 0, 0, 6, 4, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    gPaintFill = RGB(255, 255, 255);
    winlite::PumpMessages();
    gPaintFill = RGB(0, 0, 0);
    // Right and bottom are exclusive: columns 1 to 3 of rows 1 and 2 turn black, which gives the
    // two ".###.." rows below.
    const RECT part{1, 1, 4, 3};
    InvalidateRect(w, &part, FALSE);
    winlite::PumpMessages();
    winlite::Image image;
    ASSERT_TRUE(winlite::CaptureWindow(w, image));
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) row += PixelOf(image, x, y) == kWhite ? '.' : '#';
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"......", ".###..", ".###..", "......"}));

    HDC dc = GetDC(w);
    // The same corner that the clipped paint could not reach. SetPixel returns the colour it set,
    // so black shows that this DC may draw there.
    EXPECT_EQ(SetPixel(dc, 5, 3, RGB(0, 0, 0)), RGB(0, 0, 0));
    ReleaseDC(w, dc);
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    DestroyWindow(w);
    UnregisterClassA("WinliteTestFilling", nullptr);
}

TEST_F(PaintTest, EraseFillsWithTheClassBrushParentsFirst)
{
    HBRUSH blue = CreateSolidBrush(RGB(10, 20, 30));
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    for (auto [name, brush] : {std::pair{"WinliteTestBlue", blue}, std::pair{"WinliteTestRed", red}}) {
        WNDCLASSA wc{};
        // The default procedure draws nothing of its own in the client, so the colours checked
        // below come from the class brushes.
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = name;
        wc.hbrBackground = brush;
        ASSERT_NE(RegisterClassA(&wc), 0u);
    }
    HWND parent = CreateWindowExA(0, "WinliteTestBlue", "", WS_VISIBLE, 40, 40, 20, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    // The child covers columns 5 to 9 and rows 2 to 5 of its parent, so 9,5 is its last pixel,
    // while 10,5 and 9,6 already belong to the parent.
    HWND child = CreateWindowExA(0, "WinliteTestRed", "", WS_VISIBLE | WS_CHILD, 5, 2, 5, 4, parent,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    winlite::PumpMessages();

    winlite::Image image;
    ASSERT_TRUE(winlite::CaptureWindow(parent, image));
    ASSERT_EQ(image.width, 20);
    ASSERT_EQ(image.height, 10);
    EXPECT_EQ(PixelOf(image, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(PixelOf(image, 5, 2), RGB(200, 0, 0)) << "the child paints after, over its parent";
    EXPECT_EQ(PixelOf(image, 9, 5), RGB(200, 0, 0));
    EXPECT_EQ(PixelOf(image, 10, 5), RGB(10, 20, 30));
    EXPECT_EQ(PixelOf(image, 9, 6), RGB(10, 20, 30));

    // Without the erase flag, what is there stays.
    Poke(parent, 1, 1, 0x00123456);
    InvalidateRect(parent, nullptr, FALSE);
    winlite::PumpMessages();
    winlite::CaptureWindow(parent, image);
    EXPECT_EQ(PixelOf(image, 1, 1), 0x00123456u);
    // With the erase flag set, the class brush covers the poked pixel, which lies outside the
    // child.
    InvalidateRect(parent, nullptr, TRUE);
    winlite::PumpMessages();
    winlite::CaptureWindow(parent, image);
    EXPECT_EQ(PixelOf(image, 1, 1), RGB(10, 20, 30));

    // Destroying the parent destroys the child with it, so both classes are free of windows before
    // they are unregistered.
    DestroyWindow(parent);
    UnregisterClassA("WinliteTestBlue", nullptr);
    UnregisterClassA("WinliteTestRed", nullptr);
    DeleteObject(blue);
    DeleteObject(red);
}

TEST_F(PaintTest, FramebufferStartsWhiteAndKeepsTheOverlapWhenResized)
{
    HWND w = MakeQuiet(nullptr, {300, 300, 304, 303});
    winlite::Image image;
    ASSERT_TRUE(winlite::CaptureWindow(w, image));
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(12, kWhite));

    Poke(w, 1, 1, 0x00AA0000);
    // This pixel is in the third row, which the resize to a height of 2 cuts off, while 1,1 lies
    // in the part both sizes share.
    Poke(w, 3, 2, 0x000000BB);
    MoveWindow(w, 300, 300, 6, 2, FALSE);
    ASSERT_TRUE(winlite::CaptureWindow(w, image));
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(PixelOf(image, 1, 1), 0x00AA0000u);
    EXPECT_EQ(PixelOf(image, 5, 1), kWhite) << "new columns are white";
    // Growing back to three rows must give a fresh white row and not bring back the pixel poked
    // there before.
    MoveWindow(w, 300, 300, 4, 3, FALSE);
    winlite::CaptureWindow(w, image);
    EXPECT_EQ(PixelOf(image, 3, 2), kWhite) << "the row cut off earlier is gone";
}

TEST_F(PaintTest, DrawTargetClipsToEveryAncestorAndVanishesWhenHidden)
{
    HWND w = MakeQuiet(nullptr, {300, 300, 400, 400});
    HWND c = MakeQuiet(w, {10, 10, 50, 50});
    HWND g = MakeQuiet(c, {30, -5, 60, 20});

    winlite::detail::Surface surface;
    POINT origin;
    RECT clip;
    ASSERT_TRUE(winlite::detail::WindowDrawTarget(w, surface, origin, clip));
    EXPECT_EQ(surface.width, 100);
    EXPECT_EQ(surface.height, 100);
    EXPECT_EQ(origin.x, 0) << "framebuffer coordinates, not screen";
    EXPECT_EQ(Str(clip), "0,0,100,100");

    // The offsets add up: 10 + 30 = 40 across and 10 - 5 = 5 down. In the framebuffer G spans
    // 40,5,70,30, and cutting it to its parent's 10,10,50,50 leaves 40,10,50,30.
    ASSERT_TRUE(winlite::detail::WindowDrawTarget(g, surface, origin, clip));
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 5);
    EXPECT_EQ(Str(clip), "40,10,50,30");

    MoveWindow(w, 0, 0, 45, 20, FALSE);
    ASSERT_TRUE(winlite::detail::WindowDrawTarget(g, surface, origin, clip));
    EXPECT_EQ(Str(clip), "40,10,45,20") << "and to the framebuffer";

    ShowWindow(c, SW_HIDE);
    // Hiding the parent does not make the call fail; it succeeds with an empty clip, so a caller
    // has to look at the clip before drawing.
    ASSERT_TRUE(winlite::detail::WindowDrawTarget(g, surface, origin, clip));
    EXPECT_TRUE(clip.right <= clip.left || clip.bottom <= clip.top);
}

TEST_F(PaintTest, CaptureCutsAChildOutOfItsFramebuffer)
{
    HWND w = MakeQuiet(nullptr, {0, 0, 10, 10});
    HWND c = MakeQuiet(w, {6, 7, 12, 9});  // reaches past the framebuffer's right edge
    // Poked through the parent in its coordinates and read back through the child, whose corner is
    // at 6,7: 6,7 becomes 0,0 and 9,8 becomes 3,1.
    Poke(w, 6, 7, 0x00010203);
    Poke(w, 9, 8, 0x00040506);
    winlite::Image image;
    ASSERT_TRUE(winlite::CaptureWindow(c, image));
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(PixelOf(image, 0, 0), 0x00010203u);
    EXPECT_EQ(PixelOf(image, 3, 1), 0x00040506u);
    // This would be 11,8 in the parent, past its width of 10, so there is no stored pixel to copy.
    EXPECT_EQ(PixelOf(image, 5, 1), kWhite) << "outside the framebuffer reads white";
    // A value that is no window's handle makes the capture return false.
    EXPECT_FALSE(winlite::CaptureWindow(reinterpret_cast<HWND>(0x5555), image));
}

}  // namespace
