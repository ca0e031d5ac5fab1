// Wave-out on the `sdl` backend, played through SDL's file-writing driver: the bytes the sound
// device played are compared with the buffers written, and the position with what it consumed.

#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/win32.h"
#include "tests/support/disk_audio.h"
#include "tests/unit/winlite/waveout_support.h"
#include "winlite/winlite.h"

namespace {

using waveout_test::Format;

// `frames` stereo sample frames of a pattern without silence in it, starting at `seed`.
std::vector<char> Sound(size_t frames, int seed)
{
    std::vector<char> bytes(frames * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(1 + (i * 7 + static_cast<size_t>(seed)) % 200);
    }
    return bytes;
}

TEST(WaveOutSdlOpen, WithoutASoundDeviceThereIsNoDriver)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    winlite::SetWaveBackend(winlite::WaveBackend::Sdl);
    const WAVEFORMATEX f = Format(2);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NODRIVER);
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    unsetenv("SDL_AUDIODRIVER");
}

// A stereo 16-bit device at 44100 Hz whose sound goes to a file, about six times faster than
// real time.
class WaveOutSdlTest : public testing::Test {
protected:
    void SetUp() override
    {
        file_ = std::filesystem::temp_directory_path() /
                ("waveout-sdl-" + std::to_string(::getpid()) + ".raw");
        disk_audio::UseDiskDriver(file_, 2);
        winlite::SetWaveBackend(winlite::WaveBackend::Sdl);
        const WAVEFORMATEX f = Format(2);
        ASSERT_EQ(waveOutOpen(&device_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    void TearDown() override
    {
        waveout_test::ResetAndClose(device_, headers_);
        winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
        disk_audio::ForgetDriver();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }

    WAVEHDR& Play(std::vector<char>& bytes)
    {
        WAVEHDR& h = headers_.emplace_back();
        h.lpData = bytes.data();
        h.dwBufferLength = static_cast<DWORD>(bytes.size());
        EXPECT_EQ(waveOutPrepareHeader(device_, &h, sizeof(h)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(device_, &h, sizeof(h)), MMSYSERR_NOERROR);
        return h;
    }

    DWORD Position()
    {
        MMTIME t{};
        t.wType = TIME_SAMPLES;
        EXPECT_EQ(waveOutGetPosition(device_, &t, sizeof(t)), MMSYSERR_NOERROR);
        return t.u.sample;
    }

    // Polls until `done` holds, for at most five seconds.
    template <typename Done>
    bool PollUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Sleep(1);
        }
        return true;
    }

    std::filesystem::path file_;
    HWAVEOUT device_ = nullptr;
    std::deque<WAVEHDR> headers_;
};

TEST_F(WaveOutSdlTest, PlaysTheHeadersInTurnStraightFromTheirBuffers)
{
    std::vector<char> first = Sound(3000, 0);
    std::vector<char> second = Sound(2000, 5);
    WAVEHDR& a = Play(first);
    WAVEHDR& b = Play(second);
    EXPECT_EQ(waveOutUnprepareHeader(device_, &b, sizeof(b)), WAVERR_STILLPLAYING);
    DWORD last = 0;
    ASSERT_TRUE(PollUntil([&] {
        const DWORD position = Position();
        EXPECT_GE(position, last);
        EXPECT_LE(position, 5000u);
        // A header is done exactly when the device has consumed it.
        EXPECT_EQ((a.dwFlags & WHDR_DONE) != 0, position >= 3000) << position;
        last = position;
        return waveOutUnprepareHeader(device_, &b, sizeof(b)) == MMSYSERR_NOERROR;
    }));
    EXPECT_EQ(Position(), 5000u);
    EXPECT_NE(a.dwFlags & WHDR_DONE, 0u);
    ASSERT_EQ(waveOutReset(device_), MMSYSERR_NOERROR);  // closes the file

    std::vector<char> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(disk_audio::PlayedExactly(disk_audio::ReadFile(file_), both));
}

TEST_F(WaveOutSdlTest, PauseHoldsThePositionAndRestartGoesOnWhereItStopped)
{
    std::vector<char> sound = Sound(20000, 3);
    Play(sound);
    ASSERT_TRUE(PollUntil([&] { return Position() > 0; }));
    ASSERT_EQ(waveOutPause(device_), MMSYSERR_NOERROR);
    const DWORD held = Position();
    Sleep(30);
    EXPECT_EQ(Position(), held);
    ASSERT_EQ(waveOutRestart(device_), MMSYSERR_NOERROR);
    ASSERT_TRUE(PollUntil([&] { return Position() == 20000; }));
    ASSERT_EQ(waveOutReset(device_), MMSYSERR_NOERROR);
    // Silence while paused, but no sound lost or played twice.
    std::vector<char> played = disk_audio::ReadFile(file_);
    std::vector<char> withoutSilence;
    for (size_t i = 0; i + 1 < played.size(); i += 2) {
        if (played[i] != 0 || played[i + 1] != 0) {
            withoutSilence.insert(withoutSilence.end(), {played[i], played[i + 1]});
        }
    }
    EXPECT_EQ(withoutSilence, sound);
}

TEST_F(WaveOutSdlTest, ResetStopsReadingTheBufferAtOnceAndCountsFromZero)
{
    std::vector<char> sound = Sound(44100, 1);
    WAVEHDR& h = Play(sound);
    ASSERT_TRUE(PollUntil([&] { return Position() > 0; }));
    ASSERT_EQ(waveOutReset(device_), MMSYSERR_NOERROR);
    EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
    EXPECT_EQ(Position(), 0u);
    // What the buffer holds from now on is never played.
    std::vector<char> original = sound;
    std::fill(sound.begin(), sound.end(), char{0x7F});
    Sleep(20);
    const std::vector<char> played = disk_audio::ReadFile(file_);
    size_t start = 0;
    while (start < played.size() && played[start] == 0) {
        ++start;
    }
    const size_t length = played.size() - start;
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, original.size());
    EXPECT_TRUE(std::equal(played.begin() + static_cast<std::ptrdiff_t>(start), played.end(),
                           original.begin()));

    // The next playback counts from the start again.
    std::vector<char> next = Sound(1000, 2);
    Play(next);
    ASSERT_TRUE(PollUntil([&] { return Position() == 1000; }));
}

}  // namespace
