// Overlapping sibling windows on the system it runs on: in what order their WM_PAINTs come, and
// which colour ends up where they overlap, with and without WS_CLIPSIBLINGS, after a restacking,
// and with a part of a window's DC excluded by ExcludeClipRect; and what a paint of a partly
// invalid window draws on. Built for both targets: on Linux
// over winlite, on Windows over the real user32 and gdi32 (run under Wine), so that the two
// reports can be compared with one expected text (tests/windows/paint-order.txt).
//
// Each case makes a top-level window P (120 x 80, no frame) holding two children: A at (10,10)
// (60 x 40), created first, and B at (40,30) (60 x 40), created second. Every window fills its
// whole client area with its own colour when it paints (P white, A red, B green). A case then
// paints P and its children twice: once through UpdateWindow, once through the message loop, and
// after each prints the order of the WM_PAINTs and the colours at three points: inside A only,
// where A and B overlap, inside B only. After the first case B's corner alone is invalidated
// while B paints blue: BeginPaint's DC draws only on the part that was invalid.
#include <cstdio>
#include <string>

#include "sdk/win32.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Case {
    const char* name;
    DWORD parentStyle;  // added to WS_POPUP
    DWORD aStyle;       // added to WS_CHILD | WS_VISIBLE
    DWORD bStyle;
    bool bOnTop;        // B raised above A with SetWindowPos(HWND_TOP) before painting
    bool aExcludesOverlap;  // A's painting first excludes the part that B covers
};

HWND parentWindow = nullptr;
HWND childA = nullptr;
HWND childB = nullptr;
std::string order;
bool excludeOverlap = false;
bool bTurnsBlue = false;  // B fills its whole client with blue instead of green

const char* NameOf(HWND hwnd)
{
    if (hwnd == parentWindow) return "P";
    if (hwnd == childA) return "A";
    if (hwnd == childB) return "B";
    return "?";
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the whole client is filled by WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (!order.empty()) order += ' ';
            order += NameOf(hwnd);
            if (hwnd == childA && excludeOverlap) {
                // B's rectangle in A's client coordinates: (30,20)-(90,60).
                ExcludeClipRect(dc, 30, 20, 90, 60);
            }
            const COLORREF color = hwnd == childA   ? kRed
                                   : hwnd == childB ? (bTurnsBlue ? kBlue : kGreen)
                                                    : kWhite;
            HBRUSH brush = CreateSolidBrush(color);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Dispatches every message there is, WM_PAINT included, until none is left.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

const char* ColourName(COLORREF c)
{
    if (c == kWhite) return "white";
    if (c == kRed) return "red";
    if (c == kGreen) return "green";
    if (c == kBlue) return "blue";
    if (c == CLR_INVALID) return "invalid";
    return "other";
}

void Report(const char* caseName, const char* how)
{
    HDC dc = GetDC(parentWindow);
    // Inside A only, where A and B overlap, inside B only (P's client coordinates).
    const COLORREF aOnly = GetPixel(dc, 20, 20);
    const COLORREF both = GetPixel(dc, 55, 45);
    const COLORREF bOnly = GetPixel(dc, 90, 60);
    ReleaseDC(parentWindow, dc);
    // The overlap read through B's own DC, which WS_CLIPSIBLINGS may keep off it.
    HDC bDc = GetDC(childB);
    const COLORREF throughB = GetPixel(bDc, 15, 15);
    ReleaseDC(childB, bDc);
    std::printf("%s, %s: paints %s; A only %s, overlap %s, B only %s; overlap through B %s\n",
                caseName, how, order.c_str(), ColourName(aOnly), ColourName(both), ColourName(bOnly),
                ColourName(throughB));
}

}  // namespace

int main()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = nullptr;
    wc.lpszClassName = "PaintOrderCheck";
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "paint_order_check: RegisterClassA failed\n");
        return 1;
    }
    const Case cases[] = {
        {"no clipping", 0, 0, 0, false, false},
        {"both clip siblings", 0, WS_CLIPSIBLINGS, WS_CLIPSIBLINGS, false, false},
        {"A clips siblings", 0, WS_CLIPSIBLINGS, 0, false, false},
        {"B clips siblings", 0, 0, WS_CLIPSIBLINGS, false, false},
        {"B raised", 0, 0, 0, true, false},
        {"B raised, A clips siblings", 0, WS_CLIPSIBLINGS, 0, true, false},
        {"B raised, A excludes the overlap", 0, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        parentWindow = CreateWindowExA(0, "PaintOrderCheck", "", WS_POPUP | c.parentStyle, 0, 0, 120, 80, nullptr,
                                       nullptr, nullptr, nullptr);
        childA = CreateWindowExA(0, "PaintOrderCheck", "", WS_CHILD | WS_VISIBLE | c.aStyle, 10, 10,
                                 60, 40, parentWindow, nullptr, nullptr, nullptr);
        childB = CreateWindowExA(0, "PaintOrderCheck", "", WS_CHILD | WS_VISIBLE | c.bStyle, 40, 30,
                                 60, 40, parentWindow, nullptr, nullptr, nullptr);
        if (!parentWindow || !childA || !childB) {
            std::fprintf(stderr, "paint_order_check: CreateWindowExA failed\n");
            return 1;
        }
        if (c.bOnTop) SetWindowPos(childB, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        excludeOverlap = c.aExcludesOverlap;
        ShowWindow(parentWindow, SW_SHOWNA);
        Pump();
        Sleep(50);
        Pump();

        order.clear();
        InvalidateRect(parentWindow, nullptr, TRUE);
        UpdateWindow(parentWindow);
        Report(c.name, "UpdateWindow");

        order.clear();
        InvalidateRect(parentWindow, nullptr, TRUE);
        Pump();
        Report(c.name, "message loop");

        if (&c == &cases[0]) {
            // BeginPaint's DC draws only on what was invalid: B fills its whole client with
            // blue, but only the 10 x 10 corner asked for shows it.
            bTurnsBlue = true;
            const RECT corner{0, 0, 10, 10};
            InvalidateRect(childB, &corner, FALSE);
            UpdateWindow(childB);
            HDC dc = GetDC(childB);
            std::printf("B's corner invalidated and B painted blue: corner %s, middle %s\n",
                        ColourName(GetPixel(dc, 5, 5)), ColourName(GetPixel(dc, 30, 30)));
            ReleaseDC(childB, dc);
            bTurnsBlue = false;
        }
        DestroyWindow(parentWindow);
        Pump();
    }
    return 0;
}
