// The spectrum display (item 128): the grid of 128 bands by 50 levels on which the user paints the
// active channel's positive and negative areas, over the spectrum of the current frame.
#pragma once

#include "sdk/adm.h"
#include "sdk/win32.h"

// Init procedure: marks the picture for redrawing, enables the item, installs the draw procedure
// and places SpectrumWindowProc in front of the item's window.
ADMErr InitSpectrumDisplay(ADMItemRef item);

// Draw procedure. Takes the grid's geometry from the item's bounds (cells of width div 128 by
// height div 50) and, while a sound is ready:
// - when the picture is due, rebuilds the active channel's cells, recomputes the channel (which
//   redraws the waveform view) and redraws the picture: the shaded background with its grid
//   lines, the cells (positive white in a black frame, negative black) and the sunken edge;
// - copies the picture to the window;
// - while playing or paused, inverts the bar of each band of the current frame's spectrum, its
//   height the band value times the channel's gain over the display's height; while playing each
//   bar shows a peak that falls 5 pixels a paint;
// - draws a drag rectangle that is still shown again over the copy.
void DrawSpectrumDisplay(ADMItemRef item, ADMDrawerRef drawer);

// The display's window procedure. Every message goes to the item's own procedure first; while a
// sound is ready, then:
// - a press of any button anchors a new stroke;
// - a move with a button held draws the dotted rectangle from the anchor to the mouse (by
//   inversion, so drawing it again erases it);
// - the release paints: the left button the positive area (1), the right button clears (0), the
//   middle button the negative area (2) while the channel's range is "Manual" and clears
//   otherwise. A click paints the cell under the point, a drag every cell of its rectangle taken
//   to the grid. The channel's track box under the waveform view is checked, and the display is
//   invalidated so that its next paint rebuilds the cells and recomputes the channel.
LRESULT CALLBACK SpectrumWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Deletes the display's picture and gives its window its own procedure back (the death hook).
void ReleaseSpectrumDisplay();
