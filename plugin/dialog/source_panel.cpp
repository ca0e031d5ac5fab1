/*
 * Creates the source panel from a table, puts a shared window procedure in front of its two popups
 * and reacts to changes of the span bar. The init procedures named in the table save each popup's
 * original window procedure in gData, and the shared procedure forwards to it after refreshing the
 * lists. Those saved pointers must stay valid for as long as the shared procedure is installed;
 * RestoreSourcePopups writes them back and clears them. The span bar refreshes the same lists by
 * its own path, then the in and out displays.
 */
#include "plugin/dialog/source_panel.h"

#include "plugin/core/global_data.h"
#include "plugin/dialog/dialog_events.h"
#include "plugin/dialog/dialog_items.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_selection.h"
#include "plugin/source/source_time.h"
#include "plugin/views/range_bar.h"

namespace {

// The source panel, in the order of the item ids.
const DialogItemRow kSourcePanel[] = {
    {153, kCheckBoxItem, {204, 22, 290, 38}, "Stereo Channel", nullptr, kNoUserData},
    {154, kTextItem, {30, 162, 276, 174}, kVersionNotice, nullptr, kNoUserData},
    {156, kCheckBoxItem, {204, 38, 290, 54}, "Mixed Channel", nullptr, kNoUserData},
    {159, kFrameItem, {2, 128, 290, 144}, "", InitRangeBar, kSpanBarData},
    {160, kTextItem, {212, 108, 284, 124}, "", nullptr, kNoUserData},
    {161, kTextItem, {64, 108, 136, 124}, "", nullptr, kNoUserData},
    {162, kTextItem, {212, 94, 284, 110}, "", nullptr, kNoUserData},
    {163, kTextItem, {64, 94, 136, 110}, "", nullptr, kNoUserData},
    {164, kButtonItem, {8, 146, 98, 162}, "Tactline", nullptr, kNoUserData},
    {165, kTextItem, {6, 20, 64, 36}, "Composition:", nullptr, kNoUserData},
    {166, kPopupItem, {64, 38, 204, 59}, "", InstallLayerPopup, kNoUserData},
    {167, kTextItem, {6, 38, 54, 54}, "Layer:", nullptr, kNoUserData},
    {168, kPopupItem, {64, 16, 204, 37}, "", InstallCompositionPopup, kNoUserData},
    {169, kTextItem, {156, 108, 212, 124}, "Compositon:", nullptr, kNoUserData},
    {170, kButtonItem, {100, 146, 190, 162}, "Reset  In/Out", nullptr, kNoUserData},
    {171, kTextItem, {8, 108, 64, 124}, "Composition:", nullptr, kNoUserData},
    {172, kTextItem, {8, 94, 48, 110}, "Layer:", nullptr, kNoUserData},
    {173, kTextItem, {156, 94, 188, 110}, "Layer:", nullptr, kNoUserData},
    {174, kFrameItem, {0, 78, 144, 126}, "In Point", nullptr, kNoUserData},
    {175, kFrameItem, {148, 78, 292, 126}, "Out Point", nullptr, kNoUserData},
    {176, kTextItem, {6, 60, 284, 74}, "", nullptr, kNoUserData},
    {177, kFrameItem, {0, 4, 292, 76}, "Source", nullptr, kNoUserData},
};

// Unit code of the four frame number displays.
constexpr ADMInt32 kFrameUnits = 11;

// Puts SourcePopupWindowProc in front of a popup's window and keeps the popup's own procedure.
void PlaceSourcePopupProc(ADMItemRef item, WNDPROC& saved)
{
    // Both popups report to the dialog's common event handler, so a choice made in them is handled
    // there and not in this panel.
    gData->adm.item->SetNotifyProc(item, MainDialogNotify);
    HWND window = gData->adm.item->GetWindowRef(item);
    // SetWindowLongA returns the procedure it replaces, which is the one to forward to. Install
    // only once per window before restoring: a second call would save SourcePopupWindowProc
    // itself, and forwarding would then call it without end.
    saved = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SourcePopupWindowProc)));
}

void RestorePopupProc(int32_t id, WNDPROC& saved)
{
    ADMItemRef item = gData->dialogs.item[id];
    // A null saved pointer means nothing was installed or it was already restored, so the window
    // is left alone.
    if (saved && item && gData->adm.item) {
        HWND window = gData->adm.item->GetWindowRef(item);
        if (window) {
            SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
        }
    }
    // Cleared even when the window is gone, so a second restore does nothing and no stale pointer
    // is kept.
    saved = nullptr;
}

}  // namespace

void BuildSourcePanel()
{
    // Must come first, since the lines below reach the new items through the dialogs.item table.
    CreateDialogItems(kSourcePanel);
    const ADMItemSuite5* items = gData->adm.item;
    ADMItemRef* item = gData->dialogs.item;
    items->SetBooleanValue(item[kItemStereoChannel], false);
    // The panel starts with the mixed rendering chosen and the stereo one not.
    items->SetBooleanValue(item[kItemMixedChannel], true);
    for (int32_t id :
         {kItemOutPointComp, kItemInPointComp, kItemOutPointLayer, kItemInPointLayer}) {
        items->SetUnits(item[id], kFrameUnits);
    }
}

ADMErr InstallCompositionPopup(ADMItemRef item)
{
    PlaceSourcePopupProc(item, gData->compositionPopupProc);
    return kADMNoErr;
}

ADMErr InstallLayerPopup(ADMItemRef item)
{
    PlaceSourcePopupProc(item, gData->layerPopupProc);
    return kADMNoErr;
}

LRESULT CALLBACK SourcePopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // One procedure serves both popups, so the window's control id tells them apart. Any id other
    // than the composition popup's is treated as the layer popup.
    const bool composition = GetWindowLongA(window, GWL_ID) == kItemCompositionPopup;
    // Read before the refill: a report during it must not change which procedure gets the message.
    WNDPROC saved = composition ? gData->compositionPopupProc : gData->layerPopupProc;
    // The refill happens before the press is forwarded, so the popup opens with current entries.
    // Pressing either popup refreshes both lists, compositions first and layers second.
    if (message == WM_LBUTTONDOWN) {
        FillCompositionList();
        FillLayerList(gData->dialogs.item[kItemLayerPopup]);
    }
    // The press is forwarded too, otherwise the popup would never open. Without a saved procedure
    // the message goes to the system's default handling.
    return saved ? CallWindowProcA(saved, window, message, wParam, lParam)
                 : DefWindowProcA(window, message, wParam, lParam);
}

void RestoreSourcePopups()
{
    RestorePopupProc(kItemCompositionPopup, gData->compositionPopupProc);
    RestorePopupProc(kItemLayerPopup, gData->layerPopupProc);
}

// While a thumb is dragged, dragMode is not 0 and each change refills only the layer list; a
// change outside a drag refills the composition list first.
void SpanBarChanged(RangeBar* bar)
{
    if (!bar || !gData->dialogs.mainDialog) {
        return;
    }
    // The composition list is left alone while a thumb is dragged.
    if (bar->dragMode == 0) {
        FillCompositionList();
    }
    // A false result means the chosen layer is no longer in the list. The in and out displays and
    // the estimate then keep their previous contents, as there is no layer to compute them for.
    if (FillLayerList(gData->dialogs.item[kItemLayerPopup])) {
        ShowInOutPoints();
        UpdateMemoryEstimate();
    }
}
