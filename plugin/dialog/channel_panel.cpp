#include "plugin/dialog/channel_panel.h"

#include <cstring>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/keyframes/stream_tree.h"
#include "plugin/source/source_time.h"

namespace {

constexpr int32_t kResetPointCount = 5;
constexpr int32_t kResetCurveLength = 20;
constexpr int32_t kResetThresholdY = 95;
constexpr float kResetThresholdLevel = 0.5f;

// The curve editors and the controls that belong to them, shown instead of the spectrum display.
constexpr int32_t kCurveControls[] = {
    kItemFadeInEditor,      kItemFallOffEditor,     kItemFadeInEnable,      kItemFallOffEnable,
    kItemFadeInReset,       kItemFallOffReset,      kItemFadeInLengthLabel, kItemFallOffLengthLabel,
    kItemFadeInLength,      kItemFallOffLength,     kItemFadeInPoints,      kItemFallOffPoints,
    kItemFadeInPointsLabel, kItemFallOffPointsLabel,
};

ADMItemRef Item(int32_t id)
{
    return gData->dialogs.item[id];
}

void SetChecked(int32_t id, bool on)
{
    if (ADMItemRef item = Item(id)) {
        gData->adm.item->SetBooleanValue(item, on);
    }
}

void SetEnabled(int32_t id, bool enable)
{
    if (ADMItemRef item = Item(id)) {
        gData->adm.item->Enable(item, enable);
    }
}

void SetShown(int32_t id, bool show)
{
    if (ADMItemRef item = Item(id)) {
        gData->adm.item->Show(item, show);
    }
}

void SetValue(int32_t id, int32_t value)
{
    if (ADMItemRef item = Item(id)) {
        gData->adm.item->SetIntValue(item, value);
    }
}

void ChooseRangeEntry(const char* text)
{
    const ToolkitSuites& adm = gData->adm;
    ADMItemRef popup = Item(kItemRangePopup);
    ADMListRef list = popup ? adm.item->GetList(popup) : nullptr;
    if (ADMEntryRef entry = list ? adm.list->FindEntry(list, text) : nullptr) {
        adm.entry->Select(entry, true);
    }
}

void RedrawDialog()
{
    GlobalData& g = *gData;
    if (g.dialogs.mainDialog && g.adm.dialog) {
        g.adm.dialog->Invalidate(g.dialogs.mainDialog);
    }
}

void SetAllInputs(ChannelInput input)
{
    for (ChannelSettings& channel : gData->channels) {
        channel.input = input;
    }
}

}  // namespace

void ActivateChannel(ADMItemRef item, ADMNotifierRef notifier) {}

void ResetChannels()
{
    GlobalData& g = *gData;
    if (!g.adm.item) {
        return;
    }
    // 1.
    SetValue(kItemFadeInPoints, kResetPointCount);
    SetValue(kItemFallOffPoints, kResetPointCount);
    // 2. With an empty band mask every channel's sums, and so its output, are 0 in every frame.
    // The spectrum display's picture still shows the last load's paint: it is drawn anew.
    g.spectrumNeedsRender = 1;
    for (int32_t c = 0; c < kChannels; ++c) {
        std::memset(g.bandMask[c], 0, sizeof g.bandMask[c]);
        SetCurvePointCount(kResetPointCount, c, g.fadeIn);
        ResetCurve(c, g.fadeIn);
        SetCurvePointCount(kResetPointCount, c, g.fallOff);
        ResetCurve(c, g.fallOff);
        g.activeChannel = c;
        BuildCellList();
        ComputeChannel(c);
        ShapeChannel(c);
    }
    // 3.
    SetOutputDefaults();
    // 4.
    g.activeChannel = 0;
    SetChecked(kItemChannel1Radio, true);
    // 5.
    for (int32_t id : {kItemImpulseMode, kItemFadeInEnable, kItemFallOffEnable, kItemImpulseMax,
                       kItemImpulseOnly}) {
        SetChecked(id, false);
    }
    for (ChannelSettings& channel : g.channels) {
        channel.manualRange = 0;
        channel.impulseMode = 0;
        channel.impulseMax = 0;
        channel.impulseOnly = 0;
        channel.smoothing = 0.0f;
    }
    ChooseRangeEntry("Automatic");
    SetValue(kItemSmootherSlider, 0);
    SetEnabled(kItemImpulseOnly, false);
    SetEnabled(kItemImpulseMax, false);
    SetEnabled(kItemSmootherSlider, true);
    // With the automatic range neither side can be soloed nor balanced; a solo left on from the
    // last load would otherwise keep its controls locked behind a disabled box.
    SetChecked(kItemPositiveSolo, false);
    SetChecked(kItemNegativeSolo, false);
    SetEnabled(kItemPositiveSolo, false);
    SetEnabled(kItemNegativeSolo, false);
    SetEnabled(kItemBalanceSlider, false);
    g.stageSelector = kStageOutput;
    for (int32_t id : {kItemRangePopup, kItemImpulseMode, kItemAmplitudeSlider, kItemChannel1Radio,
                       kItemChannel2Radio, kItemChannel3Radio}) {
        SetEnabled(id, true);
    }
    // 6.
    SetValue(kItemFadeInLength, kResetCurveLength);
    SetValue(kItemFallOffLength, kResetCurveLength);
    for (int32_t c = 0; c < kChannels; ++c) {
        g.fadeIn.curveLength[c] = kResetCurveLength;
        g.fallOff.curveLength[c] = kResetCurveLength;
    }
    // 7.
    for (int32_t c = 0; c < kChannels; ++c) {
        g.view.thresholdY[c] = kResetThresholdY;
        g.view.thresholdLevel[c] = kResetThresholdLevel;
    }
    g.view.thresholdDragging = 0;
    // 8.
    for (int32_t c = 0; c < kChannels; ++c) {
        g.fadeIn.curveEnabled[c] = 0;
        g.fallOff.curveEnabled[c] = 0;
    }
    g.fadeIn.curveNeedsRender = 1;
    g.fallOff.curveNeedsRender = 1;
    // 9.
    SetChecked(kItemChannel1Radio, true);
    SetChecked(kItemChannel2Radio, false);
    SetChecked(kItemChannel3Radio, false);
    g.activeChannel = 0;
    // 10.
    g.view.needsRender = 1;
    g.view.currentPoint.store(-1);
    g.view.inOutActive = 0;
    // 11.
    if (ADMItemRef toggle = Item(kItemCurveToggle)) {
        g.adm.item->SetText(toggle, "Show Fade In/Fall Off");
    }
    // A stream tree that no longer matches the project is rebuilt and its selection emptied.
    CheckProjectChange();
    // 13.
    ShowInOutRangeTime();
    ShowCurrentPointTime();
    RedrawDialog();
    // 14. The view shows the whole clip.
    g.zoomBar.low = 0;
    g.zoomBar.high = g.zoomBar.max;
    if (ADMItemRef zoomBar = Item(kItemZoomBar)) {
        g.adm.item->Invalidate(zoomBar);
    }
}

void ShowChannelControl(bool show)
{
    if (!gData->adm.item) {
        return;
    }
    SetShown(kItemSpectrum, show);
    for (int32_t id : kCurveControls) {
        SetShown(id, !show);
    }
    RedrawDialog();
}

void SetInputChoices()
{
    GlobalData& g = *gData;
    if (!g.adm.item) {
        return;
    }
    // 1.
    SetEnabled(kItemRightRadio, false);
    SetEnabled(kItemLeftRadio, false);
    SetEnabled(kItemMixedRadio, false);
    SetChecked(kItemMixedRadio, false);
    // 2.
    if (g.samples.stereoLoaded) {
        SetEnabled(kItemRightRadio, true);
        SetChecked(kItemRightRadio, false);
        SetAllInputs(kInputRight);
        SetEnabled(kItemLeftRadio, true);
        SetChecked(kItemLeftRadio, true);
        SetAllInputs(kInputLeft);
    }
    // 3.
    if (g.samples.mixedLoaded) {
        SetEnabled(kItemMixedRadio, true);
        SetChecked(kItemMixedRadio, true);
        SetChecked(kItemLeftRadio, false);
        SetChecked(kItemRightRadio, false);
        SetAllInputs(kInputMixed);
    }
}
