#include "plugin/dialog/dialog_events.h"

#include "plugin/analysis/output.h"
#include "plugin/core/global_data.h"
#include "plugin/dialog/main_dialog.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/dialog/tactline_load.h"
#include "plugin/keyframes/keyframe_creation.h"
#include "plugin/keyframes/stream_window.h"
#include "plugin/playback/playback.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_selection.h"
#include "plugin/source/source_time.h"

namespace {

bool IsOn(ADMItemRef item)
{
    return item && gData->adm.item->GetBooleanValue(item);
}

bool HasChosenEntry(ADMItemRef popup)
{
    const ToolkitSuites& adm = gData->adm;
    ADMListRef list = popup ? adm.item->GetList(popup) : nullptr;
    return list && adm.list->GetActiveEntry(list);
}

// "Reset  In/Out": the span follows the layer again.
void ResetInOutPressed()
{
    ReadLayerSource();
    if (HasChosenEntry(gData->dialogs.item[kItemLayerPopup])) {
        ResetInOut();
        UpdateMemoryEstimate();
    }
}

// "Stop Tactline": back to the source layout; the analysis data stays until the next analysis.
void StopTactlinePressed()
{
    GlobalData& g = *gData;
    g.soundReady = 0;
    // The device stops reading the sample buffer before the buffer goes.
    EndPlayback();
    UnloadClip();
    ShowWorkPanel(false);
    ShowSourcePanel(true);
    if (g.streams.selectionWindow) {
        g.adm.dialog->Show(g.streams.selectionWindow, false);
    }
}

// "Stereo Channel" or "Mixed Channel": loading needs at least one rendering.
void ChannelBoxChanged()
{
    ADMItemRef* item = gData->dialogs.item;
    const bool any = IsOn(item[kItemStereoChannel]) || IsOn(item[kItemMixedChannel]);
    gData->adm.item->Enable(item[kItemLoad], any);
    UpdateMemoryEstimate();
}

// The composition popup: its choice becomes the remembered one, and the layers follow it.
void CompositionChosen(ADMItemRef popup)
{
    const ToolkitSuites& adm = gData->adm;
    ADMListRef list = adm.item->GetList(popup);
    ADMEntryRef chosen = list ? adm.list->GetActiveEntry(list) : nullptr;
    if (list) {
        adm.list->SetUserData(list, chosen ? adm.entry->GetUserData(chosen) : nullptr);
    }
    FillLayerList(gData->dialogs.item[kItemLayerPopup]);
    ReadLayerSource();
    UpdateMemoryEstimate();
}

void LayerChosen()
{
    if (ReadLayerSource()) {
        ResetInOut();
        ShowInOutPoints();
        UpdateMemoryEstimate();
    }
}

}  // namespace

void MainDialogNotify(ADMItemRef item, ADMNotifierRef notifier)
{
    if (!gData) {
        return;
    }
    GlobalData& g = *gData;
    const ToolkitSuites& adm = g.adm;
    ADMItemRef* items = g.dialogs.item;
    if (!item || !adm.item) {
        return;
    }
    // 1. Leaving a "pts." field is not a change of its number.
    if (notifier && adm.notifier->IsNotifierType(notifier, kADMDeactivateTextNotifier) &&
        (item == items[kItemFadeInPoints] || item == items[kItemFallOffPoints])) {
        return;
    }
    // 2. The item's own work. The work panel's branches are added with the work they drive.
    if (item == items[kItemResetInOut]) {
        ResetInOutPressed();
    } else if (item == items[kItemModePopup]) {
        ShowModePanel(adm.item->GetIntValue(item));
    } else if (item == items[kItemStopTactline]) {
        StopTactlinePressed();
    } else if (item == items[kItemStereoChannel] || item == items[kItemMixedChannel]) {
        ChannelBoxChanged();
    } else if (item == items[kItemCompositionPopup]) {
        CompositionChosen(item);
    } else if (item == items[kItemLayerPopup]) {
        LayerChosen();
    } else if (item == items[kItemLoad]) {
        LoadAndAnalyse();
    } else if (item == items[kItemSelectStream]) {
        OpenStreamSelection();
    } else if (item == items[kItemCreateKeyframes]) {
        CreateKeyframes();
    }
    // 3.
    if (IsOn(items[kItemShowKeyframeOut])) {
        ComputeKeyframeOutput(true);
        g.view.needsRender = 1;
        if (items[kItemWaveformView]) {
            adm.item->Invalidate(items[kItemWaveformView]);
        }
    }
}
