// Wave-out. The virtual device plays nothing audible: its play position advances with a clock at
// the format's sample rate while headers are queued and the device is not paused, and it never
// runs past the end of what was written. The `sdl` device plays the headers through SDL2's audio
// (wave_sdl.h): its position is what the sound device has consumed of them. The `none` backend has
// no device at all.
//
// Both kinds keep the same queue of headers and the same rules. A device brings itself up to date
// (position, finished headers) in every waveOut call made on it and, under the manual clock, in
// AdvanceWaveClock; WOM_DONE for a finished header is delivered then, on the calling thread, after
// winlite's lock is released. Header flags are only ever changed there, never on SDL's audio
// thread. WOM_OPEN and WOM_CLOSE are delivered inside waveOutOpen and waveOutClose.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "sdk/win32.h"
#include "winlite/wave_sdl.h"
#include "winlite/winlite.h"

namespace winlite {

namespace {

constexpr uint64_t kNanosPerSecond = 1'000'000'000;
constexpr DWORD kCallbackTypeMask = 0x00070000;
// WAVE_FORMAT_QUERY, WAVE_ALLOWSYNC, WAVE_MAPPED, WAVE_FORMAT_DIRECT: accepted; only the query
// changes anything for a virtual device.
constexpr DWORD kOpenFlagMask = 0x0000000F;

// trunc(nanos * rate / 1e9), exact and without overflow for any DWORD rate.
uint64_t SamplesIn(uint64_t nanos, uint32_t rate)
{
    return nanos / kNanosPerSecond * rate + nanos % kNanosPerSecond * rate / kNanosPerSecond;
}

// The shortest playing time after which `samples` have played: ceil(samples * 1e9 / rate).
uint64_t NanosFor(uint64_t samples, uint32_t rate)
{
    return samples / rate * kNanosPerSecond +
           (samples % rate * kNanosPerSecond + rate - 1) / rate;
}

struct QueuedHeader {
    WAVEHDR* header;
    uint64_t end;  // the position at which it has played to its end
};

struct Notification {
    WAVEOUTPROC procedure;
    HWAVEOUT device;
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR parameter;
};
using Notifications = std::vector<Notification>;

struct Device {
    HWAVEOUT handle = nullptr;
    uint32_t rate = 0;
    uint16_t blockAlign = 1;
    WAVEOUTPROC procedure = nullptr;  // null for CALLBACK_NULL
    DWORD_PTR instance = 0;

    bool paused = false;
    uint64_t playedNanos = 0;  // playing time since the last reset, up to `anchor`
    int64_t anchor = 0;        // the clock reading at which `playedNanos` was brought up to date
    uint64_t written = 0;      // samples written since the last reset
    std::deque<QueuedHeader> queue;
    std::unique_ptr<SdlOutput> output;  // the sound output of an `sdl` device; null when virtual
    // The position as of the last Update. An `sdl` device's output moves on by itself, so a call
    // answers with this one reading, the one its header flags agree with.
    uint64_t position = 0;

    void Notify(Notifications& out, UINT message, DWORD_PTR parameter = 0) const
    {
        if (procedure != nullptr) {
            out.push_back({procedure, handle, message, instance, parameter});
        }
    }

    uint64_t Position() const
    {
        const uint64_t played =
            output ? output->Consumed() / blockAlign : SamplesIn(playedNanos, rate);
        return std::min(played, written);
    }

    // Brings the play time up to `now` and retires the headers played to their end. Time in which
    // the device has nothing left to play does not count, so a later write starts from there.
    void Update(int64_t now, Notifications& out)
    {
        if (!paused && now > anchor) {
            playedNanos += static_cast<uint64_t>(now - anchor);
        }
        anchor = now;
        playedNanos = std::min(playedNanos, NanosFor(written, rate));
        position = Position();
        while (!queue.empty() && queue.front().end <= position) {
            WAVEHDR* header = queue.front().header;
            header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
            queue.pop_front();
            Notify(out, WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
        }
    }

    bool Holds(const WAVEHDR* header) const
    {
        for (const QueuedHeader& q : queue) {
            if (q.header == header) {
                return true;
            }
        }
        return false;
    }
};

struct WaveState {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<Device>> devices;
    uintptr_t serial = 0;
    bool manualClock = false;
    int64_t manualNanos = 0;
    uint32_t failingPositionQueries = 0;

    int64_t Now() const
    {
        if (manualClock) {
            return manualNanos;
        }
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    Device* Find(HWAVEOUT handle)
    {
        auto it = devices.find(reinterpret_cast<uintptr_t>(handle));
        return it == devices.end() ? nullptr : it->second.get();
    }

    bool Queued(const WAVEHDR* header) const
    {
        for (const auto& entry : devices) {
            if (entry.second->Holds(header)) {
                return true;
            }
        }
        return false;
    }
};

WaveState& Wave()
{
    static WaveState state;
    return state;
}

// Calls the device procedures outside the lock, so that they may call waveOut functions.
void Deliver(const Notifications& notifications)
{
    for (const Notification& n : notifications) {
        n.procedure(n.device, n.message, n.instance, n.parameter, 0);
    }
}

std::atomic<WaveBackend> gBackend{WaveBackend::Virtual};
std::once_flag gBackendFromEnvironment;

void ReadBackendFromEnvironment()
{
    std::call_once(gBackendFromEnvironment, [] {
        const char* value = std::getenv("WINLITE_AUDIO");
        if (value == nullptr) {
            return;
        }
        WaveBackend backend;
        if (ParseWaveBackend(value, backend)) {
            gBackend = backend;
        } else {
            std::fprintf(stderr,
                         "winlite: WINLITE_AUDIO=%s is not \"virtual\", \"none\" or \"sdl\"; "
                         "using \"virtual\"\n",
                         value);
        }
    });
}

// Runs `body(device, notifications)` under the lock on a valid device, brought up to date first.
template <typename Body>
MMRESULT WithDevice(HWAVEOUT handle, Body body)
{
    Notifications notifications;
    MMRESULT result;
    {
        WaveState& state = Wave();
        std::lock_guard lock(state.mutex);
        Device* device = state.Find(handle);
        if (device == nullptr) {
            return MMSYSERR_INVALHANDLE;
        }
        device->Update(state.Now(), notifications);
        result = body(state, *device, notifications);
    }
    Deliver(notifications);
    return result;
}

MMRESULT CheckFormat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.nChannels != 1 && f.nChannels != 2) ||
        (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) || f.nSamplesPerSec == 0) {
        return WAVERR_BADFORMAT;
    }
    const uint32_t blockAlign = f.nChannels * f.wBitsPerSample / 8u;
    if (f.nBlockAlign != blockAlign ||
        uint64_t{f.nAvgBytesPerSec} != uint64_t{blockAlign} * f.nSamplesPerSec) {
        return WAVERR_BADFORMAT;
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

void SetWaveBackend(WaveBackend backend)
{
    ReadBackendFromEnvironment();  // so that the environment cannot override this choice later
    gBackend = backend;
}

WaveBackend GetWaveBackend()
{
    ReadBackendFromEnvironment();
    return gBackend;
}

bool ParseWaveBackend(std::string_view name, WaveBackend& backend)
{
    if (name == "virtual") {
        backend = WaveBackend::Virtual;
        return true;
    }
    if (name == "none") {
        backend = WaveBackend::None;
        return true;
    }
    if (name == "sdl") {
        backend = WaveBackend::Sdl;
        return true;
    }
    return false;
}

void FailWavePositionQueries(uint32_t count)
{
    WaveState& state = Wave();
    std::lock_guard lock(state.mutex);
    state.failingPositionQueries = count;
}

void UseManualWaveClock(bool manual)
{
    Notifications notifications;
    {
        WaveState& state = Wave();
        std::lock_guard lock(state.mutex);
        if (state.manualClock == manual) {
            return;
        }
        // Settle every device on the old clock, then measure from the new one.
        const int64_t before = state.Now();
        for (auto& entry : state.devices) {
            entry.second->Update(before, notifications);
        }
        state.manualClock = manual;
        const int64_t after = state.Now();
        for (auto& entry : state.devices) {
            entry.second->anchor = after;
        }
    }
    Deliver(notifications);
}

void AdvanceWaveClock(uint32_t milliseconds)
{
    Notifications notifications;
    {
        WaveState& state = Wave();
        std::lock_guard lock(state.mutex);
        state.manualNanos += static_cast<int64_t>(milliseconds) * 1'000'000;
        if (state.manualClock) {
            for (auto& entry : state.devices) {
                entry.second->Update(state.manualNanos, notifications);
            }
        }
    }
    Deliver(notifications);
}

}  // namespace winlite

using winlite::Device;
using winlite::Notifications;
using winlite::WaveState;

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format,
                            DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
    if (format == nullptr || (device == nullptr && !query)) {
        return MMSYSERR_INVALPARAM;
    }
    const DWORD callbackType = flags & winlite::kCallbackTypeMask;
    if ((flags & ~(winlite::kCallbackTypeMask | winlite::kOpenFlagMask)) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION) {
        return MMSYSERR_NOTSUPPORTED;  // window, thread and event notification
    }
    if (callbackType == CALLBACK_FUNCTION && callback == 0 && !query) {
        return MMSYSERR_INVALPARAM;
    }
    const winlite::WaveBackend backend = winlite::GetWaveBackend();
    if (backend == winlite::WaveBackend::None) {
        return MMSYSERR_NODRIVER;
    }
    if (deviceId != WAVE_MAPPER && deviceId != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    if (MMRESULT result = winlite::CheckFormat(*format); result != MMSYSERR_NOERROR) {
        return result;
    }

    auto opened = std::make_unique<Device>();
    if (backend == winlite::WaveBackend::Sdl) {
        // SDL's audio calls are all made under wave-out's lock.
        std::lock_guard lock(winlite::Wave().mutex);
        MMRESULT result = MMSYSERR_NOERROR;
        opened->output = winlite::SdlOutput::Open(*format, result);
        if (!opened->output) {
            return result;
        }
    }
    if (query) {
        std::lock_guard lock(winlite::Wave().mutex);
        opened.reset();
        return MMSYSERR_NOERROR;
    }
    opened->rate = format->nSamplesPerSec;
    opened->blockAlign = format->nBlockAlign;
    if (callbackType == CALLBACK_FUNCTION) {
        opened->procedure = reinterpret_cast<WAVEOUTPROC>(callback);
        opened->instance = instance;
    }
    Notifications notifications;
    {
        WaveState& state = winlite::Wave();
        std::lock_guard lock(state.mutex);
        const uintptr_t key = 0x3A000000u + (++state.serial << 4);
        opened->handle = reinterpret_cast<HWAVEOUT>(key);
        opened->anchor = state.Now();
        opened->Notify(notifications, WOM_OPEN);
        *device = opened->handle;
        state.devices.emplace(key, std::move(opened));
    }
    winlite::Deliver(notifications);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT handle)
{
    return winlite::WithDevice(handle, [handle](WaveState& state, Device& device,
                                                Notifications& notifications) -> MMRESULT {
        if (!device.queue.empty()) {
            return WAVERR_STILLPLAYING;
        }
        device.Notify(notifications, WOM_CLOSE);
        state.devices.erase(reinterpret_cast<uintptr_t>(handle));  // and its sound output
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    return winlite::WithDevice(handle, [=](WaveState&, Device&, Notifications&) -> MMRESULT {
        if (header == nullptr || size < sizeof(WAVEHDR) ||
            (header->lpData == nullptr && header->dwBufferLength > 0)) {
            return MMSYSERR_INVALPARAM;
        }
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    return winlite::WithDevice(handle, [=](WaveState& state, Device&, Notifications&) -> MMRESULT {
        if (header == nullptr || size < sizeof(WAVEHDR)) {
            return MMSYSERR_INVALPARAM;
        }
        // The queues, not the caller's flags, say whether a device still reads the buffer.
        if (state.Queued(header)) {
            return WAVERR_STILLPLAYING;
        }
        header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    return winlite::WithDevice(handle, [=](WaveState& state, Device& device,
                                           Notifications& notifications) -> MMRESULT {
        if (header == nullptr || size < sizeof(WAVEHDR)) {
            return MMSYSERR_INVALPARAM;
        }
        if ((header->dwFlags & WHDR_PREPARED) == 0) {
            return WAVERR_UNPREPARED;
        }
        if (state.Queued(header)) {
            return WAVERR_STILLPLAYING;
        }
        if (device.output) {
            const MMRESULT started = device.output->Queue(header->lpData, header->dwBufferLength);
            if (started != MMSYSERR_NOERROR) {
                return started;
            }
        }
        // Loops (WHDR_BEGINLOOP, dwLoops) are not played: every header plays once.
        header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
        device.written += header->dwBufferLength / device.blockAlign;
        device.queue.push_back({header, device.written});
        device.Update(device.anchor, notifications);  // an empty header is done at once
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WINAPI waveOutPause(HWAVEOUT handle)
{
    return winlite::WithDevice(handle, [](WaveState&, Device& device, Notifications&) -> MMRESULT {
        device.paused = true;
        if (device.output) {
            device.output->Pause(true);
        }
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WINAPI waveOutRestart(HWAVEOUT handle)
{
    return winlite::WithDevice(handle, [](WaveState&, Device& device, Notifications&) -> MMRESULT {
        device.paused = false;  // the play time counts from `anchor`, which is now
        if (device.output) {
            device.output->Pause(false);
        }
        return MMSYSERR_NOERROR;
    });
}

// Stops, hands every queued header back as done and puts the position back to 0. The device is
// left as it was opened: not paused. A sound output reads none of the buffers any more.
MMRESULT WINAPI waveOutReset(HWAVEOUT handle)
{
    return winlite::WithDevice(handle, [](WaveState&, Device& device,
                                          Notifications& notifications) -> MMRESULT {
        if (device.output) {
            device.output->Stop();
            device.output->Pause(false);
        }
        for (const winlite::QueuedHeader& q : device.queue) {
            q.header->dwFlags =
                (q.header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
            device.Notify(notifications, WOM_DONE, reinterpret_cast<DWORD_PTR>(q.header));
        }
        device.queue.clear();
        device.paused = false;
        device.playedNanos = 0;
        device.position = 0;
        device.written = 0;
        return MMSYSERR_NOERROR;
    });
}

// The position counts sample frames played since the last reset. TIME_SAMPLES, TIME_BYTES and
// TIME_MS are answered as asked; any other type is changed to TIME_SAMPLES, as Win32 changes an
// unsupported type to one it supports.
MMRESULT WINAPI waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT size)
{
    return winlite::WithDevice(handle, [=](WaveState& state, Device& device,
                                           Notifications&) -> MMRESULT {
        if (time == nullptr || size < sizeof(MMTIME)) {
            return MMSYSERR_INVALPARAM;
        }
        if (state.failingPositionQueries > 0) {
            --state.failingPositionQueries;
            return MMSYSERR_ERROR;
        }
        const uint64_t samples = device.position;
        switch (time->wType) {
        case TIME_BYTES:
            time->u.cb = static_cast<DWORD>(samples * device.blockAlign);
            break;
        case TIME_MS:
            time->u.ms = static_cast<DWORD>(samples * 1000 / device.rate);
            break;
        default:
            time->wType = TIME_SAMPLES;
            time->u.sample = static_cast<DWORD>(samples);
            break;
        }
        return MMSYSERR_NOERROR;
    });
}
