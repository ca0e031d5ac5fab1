// Loading the chosen span into memory, its release, and the memory estimate shown before a load.
#pragma once

#include "sdk/aegp.h"

// Asks the host for the source span of the chosen layer's source item at 44100 Hz in 16-bit signed
// PCM: the one-channel rendering first when "Mixed Channel" is checked, then the stereo pair when
// "Stereo Channel" is; locks each and keeps the samples in place. A span dragged on the span bar
// starts at the nearest frame start; its length is kept. Afterwards the waveform view shows the
// whole clip, loading and the source popups are disabled and "Stop Tactline" is enabled.
// A failed render, count or lock is reported (which releases what was loaded) and ends the load
// with a non-zero result; nothing is marked loaded for that rendering. A span of no length loads a
// clip of zero sample frames. A span whose length does not fit 32 bits is refused with
// "Internal Error: Time span too large." before the host is asked.
A_Err LoadClip();

// Gives the loaded renderings back to the host: enables the two source popups, enables the
// "Tactline" button when a rendering is chosen and disables "Stop Tactline" (once the dialog
// exists); then, stereo first, unlocks each sound data object and disposes of it (a failed unlock
// drops the handle without disposing) and clears its handle, its sample pointer and its loaded
// flag, so that nothing reads the released samples. The Sound Data Suite, held since LoadClip
// acquired it, is given back last. Returns the result of the last host call, 0 when there was
// nothing to release.
A_Err UnloadClip();

// Whether "Stereo Channel" or "Mixed Channel" is checked: a load needs at least one rendering, so
// the "Tactline" button is enabled only then, wherever it is enabled.
bool RenderingChosen();

// Estimates the bytes that loading and analysing the current span need with the chosen renderings,
// keeps the figure in memoryEstimate and shows it in kilobytes under the source popups.
void UpdateMemoryEstimate();
