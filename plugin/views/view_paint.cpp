/*
 * Holds no state of its own: drawing goes straight into the caller's device context, which the
 * caller must keep valid, and the track colour lookup reads a checkbox through the global data.
 */
#include "plugin/views/view_paint.h"

#include <cmath>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"

namespace {

void Outline(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int stockBrush)
{
    const RECT r = {left, top, right, bottom};
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(stockBrush)));
}

}  // namespace

void DrawSunkenBorder(HDC dc, int32_t w, int32_t h)
{
    // FrameRect leaves out the right and bottom coordinates, so with w = 100 this frame's right
    // side falls in column 100, outside the picture. Later frames overdraw earlier ones, so the
    // order settles the corners.
    Outline(dc, 1, 1, w + 1, h + 1, DKGRAY_BRUSH);
    Outline(dc, 0, 0, w + 1, h + 1, GRAY_BRUSH);
    Outline(dc, -1, -1, w, h, WHITE_BRUSH);
    Outline(dc, -1, -1, w - 1, h - 1, LTGRAY_BRUSH);
}

void ReleaseViewSurface(HWND window, HDC dc)
{
    if (!ReleaseDC(window, dc)) {
        ShowHostMessage("ERROR: Unable to release device context");
    }
}

int32_t PixelOf(double x)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(x)) {
        return 0;
    }
    if (x <= -2147483648.0) {
        return INT32_MIN;
    }
    if (x >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(std::trunc(x));
}

int32_t TrackColourColumn()
{
    const GlobalData& g = *gData;
    ADMItemRef box = g.dialogs.item[kItemShowKeyframeOut];
    return g.adm.item && box && g.adm.item->GetBooleanValue(box) ? 1 : 0;
}

void SetPixelBlock(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                   const std::vector<uint32_t>& pixels)
{
    // A short vector would let GDI read past its end.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height marks the rows as top-down; a positive one would flip the block.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
}
