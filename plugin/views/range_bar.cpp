#include "plugin/views/range_bar.h"

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/views/glyphs.h"

namespace {

// The thumbs take 15 pixels of the bar's width: 7 on the left of the scale, 8 on its right.
constexpr ADMInt32 kThumbRoom = 15;
// Also the shift from scale to window: value v lies at x = v + 7, so the trough, the span and the
// right thumb all add it.
constexpr int32_t kThumbWidth = 7;
constexpr int32_t kLeftThumbBitmap = 204;
constexpr int32_t kRightThumbBitmap = 201;
constexpr int32_t kTroughInset = 4;

enum DragMode : int32_t { kNoDrag = 0, kLeftThumbDrag = 1, kRightThumbDrag = 2, kRangeDrag = 3 };

HBITMAP Bitmap(int32_t id)
{
    return gData->resources.bitmaps[id - kFirstBitmapId];
}

// The procedure is optional and gets the whole record, from which it can read the new span.
void CallChangeProc(RangeBar& bar)
{
    if (bar.changeProc) {
        bar.changeProc(&bar);
    }
}

// Which part of the bar a press at (x, y) takes hold of.
void StartDrag(RangeBar& bar, int32_t x, int32_t y, int32_t height)
{
    // The thumbs are tested before the span, at any height, and win the columns they share with
    // it. With low 20 and high 60 the left thumb takes x 20 to 27, the right one 67 to 74, and the
    // span 28 to 66.
    if (bar.low <= x && x <= bar.low + kThumbWidth) {
        bar.dragMode = kLeftThumbDrag;
        bar.grabOffset = x - bar.low;
    } else if (bar.high + kThumbWidth <= x && x <= bar.high + 2 * kThumbWidth) {
        bar.dragMode = kRightThumbDrag;
        // Measured from high, not from the thumb's drawn edge, so it is 7 to 14; MoveDrag
        // subtracts it again and the thumb does not jump.
        bar.grabOffset = x - bar.high;
    } else if (bar.low + kThumbWidth <= x && x <= bar.high + kThumbWidth && kTroughInset <= y &&
               y <= height - kTroughInset) {
        bar.dragMode = kRangeDrag;
        // Here the offset is the press position itself; moves are measured from it and added to
        // the two ends saved below.
        bar.grabOffset = x;
        bar.pressLow = bar.low;
        bar.pressHigh = bar.high;
    } else {
        bar.dragMode = kNoDrag;
    }
}

// Follows the mouse with the part taken hold of; the thumbs never cross and never leave the scale,
// and a range drag keeps the span's width at either end.
void MoveDrag(ADMItemRef item, RangeBar& bar, int32_t x, int32_t width)
{
    const ADMItemSuite5* items = gData->adm.item;
    if (bar.dragMode != kNoDrag) {
        bar.followsLayer = 0;
    }
    const int32_t scaleEnd = width - kThumbRoom;
    if (bar.dragMode == kLeftThumbDrag) {
        const int32_t v = x - bar.grabOffset;
        // Stops one pixel short of the other thumb, so the span is never empty: with high 60, a v
        // of 75 gives 59.
        bar.low = v >= bar.high ? bar.high - 1 : (v < 0 ? 0 : v);
        items->Invalidate(item);
    } else if (bar.dragMode == kRightThumbDrag) {
        const int32_t v = x - bar.grabOffset;
        bar.high = v <= bar.low ? bar.low + 1 : (v > scaleEnd ? scaleEnd : v);
        items->Invalidate(item);
    } else if (bar.dragMode == kRangeDrag) {
        // Working from the press, not the last move, keeps the width after a stop at an end.
        // Pressed at x 40 with span 20 to 60 and scaleEnd 85, a move to x 70 gives 45 to 85, and
        // one to x 10 gives 0 to 40.
        const int32_t d = x - bar.grabOffset;
        if (bar.pressHigh + d > scaleEnd) {
            bar.high = scaleEnd;
            bar.low = bar.pressLow + bar.high - bar.pressHigh;
        } else if (bar.pressLow + d < 0) {
            bar.low = 0;
            bar.high = bar.pressHigh + bar.low - bar.pressLow;
        } else {
            bar.low = bar.pressLow + d;
            bar.high = bar.pressHigh + d;
        }
        items->Invalidate(item);
        if (bar.liveUpdate) {
            CallChangeProc(bar);
        }
    }
    // Reached even when no part is held, so a change procedure must accept a call with the span
    // unchanged.
    CallChangeProc(bar);
}

}  // namespace

ADMErr InitRangeBar(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    auto* bar = static_cast<RangeBar*>(items->GetUserData(item));
    // Without a record neither procedure is installed, and the item still reports success.
    if (!bar) {
        return kADMNoErr;
    }
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    // No drag and no hold of the layer; the span covers the whole scale.
    bar->followsLayer = 0;
    bar->low = 0;
    bar->grabOffset = 0;
    // An item 300 pixels wide gets a scale of 0 to 285.
    bar->max = bounds.right - bounds.left - kThumbRoom;
    bar->high = bar->max;
    bar->dragMode = 0;
    items->SetDrawProc(item, DrawRangeBar);
    items->SetTrackProc(item, TrackRangeBar);
    return kADMNoErr;
}

void DrawRangeBar(ADMItemRef item, ADMDrawerRef drawer)
{
    if (!gData || !item) {
        return;
    }
    const ADMItemSuite5* items = gData->adm.item;
    const auto* bar = static_cast<const RangeBar*>(items->GetUserData(item));
    HWND window = items->GetWindowRef(item);
    if (!bar || !window) {
        return;
    }
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    const int32_t w = bounds.right - bounds.left;
    const int32_t h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0) {
        return;
    }
    HDC windowDc = GetDC(window);
    if (!windowDc) {
        return;
    }
    // The bar is drawn whole into a picture of this paint only, then copied in one step.
    HDC pictureDc = CreateCompatibleDC(windowDc);
    // Made from the window's context, because a new memory context holds a monochrome bitmap and
    // would yield another one.
    HBITMAP picture = CreateCompatibleBitmap(windowDc, w, h);
    if (pictureDc && picture) {
        HGDIOBJ previous = SelectObject(pictureDc, picture);
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        const RECT whole = {0, 0, w, h};
        FillRect(pictureDc, &whole, face);
        DeleteObject(face);
        // The white trough, framed grey.
        const RECT trough = {kThumbWidth, kTroughInset, w - kThumbWidth, h - kTroughInset};
        FillRect(pictureDc, &trough, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(pictureDc, &trough, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        // The selected span in black between the thumbs.
        const RECT span = {bar->low + kThumbWidth, kTroughInset + 1, bar->high + kThumbWidth,
                           h - kTroughInset - 1};
        // FillRect leaves out the right edge, so the black ends just where the right thumb begins.
        FillRect(pictureDc, &span, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        DrawGlyph(Bitmap(kLeftThumbBitmap), pictureDc, bar->low, 0, kGlyphCopy);
        DrawGlyph(Bitmap(kRightThumbBitmap), pictureDc, bar->high + kThumbWidth, 0, kGlyphCopy);
        BitBlt(windowDc, 0, 0, w, h, pictureDc, 0, 0, SRCCOPY);
        // The picture must be out of the context before it is deleted, as GDI does not delete a
        // selected bitmap.
        SelectObject(pictureDc, previous);
    }
    if (picture) {
        DeleteObject(picture);
    }
    if (pictureDc) {
        DeleteDC(pictureDc);
    }
    if (!ReleaseDC(window, windowDc)) {
        ShowHostMessage("ERROR: Unable to release device context");
    }
}

ADMBoolean TrackRangeBar(ADMItemRef item, ADMTrackerRef tracker)
{
    if (!gData || !item || !tracker || !gData->adm.tracker) {
        return false;
    }
    const ADMItemSuite5* items = gData->adm.item;
    const ADMTrackerSuite1* trackers = gData->adm.tracker;
    auto* bar = static_cast<RangeBar*>(items->GetUserData(item));
    if (!bar) {
        return false;
    }
    ADMPoint point{};
    trackers->GetPoint(tracker, &point);
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    switch (trackers->GetAction(tracker)) {
    case kADMButtonDownAction: StartDrag(*bar, point.x, point.y, height); return true;
    case kADMMouseDragAction: MoveDrag(item, *bar, point.x, width); return true;
    case kADMButtonUpAction:
        bar->dragMode = kNoDrag;
        CallChangeProc(*bar);
        return true;
    default: return false;
    }
}
