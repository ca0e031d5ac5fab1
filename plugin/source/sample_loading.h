// The loaded sound's release and the memory estimate shown before a load.
#pragma once

#include "sdk/aegp.h"

// Gives the loaded renderings back to the host: enables the "Tactline" button and the two source
// popups and disables "Stop Tactline" (once the dialog exists); then, stereo first, unlocks each
// sound data object and disposes of it (a failed unlock drops the handle without disposing) and
// clears its handle. Returns the result of the last host call, 0 when there was nothing to release.
A_Err UnloadClip();

// Estimates the bytes that loading and analysing the current span need with the chosen renderings,
// keeps the figure in memoryEstimate and shows it in kilobytes under the source popups.
void UpdateMemoryEstimate();
