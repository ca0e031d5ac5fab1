// The keyframe output: one value per frame from the channel signals, by the chosen output mode.
//
// The mode panels' number fields and the "Scale" box are read from the dialog when the output is
// computed. A "Use Channel:" popup names its channel by the user data of its chosen entry: the
// channel number 1, 2 or 3 as an integer stored in the pointer, 0 for "Off".
#pragma once

// Recomputes keyframeOutput as a whole. With `normalise` the values are scaled to 0..1 for display
// (the range before scaling is kept in the waveform view's outputMin and outputMax); keyframe
// creation computes without it.
void ComputeKeyframeOutput(bool normalise);
