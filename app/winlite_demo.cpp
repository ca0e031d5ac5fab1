// Draws a small window through winlite's Win32 calls (an off-screen picture, rectangles, text, a
// focus rectangle, a block copy) and writes the window as a PNG, so a person can see the raster at
// work: winlite-demo OUT.png
#include <cstdio>
#include <string>

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace {

// Paints on WM_PAINT and leaves other messages to the default handler. Each object selected into
// the memory DC is swapped out again before it is deleted, since GDI does not properly free an
// object that is still selected.
LRESULT CALLBACK DemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);

    // The picture is drawn off-screen first, as the plug-in's views do, then copied in one go.
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's DC because a new memory DC holds a 1x1 monochrome bitmap, and a
    // bitmap compatible with that would lose the colours.
    HBITMAP picture = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, picture);

    RECT all = client;
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // COLORREF is 0xBBGGRR, so 0x4444FF is red 255, green 68, blue 68.
    const COLORREF tracks[] = {0x1EFBEB, 0x33D91F, 0xEEFA44, 0x4444FF};
    for (int t = 0; t < 4; ++t) {
        HBRUSH brush = CreateSolidBrush(tracks[t]);
        for (int x = 10; x < client.right - 10; x += 4) {
            // Heights run from 10 to 46 around the middle of a 40-pixel lane. For t = 0, x = 14:
            // 42 % 37 = 5, h = 15, and the bar spans y 52 to 67.
            int h = 10 + ((x * (t + 3)) % 37);
            RECT bar{x, 40 + t * 40 + (40 - h) / 2, x + 3, 40 + t * 40 + (40 + h) / 2};
            FillRect(memory, &bar, brush);
        }
        DeleteObject(brush);
    }
    RECT frame{4, 4, client.right - 4, client.bottom - 4};
    FrameRect(memory, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));

    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEVICE_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    HGDIOBJ oldFont = SelectObject(memory, font);
    SetTextColor(memory, 0xFFFFFF);
    SetBkMode(memory, TRANSPARENT);
    RECT title{10, 10, client.right - 10, 34};
    DrawTextA(memory, "Velmora Tactline - winlite raster", -1, &title, DT_CENTER | DT_SINGLELINE);
    SelectObject(memory, oldFont);
    DeleteObject(font);

    RECT focus{20, 210, client.right - 20, 230};
    // Drawn by XOR, so a second call with the same rectangle would erase it.
    DrawFocusRect(memory, &focus);
    RECT inverted{client.right - 60, 212, client.right - 24, 228};
    InvertRect(memory, &inverted);

    // MERGECOPY ANDs the picture with the brush selected in dc. The default white brush leaves the
    // colours unchanged; another brush would alter them.
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, MERGECOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(picture);
    DeleteDC(memory);
    EndPaint(hwnd, &paint);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: winlite-demo OUT.png\n");
        return 2;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = DemoProc;
    wc.lpszClassName = "WinliteDemo";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "winlite-demo: cannot register the window class\n");
        return 1;
    }
    HWND window = CreateWindowExA(0, "WinliteDemo", "winlite demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "winlite-demo: cannot create the window\n");
        return 1;
    }
    // The drawing happens in WM_PAINT, so messages are dispatched before the window is saved.
    winlite::PumpMessages();
    std::string error;
    if (!winlite::SaveWindowPng(window, argv[1], error)) {
        std::fprintf(stderr, "winlite-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    DestroyWindow(window);
    return 0;
}
