// The waveform view (item 111): the visible part of the loaded sound with its time axis, the
// channel and keyframe tracks, the impulse marks, the in/out range, the threshold line and the
// current point; its mouse and key handling; and the zoom bar's hold on its range, both ways. Its
// WaveformViewState record is the item's user data.
#pragma once

#include "plugin/views/view_records.h"
#include "sdk/adm.h"
#include "sdk/win32.h"

// Init procedure: enables the item, installs RenderWaveformView, places WaveformViewProc in front
// of the item's window, takes the view's width, marks the picture for redrawing, clears the
// current point and shows that in the current-point display.
ADMErr InstallWaveformView(ADMItemRef item);

// Draw procedure. Does nothing while no sound is ready. Otherwise redraws the off-screen picture
// when needsRender is set (clearing it), copies the picture to the view's window and draws the
// one-pixel red current-point line on the window when the current point lies strictly inside the
// view. A caller that changed what the picture shows sets needsRender before it invalidates the
// item; one that only moved currentPoint just invalidates.
//
// Every sample and frame value the picture reads is kept inside the loaded buffers: a view or a
// scan that reaches past the clip's last sample frame reads that last frame again, and frames past
// the last analysed row read the last row.
void RenderWaveformView(ADMItemRef item, ADMDrawerRef drawer);

// The view's window procedure: arrow keys, clicks, selection drags, the threshold grip, impulse
// picking in the mark strip, right-button pan and zoom, and the popup menu. While no sound is
// ready every message goes straight to the item's own procedure.
LRESULT CALLBACK WaveformViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts the zoom bar's thumbs over the view's range and invalidates the bar.
void SyncZoomBarFromView();

// The zoom bar's change procedure: the view shows the part of the clip the thumbs select (never
// reaching past the clip's end), and is redrawn.
void ApplyZoomBarToView(RangeBar* bar);

// After the view's span or its input changed: viewSamples points at the first shown sample of the
// buffer the "Input" radios choose (null without that rendering) and viewBytes is viewLength * 2;
// with "Scale" and "Show Keyframe Out" checked the output is computed again over the frames now in
// view; the picture is marked for redrawing and the view invalidated.
void ViewSpanChanged();

// Deletes the view's picture and gives the view's window its own procedure back (the death hook).
void ReleaseWaveformView();

// Tells the next picture that only the tracks changed: it draws the waveform from the column minima
// and maxima the last picture scanned, when it shows the same samples over the same range.
void KeepWaveformColumns();

// ComputeChannel of the active channel, then the view is redrawn from the columns it scanned last
// (the samples and the range stay; only the tracks change).
void RecomputeActiveChannel();

// Drops the waveform's column minima and maxima, so that the next picture scans the samples again
// (a new load may give the same buffer address with other samples).
void ForgetWaveformColumns();

// The popup menu's commands, in the ids the menu returns.
enum ViewMenuCommand : int32_t {
    kViewMenuPlay = 1,  // "Play", or "Stop" while playing
    kViewMenuZoom = 2,
    kViewMenuSetTime = 3,
    kViewMenuGetTime = 4,
};

// The layer time of `value` samples (the time scale 44100) set as the source composition's current
// time; the zoom bar is invalidated afterwards. False when a host call failed (it is reported).
bool SetCompositionTime(int32_t layerTimeValue);
