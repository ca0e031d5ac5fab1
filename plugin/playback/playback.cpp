#include "plugin/playback/playback.h"

#include <cstring>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "sdk/win32.h"

namespace {

constexpr WORD kBitsPerSample = 16;

const char kStereoDeviceMessage[] = "Error -- Unable to aquire stereo wave mapper";
const char kMonoDeviceMessage[] = "Error -- Unable to aquire mono wave mapper";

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
    if ((p.header.dwFlags & WHDR_PREPARED) == 0) {
        return;
    }
    p.playRequest.store(kPlayRequestStop);
    const int32_t slot = p.playDevice == kMonoDevice ? kMonoDevice : kStereoDevice;
    HWAVEOUT device = p.devices[slot];
    waveOutReset(device);
    waveOutUnprepareHeader(device, &p.header, sizeof p.header);
    // A header whose device is gone cannot be unprepared by it; it holds nothing any more.
    p.header.dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
}

void StartPlayback()
{
}
