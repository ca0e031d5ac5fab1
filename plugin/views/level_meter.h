// The positive and negative level meters left of the waveform view. Each meter's LevelRange record
// is its item's user data.
#pragma once

#include "sdk/adm.h"

// Init procedure: installs the draw and tracker procedures, sets handleMax = item height - 21 and,
// for every channel, the full range (top handle at 0, bottom handle at handleMax, levels 1 and 0).
ADMErr InitLevelMeter(ADMItemRef item);

// Draw and tracker procedures. The meter's look and its handle drags are still to be written: for
// now the meter draws nothing and ignores the mouse.
void DrawLevelMeter(ADMItemRef item, ADMDrawerRef drawer);
ADMBoolean TrackLevelMeter(ADMItemRef item, ADMTrackerRef tracker);

// Deletes both meters' pictures (the death hook).
void ReleaseLevelMeters();
