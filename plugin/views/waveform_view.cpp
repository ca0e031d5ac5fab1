#include "plugin/views/waveform_view.h"

#include <cmath>

#include "plugin/core/global_data.h"
#include "plugin/source/source_time.h"

ADMErr InstallWaveformView(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    WaveformViewState& view = gData->view;
    // 1. to 3.
    items->Enable(item, true);
    items->SetDrawProc(item, RenderWaveformView);
    HWND window = items->GetWindowRef(item);
    view.previousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&WaveformViewProc)));
    // 4.
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    view.viewWidth = bounds.right - bounds.left;
    // 5. to 7.
    view.needsRender = 1;
    view.currentPoint.store(-1);
    ShowCurrentPointTime();
    return kADMNoErr;
}

void RenderWaveformView(ADMItemRef item, ADMDrawerRef drawer) {}

LRESULT CALLBACK WaveformViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = gData->view.previousWindowProc;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}

void ApplyZoomBarToView(RangeBar* bar)
{
    GlobalData& g = *gData;
    if (!bar || bar->max <= 0) {
        return;
    }
    const double total = g.samples.sampleCount;
    const double max = bar->max;
    g.view.viewLength = static_cast<int32_t>(std::trunc(total * (bar->high - bar->low) / max + 0.5));
    g.view.viewStart = static_cast<int32_t>(std::trunc(total * bar->low / max + 0.5));
    g.view.needsRender = 1;
    if (g.adm.item && g.dialogs.item[kItemWaveformView]) {
        g.adm.item->Invalidate(g.dialogs.item[kItemWaveformView]);
    }
}

void ReleaseWaveformView()
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    if (view.picture) {
        DeleteObject(view.picture);
        view.picture = nullptr;
    }
    ADMItemRef item = g.dialogs.item[kItemWaveformView];
    if (view.previousWindowProc && item && g.adm.item) {
        HWND window = g.adm.item->GetWindowRef(item);
        if (window) {
            SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(view.previousWindowProc));
        }
    }
    view.previousWindowProc = nullptr;
}
