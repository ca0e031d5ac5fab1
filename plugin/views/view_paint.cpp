/*
 * Draws the shared sunken edge and turns changes into repaints. Invalidating an item only asks for
 * a later paint, so RedrawWaveformView also sets the flag that makes the waveform view rebuild its
 * picture. No state is kept here between calls; item references and the flag live in gData.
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
    // Each rectangle is pushed past the picture so that only two of its four sides land on it:
    // with w 200 the right side here falls in column 200, outside.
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

void InvalidateMainItem(int32_t id)
{
    GlobalData& g = *gData;
    if (g.adm.item && id >= 0 && id < kItemSlots && g.dialogs.item[id]) {
        g.adm.item->Invalidate(g.dialogs.item[id]);
    }
}

void RedrawWaveformView()
{
    gData->view.needsRender = 1;
    InvalidateMainItem(kItemWaveformView);
}

int32_t PixelOf(double x)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined.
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
