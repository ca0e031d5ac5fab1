#include "plugin/dialog/channel_panel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/keyframes/stream_tree.h"
#include "plugin/playback/playback_state.h"
#include "plugin/source/source_time.h"
#include "plugin/views/level_meter.h"
#include "plugin/views/waveform_view.h"

namespace {

constexpr int32_t kResetPointCount = 5;
constexpr int32_t kResetCurveLength = 20;
constexpr int32_t kResetThresholdY = 95;
constexpr float kResetThresholdLevel = 0.5f;

// The curve editors and the controls that belong to them, shown instead of the spectrum display.
constexpr int32_t kCurveControls[] = {
    kItemFadeInEditor,      kItemFallOffEditor,      kItemFadeInEnable,
    kItemFallOffEnable,     kItemFadeInReset,        kItemFallOffReset,
    kItemFadeInLengthLabel, kItemFallOffLengthLabel, kItemFadeInLength,
    kItemFallOffLength,     kItemFadeInPoints,       kItemFallOffPoints,
    kItemFadeInPointsLabel, kItemFallOffPointsLabel,
};

// The "Input" radio of each ChannelInput.
constexpr int32_t kInputRadios[] = {kItemMixedRadio, kItemLeftRadio, kItemRightRadio};

void ChooseRangeEntry(const char* text)
{
    const ToolkitSuites& adm = gData->adm;
    ADMItemRef popup = DialogItem(kItemRangePopup);
    ADMListRef list = popup ? adm.item->GetList(popup) : nullptr;
    if (ADMEntryRef entry = list ? adm.list->FindEntry(list, text) : nullptr) {
        adm.entry->Select(entry, true);
    }
}

void SetAllInputs(ChannelInput input)
{
    for (ChannelSettings& channel : gData->channels) {
        channel.input = input;
    }
}

// The controls that show the channel's own settings, with the impulse boxes and the smoother
// enabled as its impulse settings allow.
void ShowChannelSettings(int32_t c)
{
    const GlobalData& g = *gData;
    const ChannelSettings& ch = g.channels[c];
    SetItemIntValue(kItemFallOffPoints, g.fallOff.pointCount[c]);
    SetItemIntValue(kItemFadeInPoints, g.fadeIn.pointCount[c]);
    SetItemOn(kItemImpulseMode, ch.impulseMode != 0);
    SetItemIntValue(kItemAmplitudeSlider, g.gainPosition[c]);
    SetItemIntValue(kItemFallOffLength, g.fallOff.curveLength[c]);
    SetItemIntValue(kItemFadeInLength, g.fadeIn.curveLength[c]);
    SetItemIntValue(kItemSmootherSlider, static_cast<int32_t>(ch.smoothing * kSmootherScale));
    SetItemOn(kItemFallOffEnable, g.fallOff.curveEnabled[c] != 0);
    SetItemOn(kItemFadeInEnable, g.fadeIn.curveEnabled[c] != 0);
    SetItemOn(kItemImpulseMax, ch.impulseMax != 0);
    SetItemOn(kItemImpulseOnly, ch.impulseOnly != 0);
    SetItemEnabled(kItemImpulseOnly, ch.impulseMode != 0);
    SetItemEnabled(kItemImpulseMax, ch.impulseOnly != 0);
    SetItemEnabled(kItemSmootherSlider, ch.impulseMode == 0);
}

// The two frame titles and the "Basic" panel's text name the active channel.
void ShowChannelNumber(int32_t c)
{
    const int n = static_cast<int>(c) + 1;
    char text[64];
    std::snprintf(text, sizeof text, "Channel %d Options", n);
    SetDialogItemText(kItemOptionsFrame, text);
    std::snprintf(text, sizeof text, "Channel %d Min/Max", n);
    SetDialogItemText(kItemMinMaxFrame, text);
    std::snprintf(text, sizeof text, "Currently Active Channel: %d", n);
    SetDialogItemText(kItemBasicChannelText, text);
}

// With a manual range the two "Solo" boxes and the balance can be used.
void ShowRangeMode(bool manual)
{
    SetItemEnabled(kItemPositiveSolo, manual);
    SetItemEnabled(kItemNegativeSolo, manual);
    SetItemEnabled(kItemBalanceSlider, manual);
    ChooseRangeEntry(manual ? "Manual" : "Automatic");
}

}  // namespace

void ActivateChannel(ADMItemRef item, ADMNotifierRef notifier)
{
    if (!gData || !gData->adm.item || !item) {
        return;
    }
    GlobalData& g = *gData;
    // A radio that went off, or the radio of the channel already active, changes nothing.
    const intptr_t channel = reinterpret_cast<intptr_t>(g.adm.item->GetUserData(item));
    if (!IsItemOn(item) || channel == g.activeChannel || channel < 0 || channel >= kChannels) {
        return;
    }
    const int32_t c = static_cast<int32_t>(channel);
    g.activeChannel = c;
    g.spectrumNeedsRender = 1;
    g.fadeIn.curveNeedsRender = 1;
    g.fallOff.curveNeedsRender = 1;
    ShowChannelSettings(c);
    ShowChannelNumber(c);
    const uint8_t input = g.channels[c].input;
    for (uint8_t i = kInputMixed; i <= kInputRight; ++i) {
        SetItemOn(kInputRadios[i], i == input);
    }
    ShowRangeMode(g.channels[c].manualRange != 0);
    RedrawMainDialog();
    RecomputeActiveChannel();
    ViewSpanChanged();  // the view shows the channel's input
}

void ResetChannels()
{
    GlobalData& g = *gData;
    if (!g.adm.item) {
        return;
    }
    SetItemIntValue(kItemFadeInPoints, kResetPointCount);
    SetItemIntValue(kItemFallOffPoints, kResetPointCount);
    // The settings are reset before the channels are computed, so that nothing of the last load's
    // impulse mode, smoothing or manual range shapes the new values.
    for (ChannelSettings& channel : g.channels) {
        channel.manualRange = 0;
        channel.impulseMode = 0;
        channel.impulseMax = 0;
        channel.impulseOnly = 0;
        channel.smoothing = 0.0f;
    }
    // Both level ranges start whole; the automatic positive one then follows the new sums.
    for (LevelRange* meter : {&g.positiveMeter, &g.negativeMeter}) {
        ResetLevelRange(*meter);
    }
    // Nothing plays and no frame is current: the spectrum display shows no bars of the last
    // load's frame, and the level meters start at the first frame.
    g.transportState.store(kTransportStopped);
    g.currentFrame.store(0);
    std::memset(g.peakLevel, 0, sizeof g.peakLevel);
    // With an empty band mask every channel's sums, and so its output, are 0 in every frame.
    // The spectrum display's picture still shows the last load's paint: it is drawn anew.
    g.spectrumNeedsRender = 1;
    for (int32_t c = 0; c < kChannels; ++c) {
        std::memset(g.bandMask[c], 0, sizeof g.bandMask[c]);
        // No impulse of the new sound is picked yet, not even one on frame 0 or on the frame
        // picked in the last sound.
        g.pickedImpulseFrame[c] = -1;
        SetCurvePointCount(kResetPointCount, c, g.fadeIn);
        ResetCurve(c, g.fadeIn);
        SetCurvePointCount(kResetPointCount, c, g.fallOff);
        ResetCurve(c, g.fallOff);
        g.activeChannel = c;
        BuildCellList();
        ComputeChannel(c);
        ShapeChannel(c);
    }
    SetOutputDefaults();
    g.activeChannel = 0;
    SetItemOn(kItemChannel1Radio, true);
    ShowChannelNumber(0);
    // No impulse settings, no smoothing and the automatic range for every channel.
    for (int32_t id : {kItemImpulseMode, kItemFadeInEnable, kItemFallOffEnable, kItemImpulseMax,
                       kItemImpulseOnly}) {
        SetItemOn(id, false);
    }
    ChooseRangeEntry("Automatic");
    SetItemIntValue(kItemSmootherSlider, 0);
    SetItemEnabled(kItemImpulseOnly, false);
    SetItemEnabled(kItemImpulseMax, false);
    SetItemEnabled(kItemSmootherSlider, true);
    // With the automatic range neither side can be soloed nor balanced; a solo left on from the
    // last load would otherwise keep its controls locked behind a disabled box.
    SetItemOn(kItemPositiveSolo, false);
    SetItemOn(kItemNegativeSolo, false);
    SetItemEnabled(kItemPositiveSolo, false);
    SetItemEnabled(kItemNegativeSolo, false);
    SetItemEnabled(kItemBalanceSlider, false);
    g.stageSelector = kStageOutput;
    for (int32_t id : {kItemRangePopup, kItemImpulseMode, kItemAmplitudeSlider, kItemChannel1Radio,
                       kItemChannel2Radio, kItemChannel3Radio}) {
        SetItemEnabled(id, true);
    }
    // Curves of length 20, switched off.
    SetItemIntValue(kItemFadeInLength, kResetCurveLength);
    SetItemIntValue(kItemFallOffLength, kResetCurveLength);
    for (int32_t c = 0; c < kChannels; ++c) {
        g.fadeIn.curveLength[c] = kResetCurveLength;
        g.fallOff.curveLength[c] = kResetCurveLength;
    }
    for (int32_t c = 0; c < kChannels; ++c) {
        g.view.thresholdY[c] = kResetThresholdY;
        g.view.thresholdLevel[c] = kResetThresholdLevel;
    }
    // No drag of the last load goes on.
    g.view.thresholdDragging = 0;
    g.view.selecting = 0;
    g.view.markerClickPending = 0;
    g.view.panZoomActive = 0;
    for (int32_t c = 0; c < kChannels; ++c) {
        g.fadeIn.curveEnabled[c] = 0;
        g.fallOff.curveEnabled[c] = 0;
    }
    g.fadeIn.curveNeedsRender = 1;
    g.fallOff.curveNeedsRender = 1;
    // Channel 1 is the active one.
    SetItemOn(kItemChannel1Radio, true);
    SetItemOn(kItemChannel2Radio, false);
    SetItemOn(kItemChannel3Radio, false);
    g.activeChannel = 0;
    // No current point and no in/out range.
    g.view.needsRender = 1;
    g.view.currentPoint.store(-1);
    g.view.inOutActive = 0;
    SetDialogItemText(kItemCurveToggle, "Show Fade In/Fall Off");
    // A stream tree that no longer matches the project is rebuilt and its selection emptied.
    CheckProjectChange();
    ShowInOutRangeTime();
    ShowCurrentPointTime();
    RedrawMainDialog();
    // The zoom bar covers the whole clip, and the view shows what the bar covers.
    g.view.viewStart = 0;
    g.view.viewLength = 0;
    g.zoomBar.low = 0;
    g.zoomBar.high = g.zoomBar.max;
    InvalidateDialogItem(kItemZoomBar);
    ApplyZoomBarToView(&g.zoomBar);
}

void ShowChannelControl(bool show)
{
    if (!gData->adm.item) {
        return;
    }
    SetItemShown(kItemSpectrum, show);
    for (int32_t id : kCurveControls) {
        SetItemShown(id, !show);
    }
    RedrawMainDialog();
}

void SetInputChoices()
{
    GlobalData& g = *gData;
    if (!g.adm.item) {
        return;
    }
    SetItemEnabled(kItemRightRadio, false);
    SetItemEnabled(kItemLeftRadio, false);
    SetItemEnabled(kItemMixedRadio, false);
    SetItemOn(kItemMixedRadio, false);
    // The stereo rendering offers both sides and starts every channel on the left one.
    if (g.samples.stereoLoaded) {
        SetItemEnabled(kItemRightRadio, true);
        SetItemOn(kItemRightRadio, false);
        SetAllInputs(kInputRight);
        SetItemEnabled(kItemLeftRadio, true);
        SetItemOn(kItemLeftRadio, true);
        SetAllInputs(kInputLeft);
    }
    // The mixed rendering, when loaded, is where every channel starts.
    if (g.samples.mixedLoaded) {
        SetItemEnabled(kItemMixedRadio, true);
        SetItemOn(kItemMixedRadio, true);
        SetItemOn(kItemLeftRadio, false);
        SetItemOn(kItemRightRadio, false);
        SetAllInputs(kInputMixed);
    }
}
