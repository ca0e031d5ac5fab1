// The chosen layer's times and sound format in the time base of 44100 units per second, the source
// span chosen with the span bar, and the time texts of the source panel and the view area.
#pragma once

#include <cstdint>

#include "sdk/aegp.h"

// Rescales a host time to a new scale, rounding to the nearest unit (halves away from zero for
// positive values: value + 0.5 truncated toward zero). A result that does not fit a signed 32-bit
// value leaves the time unchanged, shows "Fatal Internal Error: Base conversion over-run." and
// returns false, so that the caller stops there rather than go on with a time in another scale.
bool RescaleTime(A_Time& time, double newScale);

// Refills both source popups, then reads the chosen layer's source item, composition, frame rate,
// channel count and times into SourceSpan and LoadFormat. Returns false when no layer is chosen,
// when a host call failed, when a time does not fit the time base or when the span's end does not
// fit 32 bits; in the last three cases the "Tactline" button is disabled, as the span kept is not
// the chosen layer's.
bool ReadLayerSource();

struct SpanTimes {
    int32_t start;  // layer time, samples at 44100
    int32_t end;
};
// The source span: the layer's in to out point while the span bar follows the layer, otherwise
// the span bar's thumbs over the source item's duration.
SpanTimes SourceSpanTimes();

// Writes the span's length and shows its in and out points as layer and composition frame numbers.
void ShowInOutPoints();

// Puts the span bar's thumbs on the layer's in and out points and makes the bar follow the layer.
void ResetInOut();

// "Frame: " and the composition time of the current point, or "--;--;--" without one.
void ShowCurrentPointTime();

// The composition times of the in/out range's ends, or "--;--;-- - --;--;--" without a range.
void ShowInOutRangeTime();

// Applies drop-frame numbering to a composition frame number: two numbers are skipped for every
// 1800 frames except every tenth block.
float DropFrameNumber(float frame);
