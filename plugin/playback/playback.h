// Playback: the two wave-out devices opened at entry, starting a playback of the loaded sound with
// the monitor thread that follows it, and ending a playback before the samples it reads are
// released. How the monitor and the user-interface thread share the work: playback.cpp.
#pragma once

#include "sdk/win32.h"

// Sets the wave format (PCM, 16 bits, 44100 Hz) and opens the stereo device into slot 0 and the
// mono device into slot 1, through the system's wave mapper with a callback that does nothing. A
// device that does not open is reported through the host's report-info service; the other is still
// tried. The format keeps the mono device's channel count afterwards.
void OpenPlaybackDevices();

// The procedure that shows the current point's time, run on the user-interface thread whenever the
// monitor has moved the point; the entry sets it, as the time display belongs to a room of its own.
using PointTimeDisplay = void (*)();
void SetPointTimeDisplay(PointTimeDisplay show);

// Closes the devices that are open; a playback must have ended (EndPlayback).
void ClosePlaybackDevices();

// Ends a playback at once, on the user-interface thread, before the samples it reads are released
// ("Stop Tactline", ReportError, the death hook): when a header is prepared the request becomes
// "stop", the device it belongs to is reset and the header unprepared, so that the device reads
// nothing more from the sample buffers. A running monitor then ends at its next poll, as at the
// end of a region (no current point, transport stopped, "Play"); EndPlayback waits for that, at
// most one poll. A monitor that has ended, by itself or so, is waited for through its thread
// handle until its thread is gone, so that on return no code of the monitor's runs any more and
// the plug-in may be unloaded. Does nothing when nothing plays or played.
void EndPlayback();

// For the death hook: ends a playback, drops the monitor's display updates that have not been
// made yet (none of them touches the dialog or the host any more) and closes the devices.
void ReleasePlayback();

// Starts playing, on the user-interface thread. A previous playback is ended first, its monitor
// included. The region: without an in/out range, the visible range when there is no current
// point or it lies before the view, otherwise from the current point to the end of the sound less
// its last sample frame; with an in/out range, the whole range when there is no current point or
// it lies outside the range, otherwise from the current point to the range's end; kept inside the
// loaded buffer. The active channel's input chooses the buffer and the device: "Mixed" the mixed
// samples on the mono device, "Left" and "Right" the stereo pair on the stereo device. One header
// points straight into that buffer; it is prepared and written once, the "Play" button reads
// "Pause", the request is "play" and PlaybackMonitor starts. Without the input's rendering nothing
// plays.
void StartPlayback();

// The monitor thread's body: every 20 ms it takes the device's position in samples as the current
// point (and the current frame: the position in frames to the nearest frame, less one, within 0 ..
// frameCount), honours a pause request (the current point stays, transport "paused") or a stop
// request (no current point, transport "stopped"), and ends with the region. A failing position
// query is asked again at once. The argument is not used; the result is 0.
unsigned WINAPI PlaybackMonitor(void*);
