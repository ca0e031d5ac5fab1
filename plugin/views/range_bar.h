// The two-thumb range bars: the zoom bar under the waveform view and the source span bar. Each
// bar's RangeBar record is its item's user data.
#pragma once

#include "sdk/adm.h"

// Init procedure: both thumbs at the ends of the scale (max = item width - 15), no drag, the bar
// no longer follows the layer; installs the draw and tracker procedures.
ADMErr InitRangeBar(ADMItemRef item);

// Draw procedure: the trough, the selected span in black and the two thumbs (bitmaps 204 and 201),
// drawn into a picture of this paint and copied to the item's window.
void DrawRangeBar(ADMItemRef item, ADMDrawerRef drawer);

// Tracker procedure. A press takes hold of the left thumb, the right thumb or (inside the trough's
// height) the span between them; moves with the button held drag it, the thumbs kept apart and on
// the scale, and clear followsLayer. Every such move and the release call the bar's change
// procedure; a range drag with liveUpdate set calls it once more before.
ADMBoolean TrackRangeBar(ADMItemRef item, ADMTrackerRef tracker);
