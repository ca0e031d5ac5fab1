// The waveform view (item 111): its installation, the zoom bar's hold on its range, and its
// release. Its WaveformViewState record is the item's user data.
#pragma once

#include "plugin/views/view_records.h"
#include "sdk/adm.h"
#include "sdk/win32.h"

// Init procedure: enables the item, installs RenderWaveformView, places WaveformViewProc in front
// of the item's window, takes the view's width, marks the picture for redrawing, clears the
// current point and shows that in the current-point display.
ADMErr InstallWaveformView(ADMItemRef item);

// Draw procedure. The view's picture is still to be written: for now it draws nothing.
void RenderWaveformView(ADMItemRef item, ADMDrawerRef drawer);

// The view's window procedure. The view's mouse handling is still to be written: for now every
// message goes to the item's own procedure, as it always does while no sound is ready.
LRESULT CALLBACK WaveformViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The zoom bar's change procedure: the view shows the part of the clip the thumbs select.
void ApplyZoomBarToView(RangeBar* bar);

// Deletes the view's picture and gives the view's window its own procedure back (the death hook).
void ReleaseWaveformView();
