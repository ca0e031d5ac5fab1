// The fade-in and fall-off curve editors. Each editor's CurveEditorState record is its item's user
// data.
#pragma once

#include "sdk/adm.h"

// Init procedure: marks the picture for redrawing, enables and hides the item, installs the draw
// and tracker procedures, takes the item's size, and gives every channel 5 control points on the
// straight ramp.
ADMErr InitCurveEditor(ADMItemRef item);

// Draw and tracker procedures. The editor's look and its point drags are still to be written: for
// now the editor draws nothing and ignores the mouse.
void DrawCurveEditor(ADMItemRef item, ADMDrawerRef drawer);
ADMBoolean TrackCurveEditor(ADMItemRef item, ADMTrackerRef tracker);

// Deletes both editors' pictures (the death hook).
void ReleaseCurveEditors();
