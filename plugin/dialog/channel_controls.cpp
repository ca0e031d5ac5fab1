#include "plugin/dialog/channel_controls.h"

#include <cmath>
#include <cstdint>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/dialog/channel_panel.h"
#include "plugin/views/waveform_view.h"

namespace {

// Range popup entry values.
constexpr int32_t kManualRange = 0;
constexpr int32_t kAutomaticRange = 1;

// The controls a "Solo" box locks while it is on, besides the other side's "Solo" box: whatever
// would change the channel's output or choose another channel.
constexpr int32_t kLockedWhileSoloing[] = {
    kItemRangePopup,    kItemImpulseMode,     kItemBalanceSlider,  kItemImpulseMax,
    kItemImpulseOnly,   kItemAmplitudeSlider, kItemSmootherSlider, kItemChannel1Radio,
    kItemChannel2Radio, kItemChannel3Radio,
};

int32_t Active()
{
    return gData->activeChannel;
}

// Reshapes the active channel and redraws the view: the work of every setting that only the
// shaping of the sums reads.
void ReshapeActiveChannel()
{
    ShapeChannel(Active());
    RedrawWaveformView();
}

// The impulse mode decides whether the positive sum is smoothed, so with a smoothing set a change
// of it reruns the chain from the sums; otherwise only the shaping reads it.
void RerunAfterImpulseModeChange()
{
    const int32_t c = Active();
    // The smoothing can be non-zero even in impulse mode: ImpulseModeChanged only disables the
    // slider and leaves the stored value alone.
    if (gData->channels[c].smoothing != 0.0f) {
        ComputeChannel(c);
    } else {
        ShapeChannel(c);
    }
    RedrawWaveformView();
}

// Both steps are needed: the flag asks for the curve picture to be built again, and the
// invalidation makes the editor's item repaint.
void MarkCurveForRedrawing(CurveEditorState& curve, int32_t editorId)
{
    curve.curveNeedsRender = 1;
    InvalidateDialogItem(editorId);
}

}  // namespace

void RangeChosen(ADMItemRef popup)
{
    GlobalData& g = *gData;
    const int32_t c = Active();
    const int32_t choice = ItemIntValue(popup);
    // A value that is neither entry falls through both branches and changes nothing.
    if (choice == kAutomaticRange) {
        ClearNegativeArea();
        // The range mode is stored before ComputeChannel runs, so the new sums already follow it.
        g.channels[c].manualRange = 0;
        SetItemEnabled(kItemPositiveSolo, false);
        SetItemEnabled(kItemNegativeSolo, false);
        SetItemEnabled(kItemBalanceSlider, false);
        ComputeChannel(c);
        ShapeChannel(c);
        g.spectrumNeedsRender = 1;
        RedrawWaveformView();
        InvalidateDialogItem(kItemSpectrum);
    } else if (choice == kManualRange) {
        g.channels[c].manualRange = 1;
        SetItemEnabled(kItemPositiveSolo, true);
        SetItemEnabled(kItemNegativeSolo, true);
        SetItemEnabled(kItemBalanceSlider, true);
        // The handles count pixels downwards from the top, so level 1 lies at 0 and level 0 at
        // handleMax. With a handleMax of 100, handleTop becomes 100 - 100 * 1 = 0, handleBottom
        // becomes 100 - 100 * 0 = 100, and levelSpan is 1. Levels, handles and span describe one
        // range and have to change together.
        LevelRange& meter = g.positiveMeter;
        const float handleMax = static_cast<float>(meter.handleMax);
        meter.topLevel[c] = 1.0f;
        meter.bottomLevel[c] = 0.0f;
        meter.handleTop[c] =
            static_cast<int32_t>(std::trunc(handleMax - handleMax * meter.topLevel[c]));
        meter.handleBottom[c] =
            static_cast<int32_t>(std::trunc(handleMax - handleMax * meter.bottomLevel[c]));
        meter.levelSpan[c] = meter.topLevel[c] - meter.bottomLevel[c];
        meter.rangeNarrowed[c] = 1;
        ComputeChannel(c);
        ShapeChannel(c);
        RedrawWaveformView();
    }
}

void CurveLengthChanged(ADMItemRef slider, CurveEditorState& curve)
{
    curve.curveLength[Active()] = ItemIntValue(slider);
    ReshapeActiveChannel();
}

void ImpulseModeChanged(ADMItemRef box)
{
    GlobalData& g = *gData;
    ChannelSettings& ch = g.channels[Active()];
    const bool on = IsItemOn(box);
    // Off clears the stored flags along with the boxes, so neither option lingers behind a
    // disabled box. On enables only "Impulse Only"; "Max" stays disabled until ImpulseOnlyChanged
    // sees that box ticked.
    if (!on) {
        SetItemEnabled(kItemImpulseOnly, false);
        SetItemEnabled(kItemImpulseMax, false);
        SetItemOn(kItemImpulseMax, false);
        SetItemOn(kItemImpulseOnly, false);
        SetItemEnabled(kItemSmootherSlider, true);
        ch.impulseMax = 0;
        ch.impulseOnly = 0;
    } else {
        SetItemEnabled(kItemImpulseOnly, true);
        SetItemEnabled(kItemSmootherSlider, false);
    }
    ch.impulseMode = on ? 1 : 0;
    RerunAfterImpulseModeChange();
}

void BalanceChanged(ADMItemRef slider)
{
    const double v = ItemIntValue(slider);
    gData->negativeWeight = static_cast<float>(std::pow(50.0, v / 50.0));
    // The weight is every channel's, so every channel is shaped with it at once, not only the
    // active one when it is next chosen.
    for (int32_t c = 0; c < kChannels; ++c) {
        ShapeChannel(c);
    }
    RedrawWaveformView();
}

void CurveEnableChanged(ADMItemRef box, CurveEditorState& curve)
{
    curve.curveEnabled[Active()] = IsItemOn(box) ? 1 : 0;
    ReshapeActiveChannel();
}

void SmootherChanged(ADMItemRef slider)
{
    const int32_t c = Active();
    // The cast comes before the division, so fractions survive: with the scale of 8.75, slider
    // value 35 gives 4.0 and 1 gives about 0.114. ShowChannelSettings multiplies by the same scale
    // to place the slider again.
    gData->channels[c].smoothing = static_cast<float>(ItemIntValue(slider)) / kSmootherScale;
    ComputeChannel(c);
    RedrawWaveformView();
}

void CurveResetPressed(CurveEditorState& curve, int32_t editorId)
{
    ResetCurve(Active(), curve);
    MarkCurveForRedrawing(curve, editorId);
    ReshapeActiveChannel();
}

void CurveTogglePressed(ADMItemRef button)
{
    GlobalData& g = *gData;
    ADMItemRef spectrum = DialogItem(kItemSpectrum);
    // Without a spectrum item the else branch runs and asks for the spectrum to be shown. The
    // button text names the display that the next press brings.
    if (spectrum && g.adm.item->IsVisible(spectrum)) {
        g.fadeIn.curveNeedsRender = 1;
        g.fallOff.curveNeedsRender = 1;
        ShowChannelControl(false);
        g.adm.item->SetText(button, "Show  Spectrum");
    } else {
        ShowChannelControl(true);
        g.adm.item->SetText(button, "Show Fade In/Fall Off");
    }
}

void AmplitudeChanged(ADMItemRef slider)
{
    GlobalData& g = *gData;
    const int32_t c = Active();
    const int32_t p = ItemIntValue(slider);
    // Eight steps multiply the gain by 0.4: position 49 gives 0.4 and 41 gives 0.16. Dividing by
    // 8.0 keeps the steps in between distinct. The position is stored too, so ShowChannelSettings
    // can restore the slider without inverting the power.
    g.channelGain[c] = static_cast<float>(std::pow(0.4, (57 - p) / 8.0));
    g.gainPosition[c] = p;
    g.view.needsRender = 1;
    InvalidateDialogItem(kItemSpectrum);
    RecomputeActiveChannel();
}

void PointCountChanged(ADMItemRef field, CurveEditorState& curve, int32_t editorId)
{
    const int32_t c = Active();
    // The count is set first because ResetCurve lays the ramp through the curve's current control
    // points; ResetChannels keeps the same order.
    SetCurvePointCount(ItemIntValue(field), c, curve);
    ResetCurve(c, curve);
    MarkCurveForRedrawing(curve, editorId);
    ReshapeActiveChannel();
}

void SoloChanged(ADMItemRef box, ChannelStage stage)
{
    GlobalData& g = *gData;
    ChannelSettings& ch = g.channels[Active()];
    const bool positive = stage == kStagePositive;
    const int32_t otherSolo = positive ? kItemNegativeSolo : kItemPositiveSolo;
    if (IsItemOn(box)) {
        g.stageSelector = stage;
        SetItemEnabled(otherSolo, false);
        for (int32_t id : kLockedWhileSoloing) {
            SetItemEnabled(id, false);
        }
        // Soloing shows the channel without its impulse mode, measured as it would be without it
        // (with a smoothing set the positive sum is smoothed then), so that what shows does not
        // wait for an unrelated recomputation.
        const bool hadImpulseMode = ch.impulseMode != 0;
        ch.impulseMode = 0;
        if (hadImpulseMode) {
            RerunAfterImpulseModeChange();
        }
    } else {
        g.stageSelector = kStageOutput;
        for (int32_t id : {int32_t{kItemImpulseMode}, otherSolo, int32_t{kItemBalanceSlider},
                           int32_t{kItemRangePopup}}) {
            SetItemEnabled(id, true);
        }
        const bool impulseMode = IsItemOn(DialogItem(kItemImpulseMode));
        if (impulseMode) {
            SetItemEnabled(kItemImpulseOnly, true);
            if (IsItemOn(DialogItem(kItemImpulseOnly))) {
                SetItemEnabled(kItemImpulseMax, true);
            }
        } else {
            SetItemEnabled(kItemSmootherSlider, true);
        }
        for (int32_t id :
             {kItemAmplitudeSlider, kItemChannel1Radio, kItemChannel2Radio, kItemChannel3Radio}) {
            SetItemEnabled(id, true);
        }
        ch.impulseMode = impulseMode ? 1 : 0;
        // While soloing the channel was shaped without its impulse mode; with the mode back, the
        // output must have it again.
        if (impulseMode) {
            RerunAfterImpulseModeChange();
        }
    }
    // Either solo locks or frees both meters' handles.
    InvalidateDialogItem(kItemPositiveMeter);
    InvalidateDialogItem(kItemNegativeMeter);
    RedrawWaveformView();
}

void ImpulseOnlyChanged(ADMItemRef box)
{
    ChannelSettings& ch = gData->channels[Active()];
    if (IsItemOn(box)) {
        ch.impulseOnly = 1;
        SetItemEnabled(kItemImpulseMax, true);
    } else {
        ch.impulseOnly = 0;
        // "Max" is cleared in the settings and in its box, so it doesn't come back by itself when
        // "Impulse Only" is ticked again.
        ch.impulseMax = 0;
        SetItemOn(kItemImpulseMax, false);
        SetItemEnabled(kItemImpulseMax, false);
    }
    ReshapeActiveChannel();
}

void ImpulseMaxChanged(ADMItemRef box)
{
    gData->channels[Active()].impulseMax = IsItemOn(box) ? 1 : 0;
    ReshapeActiveChannel();
}
