// Small pieces of painting that the spectrum display, the curve editors and the level meters share:
// the sunken edge, the release of a window surface, the waveform view's redraw after a change, and
// the conversion of a float coordinate to a pixel.
#pragma once

#include <cstdint>

#include "sdk/win32.h"

// The sunken edge around a w x h picture: grey at row and column 0, dark grey at row and column 1,
// light grey at row h - 2 and column w - 2, white at row h - 1 and column w - 1.
void DrawSunkenBorder(HDC dc, int32_t w, int32_t h);

// Releases a window surface; a failure is shown as "ERROR: Unable to release device context".
void ReleaseViewSurface(HWND window, HDC dc);

// Marks the waveform view's picture for redrawing and invalidates the view (item 111).
void RedrawWaveformView();

// Invalidates a main dialog item by id, if it exists.
void InvalidateMainItem(int32_t id);

// trunc(x) as a pixel coordinate: values beyond the int32 range stay at its ends and a value that
// is not a number gives 0, so that no pixel loop ever runs away on bad data.
int32_t PixelOf(double x);

// The current channel's track colour column: 1 while "Show Keyframe Out" is checked, else 0.
int32_t TrackColourColumn();
