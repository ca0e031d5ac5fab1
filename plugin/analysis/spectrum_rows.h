// The row analysis inside AnalyseClip, on its own so that it can be measured: every channel of
// every loaded rendering, stereo first, into the state's spectrum planes.
#pragma once

#include <cstdint>

// Needs the planes of a "Spectrum Data" block for `rowEstimate` rows and the state's
// samplesPerFrame. Spreads long channels over at most `workerLimit` threads (0: as many as the
// processor runs at once, 1: the calling thread alone); the rows are the same bits either way.
// Leaves frameCount at F and returns the largest band value.
float AnalyseRenderings(int32_t rowEstimate, unsigned workerLimit);
