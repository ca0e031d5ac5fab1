// The software raster: pixels, rectangles, focus rectangles, lines and block transfers, on any DC.
//
// Every operation works in the DC's pixel coordinates (MM_TEXT whatever the map mode), with right
// and bottom edges exclusive, and is clipped to the DC's surface, for a window DC to the window's
// visible rectangle less the siblings WS_CLIPSIBLINGS keeps it off, and to what ExcludeClipRect
// left of the DC. Coordinates are widened to 64 bits before any offset is added, and
// loops only run over the clipped part, so that coordinates far outside (±2^30) cost nothing.
//
// Raster operations are Win32's ternary codes (bits 16..23 of the ROP), evaluated bit by bit over
// the brush (pattern), the source and the destination, so every code works, with fast paths for the
// usual ones. A pattern operation with the hollow brush draws nothing. BitBlt leaves destination
// pixels whose source lies outside the source surface (or outside a source window's visible part)
// unchanged; when source and destination share a surface, the source block is read before anything
// is written, so overlapping copies behave like memmove.
#include <algorithm>
#include <cstring>
#include <vector>

#include "winlite/gdi_internal.h"

namespace winlite::detail {
namespace {

constexpr uint32_t kRgb = 0x00FFFFFF;

__extension__ typedef __int128 Wide;  // line arithmetic over 32-bit extents multiplies to 65 bits

uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    switch (code) {
    case 0x00: return 0;             // BLACKNESS
    case 0xFF: return kRgb;          // WHITENESS
    case 0xCC: return s;             // SRCCOPY
    case 0x33: return ~s & kRgb;     // NOTSRCCOPY
    case 0x88: return s & d;         // SRCAND
    case 0xEE: return s | d;         // SRCPAINT
    case 0x66: return s ^ d;         // SRCINVERT
    case 0xC0: return p & s;         // MERGECOPY
    case 0xF0: return p;             // PATCOPY
    case 0x5A: return p ^ d;         // PATINVERT
    case 0x55: return ~d & kRgb;     // DSTINVERT
    default: break;
    }
    // Bit i of the code is the result for pattern bit (i >> 2), source bit (i >> 1) and
    // destination bit (i & 1).
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if ((code >> i) & 1) {
            out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return out & kRgb;
}

bool RopUsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }
bool RopUsesPattern(uint8_t code) { return (((code >> 4) ^ code) & 0x0F) != 0; }

void InvertPixel(const Canvas& canvas, int64_t x, int64_t y)
{
    const int64_t sx = x + canvas.originX;
    const int64_t sy = y + canvas.originY;
    if (canvas.clip.Contains(sx, sy)) {
        canvas.At(sx, sy) ^= kRgb;
    }
}

void PlotPixel(const Canvas& canvas, int64_t x, int64_t y, COLORREF color)
{
    const int64_t sx = x + canvas.originX;
    const int64_t sy = y + canvas.originY;
    if (canvas.clip.Contains(sx, sy)) {
        canvas.At(sx, sy) = color & kRgb;
    }
}

void RopBox(const Canvas& canvas, const Box& box, uint8_t code)
{
    const Box s = canvas.ToSurface(box);
    for (int64_t y = s.top; y < s.bottom; ++y) {
        uint32_t* row = &canvas.At(s.left, y);
        for (int64_t x = 0; x < s.right - s.left; ++x) {
            row[x] = Rop3(code, canvas.brush.color, 0, row[x]);
        }
    }
}

// A line from (x0, y0) towards (x1, y1), the end point excluded, in the pen's colour. The pen's
// width draws a square of that size centred on each point. Only the steps whose square can touch
// the clip are visited; the minor coordinate of step i is the nearest, halves rounded up.
void DrawLine(const Canvas& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (canvas.pen.hollow) {
        return;
    }
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) {
        return;
    }
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady;
    const int64_t minor = xMajor ? ady : adx;
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t minorStart = xMajor ? y0 : x0;

    const int64_t width = canvas.pen.width;
    const int64_t before = (width - 1) / 2;  // a point's square spans [p - before, p - before + width)
    const Box clip = canvas.clip.Offset(-canvas.originX, -canvas.originY);
    // Points whose square overlaps the clip along each axis: [lo, hi).
    const int64_t majorLo = (xMajor ? clip.left : clip.top) - width + before + 1;
    const int64_t majorHi = (xMajor ? clip.right : clip.bottom) + before;
    const int64_t minorLo = (xMajor ? clip.top : clip.left) - width + before + 1;
    const int64_t minorHi = (xMajor ? clip.bottom : clip.right) + before;

    int64_t first = 0;
    int64_t last = 0;
    if (majorStep > 0) {
        first = majorLo - majorStart;
        last = majorHi - majorStart;
    } else {
        first = majorStart - majorHi + 1;
        last = majorStart - majorLo + 1;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min(last, major);
    for (int64_t i = first; i < last; ++i) {
        const Wide numerator = Wide{2} * i * minor + major;
        const auto offset = static_cast<int64_t>(numerator / (Wide{2} * major));
        const int64_t q = minorStart + minorStep * offset;
        if (q < minorLo || q >= minorHi) {
            continue;
        }
        const int64_t p = majorStart + majorStep * i;
        const int64_t x = xMajor ? p : q;
        const int64_t y = xMajor ? q : p;
        if (width == 1) {
            PlotPixel(canvas, x, y, canvas.pen.color);
        } else {
            FillBox(canvas, Box{x - before, y - before, x - before + width, y - before + width},
                    canvas.pen.color);
        }
    }
}

}  // namespace

void FillBox(const Canvas& canvas, const Box& box, COLORREF color)
{
    const Box s = canvas.ToSurface(box);
    if (s.Empty()) {
        return;
    }
    // The first row is filled pixel by pixel, the others are copies of it: a block copy moves many
    // pixels a step where the fill stores one.
    const auto width = static_cast<size_t>(s.right - s.left);
    const uint32_t* first = &canvas.At(s.left, s.top);
    std::fill_n(&canvas.At(s.left, s.top), width, color & kRgb);
    for (int64_t y = s.top + 1; y < s.bottom; ++y) {
        std::memcpy(&canvas.At(s.left, y), first, width * sizeof(uint32_t));
    }
}

void InvertBox(const Canvas& canvas, const Box& box)
{
    const Box s = canvas.ToSurface(box);
    if (s.Empty()) {
        return;
    }
    for (int64_t y = s.top; y < s.bottom; ++y) {
        uint32_t* row = &canvas.At(s.left, y);
        for (int64_t x = 0; x < s.right - s.left; ++x) {
            row[x] ^= kRgb;
        }
    }
}

}  // namespace winlite::detail

using winlite::detail::Box;
using winlite::detail::BoxOf;
using winlite::detail::Canvas;
using winlite::detail::ResolveCanvas;

namespace {

// The pixel that a DC's point (x, y) stands for, or null when the DC is not live or the point lies
// outside its clip region (for writing) or its visible rectangle (for reading: the parts that
// WS_CLIPSIBLINGS or ExcludeClipRect keep the DC from drawing on still read, as on Win32). The
// pixel stays valid while `canvas` lives.
uint32_t* ClippedPixel(HDC hdc, int x, int y, Canvas& canvas, bool reading)
{
    if (!ResolveCanvas(hdc, canvas)) {
        return nullptr;
    }
    const int64_t sx = int64_t{x} + canvas.originX;
    const int64_t sy = int64_t{y} + canvas.originY;
    const bool inside = reading ? canvas.visible.Contains(sx, sy) : canvas.InRegion(sx, sy);
    return inside ? &canvas.At(sx, sy) : nullptr;
}

}  // namespace

extern "C" {

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Canvas canvas;
    uint32_t* pixel = ClippedPixel(hdc, x, y, canvas, false);
    if (!pixel) {
        return CLR_INVALID;
    }
    *pixel = color & winlite::detail::kRgb;
    return color & winlite::detail::kRgb;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    Canvas canvas;
    const uint32_t* pixel = ClippedPixel(hdc, x, y, canvas, true);
    return pixel ? *pixel & winlite::detail::kRgb : CLR_INVALID;
}

// The DC is resolved once for the whole block, so a picture drawn a column at a time costs one
// lock per column, not one per pixel. The source rectangle's lower-left corner is (sourceX,
// sourceY), counted from the bitmap's bottom row as it is shown, as in Win32.
int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sourceX,
                             int sourceY, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT colorUse)
{
    if (info == nullptr || bits == nullptr || colorUse != DIB_RGB_COLORS) {
        return 0;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int64_t dibWidth = header.biWidth;
    const int64_t dibHeight = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 ||
        header.biCompression != BI_RGB || dibWidth <= 0 || dibHeight <= 0 || startScan != 0 ||
        lines != dibHeight) {
        return 0;
    }
    Canvas canvas;
    if (!ResolveCanvas(hdc, canvas)) {
        return 0;
    }
    // The source rectangle, clipped to the bitmap, in rows from the top as shown.
    const int64_t left = std::max<int64_t>(sourceX, 0);
    const int64_t right = std::min<int64_t>(int64_t{sourceX} + width, dibWidth);
    const int64_t bottomUp = int64_t{sourceY};
    const int64_t top = std::max<int64_t>(dibHeight - bottomUp - height, 0);
    const int64_t bottom = std::min<int64_t>(dibHeight - bottomUp, dibHeight);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    const int64_t destLeft = int64_t{x} + (left - sourceX);
    const int64_t destTop = int64_t{y} + (top - (dibHeight - bottomUp - height));
    winlite::detail::ForEachClipBox(canvas, [&] {
        const Box target =
            canvas.ToSurface(Box{destLeft, destTop, destLeft + std::max<int64_t>(right - left, 0),
                                 destTop + std::max<int64_t>(bottom - top, 0)});
        for (int64_t sy = target.top; sy < target.bottom; ++sy) {
            const int64_t row = top + (sy - canvas.originY - destTop);
            const int64_t stored = header.biHeight < 0 ? row : dibHeight - 1 - row;
            const uint32_t* from =
                pixels + stored * dibWidth + left + (target.left - canvas.originX - destLeft);
            uint32_t* to = &canvas.At(target.left, sy);
            for (int64_t i = 0; i < target.right - target.left; ++i) {
                const uint32_t p = from[i];
                to[i] = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
            }
        }
    });
    return static_cast<int>(lines);
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    winlite::detail::BrushData fill;
    Canvas canvas;
    if (rect == nullptr || !winlite::detail::ResolveBrush(brush, fill) ||
        !ResolveCanvas(hdc, canvas)) {
        return 0;
    }
    if (!fill.hollow) {
        winlite::detail::ForEachClipBox(
            canvas, [&] { winlite::detail::FillBox(canvas, BoxOf(*rect), fill.color); });
    }
    return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    winlite::detail::BrushData fill;
    Canvas canvas;
    if (rect == nullptr || !winlite::detail::ResolveBrush(brush, fill) ||
        !ResolveCanvas(hdc, canvas)) {
        return 0;
    }
    const Box r = BoxOf(*rect);
    if (fill.hollow || r.Empty()) {
        return 1;
    }
    winlite::detail::ForEachClipBox(canvas, [&] {
        winlite::detail::FillBox(canvas, Box{r.left, r.top, r.right, r.top + 1}, fill.color);
        winlite::detail::FillBox(canvas, Box{r.left, r.bottom - 1, r.right, r.bottom}, fill.color);
        winlite::detail::FillBox(canvas, Box{r.left, r.top + 1, r.left + 1, r.bottom - 1}, fill.color);
        winlite::detail::FillBox(canvas, Box{r.right - 1, r.top + 1, r.right, r.bottom - 1}, fill.color);
    });
    return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect)
{
    Canvas canvas;
    if (rect == nullptr || !ResolveCanvas(hdc, canvas)) {
        return FALSE;
    }
    winlite::detail::ForEachClipBox(canvas, [&] { winlite::detail::InvertBox(canvas, BoxOf(*rect)); });
    return TRUE;
}

// A dotted one-pixel outline drawn by inversion: every other pixel of the outline, in the
// checkerboard that starts with the top-left corner inverted. No pixel is inverted twice in one
// call, so drawing the same rectangle again restores it exactly.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect)
{
    Canvas canvas;
    if (rect == nullptr || !ResolveCanvas(hdc, canvas)) {
        return FALSE;
    }
    const Box r = BoxOf(*rect);
    if (r.Empty()) {
        return TRUE;
    }
    const int64_t width = r.right - r.left;
    const int64_t height = r.bottom - r.top;
    winlite::detail::ForEachClipBox(canvas, [&] {
        const Box clip = canvas.clip.Offset(-canvas.originX, -canvas.originY);
        const int64_t xFrom = std::max(r.left, clip.left);
        const int64_t xTo = std::min(r.right, clip.right);
        for (int64_t x = xFrom; x < xTo; ++x) {
            const int64_t column = x - r.left;
            if (column % 2 == 0) {
                winlite::detail::InvertPixel(canvas, x, r.top);
            }
            if (height > 1 && (column + height - 1) % 2 == 0) {
                winlite::detail::InvertPixel(canvas, x, r.bottom - 1);
            }
        }
        const int64_t yFrom = std::max(r.top + 1, clip.top);
        const int64_t yTo = std::min(r.bottom - 1, clip.bottom);
        for (int64_t y = yFrom; y < yTo; ++y) {
            const int64_t row = y - r.top;
            if (row % 2 == 0) {
                winlite::detail::InvertPixel(canvas, r.left, y);
            }
            if (width > 1 && (width - 1 + row) % 2 == 0) {
                winlite::detail::InvertPixel(canvas, r.right - 1, y);
            }
        }
    });
    return TRUE;
}

// The brush fills the inside, the pen outlines the rectangle along its inner edge (a wide pen
// grows inwards). With the null pen the filled area is one pixel narrower and shorter, as in Win32.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Canvas canvas;
    if (!ResolveCanvas(hdc, canvas)) {
        return FALSE;
    }
    Box r{std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
    winlite::detail::ForEachClipBox(canvas, [&] {
        if (!canvas.brush.hollow) {
            const Box inside = canvas.pen.hollow ? Box{r.left, r.top, r.right - 1, r.bottom - 1}
                                                 : Box{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            winlite::detail::FillBox(canvas, inside, canvas.brush.color);
        }
        if (!canvas.pen.hollow && !r.Empty()) {
            const int64_t w = canvas.pen.width;
            const COLORREF c = canvas.pen.color;
            winlite::detail::FillBox(canvas, Box{r.left, r.top, r.right, r.top + w}, c);
            winlite::detail::FillBox(canvas, Box{r.left, r.bottom - w, r.right, r.bottom}, c);
            winlite::detail::FillBox(canvas, Box{r.left, r.top + w, r.left + w, r.bottom - w}, c);
            winlite::detail::FillBox(canvas, Box{r.right - w, r.top + w, r.right, r.bottom - w}, c);
        }
    });
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    return winlite::detail::SetCurrentPosition(hdc, POINT{x, y}, previous) ? TRUE : FALSE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    Canvas canvas;
    if (!ResolveCanvas(hdc, canvas)) {
        return FALSE;
    }
    winlite::detail::ForEachClipBox(canvas, [&] {
        winlite::detail::DrawLine(canvas, canvas.position.x, canvas.position.y, x, y);
    });
    return winlite::detail::SetCurrentPosition(hdc, POINT{x, y}, nullptr) ? TRUE : FALSE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    const auto code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    Canvas canvas;
    if (winlite::detail::RopUsesSource(code) || !ResolveCanvas(hdc, canvas)) {
        return FALSE;
    }
    // A negative extent reaches left of x or above y.
    Box box{x, y, int64_t{x} + width, int64_t{y} + height};
    if (box.right < box.left) {
        std::swap(box.left, box.right);
    }
    if (box.bottom < box.top) {
        std::swap(box.top, box.bottom);
    }
    if (winlite::detail::RopUsesPattern(code) && canvas.brush.hollow) {
        return TRUE;
    }
    winlite::detail::ForEachClipBox(canvas, [&] { winlite::detail::RopBox(canvas, box, code); });
    return TRUE;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rop)
{
    const auto code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    const bool usesSource = winlite::detail::RopUsesSource(code);
    Canvas to;
    Canvas from;
    if (!ResolveCanvas(dest, to) || (usesSource && !ResolveCanvas(source, from))) {
        return FALSE;
    }
    if (width <= 0 || height <= 0 || (winlite::detail::RopUsesPattern(code) && to.brush.hollow)) {
        return TRUE;
    }
    Box area = to.ToSurface(Box{x, y, int64_t{x} + width, int64_t{y} + height});
    // Source surface coordinates = destination surface coordinates + shift.
    int64_t shiftX = 0;
    int64_t shiftY = 0;
    if (usesSource) {
        shiftX = (int64_t{sourceX} + from.originX) - (int64_t{x} + to.originX);
        shiftY = (int64_t{sourceY} + from.originY) - (int64_t{y} + to.originY);
        // The source reads within its visible rectangle, as GetPixel does.
        const Box readable = Box{sourceX, sourceY, int64_t{sourceX} + width, int64_t{sourceY} + height}
                                 .Offset(from.originX, from.originY)
                                 .Intersect(from.visible);
        area = area.Intersect(readable.Offset(-shiftX, -shiftY));
    }
    if (area.Empty()) {
        return TRUE;
    }
    const int64_t rows = area.bottom - area.top;
    const int64_t cols = area.right - area.left;

    const uint32_t* sourceBase = nullptr;
    int64_t sourceStride = 0;
    std::vector<uint32_t> aside;
    if (usesSource) {
        sourceBase = &from.At(area.left + shiftX, area.top + shiftY);
        sourceStride = from.stride;
        if (from.pixels == to.pixels) {
            aside.resize(static_cast<size_t>(rows * cols));
            for (int64_t row = 0; row < rows; ++row) {
                std::memcpy(&aside[static_cast<size_t>(row * cols)], sourceBase + row * sourceStride,
                            static_cast<size_t>(cols) * sizeof(uint32_t));
            }
            sourceBase = aside.data();
            sourceStride = cols;
        }
    }
    const uint32_t pattern = to.brush.color;
    // The destination region's boxes are written one after another, each from the block as it was
    // read (a part of the destination outside the region is never written).
    for (const Box& box : to.region) {
        const Box part = box.Intersect(area);
        if (part.Empty()) continue;
        const int64_t partCols = part.right - part.left;
        for (int64_t y = part.top; y < part.bottom; ++y) {
            uint32_t* out = &to.At(part.left, y);
            const uint32_t* in =
                usesSource ? sourceBase + (y - area.top) * sourceStride + (part.left - area.left) : nullptr;
            if (code == 0xCC) {
                std::memcpy(out, in, static_cast<size_t>(partCols) * sizeof(uint32_t));
                continue;
            }
            for (int64_t col = 0; col < partCols; ++col) {
                out[col] = winlite::detail::Rop3(code, pattern, in != nullptr ? in[col] : 0, out[col]);
            }
        }
    }
    return TRUE;
}

}  // extern "C"
