#include "plugin/views/spectrum_display.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/views/view_paint.h"
#include "plugin/views/waveform_view.h"

namespace {

constexpr int32_t kGridLineLift = 30;  // grid lines are this much lighter than the background
constexpr int32_t kPeakFall = 5;       // pixels a falling peak drops per paint while playing
constexpr int32_t kBarFloor = 2;       // bars end two rows above the bottom edge

enum MaskPaint : uint8_t { kPaintEmpty = 0, kPaintPositive = 1, kPaintNegative = 2 };

bool IsChannel(int32_t c)
{
    return c >= 0 && c < kChannels;
}

// The display's geometry from the item's bounds: the size and the cell size of the grid.
void ComputeGeometry(ADMItemRef item)
{
    GlobalData& g = *gData;
    ADMRect bounds{};
    g.adm.item->GetBoundsRect(item, &bounds);
    g.spectrumWidth = bounds.right - bounds.left;
    g.spectrumHeight = bounds.bottom - bounds.top;
    g.cellWidth = g.spectrumWidth / kSpectrumColumns;
    g.cellHeight = g.spectrumHeight / kSpectrumRows;
}

bool HasGrid()
{
    const GlobalData& g = *gData;
    return g.cellWidth > 0 && g.cellHeight > 0 && g.spectrumWidth > 0 && g.spectrumHeight > 0;
}

// The background: grey rising from 100 at the top towards 200 at the bottom, grid lines 30
// lighter, with the red part taken down from about 20 at the left edge to almost 100 at the right.
// The colour word is taken down as a number, in double precision, as the red part is its lowest
// byte. The pixels are the same for every picture of one size and grid, so they are computed
// once and kept until the display's geometry changes.
void DrawBackground(HDC dc)
{
    const GlobalData& g = *gData;
    const int32_t w = g.spectrumWidth;
    const int32_t h = g.spectrumHeight;
    struct Background {
        int32_t width = 0;
        int32_t height = 0;
        int32_t cellWidth = 0;
        int32_t cellHeight = 0;
        std::vector<uint32_t> pixels;
    };
    static Background kept;
    if (kept.width != w || kept.height != h || kept.cellWidth != g.cellWidth ||
        kept.cellHeight != g.cellHeight || kept.pixels.empty()) {
        kept = Background{w, h, g.cellWidth, g.cellHeight, {}};
        kept.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t lift =
                    (y % g.cellHeight == 0 || x % g.cellWidth == 0) ? kGridLineLift : 0;
                const int32_t k = PixelOf(y * 100.0 / h + 100.0 + lift);
                const double grey = static_cast<double>(RGB(k, k, k));
                const double shade = static_cast<double>(x) / w * 80.0 + 20.0;
                kept.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) +
                            static_cast<size_t>(x)] =
                    DibPixel(static_cast<COLORREF>(PixelOf(grey - shade)));
            }
        }
    }
    SetPixelBlock(dc, 0, 0, w, h, kept.pixels);
}

// The active channel's painted cells: a positive cell white in a black frame, a negative one
// black. Row r from the top is mask level 49 - r.
void DrawCells(HDC dc)
{
    const GlobalData& g = *gData;
    const int32_t c = g.activeChannel;
    if (!IsChannel(c)) {
        return;
    }
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const int32_t cw = g.cellWidth;
    const int32_t ch = g.cellHeight;
    for (int32_t r = 0; r < kSpectrumRows; ++r) {
        for (int32_t col = 0; col < kSpectrumColumns; ++col) {
            const uint8_t v = g.bandMask[c][col][kSpectrumRows - 1 - r];
            if (v != kPaintPositive && v != kPaintNegative) {
                continue;
            }
            const RECT cell = {cw * col, ch * r, cw * (col + 1) + 1, ch * (r + 1) + 1};
            FillRect(dc, &cell, black);
            if (v == kPaintPositive) {
                const RECT inside = {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
                FillRect(dc, &inside, white);
            }
        }
    }
}

// Redraws the picture of background and cells, replacing the old one.
void RenderPicture(HDC windowDc)
{
    GlobalData& g = *gData;
    const int32_t w = g.spectrumWidth;
    const int32_t h = g.spectrumHeight;
    if (g.spectrumPicture) {
        DeleteObject(g.spectrumPicture);
        g.spectrumPicture = nullptr;
    }
    g.spectrumPicture = CreateCompatibleBitmap(windowDc, w, h);
    HDC dc = g.spectrumPicture ? CreateCompatibleDC(windowDc) : nullptr;
    if (!dc) {
        return;
    }
    HGDIOBJ previous = SelectObject(dc, g.spectrumPicture);
    const RECT whole = {0, 0, w, h};
    FrameRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawBackground(dc);
    DrawCells(dc);
    DrawSunkenBorder(dc, w, h);
    SelectObject(dc, previous);
    DeleteDC(dc);
}

// The spectrum of the current frame as inverted bars: with falling peaks while playing, exactly
// while paused or positioned, none while stopped. A frame outside the analysed ones shows none.
void DrawBars(HDC dc)
{
    GlobalData& g = *gData;
    const int32_t c = g.activeChannel;
    const int32_t state = g.transportState.load();
    const AnalysisState& a = g.analysis;
    const int32_t frame = g.currentFrame.load();
    if (!IsChannel(c) || (state != kTransportPlaying && state != kTransportPaused)) {
        return;
    }
    const int32_t input =
        g.channels[c].input < kPlanes ? int32_t{g.channels[c].input} : kPlaneMixed;
    const float* plane = a.spectrumPlanes[input];
    if (!plane || !a.outputHandle || frame < 0 || frame >= a.frameCount) {
        return;
    }
    const int32_t h = g.spectrumHeight;
    const int32_t highest = h - kBarFloor;
    const float* row = plane + static_cast<ptrdiff_t>(frame) * kBands;
    for (int32_t b = 0; b < kSpectrumColumns; ++b) {
        int32_t level =
            PixelOf(static_cast<double>(row[b] * g.channelGain[c] / static_cast<float>(h) + 0.5f));
        if (state == kTransportPlaying) {
            int32_t& peak = g.peakLevel[b];
            if (level < peak) {
                peak = std::max(peak - kPeakFall, 0);
            } else {
                peak = level;
            }
            peak = std::min(peak, highest);
            level = peak;
        } else {
            level = std::min(level, highest);
        }
        const RECT bar = {g.cellWidth * b, h - std::max(level, kBarFloor), g.cellWidth * (b + 1),
                          highest};
        InvertRect(dc, &bar);
    }
}

// The drag rectangle between the anchor and the last point, drawn by inversion: a second drawing
// erases it.
void DrawDragRectangle(HDC dc)
{
    const GlobalData& g = *gData;
    const RECT r = {std::min(g.spectrumAnchor.x, g.spectrumLastPoint.x),
                    std::min(g.spectrumAnchor.y, g.spectrumLastPoint.y),
                    std::max(g.spectrumAnchor.x, g.spectrumLastPoint.x),
                    std::max(g.spectrumAnchor.y, g.spectrumLastPoint.y)};
    DrawFocusRect(dc, &r);
}

void ToggleDragRectangle(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc) {
        return;
    }
    DrawDragRectangle(dc);
    ReleaseViewSurface(window, dc);
}

int32_t Clamped(int32_t v, int32_t last)
{
    return std::clamp(v, 0, last);
}

// What a released button paints: the left button the positive area, the right button clears, the
// middle button the negative area, which only a channel with a manual range may have.
uint8_t PaintOfButton(UINT message)
{
    const GlobalData& g = *gData;
    switch (message) {
    case WM_LBUTTONUP: return kPaintPositive;
    case WM_MBUTTONUP:
        return g.channels[g.activeChannel].manualRange ? kPaintNegative : kPaintEmpty;
    default: return kPaintEmpty;
    }
}

// Paints the cells between two points, both taken to the grid, with one value.
void PaintCells(ShortPoint from, ShortPoint to, uint8_t value)
{
    GlobalData& g = *gData;
    const int32_t c0 = Clamped(std::min(from.x, to.x) / g.cellWidth, kSpectrumColumns - 1);
    const int32_t c1 = Clamped(std::max(from.x, to.x) / g.cellWidth, kSpectrumColumns - 1);
    const int32_t r0 = Clamped(std::min(from.y, to.y) / g.cellHeight, kSpectrumRows - 1);
    const int32_t r1 = Clamped(std::max(from.y, to.y) / g.cellHeight, kSpectrumRows - 1);
    for (int32_t col = c0; col <= c1; ++col) {
        for (int32_t r = r0; r <= r1; ++r) {
            g.bandMask[g.activeChannel][col][kSpectrumRows - 1 - r] = value;
        }
    }
}

// A released button applies its paint: to the cell under the point after a click, to every cell
// of the rectangle as it was last drawn after a drag. The channel's track is switched on so that
// the change is seen; the next paint rebuilds the cells and recomputes the channel.
void ApplyRelease(HWND window, UINT message, ShortPoint point)
{
    GlobalData& g = *gData;
    const int32_t c = g.activeChannel;
    const uint8_t value = PaintOfButton(message);
    if (ADMItemRef box = g.view.trackBoxes[c]) {
        g.adm.item->SetBooleanValue(box, true);
    }
    if (!g.spectrumDragging) {
        PaintCells(point, point, value);
    } else {
        // The cells the drawn rectangle shows, however far the release lies from its last move.
        ShortPoint end = point;
        if (g.spectrumLastPoint.x != -1) {
            ToggleDragRectangle(window);
            end = g.spectrumLastPoint;
        }
        PaintCells(g.spectrumAnchor, end, value);
        ShapeChannel(c);
    }
    g.spectrumLastPoint.x = -1;
    g.spectrumDragging = 0;
    g.spectrumNeedsRender = 1;
    InvalidateDialogItem(kItemSpectrum);
}

ShortPoint PointOf(LPARAM lParam)
{
    return {static_cast<int16_t>(GET_X_LPARAM(lParam)), static_cast<int16_t>(GET_Y_LPARAM(lParam))};
}

}  // namespace

ADMErr InitSpectrumDisplay(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    GlobalData& g = *gData;
    g.spectrumNeedsRender = 1;
    items->Enable(item, true);
    items->SetDrawProc(item, DrawSpectrumDisplay);
    HWND window = items->GetWindowRef(item);
    g.spectrumPreviousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SpectrumWindowProc)));
    return kADMNoErr;
}

void DrawSpectrumDisplay(ADMItemRef item, ADMDrawerRef drawer)
{
    if (!gData || !item || !gData->adm.item) {
        return;
    }
    GlobalData& g = *gData;
    ComputeGeometry(item);
    if (!g.soundReady || !HasGrid()) {
        return;
    }
    HWND window = g.adm.item->GetWindowRef(item);
    HDC dc = window ? GetDC(window) : nullptr;
    if (!dc) {
        return;
    }
    if (g.spectrumNeedsRender || !g.spectrumPicture) {
        g.spectrumNeedsRender = 0;
        BuildCellList();
        RecomputeActiveChannel();
        RenderPicture(dc);
    }
    if (HDC pictureDc = g.spectrumPicture ? CreateCompatibleDC(dc) : nullptr) {
        HGDIOBJ previous = SelectObject(pictureDc, g.spectrumPicture);
        BitBlt(dc, 0, 0, g.spectrumWidth, g.spectrumHeight, pictureDc, 0, 0, MERGECOPY);
        SelectObject(pictureDc, previous);
        DeleteDC(pictureDc);
    }
    DrawBars(dc);
    // The copy of the picture covered a drag rectangle that is still shown: draw it again.
    if (g.spectrumLastPoint.x != -1) {
        DrawDragRectangle(dc);
    }
    ReleaseViewSurface(window, dc);
}

LRESULT CALLBACK SpectrumWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!gData) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    GlobalData& g = *gData;
    WNDPROC previous = g.spectrumPreviousWindowProc;
    const LRESULT result = previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                                    : DefWindowProcA(window, message, wParam, lParam);
    if (!g.soundReady || !g.adm.item || !IsChannel(g.activeChannel) || !HasGrid()) {
        return result;
    }
    const ShortPoint point = PointOf(lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        if (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) {
            g.spectrumDragging = 1;
            if (g.spectrumLastPoint.x != -1) {
                ToggleDragRectangle(window);
            }
            g.spectrumLastPoint = point;
            ToggleDragRectangle(window);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // A rectangle left from a drag whose release never came goes first.
        if (g.spectrumLastPoint.x != -1) {
            ToggleDragRectangle(window);
        }
        g.spectrumAnchor = point;
        g.spectrumDragging = 0;
        g.spectrumLastPoint.x = -1;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: ApplyRelease(window, message, point); break;
    default: break;
    }
    return result;
}

void ReleaseSpectrumDisplay()
{
    GlobalData& g = *gData;
    if (g.spectrumPicture) {
        DeleteObject(g.spectrumPicture);
        g.spectrumPicture = nullptr;
    }
    ADMItemRef item = g.dialogs.item[kItemSpectrum];
    if (g.spectrumPreviousWindowProc && item && g.adm.item) {
        HWND window = g.adm.item->GetWindowRef(item);
        if (window) {
            SetWindowLongA(window, GWL_WNDPROC,
                           reinterpret_cast<LONG_PTR>(g.spectrumPreviousWindowProc));
        }
    }
    g.spectrumPreviousWindowProc = nullptr;
}
