// The spectrum analysis: every composition frame of the loaded clip becomes a row of 128 band
// values for each loaded rendering, computed from three 2048-point transforms around the frame's
// middle.
#pragma once

#include <cstdint>

// Builds the transform tables for a transform of `size` points (a power of two up to 2048; the
// entry passes 2048): bit reversal, twiddles, window and frequency weighting.
void PrepareTransform(int32_t size);

// Transforms the state's frameBuffer in place: its first size / 2 entries become the weighted
// magnitudes of the windowed input.
void TransformFrame();

// Analyses the loaded clip into the "Spectrum Data" block, lays out the "Output Data" block, sets
// the automatic display gain and computes the three channels.
void AnalyseClip();

// Gives both analysis blocks back to the host, with any kept from earlier releases, and clears
// every address into them. When the memory suite cannot be acquired the blocks are not lost:
// their handles are kept (up to eight) and freed by the next release that gets the suite, the
// death hook's at the latest.
void ReleaseAnalysis();
