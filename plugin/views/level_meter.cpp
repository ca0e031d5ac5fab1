#include "plugin/views/level_meter.h"

#include <algorithm>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/views/glyphs.h"
#include "plugin/views/view_paint.h"

namespace {

// The handles take 21 pixels of the meter's height.
constexpr ADMInt32 kHandleRoom = 21;
constexpr int32_t kTopHandleBitmap = 205;
constexpr int32_t kBottomHandleBitmap = 202;
constexpr int32_t kHandleLeft = 1;
constexpr int32_t kHandleHeight = 10;  // rows of a handle that a press takes hold of, less one

// The scale: a white column with a black frame, 16 pixels in from the left, 15 from the right and
// 10 from the top and bottom; the bar fills its inside.
constexpr int32_t kScaleLeft = 16;
constexpr int32_t kScaleRight = 15;
constexpr int32_t kScaleEnd = 10;

enum MeterDrag : int32_t { kNoDrag = 0, kTopHandleDrag = 1, kBottomHandleDrag = 2 };

void DeletePicture(LevelRange& meter)
{
    if (meter.meterPicture) {
        DeleteObject(meter.meterPicture);
        meter.meterPicture = nullptr;
    }
}

HBITMAP Bitmap(int32_t id)
{
    return gData->resources.bitmaps[id - kFirstBitmapId];
}

bool IsChannel(int32_t c)
{
    return c >= 0 && c < kViewChannels;
}

// The handles are the user's only while the channel's range is "Manual" and the channel output
// is shown.
bool HandlesLive(int32_t c)
{
    const GlobalData& g = *gData;
    return IsChannel(c) && g.channels[c].manualRange && g.stageSelector == kStageOutput;
}

// The meter's stage of the channel at the current frame, or false when there is none.
bool CurrentValue(const LevelRange& meter, int32_t c, float& value)
{
    const AnalysisState& a = gData->analysis;
    const int32_t frame = gData->currentFrame.load();
    if (meter.meterStage >= kStages || !a.outputHandle) {
        return false;
    }
    const UnalignedFloat* values = a.trackValues[c][meter.meterStage];
    if (!values || frame < 0 || frame > a.frameCount) {
        return false;
    }
    value = values[frame];
    return true;
}

void Fill(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int stockBrush)
{
    const RECT r = {left, top, right, bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(stockBrush)));
}

void RenderPicture(HDC dc, const LevelRange& meter, int32_t w, int32_t h)
{
    const int32_t c = gData->activeChannel;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    const RECT whole = {0, 0, w, h};
    if (face) {
        FillRect(dc, &whole, face);
        DeleteObject(face);
    }
    const RECT scale = {kScaleLeft, kScaleEnd, w - kScaleRight, h - kScaleEnd};
    FillRect(dc, &scale, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &scale, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!IsChannel(c)) {
        return;
    }
    const int32_t mode = HandlesLive(c) ? kGlyphCopy : kGlyphDisabled;
    DrawGlyph(Bitmap(kTopHandleBitmap), dc, kHandleLeft, meter.handleTop[c], mode);
    DrawGlyph(Bitmap(kBottomHandleBitmap), dc, kHandleLeft, meter.handleBottom[c] + kHandleHeight,
              mode);
    float v = 0.0f;
    if (CurrentValue(meter, c, v)) {
        const int32_t left = kScaleLeft + 1;
        const int32_t right = w - kScaleRight - 1;
        const int32_t bottom = h - kScaleEnd - 1;
        Fill(dc, left, kScaleEnd + 1, right, bottom, WHITE_BRUSH);
        const int32_t top = PixelOf(static_cast<double>(
            static_cast<float>(bottom) - v * static_cast<float>(h - 2 * (kScaleEnd + 1))));
        Fill(dc, left, top, right, bottom, BLACK_BRUSH);
    }
}

// Draws the meter into its picture, creating the picture on first use, and copies it to the
// meter's window.
void PaintMeter(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    auto* meter = static_cast<LevelRange*>(items->GetUserData(item));
    HWND window = items->GetWindowRef(item);
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    const int32_t w = bounds.right - bounds.left;
    const int32_t h = bounds.bottom - bounds.top;
    if (!meter || !window || w <= 0 || h <= 0) {
        return;
    }
    HDC windowDc = GetDC(window);
    if (!windowDc) {
        return;
    }
    if (!meter->meterPicture) {
        meter->meterPicture = CreateCompatibleBitmap(windowDc, w, h);
    }
    HDC dc = meter->meterPicture ? CreateCompatibleDC(windowDc) : nullptr;
    if (dc) {
        HGDIOBJ previous = SelectObject(dc, meter->meterPicture);
        RenderPicture(dc, *meter, w, h);
        BitBlt(windowDc, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    ReleaseViewSurface(window, windowDc);
}

// The channel's levels from its handles: a row r stands for level (handleMax - r) / handleMax.
void ApplyHandles(LevelRange& meter, int32_t c)
{
    const float max = static_cast<float>(meter.handleMax);
    meter.topLevel[c] = (max - static_cast<float>(meter.handleTop[c])) / max;
    meter.bottomLevel[c] = (max - static_cast<float>(meter.handleBottom[c])) / max;
    meter.levelSpan[c] = meter.topLevel[c] - meter.bottomLevel[c];
    meter.rangeNarrowed[c] = meter.bottomLevel[c] != 0.0f || meter.topLevel[c] != 1.0f;
}

void StartDrag(LevelRange& meter, int32_t c, int32_t y)
{
    if (meter.handleTop[c] <= y && y <= meter.handleTop[c] + kHandleHeight) {
        meter.meterDragMode = kTopHandleDrag;
        meter.meterGrabOffset = y - meter.handleTop[c];
    } else if (meter.handleBottom[c] + kHandleHeight <= y &&
               y <= meter.handleBottom[c] + 2 * kHandleHeight) {
        meter.meterDragMode = kBottomHandleDrag;
        meter.meterGrabOffset = y - meter.handleBottom[c];
    } else {
        meter.meterDragMode = kNoDrag;
    }
}

// Follows the mouse with the handle taken hold of: the top handle stays at or below row 0 and
// never passes the bottom one, which stays at or above handleMax. Every move reshapes the channel.
void MoveDrag(ADMItemRef item, LevelRange& meter, int32_t c, int32_t y)
{
    const int32_t v = y - meter.meterGrabOffset;
    if (meter.meterDragMode == kTopHandleDrag) {
        meter.handleTop[c] = v < meter.handleBottom[c] ? std::max(v, 0) : meter.handleBottom[c];
        PaintMeter(item);
    } else if (meter.meterDragMode == kBottomHandleDrag) {
        meter.handleBottom[c] =
            v > meter.handleTop[c] ? std::min(v, meter.handleMax) : meter.handleTop[c];
        PaintMeter(item);
    }
    ApplyHandles(meter, c);
    gData->view.needsRender = 1;
    ShapeChannel(c);
    InvalidateDialogItem(kItemWaveformView);
}

}  // namespace

ADMErr InitLevelMeter(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    auto* meter = static_cast<LevelRange*>(items->GetUserData(item));
    if (!meter) {
        return kADMNoErr;
    }
    items->SetDrawProc(item, DrawLevelMeter);
    items->SetTrackProc(item, TrackLevelMeter);
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    meter->handleMax = bounds.bottom - bounds.top - kHandleRoom;
    ResetLevelRange(*meter);
    return kADMNoErr;
}

void ResetLevelRange(LevelRange& meter)
{
    for (int32_t c = 0; c < kViewChannels; ++c) {
        meter.handleTop[c] = 0;
        meter.handleBottom[c] = meter.handleMax;
        meter.topLevel[c] = 1.0f;
        meter.bottomLevel[c] = 0.0f;
        meter.levelSpan[c] = 1.0f;
        meter.rangeNarrowed[c] = 0;
    }
    meter.meterDragMode = kNoDrag;
}

void DrawLevelMeter(ADMItemRef item, ADMDrawerRef drawer)
{
    if (!gData || !item || !gData->adm.item || !gData->soundReady) {
        return;
    }
    PaintMeter(item);
}

ADMBoolean TrackLevelMeter(ADMItemRef item, ADMTrackerRef tracker)
{
    if (!gData || !item || !tracker || !gData->adm.item || !gData->adm.tracker) {
        return false;
    }
    GlobalData& g = *gData;
    const int32_t c = g.activeChannel;
    auto* meter = static_cast<LevelRange*>(g.adm.item->GetUserData(item));
    if (!meter || !g.soundReady || !HandlesLive(c) || meter->handleMax <= 0) {
        return false;
    }
    ADMPoint point{};
    g.adm.tracker->GetPoint(tracker, &point);
    switch (g.adm.tracker->GetAction(tracker)) {
    case kADMButtonDownAction: StartDrag(*meter, c, point.y); return true;
    case kADMMouseDragAction: MoveDrag(item, *meter, c, point.y); return true;
    case kADMButtonUpAction:
        meter->meterDragMode = kNoDrag;
        g.adm.item->Invalidate(item);
        return true;
    default: return false;
    }
}

void ReleaseLevelMeters()
{
    DeletePicture(gData->positiveMeter);
    DeletePicture(gData->negativeMeter);
}
