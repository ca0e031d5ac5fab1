// The "Tactline" button's work: load the chosen span, analyse it and open the work layout.
#pragma once

// Asks first when the memory estimate is above 20480000 bytes (a No changes nothing); then, with a
// layer chosen, loads its span, reads the layer source again, analyses the clip, resets the channel
// panel to what was loaded, makes the view follow the zoom bar and opens the work layout (718 x 408)
// with the spectrum display and the "Basic" mode panel. A failed load shows "Insufficient memory.
// Please shorten clip length." and an analysis that did not finish gives the samples back; both
// leave the dialog in its source layout.
void LoadAndAnalyse();
