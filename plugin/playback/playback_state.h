// The playback section: the two wave-out devices opened at entry, the format, the one buffer header
// that points straight into the loaded samples, the request word the user interface writes and
// the monitor thread honours, and what the monitor shares with the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/win32.h"

enum PlaybackDevice : int32_t { kStereoDevice = 0, kMonoDevice = 1 };
enum PlayRequest : uint8_t { kPlayRequestStop = 0, kPlayRequestPlay = 1, kPlayRequestPause = 2 };
enum TransportState : int32_t {
    kTransportStopped = 0,
    kTransportPlaying = 1,
    kTransportPaused = 2
};

struct PlaybackState {
    int32_t playDevice;  // device the current header belongs to
    HWAVEOUT devices[2];
    WAVEFORMATEX waveFormat;
    WAVEHDR header;
    int32_t playOrigin;  // sample frame at which the current playback began
    // Shared with the playback monitor thread without a lock: PlayRequest values.
    std::atomic<uint8_t> playRequest;
    // The frame grid as the playback started; the monitor reads these, never the analysis.
    float monitorSamplesPerFrame;
    int32_t monitorFrameCount;
    // 1 from the start of a monitor until its last access to this record.
    std::atomic<uint8_t> monitorRunning;
    // The monitor thread's handle from its start until EndPlayback has waited for its end (null
    // when there is none); only the user-interface thread touches it.
    HANDLE monitorThread;
    // Display updates the monitor asked for that the user-interface thread has not made yet
    // (DisplayUpdate bits), and the hidden window whose message makes them.
    std::atomic<uint32_t> pendingUpdates;
    HWND updateWindow;
};

static_assert(std::atomic<uint8_t>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);
