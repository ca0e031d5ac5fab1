#include "plugin/views/spectrum_display.h"

#include "plugin/core/global_data.h"

ADMErr InitSpectrumDisplay(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    GlobalData& g = *gData;
    // 1. to 3.
    g.spectrumNeedsRender = 1;
    items->Enable(item, true);
    items->SetDrawProc(item, DrawSpectrumDisplay);
    // 4.
    HWND window = items->GetWindowRef(item);
    g.spectrumPreviousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SpectrumWindowProc)));
    return kADMNoErr;
}

void DrawSpectrumDisplay(ADMItemRef item, ADMDrawerRef drawer) {}

LRESULT CALLBACK SpectrumWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = gData->spectrumPreviousWindowProc;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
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
