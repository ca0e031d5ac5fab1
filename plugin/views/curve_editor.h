// The fade-in (item 90) and fall-off (item 91) curve editors. Each editor's CurveEditorState record
// is its item's user data; the active channel's curve is the one shown and edited.
#pragma once

#include "sdk/adm.h"

// Init procedure: marks the picture for redrawing, enables and hides the item, installs the draw
// and tracker procedures, takes the item's size, and gives every channel 5 control points on the
// straight ramp.
ADMErr InitCurveEditor(ADMItemRef item);

// Draw procedure, while a sound is ready. When the picture is due it is redrawn: black, the caption
// "FadeIn" or "FallOff" at the top right, the curve as a two-pixel line in the channel's track
// colour (a curve value v at row trunc(height * v); the fall-off runs from the left edge, the
// fade-in mirrored from the right), a dark grid line and handle 210 at each control point, handles
// 212 and 211 at the left and right edge for the start and end points, and the sunken edge. Every
// paint copies the picture to the window.
void DrawCurveEditor(ADMItemRef item, ADMDrawerRef drawer);

// Tracker procedure. A press or a move with the button held sets the point of the column under the
// mouse to the mouse's row (clamped to the editor): the nearest control point, point 0 left of
// the first, the end point in the 20 columns past the curve. The smooth curve is rebuilt and the
// channel reshaped, and the editor and the waveform view are redrawn. Every event then goes on to
// the toolkit's default tracking, whose result is returned.
ADMBoolean TrackCurveEditor(ADMItemRef item, ADMTrackerRef tracker);

// Deletes both editors' pictures (the death hook).
void ReleaseCurveEditors();
