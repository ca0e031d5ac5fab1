// The three processing channels: the painted band mask as cells, the per-frame sums of the covered
// areas, and the shaping of the sums into the channel output.
#pragma once

#include <cstdint>

struct CurveEditorState;

// Turns the active channel's band mask into vertical runs of equal paint, at most kMaxCells of
// them, and counts the painted squares of each area.
void BuildCellList();

// Removes the negative area from the active channel's band mask.
void ClearNegativeArea();

// Measures the cells against the spectrum of every frame (stages 0 and 1), smooths the positive
// sum, sets the automatic positive range, then shapes the channel.
void ComputeChannel(int32_t channel);

// Maps the sums through the level ranges and the negative weight into the channel output (stage 2)
// and applies the impulse mode, the fall-off and the fade-in; then recomputes the keyframe output.
void ShapeChannel(int32_t channel);

void SetCurvePointCount(int32_t count, int32_t channel, CurveEditorState& curve);

// The straight ramp with `pointCount` control points on it.
void ResetCurve(int32_t channel, CurveEditorState& curve);

// The 100 curve values through the control points, a cubic per segment by forward differences.
void BuildSmoothCurve(int32_t channel, CurveEditorState& curve);
