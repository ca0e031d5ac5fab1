// Keyframe creation: one keyframe per frame on every target stream, on its own layer and on the
// extra layers picked.
#pragma once

#include <cstdint>

// "Create Keyframes", from the output in the chosen mode's own units (the caller computes it):
// checks that the project still matches the stream tree, sets the composition's current time to
// the first keyframe, and writes one keyframe per frame of the range onto every target, on the
// target's own layer and on every extra layer with as many leaf entries in the tree. Each keyframe
// lies at the target layer's own time of the frame; its value is the output, clamped to the
// stream's limits, written into the components the target names (the others keep the stream's
// value at that time). With "Use Streams Current Value" the output is added to the stream's value
// at the keyframe's time (mode "Output to Keyframe") or at the first frame (mode "Output to
// Keyframe Speed"); the sum is kept within the stream's limits too. The first failing host call is
// reported and ends the work; keyframes not yet committed for the stream under way are dropped.
// True when every target was written.
bool CreateKeyframes();

// The frames written: with an in/out range its frames but the last, otherwise every frame but the
// last two; never past the end of the output. `count` may be 0 or less (nothing to write).
void KeyframeFrameRange(int32_t& first, int32_t& count);

// The progress bar is set on every frame that is a multiple of this step: about 40 times a stream.
int32_t KeyframeProgressStep(int32_t count);
