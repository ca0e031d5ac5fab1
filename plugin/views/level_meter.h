// The positive (item 114) and negative (item 103) level meters left of the waveform view. Each
// meter's LevelRange record is its item's user data; the active channel's range is the one shown
// and edited.
#pragma once

#include "plugin/views/view_records.h"
#include "sdk/adm.h"

// Init procedure: installs the draw and tracker procedures, sets handleMax = item height - 21 and,
// for every channel, the full range (top handle at 0, bottom handle at handleMax, levels 1 and 0).
ADMErr InitLevelMeter(ADMItemRef item);

// Every channel's range of a meter whole (levels 0 to 1, handles at the meter's ends, not
// narrowed) and no handle dragged, as after the meter was built and after every load.
void ResetLevelRange(LevelRange& meter);

// Draw procedure, while a sound is ready: the button-face meter with its white, black-framed
// scale, the top handle (bitmap 205) at handleTop and the bottom handle (202) at handleBottom + 10,
// drawn disabled (black as white) unless the handles can be dragged, and the meter's stage of the
// channel at the current frame as a black bar rising from the bottom of the scale.
void DrawLevelMeter(ADMItemRef item, ADMDrawerRef drawer);

// Tracker procedure, live only while the channel's range is "Manual" and the channel output is
// shown (stageSelector 2). A press takes hold of the top or the bottom handle; a move drags it (the
// top handle between row 0 and the bottom handle, the bottom one between the top handle and
// handleMax), redraws the meter at once, takes the channel's levels from the handles and reshapes
// the channel; the release lets go.
ADMBoolean TrackLevelMeter(ADMItemRef item, ADMTrackerRef tracker);

// Deletes both meters' pictures (the death hook).
void ReleaseLevelMeters();
