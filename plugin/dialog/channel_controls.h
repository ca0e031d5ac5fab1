// The work of the channel column's and the channel area's controls: each writes one setting of the
// active channel (or the stage shown) and reruns the channel's chain from the first step the
// setting affects, then marks what shows it for redrawing. MainDialogNotify finds the item and
// calls these.
#pragma once

#include "plugin/analysis/analysis_state.h"
#include "sdk/adm.h"

struct CurveEditorState;

// The range popup (78): "Automatic" (value 1) removes the negative area and gives the positive
// level range back to the sums, with "Solo" and "Balance:" disabled; "Manual" (value 0) opens the
// positive level meter of the channel to its full range, 0 to 1, and enables them.
void RangeChosen(ADMItemRef popup);

// A "Length:" slider (124 fall-off, 127 fade-in): the curve's length in frames.
void CurveLengthChanged(ADMItemRef slider, CurveEditorState& curve);

// "Impulse Mode" (21). Turning it off also turns "Impulse Only" and "Max" off and disables them,
// and gives the smoother back; turning it on enables "Impulse Only" and disables the smoother.
void ImpulseModeChanged(ADMItemRef box);

// The balance slider (123): the negative area's weight, 50^(v / 50) for its value v, -50..50.
void BalanceChanged(ADMItemRef slider);

// An "Enable" box (87 fall-off, 86 fade-in): the curve is applied or not.
void CurveEnableChanged(ADMItemRef box, CurveEditorState& curve);

// The smoother slider (75): smoothing v / 8.75 for its value v, 0..50.
void SmootherChanged(ADMItemRef slider);

// A curve's "Reset" button (81 fall-off, 88 fade-in): the straight ramp through its control points.
void CurveResetPressed(CurveEditorState& curve, int32_t editorId);

// "Show  Fall Off/Fade In" (89): switches between the spectrum display and the curve editors; the
// button then reads "Show  Spectrum" or "Show Fade In/Fall Off".
void CurveTogglePressed(ADMItemRef button);

// The amplitude slider (115): gain 0.4^((57 - p) / 8) for its position p, 1..56.
void AmplitudeChanged(ADMItemRef slider);

// A "pts." field (85 fall-off, 84 fade-in): the curve gets that many control points on the
// straight ramp.
void PointCountChanged(ADMItemRef field, CurveEditorState& curve, int32_t editorId);

// A "Solo" box (80 positive, 79 negative): on, the views and the keyframe output show that area's
// sum alone and the controls that would change the channel or the range are disabled; off, the
// channel output is shown again, the controls come back as the impulse boxes allow, and a channel
// in impulse mode is reshaped with it (whatever was reshaped while soloing went without it).
void SoloChanged(ADMItemRef box, ChannelStage stage);

// "Impulse Only" (67): only the marked impulses stay. Off also turns "Max" off and disables it.
void ImpulseOnlyChanged(ADMItemRef box);

// "Max" (72): every marked impulse becomes 1.
void ImpulseMaxChanged(ADMItemRef box);
