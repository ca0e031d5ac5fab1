// Playback's share of the spine: the two wave-out devices opened at entry, and the ending of a
// playback before the samples it reads are released.
#pragma once

// Sets the wave format (PCM, 16 bits, 44100 Hz) and opens the stereo device into slot 0 and the
// mono device into slot 1, through the system's wave mapper with a callback that does nothing. A
// device that does not open is reported through the host's report-info service; the other is still
// tried. The format keeps the mono device's channel count afterwards.
void OpenPlaybackDevices();

// Closes the devices that are open; a playback must have ended (EndPlayback).
void ClosePlaybackDevices();

// Ends a playback at once, on the user-interface thread: when the buffer header is prepared, the
// request becomes "stop", the device it belongs to is reset and the header unprepared, so that the
// device reads nothing more from the sample buffers. Does nothing when no header is prepared.
void EndPlayback();

// Starts playing from the current point through the device of the active channel's input, with a
// monitor thread that follows the position. Playing is not written yet: for now nothing starts.
void StartPlayback();
