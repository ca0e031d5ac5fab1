// What the wave-out tests share: a PCM format and the closing of a device with its headers.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "sdk/win32.h"

namespace waveout_test {

inline constexpr DWORD kRate = 44100;

inline WAVEFORMATEX Format(WORD channels, WORD bits = 16, DWORD rate = kRate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
}

// Resets the device, unprepares every header and closes the device, each without an error.
inline void ResetAndClose(HWAVEOUT device, std::deque<WAVEHDR>& headers)
{
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    for (WAVEHDR& h : headers) {
        EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace waveout_test
