// The spectrum display (item 128): its installation and its release.
#pragma once

#include "sdk/adm.h"
#include "sdk/win32.h"

// Init procedure: marks the picture for redrawing, enables the item, installs the draw procedure
// and places SpectrumWindowProc in front of the item's window.
ADMErr InitSpectrumDisplay(ADMItemRef item);

// Draw procedure. The display's picture is still to be written: for now it draws nothing.
void DrawSpectrumDisplay(ADMItemRef item, ADMDrawerRef drawer);

// The display's window procedure. The painting of areas is still to be written: for now every
// message goes to the item's own procedure, as it always does while no sound is ready.
LRESULT CALLBACK SpectrumWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Deletes the display's picture and gives its window its own procedure back (the death hook).
void ReleaseSpectrumDisplay();
