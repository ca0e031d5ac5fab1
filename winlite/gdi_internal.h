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

// Takes `cut` out of a region held as disjoint boxes: each box it overlaps is replaced by the
// parts of it above, below, left and right of the cut, so the boxes stay disjoint.
void SubtractBox(std::vector<Box>& region, const Box& cut);

// ---- Canvas --------------------------------------------------------------------------------------

// What one drawing call works with: the surface, where the DC's origin lies on it, the part that
// may be drawn (surface coordinates, inside the surface) and a copy of the DC's attributes.
//
// The part that may be drawn is a region: the DC's visible rectangle less the siblings that
// WS_CLIPSIBLINGS keeps a window DC off and less what ExcludeClipRect took out, held as disjoint
// boxes. The primitives draw within `clip` only; a drawing call runs them once for each box
// (ForEachClipBox), with `clip` set to that box.
struct Canvas {
    uint32_t* pixels = nullptr;
    int64_t stride = 0;  // pixels a row
    int64_t originX = 0;
    int64_t originY = 0;
    Box clip;  // empty: the DC draws nothing (a hidden or destroyed window, or nothing left)
    std::vector<Box> region;  // the disjoint boxes that may be drawn; `clip` bounds them
    // The surface or the window's visible rectangle, before siblings and excluded rectangles are
    // taken out: GetPixel reads anything within it, as Win32 does.
    Box visible;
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
    // Whether the surface pixel (x, y) may be drawn.
    bool InRegion(int64_t x, int64_t y) const
    {
        return std::any_of(region.begin(), region.end(),
                           [x, y](const Box& b) { return b.Contains(x, y); });
    }
};

// Runs `draw` once for each box of the canvas's region with `clip` set to that box, and restores
// `clip` afterwards. The boxes are disjoint, so no pixel is drawn twice (an inversion stays one).
template <class Draw>
void ForEachClipBox(Canvas& canvas, Draw&& draw)
{
    if (canvas.region.size() == 1) {
        draw();
        return;
    }
    const Box whole = canvas.clip;
    for (const Box& box : canvas.region) {
        canvas.clip = box;
        draw();
    }
    canvas.clip = whole;
}

// Resolves a live DC for a drawing call; false for a dead or foreign handle. A window DC asks the
// window tree for its draw target anew each time.
bool ResolveCanvas(HDC hdc, Canvas& canvas);
// Moves a DC's current position, returning the previous one.
bool SetCurrentPosition(HDC hdc, POINT position, POINT* previous);

// ---- Pixel primitives (DC coordinates in, clipped to the canvas) --------------------------------

void FillBox(const Canvas& canvas, const Box& box, COLORREF color);
void InvertBox(const Canvas& canvas, const Box& box);

}  // namespace winlite::detail
