// The "Tactline" button's work: load the chosen span, analyse it and open the work layout.
#pragma once

// Asks first when the memory estimate is above 20480000 bytes (a No changes nothing); then, with
// a layer and at least one rendering chosen, loads its span, reads the layer source again,
// analyses the clip, resets the channel panel to what was loaded, makes the view follow the zoom
// bar and opens the work layout (718 x 408) with the spectrum display and the "Basic" mode panel.
// A failed load shows "Insufficient memory. Please shorten clip length."; a host error reported
// after the load (while the layer source is read again, during the analysis or the reset of the
// channel panel) has already given the samples back, and the work stops there; an analysis that
// did not get its memory gives the samples back; a load that loaded nothing is refused. Each
// leaves the dialog in its source layout, ready to load again.
//
// Returns false when the work ended early (the large load refused, the load failed, an error
// after it), true when it ran to its end or found no layer chosen: only then does the dialog's
// notifier bring the keyframe output track up to date.
bool LoadAndAnalyse();
