// Playback: one buffer header straight into the loaded samples, played by the wave-out device of
// the active channel's input while a monitor thread follows the device's position.
//
// Threads. The monitor thread touches only the device (whose calls are safe from any thread), the
// fields of GlobalData that it shares with the user-interface thread (all atomics: playRequest,
// transportState, currentPoint, currentFrame, and the monitor's own monitorRunning and
// pendingUpdates), and what StartPlayback handed it before it started (the header, the device,
// playOrigin, the frame grid). It makes no call into the dialog toolkit or the host: the current
// point's time text, the "Play" button's text and the invalidation of the view, the spectrum
// display and the level meters are moved to the user-interface thread. The monitor records each
// as a bit in pendingUpdates and posts one message to a hidden window of its own; that window's
// procedure makes the updates on the user-interface thread: the time text and the button's text
// first, then the invalidations, whose repaints come after every posted message. So the texts
// change before the views repaint, as when the monitor made the calls itself, and the views show
// the current point that goes with the text. The host's time services and ReportError are never
// entered from the monitor, and at the death hook, which destroys the window, no update is left
// to touch the dialog or the host. While a monitor runs, the user-interface thread reaches the
// header only through wave-out calls; its flags are read directly only once the monitor is gone.
//
// At most one monitor runs. StartPlayback and EndPlayback end a running monitor before they go on:
// they silence its device and take its header back, and then wait for the monitor, which finds
// the header no longer playing at its next poll (at most 20 ms later) and ends as at the end of a
// region. The wait is on the monitor thread's handle, so it returns only once the thread is gone,
// past the last instruction of the monitor's: the death hook, which ends playback this way, may
// be followed by the host unloading the plug-in at once. Afterwards the device reads no sample,
// the monitor is gone, and a new playback cannot be reset by the old monitor.
#include "plugin/playback/playback.h"
#include "plugin/core/host_errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/core/item_ids.h"
#include "sdk/win32.h"

namespace {

constexpr DWORD kPollInterval = 20;  // ms between two polls of the monitor
constexpr UINT kDisplayUpdateMessage = WM_USER + 1;
const char kUpdateWindowClass[] = "Velmora Tactline Playback";

const char kPlayText[] = "Play";
const char kPauseText[] = "Pause";

// The updates the monitor asks the user-interface thread for.
enum DisplayUpdate : uint32_t {
    kShowPointTime = 1,     // the point time display
    kRelabelPlay = 2,       // the "Play" button's text
    kInvalidateViews = 4,   // the waveform view and the spectrum display
    kInvalidateMeters = 8,  // both level meters
};

constexpr WORD kBitsPerSample = 16;

PointTimeDisplay gPointTimeDisplay = nullptr;

// The devices are opened for the function callback kind; nothing needs their notifications.
void CALLBACK IgnoreWaveOutMessage(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// The channel count and the two figures that follow from it.
void SetChannelCount(WAVEFORMATEX& format, WORD channels)
{
    format.nChannels = channels;
    format.nBlockAlign = static_cast<WORD>(channels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
}

void OpenDevice(int32_t slot, WORD channels, const char* failureMessage)
{
    PlaybackState& p = gData->playback;
    SetChannelCount(p.waveFormat, channels);
    HWAVEOUT device = nullptr;
    const MMRESULT result =
        waveOutOpen(&device, WAVE_MAPPER, &p.waveFormat,
                    reinterpret_cast<DWORD_PTR>(&IgnoreWaveOutMessage), 0, CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        p.devices[slot] = nullptr;
        ShowHostMessage(failureMessage);
        return;
    }
    p.devices[slot] = device;
}

HWAVEOUT PlayingDevice()
{
    PlaybackState& p = gData->playback;
    return p.devices[p.playDevice == kMonoDevice ? kMonoDevice : kStereoDevice];
}

// The "Play" button reads "Pause" exactly while a playback runs and no stop has been asked for.
// Taking the text from the request, rather than from the monitor's message, keeps it right when
// a new playback has started before the old monitor's last update arrived.
void LabelPlayButton()
{
    const bool playing = gData->playback.playRequest.load() != kPlayRequestStop;
    SetDialogItemText(kItemPlay, playing ? kPauseText : kPlayText);
}

// On the user-interface thread: makes the display updates the monitor asked for since the last
// time.
void MakeDisplayUpdates()
{
    if (!gData || !gData->dialogs.mainDialog) {
        return;
    }
    const uint32_t updates = gData->playback.pendingUpdates.exchange(0);
    if ((updates & kShowPointTime) && gPointTimeDisplay) {
        gPointTimeDisplay();
    }
    if (updates & kRelabelPlay) {
        LabelPlayButton();
    }
    if (updates & kInvalidateViews) {
        InvalidateDialogItem(kItemWaveformView);
        InvalidateDialogItem(kItemSpectrum);
    }
    if (updates & kInvalidateMeters) {
        InvalidateDialogItem(kItemPositiveMeter);
        InvalidateDialogItem(kItemNegativeMeter);
    }
}

LRESULT CALLBACK UpdateWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kDisplayUpdateMessage) {
        MakeDisplayUpdates();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The hidden window that carries the monitor's updates to the user-interface thread, created
// there on the first playback and destroyed by the death hook. Should it not be created, playback
// still runs, but the display follows it only where the user-interface thread redraws anyway.
void CreateUpdateWindow()
{
    PlaybackState& p = gData->playback;
    if (p.updateWindow) {
        return;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &UpdateWindowProc;
    windowClass.lpszClassName = kUpdateWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when the class is there already
    p.updateWindow = CreateWindowExA(0, kUpdateWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                     nullptr, nullptr, nullptr);
}

void DestroyUpdateWindow()
{
    PlaybackState& p = gData->playback;
    if (p.updateWindow) {
        DestroyWindow(p.updateWindow);  // drops an update still posted to it
        p.updateWindow = nullptr;
        UnregisterClassA(kUpdateWindowClass, nullptr);
    }
}

// On the monitor thread: asks for display updates; one message carries all that gather before
// the user-interface thread makes them.
void RequestDisplayUpdate(uint32_t updates)
{
    PlaybackState& p = gData->playback;
    if (p.pendingUpdates.fetch_or(updates) == 0 && p.updateWindow) {
        PostMessageA(p.updateWindow, kDisplayUpdateMessage, 0, 0);
    }
}

// The play position in video frames, to the nearest frame, less one, within 0 .. frameCount.
int32_t FrameAt(int32_t position, float samplesPerFrame, int32_t frameCount)
{
    if (!(samplesPerFrame > 0.0f)) {
        return 0;  // no frame grid
    }
    const float frames = static_cast<float>(position) / samplesPerFrame + 0.5f;
    const int32_t frame = static_cast<int32_t>(std::trunc(frames)) - 1;
    return std::clamp(frame, 0, std::max(frameCount, 0));
}

// The frame of a paused current point: the point in frames, truncated.
int32_t PausedFrame(int32_t point, float samplesPerFrame)
{
    if (!(samplesPerFrame > 0.0f)) {
        return 0;
    }
    return static_cast<int32_t>(std::trunc(static_cast<float>(point) / samplesPerFrame));
}

struct Region {
    int32_t origin;  // first sample frame
    int32_t frames;
};

// What plays, from the current point, the view and the in/out range: without a range the visible
// range, or from a current point inside or after the view to the end of the sound less its last
// sample frame; with a range the whole range, or from a current point inside it to its end. The
// region is then kept inside the loaded buffer: a range that a picked impulse puts before the
// first sample starts at sample 0, one that runs past the end stops there.
Region ChooseRegion()
{
    const GlobalData& g = *gData;
    const WaveformViewState& view = g.view;
    const int64_t total = g.samples.sampleCount;
    const int64_t point = view.currentPoint.load();
    int64_t origin = 0;
    int64_t frames = 0;
    if (!view.inOutActive) {
        if (point == -1 || point < view.viewStart) {
            origin = view.viewStart;
            frames = view.viewLength;
        } else {
            origin = point;
            frames = total - point - 1;
        }
    } else {
        const int64_t in = view.inPoint;
        const int64_t out = in + view.inOutLength;
        if (point == -1 || point < in || point > out) {
            origin = in;
            frames = view.inOutLength;
        } else {
            origin = point;
            frames = out - point;
        }
    }
    const int64_t end = std::clamp(origin + std::max<int64_t>(frames, 0), int64_t{0}, total);
    origin = std::clamp(origin, int64_t{0}, end);
    return {static_cast<int32_t>(origin), static_cast<int32_t>(end - origin)};
}

// Waits for the monitor to end (it does at its next poll once the header is not playing) and for
// its thread to be gone, then gives the thread's handle back.
void WaitForMonitor()
{
    PlaybackState& p = gData->playback;
    if (!p.monitorThread) {
        return;
    }
    WaitForSingleObject(p.monitorThread, INFINITE);
    CloseHandle(p.monitorThread);
    p.monitorThread = nullptr;
}

}  // namespace

void OpenPlaybackDevices()
{
    PlaybackState& p = gData->playback;
    std::memset(&p.header, 0, sizeof p.header);
    p.waveFormat.wFormatTag = WAVE_FORMAT_PCM;
    p.waveFormat.wBitsPerSample = kBitsPerSample;
    p.waveFormat.nSamplesPerSec = static_cast<DWORD>(kSampleRate);
    p.waveFormat.cbSize = 0;
    OpenDevice(kStereoDevice, 2, kStereoDeviceMessage);
    OpenDevice(kMonoDevice, 1, kMonoDeviceMessage);
}

void SetPointTimeDisplay(PointTimeDisplay show)
{
    gPointTimeDisplay = show;
}

void ClosePlaybackDevices()
{
    for (HWAVEOUT& device : gData->playback.devices) {
        if (device) {
            waveOutClose(device);
            device = nullptr;
        }
    }
}

void EndPlayback()
{
    PlaybackState& p = gData->playback;
    if (p.monitorRunning.load()) {
        // The device falls silent now; the header's flags are the device's and the monitor's
        // until the monitor has ended.
        p.playRequest.store(kPlayRequestStop);
        HWAVEOUT device = PlayingDevice();
        waveOutReset(device);
        waveOutUnprepareHeader(device, &p.header, sizeof p.header);
    }
    // Also a monitor that ended by itself: its thread may still be leaving the plug-in's code.
    WaitForMonitor();
    if ((p.header.dwFlags & WHDR_PREPARED) == 0) {
        return;
    }
    p.playRequest.store(kPlayRequestStop);
    HWAVEOUT device = PlayingDevice();
    waveOutReset(device);
    waveOutUnprepareHeader(device, &p.header, sizeof p.header);
    // A header whose device is gone cannot be unprepared by it; it holds nothing any more.
    p.header.dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
}

void ReleasePlayback()
{
    EndPlayback();
    DestroyUpdateWindow();
    ClosePlaybackDevices();
}

void StartPlayback()
{
    GlobalData& g = *gData;
    PlaybackState& p = g.playback;
    // The previous playback ends first, its monitor included, so that nothing of it can reset
    // this one.
    EndPlayback();

    const Region region = ChooseRegion();
    const uint8_t input = g.channels[g.activeChannel].input;
    const int16_t* samples = nullptr;
    int32_t bytesPerFrame = 0;
    int32_t device = kStereoDevice;
    switch (input) {
    case kInputMixed:
        samples = g.samples.mixedLoaded ? g.samples.mixedSamples : nullptr;
        bytesPerFrame = 2;
        device = kMonoDevice;
        break;
    case kInputLeft:
    case kInputRight:
        samples = g.samples.stereoLoaded ? g.samples.stereoSamples : nullptr;  // the stereo pair
        bytesPerFrame = 4;
        break;
    default: break;
    }
    // Without the input's rendering (or with an input that is none of the three) nothing plays:
    // the header never points at anything but the loaded buffer.
    if (!samples) {
        return;
    }
    const char* first = reinterpret_cast<const char*>(samples) +
                        static_cast<ptrdiff_t>(region.origin) * bytesPerFrame;
    p.header.lpData = const_cast<LPSTR>(first);
    p.header.dwBufferLength = static_cast<DWORD>(region.frames) * static_cast<DWORD>(bytesPerFrame);
    p.playDevice = device;
    p.playOrigin = region.origin;
    p.monitorSamplesPerFrame = g.analysis.samplesPerFrame;
    p.monitorFrameCount = g.analysis.frameCount;

    if (ADMItemRef play = g.dialogs.item[kItemPlay]) {
        g.adm.item->SetText(play, kPauseText);
    }
    p.playRequest.store(kPlayRequestPlay);
    HWAVEOUT out = PlayingDevice();
    waveOutPrepareHeader(out, &p.header, sizeof p.header);
    waveOutWrite(out, &p.header, sizeof p.header);

    CreateUpdateWindow();
    p.monitorRunning.store(1);
    p.monitorThread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PlaybackMonitor, nullptr, 0, nullptr));
    if (!p.monitorThread) {
        // Without a monitor nobody would follow or end the playback: it does not start.
        p.monitorRunning.store(0);
        EndPlayback();
        LabelPlayButton();
    }
}

unsigned WINAPI PlaybackMonitor(void*)
{
    GlobalData& g = *gData;
    PlaybackState& p = g.playback;
    HWAVEOUT device = PlayingDevice();
    const float samplesPerFrame = p.monitorSamplesPerFrame;
    const int32_t frameCount = p.monitorFrameCount;
    g.transportState.store(kTransportPlaying);
    for (;;) {
        // Anything but "still playing" means the region has ended, the header never played, or
        // EndPlayback has taken it back.
        if (waveOutUnprepareHeader(device, &p.header, sizeof p.header) != WAVERR_STILLPLAYING) {
            g.transportState.store(kTransportStopped);
            g.view.currentPoint.store(-1);
            RequestDisplayUpdate(kShowPointTime);
            p.playRequest.store(kPlayRequestStop);
            RequestDisplayUpdate(kRelabelPlay | kInvalidateViews);
            waveOutReset(device);
            break;
        }
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR) {
            Sleep(0);  // asked again at once; only the rest of the time slice is given up
            continue;
        }
        // The device counts from its last reset, and every playback ends with one.
        const int32_t position = p.playOrigin + static_cast<int32_t>(time.u.sample);
        g.currentFrame.store(FrameAt(position, samplesPerFrame, frameCount));
        g.transportState.store(kTransportPlaying);
        g.view.currentPoint.store(position);
        RequestDisplayUpdate(kShowPointTime | kInvalidateViews | kInvalidateMeters);

        const uint8_t request = p.playRequest.load();
        if (request == kPlayRequestPause) {
            // The current point stays, so the next start resumes from it.
            g.currentFrame.store(PausedFrame(g.view.currentPoint.load(), samplesPerFrame));
            g.transportState.store(kTransportPaused);
            p.playRequest.store(kPlayRequestStop);
            RequestDisplayUpdate(kInvalidateViews);
            waveOutReset(device);
            waveOutUnprepareHeader(device, &p.header, sizeof p.header);
            RequestDisplayUpdate(kRelabelPlay);
            break;
        }
        if (request == kPlayRequestStop) {
            g.transportState.store(kTransportStopped);
            RequestDisplayUpdate(kRelabelPlay);
            g.view.currentPoint.store(-1);
            RequestDisplayUpdate(kShowPointTime | kInvalidateViews);
            waveOutReset(device);
            waveOutUnprepareHeader(device, &p.header, sizeof p.header);
            break;
        }
        Sleep(kPollInterval);
    }
    // The last access: from here on the record may be released; the plug-in's code is left only
    // once EndPlayback's wait on the thread's handle has returned.
    p.monitorRunning.store(0);
    return 0;
}
