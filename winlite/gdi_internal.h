// The GDI raster's private seams: its objects, the canvas a device context resolves to for one
// drawing call, and the pixel primitives every drawing call is made of.
//
// Locking: one registry mutex guards every HDC and HGDIOBJ, their selections and DC attributes. A
// drawing call takes it only to copy out what it needs (a Canvas), never while it asks the window
// tree for a draw target and never while it touches pixels, so the raster never holds its lock
// while it waits on another part of winlite. A canvas keeps the selected bitmap and font alive
// until the call ends, even if another thread deletes them meanwhile.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "sdk/win32.h"
#include "winlite/font_face.h"

namespace winlite::detail {

// ---- Objects -------------------------------------------------------------------------------------

struct BitmapData {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00BBGGRR, row by row from the top
};

struct BrushData {
    bool hollow = false;  // NULL_BRUSH: fills draw nothing
    COLORREF color = 0;
};

struct PenData {
    bool hollow = false;  // PS_NULL: lines and outlines draw nothing
    int width = 1;
    COLORREF color = 0;
};

struct FontData {
    std::shared_ptr<FontFace> face;  // null only for a stock font when no font could be loaded
};

using ObjectData = std::variant<BitmapData, BrushData, PenData, FontData>;

struct GdiObject {
    HGDIOBJ handle = nullptr;
    bool stock = false;  // never deleted; may be selected into any number of DCs
    int selections = 0;  // DCs that hold this object selected
    ObjectData data;
};

// Registers a new object; its handle is never reused.
HGDIOBJ AddObject(ObjectData data);
// The live object behind a handle, or null for a dead or foreign one.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle);

// A brush handle as FillRect and FrameRect accept it: a brush object, or a system colour index
// plus one ((HBRUSH)(COLOR_BTNFACE + 1)) as Win32 allows. False for anything else.
bool ResolveBrush(HBRUSH handle, BrushData& brush);

// ---- Coordinates ---------------------------------------------------------------------------------

// A rectangle in 64-bit coordinates, right and bottom exclusive, so that far-off coordinates and
// the sums of offsets never overflow.
struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    Box Intersect(const Box& o) const
    {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    Box Offset(int64_t dx, int64_t dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    bool Contains(int64_t x, int64_t y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

inline Box BoxOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// ---- Canvas --------------------------------------------------------------------------------------

// What one drawing call works with: the surface, where the DC's origin lies on it, the part that
// may be drawn (surface coordinates, inside the surface) and a copy of the DC's attributes.
struct Canvas {
    uint32_t* pixels = nullptr;
    int64_t stride = 0;  // pixels a row
    int64_t originX = 0;
    int64_t originY = 0;
    Box clip;  // empty: the DC draws nothing (a hidden or destroyed window)
    std::shared_ptr<GdiObject> bitmap;  // keeps a memory DC's surface alive for the call
    BrushData brush;
    PenData pen;
    std::shared_ptr<FontFace> font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = OPAQUE;
    POINT position{};

    // DC (logical) coordinates to surface coordinates, clipped.
    Box ToSurface(const Box& dc) const { return dc.Offset(originX, originY).Intersect(clip); }
    uint32_t& At(int64_t x, int64_t y) const { return pixels[y * stride + x]; }
};

// Resolves a live DC for a drawing call; false for a dead or foreign handle. A window DC asks the
// window tree for its draw target anew each time.
bool ResolveCanvas(HDC hdc, Canvas& canvas);
// Moves a DC's current position, returning the previous one.
bool SetCurrentPosition(HDC hdc, POINT position, POINT* previous);

// ---- Pixel primitives (DC coordinates in, clipped to the canvas) --------------------------------

void FillBox(const Canvas& canvas, const Box& box, COLORREF color);
void InvertBox(const Canvas& canvas, const Box& box);

}  // namespace winlite::detail
