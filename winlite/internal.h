// The seams between winlite's parts: the window tree owns the framebuffers, the GDI raster draws
// into them and into bitmaps, the resource loader hands decoded pictures to the GDI.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/win32.h"

namespace winlite::detail {

// A block of 0x00BBGGRR pixels, row by row from the top, `width` pixels a row.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Where a window DC of `hwnd` draws: the framebuffer of its top-level window, the client origin
// in framebuffer coordinates, and the clip rectangle in framebuffer coordinates (the window's own
// rectangle intersected with those of its ancestors and the framebuffer; empty when the window or
// an ancestor is hidden). With `covered`, also the rectangles (framebuffer coordinates) that
// WS_CLIPSIBLINGS keeps the window from drawing over: the visible siblings above the window, and
// above each ancestor that has the style. False when `hwnd` is not a live window. The result is
// only good until the window tree changes, so the raster asks again for every drawing call.
bool WindowDrawTarget(HWND hwnd, Surface& surface, POINT& origin, RECT& clip,
                      std::vector<RECT>* covered = nullptr);

// Creates a bitmap object holding the given pixels (width * height of them).
HBITMAP NewBitmap(int width, int height, std::vector<uint32_t> pixels);

// Makes a window DC draw only within `rect` (client coordinates) from now on: BeginPaint's DC
// draws on the part that was invalid, as Win32's is clipped to the update region.
void LimitDcToRect(HDC hdc, const RECT& rect);

// Tells the raster that a window is gone, so that DCs still held on it draw nothing and
// ReleaseDC on them fails cleanly.
void ForgetWindow(HWND hwnd);

}  // namespace winlite::detail
