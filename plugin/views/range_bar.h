// The two-thumb range bars: the zoom bar under the waveform view and the source span bar. Each
// bar's RangeBar record is its item's user data.
#pragma once

#include "sdk/adm.h"

// Init procedure: both thumbs at the ends of the scale (max = item width - 15), no drag, the bar
// no longer follows the layer; installs the draw and tracker procedures.
ADMErr InitRangeBar(ADMItemRef item);

// Draw and tracker procedures. The bar's look and its thumb drags are still to be written: for
// now the bar draws nothing and ignores the mouse.
void DrawRangeBar(ADMItemRef item, ADMDrawerRef drawer);
ADMBoolean TrackRangeBar(ADMItemRef item, ADMTrackerRef tracker);
