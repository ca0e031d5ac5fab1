#include "plugin/dialog/dialog_events.h"

#include "plugin/analysis/output.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/dialog/channel_controls.h"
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
    if (HasChosenEntry(DialogItem(kItemLayerPopup))) {
        ResetInOut();
        UpdateMemoryEstimate();
    }
}

// A "Use Streams Current Value" box: the mode's starting value comes from the stream itself, so
// its field is disabled and reads 0 while the box is on.
void UseCurrentValueChanged(ADMItemRef box, int32_t startField)
{
    const bool on = IsItemOn(box);
    SetItemEnabled(startField, !on);
    if (on) {
        SetItemIntValue(startField, 0);
    }
}

// "Play": starts playing when nothing plays; during a playback it asks the monitor to pause. The
// pause replaces a "play" request in one step, so that a monitor ending its region meanwhile
// (which stores "stop") is seen: the press then starts a new playback instead of leaving a pause
// request that no monitor will honour.
void PlayPressed()
{
    PlaybackState& p = gData->playback;
    uint8_t request = kPlayRequestPlay;
    if (p.playRequest.compare_exchange_strong(request, kPlayRequestPause)) {
        return;
    }
    if (request == kPlayRequestStop) {
        StartPlayback();
    }
}

// "Stop": with nothing playing it clears the current point and the in/out range; during a playback
// it asks the monitor to stop, and the in/out range goes.
void StopPressed()
{
    GlobalData& g = *gData;
    if (g.playback.playRequest.load() == kPlayRequestStop) {
        g.view.currentPoint.store(-1);
        ShowCurrentPointTime();
        g.transportState.store(kTransportStopped);
        g.spectrumNeedsRender = 1;
        g.view.inOutActive = 0;
        ComputeKeyframeOutput(true);
        RedrawWaveformView();
        InvalidateDialogItem(kItemSpectrum);
        ShowInOutRangeTime();
    } else {
        g.playback.playRequest.store(kPlayRequestStop);
        g.view.inOutActive = 0;
        ShowInOutRangeTime();
        ComputeKeyframeOutput(true);
        g.view.needsRender = 1;
        InvalidateDialogItem(kItemSpectrum);
    }
}

// "Stop Tactline": back to the source layout; the analysis data stays until the next analysis.
void StopTactlinePressed()
{
    GlobalData& g = *gData;
    AbandonSound(AnalysisAfterAbandon::kKeep);
    if (g.streams.selectionWindow) {
        g.adm.dialog->Show(g.streams.selectionWindow, false);
    }
}

// "Stereo Channel" or "Mixed Channel": loading needs at least one rendering.
void ChannelBoxChanged()
{
    SetItemEnabled(kItemLoad, RenderingChosen());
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
    FillLayerList(DialogItem(kItemLayerPopup));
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

// "Show Keyframe Out": the keyframe output track and its "Scale" box come and go together.
void ShowKeyframeOutChanged(ADMItemRef box)
{
    GlobalData& g = *gData;
    SetItemEnabled(kItemScale, IsItemOn(box));
    ComputeKeyframeOutput(true);
    g.view.needsRender = 1;
    g.fadeIn.curveNeedsRender = 1;
    g.fallOff.curveNeedsRender = 1;
    if (g.dialogs.mainDialog && g.adm.dialog) {
        g.adm.dialog->Relayout(g.dialogs.mainDialog);
    }
}

void ScaleChanged()
{
    ComputeKeyframeOutput(true);
    RedrawWaveformView();
}

// "Create Keyframes": the output in the mode's own units is written, then it is back on the 0 to 1
// scale the waveform view shows. A creation that stopped early leaves the output in the mode's
// units, as the keyframe output track is computed again after every item's work anyway.
void CreateKeyframesPressed()
{
    ComputeKeyframeOutput(false);
    if (CreateKeyframes()) {
        ComputeKeyframeOutput(true);
    }
}

// The item's own work, found by comparing the item with the stored references in this order.
// Returns false when the work ended early, so that the keyframe output is left as it is.
bool DoItemWork(ADMItemRef item)
{
    GlobalData& g = *gData;
    auto is = [item](int32_t id) { return item == DialogItem(id); };
    if (is(kItemRangePopup)) {
        RangeChosen(item);
    } else if (is(kItemResetInOut)) {
        ResetInOutPressed();
    } else if (is(kItemModePopup)) {
        ShowModePanel(ItemIntValue(item));
    } else if (is(kItemFallOffLength)) {
        CurveLengthChanged(item, g.fallOff);
    } else if (is(kItemFadeInLength)) {
        CurveLengthChanged(item, g.fadeIn);
    } else if (is(kItemWaveBrightness) || is(kItemWaveform)) {
        RedrawWaveformView();
    } else if (is(kItemImpulseMode)) {
        ImpulseModeChanged(item);
    } else if (is(kItemValueUseCurrent)) {
        UseCurrentValueChanged(item, kItemValueStart);
    } else if (item == g.dialogs.speedModeUseCurrent) {
        UseCurrentValueChanged(item, kItemSpeedStart);
    } else if (is(kItemBalanceSlider)) {
        BalanceChanged(item);
    } else if (is(kItemFallOffEnable)) {
        CurveEnableChanged(item, g.fallOff);
    } else if (is(kItemFadeInEnable)) {
        CurveEnableChanged(item, g.fadeIn);
    } else if (is(kItemSmootherSlider)) {
        SmootherChanged(item);
    } else if (is(kItemFallOffReset)) {
        CurveResetPressed(g.fallOff, kItemFallOffEditor);
    } else if (is(kItemFadeInReset)) {
        CurveResetPressed(g.fadeIn, kItemFadeInEditor);
    } else if (is(kItemCurveToggle)) {
        CurveTogglePressed(item);
    } else if (is(kItemLoad)) {
        return LoadAndAnalyse();
    } else if (is(kItemAmplitudeSlider)) {
        AmplitudeChanged(item);
    } else if (is(kItemSelectStream)) {
        OpenStreamSelection();
    } else if (is(kItemPlay)) {
        PlayPressed();
    } else if (is(kItemStop)) {
        StopPressed();
    } else if (is(kItemStopTactline)) {
        StopTactlinePressed();
    } else if (is(kItemStereoChannel) || is(kItemMixedChannel)) {
        ChannelBoxChanged();
    } else if (is(kItemFallOffPoints)) {
        PointCountChanged(item, g.fallOff, kItemFallOffEditor);
    } else if (is(kItemPositiveSolo)) {
        SoloChanged(item, kStagePositive);
    } else if (is(kItemNegativeSolo)) {
        SoloChanged(item, kStageNegative);
    } else if (is(kItemFadeInPoints)) {
        PointCountChanged(item, g.fadeIn, kItemFadeInEditor);
    } else if (is(kItemCompositionPopup)) {
        CompositionChosen(item);
    } else if (is(kItemLayerPopup)) {
        LayerChosen();
    } else if (is(kItemShowKeyframeOut)) {
        ShowKeyframeOutChanged(item);
    } else if (is(kItemScale)) {
        ScaleChanged();
    } else if (is(kItemImpulseOnly)) {
        ImpulseOnlyChanged(item);
    } else if (is(kItemImpulseMax)) {
        ImpulseMaxChanged(item);
    } else if (is(kItemCreateKeyframes)) {
        CreateKeyframesPressed();
    }
    return true;
}

}  // namespace

void MainDialogNotify(ADMItemRef item, ADMNotifierRef notifier)
{
    if (!gData) {
        return;
    }
    GlobalData& g = *gData;
    const ToolkitSuites& adm = g.adm;
    if (!item || !adm.item) {
        return;
    }
    // Leaving a "pts." field is not a change of its number.
    if (notifier && adm.notifier->IsNotifierType(notifier, kADMDeactivateTextNotifier) &&
        (item == DialogItem(kItemFadeInPoints) || item == DialogItem(kItemFallOffPoints))) {
        return;
    }
    if (!DoItemWork(item)) {
        return;
    }
    // Whatever changed, the keyframe output track shows the output as it is now.
    if (IsItemOn(DialogItem(kItemShowKeyframeOut))) {
        ComputeKeyframeOutput(true);
        RedrawWaveformView();
    }
}
