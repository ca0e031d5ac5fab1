// The `sdl` wave-out backend's sound output: one open wave-out device plays through SDL2's audio,
// which reaches PipeWire, PulseAudio or ALSA (or, under tests, SDL's file-writing "disk" driver).
//
// The output reads the written buffers in place, from SDL's audio thread, and counts the bytes it
// has handed to the device; that count is the device's position. The audio device itself is opened
// when there is something to play and closed again by Stop, so that an idle wave-out device holds
// no stream of the sound server (and two open devices never write the same file under the disk
// driver).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "sdk/win32.h"

namespace winlite {

class SdlOutput {
public:
    // Starts SDL's audio and checks that a device opens for the format. MMSYSERR_NODRIVER (and
    // null) when SDL has no working audio driver or no device takes the format.
    static std::unique_ptr<SdlOutput> Open(const WAVEFORMATEX& format, MMRESULT& result);
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Plays `bytes` bytes at `data` after what is already queued, reading them in place until
    // they have been handed to the device or Stop is called. Whole sample frames only. Fails with
    // MMSYSERR_NODRIVER when the audio device does not open any more.
    MMRESULT Queue(const char* data, uint32_t bytes);
    // Bytes handed to the device since the last Stop; silence played when nothing is queued does
    // not count.
    uint64_t Consumed() const { return consumed_.load(); }
    // Forgets every queued buffer and closes the audio device. When it returns, SDL's thread reads
    // none of the buffers any more and the count is 0.
    void Stop();
    void Pause(bool paused);

private:
    struct Chunk {
        const uint8_t* data;
        uint32_t bytes;
    };

    SdlOutput() = default;
    static void Fill(void* self, Uint8* out, int length);
    bool OpenDevice();

    SDL_AudioSpec spec_{};
    SDL_AudioDeviceID device_ = 0;
    bool paused_ = false;
    uint8_t silence_ = 0;
    // Guarded by SDL's lock of the audio device (held around Fill) while the device is open.
    std::deque<Chunk> chunks_;
    uint32_t offset_ = 0;  // bytes of the first chunk already handed over
    std::atomic<uint64_t> consumed_{0};
};

}  // namespace winlite
