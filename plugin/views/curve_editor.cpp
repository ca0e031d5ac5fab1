#include "plugin/views/curve_editor.h"

#include <algorithm>
#include <cstring>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/views/glyphs.h"
#include "plugin/views/view_paint.h"

namespace {

// The curve leaves 20 pixels of the editor's width for its end handles.
constexpr int32_t kHandleRoom = 20;
constexpr int32_t kStartPoints = 5;
constexpr int32_t kMinPoints = 2;  // control points 1..n
// Points 0 and n + 1 are the curve's start and end, so two of the kCurvePoints places are kept for
// them.
constexpr int32_t kMaxPoints = kCurvePoints - 2;

constexpr int32_t kInnerHandleBitmap = 210;
constexpr int32_t kRightHandleBitmap = 211;
constexpr int32_t kLeftHandleBitmap = 212;
constexpr int32_t kHandleLift = 7;        // handles are drawn centred on their point's row
constexpr int32_t kInnerHandleShift = 2;  // and the thin inner handle on its grid line
constexpr int32_t kRightHandleInset = 7;

constexpr COLORREF kGridColour = RGB(20, 20, 20);
constexpr int32_t kCaptionWidth = 104;
constexpr int32_t kCaptionInset = 5;
constexpr int32_t kCaptionTop = 5;
constexpr int32_t kCaptionBottom = 25;

void DeletePicture(CurveEditorState& curve)
{
    if (curve.curvePicture) {
        DeleteObject(curve.curvePicture);
        // Cleared so that a second release does nothing and a later paint creates a new picture.
        curve.curvePicture = nullptr;
    }
}

HBITMAP Bitmap(int32_t id)
{
    return gData->resources.bitmaps[id - kFirstBitmapId];
}

bool HasValidChannel(const CurveEditorState& curve, int32_t c)
{
    // The channel is tested first because it indexes the arrays that follow. The spacing and the
    // height are divisors in TrackCurveEditor, so neither may be zero.
    return c >= 0 && c < kViewChannels && curve.pointCount[c] >= kMinPoints &&
           curve.pointCount[c] <= kMaxPoints && curve.pointSpacing[c] > 0.0f && curve.height > 0 &&
           curve.width > 0;
}

// The editor column of curve position d: fall-off curves run from the left edge, fade-in curves
// from the right.
int32_t ColumnOf(const CurveEditorState& curve, int32_t d)
{
    return curve.isFadeIn ? curve.width - d : d;
}

// The curve's row at value v, kept one row beyond either edge: rows further out draw nothing more.
int32_t RowOf(const CurveEditorState& curve, float v)
{
    // With a height of 100, 0.25 lies on row 25. The limits also keep DrawCurve from stepping
    // through long runs of rows outside the picture when a value is far out of range.
    return std::clamp(PixelOf(static_cast<double>(static_cast<float>(curve.height) * v)), -1,
                      curve.height);
}

void DrawCaption(HDC dc, const CurveEditorState& curve)
{
    HFONT font = gData->resources.viewFont;
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    RECT box = {curve.width - kCaptionWidth, kCaptionTop, curve.width - kCaptionInset,
                kCaptionBottom};
    DrawTextA(dc, curve.isFadeIn ? "FadeIn" : "FallOff", -1, &box, DT_LEFT | DT_NOPREFIX);
    if (previousFont) {
        SelectObject(dc, previousFont);
    }
}

// The curve as a line two pixels wide: each column joins its row to the previous one.
void DrawCurve(HDC dc, const CurveEditorState& curve, int32_t c, COLORREF colour)
{
    const float* values = curve.curve[c];
    const float span = static_cast<float>(curve.curveWidth);
    int32_t prevY = RowOf(curve, values[0]);
    SetPixel(dc, ColumnOf(curve, 0), prevY, colour);
    // Stops at curveWidth - 2 because each step also paints column d + 1.
    for (int32_t d = 1; d <= curve.curveWidth - 2; ++d) {
        const float f = static_cast<float>(d) / span * 100.0f;
        // f is the position in percent of the curve's width. With a curveWidth of 200, column 51
        // gives f = 25.5, so i is 25, t is 0.5 and the row lies halfway between values 25 and 26.
        // The cap on i keeps values[i + 1] inside the array at the far end.
        const int32_t i = std::min(static_cast<int32_t>(f), kCurveSteps - 2);
        const float t = f - static_cast<float>(i);
        const int32_t y = RowOf(curve, (1.0f - t) * values[i] + t * values[i + 1]);
        // Starting one row higher keeps a level stretch two pixels thick: with both rows at 40,
        // rows 39 and 40 are painted. On a steep stretch the loop fills the gap between the two
        // rows.
        for (int32_t yy = std::min(prevY, y) - 1; yy <= std::max(prevY, y); ++yy) {
            SetPixel(dc, ColumnOf(curve, d), yy, colour);
            SetPixel(dc, ColumnOf(curve, d + 1), yy, colour);
        }
        prevY = y;
    }
}

// The grid line and the handle of every control point, and the handles of the start and end
// points: 212 always marks the left edge and 211 the right edge, so the start point's handle is
// on the side the curve begins from.
void DrawHandles(HDC dc, const CurveEditorState& curve, int32_t c)
{
    const int32_t n = curve.pointCount[c];
    const float s = curve.pointSpacing[c];
    const int32_t* pointY = curve.pointY[c];
    HBRUSH grid = CreateSolidBrush(kGridColour);
    const int32_t leftPoint = curve.isFadeIn ? n + 1 : 0;
    const int32_t rightPoint = curve.isFadeIn ? 0 : n + 1;
    DrawGlyph(Bitmap(kLeftHandleBitmap), dc, 0, pointY[leftPoint] - kHandleLift, kGlyphCopy);
    for (int32_t d = 1; d <= n; ++d) {
        const float offset = static_cast<float>(d) * s;
        const int32_t x =
            curve.isFadeIn ? PixelOf(static_cast<double>(static_cast<float>(curve.width) - offset))
                           : PixelOf(static_cast<double>(offset));
        const RECT line = {x, 0, x + 1, curve.height};
        if (grid) {
            FillRect(dc, &line, grid);
        }
        const int32_t handleX =
            curve.isFadeIn
                ? curve.width - (PixelOf(static_cast<double>(offset)) + kInnerHandleShift)
                : PixelOf(static_cast<double>(offset)) - kInnerHandleShift;
        DrawGlyph(Bitmap(kInnerHandleBitmap), dc, handleX, pointY[d] - kHandleLift, kGlyphCopy);
    }
    DrawGlyph(Bitmap(kRightHandleBitmap), dc, curve.width - kRightHandleInset,
              pointY[rightPoint] - kHandleLift, kGlyphCopy);
    if (grid) {
        DeleteObject(grid);
    }
}

void RenderPicture(HDC windowDc, CurveEditorState& curve)
{
    const GlobalData& g = *gData;
    const int32_t c = g.activeChannel;
    HDC dc = CreateCompatibleDC(windowDc);
    if (!dc) {
        return;
    }
    HGDIOBJ previous = SelectObject(dc, curve.curvePicture);
    const RECT whole = {0, 0, curve.width, curve.height};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawCaption(dc, curve);
    // Without a usable channel the picture still gets its background, caption and border.
    if (HasValidChannel(curve, c)) {
        const COLORREF colour = g.trackColours[c * 2 + TrackColourColumn()];
        DrawCurve(dc, curve, c, colour);
        DrawHandles(dc, curve, c);
    }
    DrawSunkenBorder(dc, curve.width, curve.height);
    // The bitmap has to leave this device context before DrawCurveEditor can select it into
    // another one for copying.
    SelectObject(dc, previous);
    DeleteDC(dc);
}

}  // namespace

ADMErr InitCurveEditor(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    // The record must be attached to the item beforehand; without one the item is left as it is,
    // and no error is returned.
    auto* curve = static_cast<CurveEditorState*>(items->GetUserData(item));
    if (!curve) {
        return kADMNoErr;
    }
    curve->curveNeedsRender = 1;
    items->Enable(item, true);
    items->Show(item, false);
    items->SetDrawProc(item, DrawCurveEditor);
    items->SetTrackProc(item, TrackCurveEditor);
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    curve->width = bounds.right - bounds.left;
    curve->height = bounds.bottom - bounds.top;
    curve->curveWidth = curve->width - kHandleRoom;
    // Cleared before the counts are set, so no point starts with a stale row or level.
    std::memset(curve->pointY, 0, sizeof curve->pointY);
    std::memset(curve->pointLevel, 0, sizeof curve->pointLevel);
    for (int32_t c = 0; c < kViewChannels; ++c) {
        SetCurvePointCount(kStartPoints, c, *curve);
    }
    for (int32_t c = 0; c < kViewChannels; ++c) {
        ResetCurve(c, *curve);
    }
    return kADMNoErr;
}

void DrawCurveEditor(ADMItemRef item, ADMDrawerRef drawer)
{
    if (!gData || !item || !gData->adm.item || !gData->soundReady) {
        return;
    }
    const ADMItemSuite5* items = gData->adm.item;
    auto* curve = static_cast<CurveEditorState*>(items->GetUserData(item));
    HWND window = items->GetWindowRef(item);
    if (!curve || !window || curve->width <= 0 || curve->height <= 0) {
        return;
    }
    HDC dc = GetDC(window);
    if (!dc) {
        return;
    }
    if (!curve->curvePicture) {
        curve->curvePicture = CreateCompatibleBitmap(dc, curve->width, curve->height);
        // A new bitmap has undefined contents, so it must be rendered before its first copy. If
        // creation fails, the next paint tries again and sets the flag again.
        curve->curveNeedsRender = 1;
    }
    if (curve->curvePicture) {
        if (curve->curveNeedsRender) {
            RenderPicture(dc, *curve);
        }
        if (HDC pictureDc = CreateCompatibleDC(dc)) {
            HGDIOBJ previous = SelectObject(pictureDc, curve->curvePicture);
            BitBlt(dc, 0, 0, curve->width, curve->height, pictureDc, 0, 0, SRCCOPY);
            SelectObject(pictureDc, previous);
            DeleteDC(pictureDc);
        }
    }
    ReleaseViewSurface(window, dc);
    curve->curveNeedsRender = 0;
}

ADMBoolean TrackCurveEditor(ADMItemRef item, ADMTrackerRef tracker)
{
    if (!gData || !item || !tracker || !gData->adm.item || !gData->adm.tracker) {
        return false;
    }
    GlobalData& g = *gData;
    const ADMItemSuite5* items = g.adm.item;
    const ADMTrackerSuite1* trackers = g.adm.tracker;
    auto* curve = static_cast<CurveEditorState*>(items->GetUserData(item));
    const int32_t c = g.activeChannel;
    ADMPoint point{};
    trackers->GetPoint(tracker, &point);
    const ADMAction action = trackers->GetAction(tracker);
    const bool moves = action == kADMButtonDownAction || action == kADMMouseDragAction;
    if (moves && g.soundReady && curve && HasValidChannel(*curve, c)) {
        // The point of the column under the mouse: the nearest control point, point 0 left of
        // the first, and the end point n + 1 in the handle room past the curve.
        const int32_t n = curve->pointCount[c];
        // u is the distance from the edge where the curve begins, so both directions share the
        // arithmetic below. Adding one half picks the nearest point: with a spacing of 40, u = 50
        // gives 1.75 and point 1, while u = 19 gives 0.975 and point 0.
        const int32_t u = curve->isFadeIn ? curve->width - point.x : point.x;
        int32_t k = std::clamp(
            PixelOf(static_cast<double>(static_cast<float>(u) / curve->pointSpacing[c] + 0.5f)), 0,
            n);
        if (u > curve->curveWidth) {
            k = n + 1;
        }
        const int32_t y = std::clamp(static_cast<int32_t>(point.y), 0, curve->height);
        // Only the height is stored, so a drag never moves a point sideways. The row places the
        // handle, and the level is the same height as a fraction from 0 to 1.
        curve->pointY[c][k] = y;
        curve->pointLevel[c][k] = static_cast<float>(y) / static_cast<float>(curve->height);
        // The curve is rebuilt before the channel is reshaped and the views are redrawn, so that
        // they follow the moved point.
        BuildSmoothCurve(c, *curve);
        curve->curveNeedsRender = 1;
        items->Invalidate(item);
        ShapeChannel(c);
        RedrawWaveformView();
    }
    return items->DefaultTrack(item, tracker);
}

void ReleaseCurveEditors()
{
    DeletePicture(gData->fallOff);
    DeletePicture(gData->fadeIn);
}
