// Wave-out on the virtual device, driven by the manual clock so that positions are exact.

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/win32.h"
#include "tests/unit/winlite/waveout_support.h"
#include "winlite/winlite.h"

namespace {

using waveout_test::Format;
using waveout_test::kRate;

// A mono 16-bit device at 44100 Hz on the manual clock, and buffers of a given length.
class WaveOutTest : public testing::Test {
protected:
    // The wave backend and the clock are process-wide settings, so both are chosen before the
    // device is opened. If the open fails, the ASSERT ends SetUp and googletest skips the test
    // body, but TearDown still runs.
    void SetUp() override
    {
        winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
        winlite::UseManualWaveClock(true);
        const WAVEFORMATEX f = Format(1);
        ASSERT_EQ(waveOutOpen(&device_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    // Tests may leave headers queued, done or already unprepared. The reset in ResetAndClose takes
    // queued ones off the device first, since unpreparing or closing would otherwise answer
    // WAVERR_STILLPLAYING, and unpreparing a header twice is no error. The manual clock is then
    // switched off again, because it outlives the fixture and a later test may need real time.
    void TearDown() override
    {
        waveout_test::ResetAndClose(device_, headers_);
        winlite::UseManualWaveClock(false);
    }

    // Prepares and writes a header of `samples` sample frames.
    WAVEHDR& Play(size_t samples)
    {
        // A mono 16-bit frame is 2 bytes, so 441 frames take 882 bytes. Both containers are deques
        // because emplace_back leaves existing elements where they are: the device holds the
        // address of each queued header, and the tests keep references to earlier ones.
        buffers_.emplace_back(samples * 2);
        WAVEHDR& h = headers_.emplace_back();
        h.lpData = buffers_.back().data();
        h.dwBufferLength = static_cast<DWORD>(samples * 2);
        EXPECT_EQ(waveOutPrepareHeader(device_, &h, sizeof(h)), MMSYSERR_NOERROR);
        // The header starts with all fields zero, so after preparing, the prepared bit must be the
        // only one set.
        EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_PREPARED));
        EXPECT_EQ(waveOutWrite(device_, &h, sizeof(h)), MMSYSERR_NOERROR);
        return h;
    }

    // Asks for the position in the given unit and returns it through the `sample` member. The
    // members of `u` share storage, so for TIME_BYTES the same member holds the byte count. The
    // unit answered is not checked here; a test that cares about it calls waveOutGetPosition
    // itself.
    DWORD Position(UINT type = TIME_SAMPLES)
    {
        MMTIME t{};
        t.wType = type;
        EXPECT_EQ(waveOutGetPosition(device_, &t, sizeof(t)), MMSYSERR_NOERROR);
        return t.u.sample;
    }

    HWAVEOUT device_ = nullptr;
    // The device reads from these buffers while a header is queued, so they have to live until
    // TearDown has reset it.
    std::deque<std::vector<char>> buffers_;
    std::deque<WAVEHDR> headers_;
};

TEST_F(WaveOutTest, StillPlayingUntilTheEndThenDone)
{
    WAVEHDR& h = Play(441);  // 10 ms
    EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_PREPARED | WHDR_INQUEUE));
    EXPECT_EQ(waveOutUnprepareHeader(device_, &h, sizeof(h)), WAVERR_STILLPLAYING);
    winlite::AdvanceWaveClock(9);
    EXPECT_EQ(Position(), 396u);  // trunc(0.009 * 44100) = 396
    EXPECT_EQ(waveOutUnprepareHeader(device_, &h, sizeof(h)), WAVERR_STILLPLAYING);
    EXPECT_EQ(h.dwFlags & WHDR_DONE, 0u);
    // The tenth millisecond brings the count to exactly 441 frames, the whole buffer. The flags
    // are read straight after the clock moves, with no wave-out call between, so advancing the
    // clock must itself finish the header and replace WHDR_INQUEUE with WHDR_DONE.
    winlite::AdvanceWaveClock(1);
    EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_PREPARED | WHDR_DONE));
    EXPECT_EQ(waveOutUnprepareHeader(device_, &h, sizeof(h)), MMSYSERR_NOERROR);
    // Unpreparing takes away only the prepared bit; the done bit stays.
    EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_DONE));
    // Unpreparing again, or writing while unprepared, is what Win32 answers.
    EXPECT_EQ(waveOutUnprepareHeader(device_, &h, sizeof(h)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device_, &h, sizeof(h)), WAVERR_UNPREPARED);
}

TEST_F(WaveOutTest, PositionFollowsTheClockAndStopsAtTheEnd)
{
    Play(1000);
    // Each row moves the clock on from the row before, and `samples` is the total so far. The
    // position is truncated once from the whole time played: 10 ms gives 441, while adding
    // truncated steps would give 132 + 308 = 440. At 22 ms it is 970.2, cut to 970. At 23 ms it
    // would be 1014, so the buffer's end holds it at 1000, and 100 ms more change nothing.
    const struct {
        uint32_t advance;
        DWORD samples;
    } steps[] = {{0, 0}, {1, 44}, {1, 88}, {1, 132}, {7, 441}, {12, 970}, {1, 1000}, {100, 1000}};
    for (const auto& step : steps) {
        winlite::AdvanceWaveClock(step.advance);
        EXPECT_EQ(Position(), step.samples) << "after " << step.advance << " ms more";
    }
    // 1000 mono frames of 2 bytes each.
    EXPECT_EQ(Position(TIME_BYTES), 2000u);
    // wType goes both ways: the caller puts in the unit wanted and the device writes back the unit
    // it used. These two queries check it as well as the value, because a unit the device does not
    // offer is replaced rather than refused.
    MMTIME t{};
    t.wType = TIME_MS;
    ASSERT_EQ(waveOutGetPosition(device_, &t, sizeof(t)), MMSYSERR_NOERROR);
    EXPECT_EQ(t.wType, static_cast<UINT>(TIME_MS));
    EXPECT_EQ(t.u.ms, 22u);  // 1000 / 44.1
    t.wType = 0x0008;        // TIME_SMPTE is answered in samples
    ASSERT_EQ(waveOutGetPosition(device_, &t, sizeof(t)), MMSYSERR_NOERROR);
    EXPECT_EQ(t.wType, static_cast<UINT>(TIME_SAMPLES));
    EXPECT_EQ(t.u.sample, 1000u);
}

TEST_F(WaveOutTest, HeadersPlayInTurnAndIdleTimeDoesNotCount)
{
    WAVEHDR& first = Play(441);
    WAVEHDR& second = Play(441);
    // Each buffer lasts 10 ms, so at 15 ms the first is finished and the second is half played:
    // 661.5 frames, cut to 661.
    winlite::AdvanceWaveClock(15);
    EXPECT_EQ(Position(), 661u);
    EXPECT_NE(first.dwFlags & WHDR_DONE, 0u);
    EXPECT_EQ(second.dwFlags & WHDR_DONE, 0u);
    winlite::AdvanceWaveClock(50);  // 30 ms of it with nothing to play
    // 882 is the two buffers of 441 frames together. Time with an empty queue adds nothing, so the
    // count rests there until another header is written.
    EXPECT_EQ(Position(), 882u);
    WAVEHDR& third = Play(441);
    winlite::AdvanceWaveClock(5);
    // The third buffer continues the count instead of starting a new one. 5 ms are 220.5 frames,
    // cut to 220.
    EXPECT_EQ(Position(), 882u + 220u);
    // The third header is left in the queue on purpose; the reset in TearDown releases it.
    EXPECT_EQ(waveOutUnprepareHeader(device_, &third, sizeof(third)), WAVERR_STILLPLAYING);
}

TEST_F(WaveOutTest, ResetStopsAndCountsFromZero)
{
    // 4410 frames last 100 ms, so the buffer is far from its end at 30 ms and only the reset can
    // finish it.
    WAVEHDR& h = Play(4410);
    winlite::AdvanceWaveClock(30);
    EXPECT_EQ(Position(), 1323u);
    // A refused close leaves the device open and its queue untouched, which the successful reset
    // after it relies on.
    EXPECT_EQ(waveOutClose(device_), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(device_), MMSYSERR_NOERROR);
    // Reset hands the header back as done though only 1323 of its 4410 frames were played. It
    // stays prepared, so the caller still has to unprepare it.
    EXPECT_EQ(h.dwFlags, static_cast<DWORD>(WHDR_PREPARED | WHDR_DONE));
    EXPECT_EQ(Position(), 0u);
    // With the queue emptied by the reset, more clock time must not move the position away from
    // zero.
    winlite::AdvanceWaveClock(30);
    EXPECT_EQ(Position(), 0u);
    EXPECT_EQ(waveOutUnprepareHeader(device_, &h, sizeof(h)), MMSYSERR_NOERROR);

    // A fresh buffer counts from the reset: 2 ms give 88 frames, not 1323 + 88.
    Play(4410);
    winlite::AdvanceWaveClock(2);
    EXPECT_EQ(Position(), 88u);
}

TEST_F(WaveOutTest, PauseHoldsThePosition)
{
    Play(4410);
    winlite::AdvanceWaveClock(2);
    ASSERT_EQ(waveOutPause(device_), MMSYSERR_NOERROR);
    // The buffer lasts 100 ms, so without the pause the position would go on to 52 ms, or 2293
    // frames. It therefore holds at 88 because of the pause and not because the data ran out.
    winlite::AdvanceWaveClock(50);
    EXPECT_EQ(Position(), 88u);
    ASSERT_EQ(waveOutRestart(device_), MMSYSERR_NOERROR);
    winlite::AdvanceWaveClock(1);
    EXPECT_EQ(Position(), 132u);  // trunc of 3 ms of playing, not 88 + 44
}

TEST_F(WaveOutTest, RefusesBadHandlesAndArguments)
{
    // A value that no open call returned. The calls below pass non-null pointers and full
    // structure sizes with it, so the handle is what they must object to.
    const auto bogus = reinterpret_cast<HWAVEOUT>(uintptr_t{0x77});
    WAVEHDR h{};
    MMTIME t{};
    EXPECT_EQ(waveOutPrepareHeader(bogus, &h, sizeof(h)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutUnprepareHeader(bogus, &h, sizeof(h)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(bogus, &h, sizeof(h)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutPause(bogus), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutRestart(bogus), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(bogus), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetPosition(bogus, &t, sizeof(t)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(bogus), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);

    EXPECT_EQ(waveOutPrepareHeader(device_, nullptr, sizeof(h)), MMSYSERR_INVALPARAM);
    // A size one byte short of the structure is refused, as is the size 4 given for MMTIME further
    // down.
    EXPECT_EQ(waveOutPrepareHeader(device_, &h, sizeof(h) - 1), MMSYSERR_INVALPARAM);
    // A length without a data pointer cannot be prepared. No prepare call in this test succeeds,
    // so `h` never reaches the queue and needs no unpreparing.
    h.dwBufferLength = 4;  // and no data
    EXPECT_EQ(waveOutPrepareHeader(device_, &h, sizeof(h)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutUnprepareHeader(device_, nullptr, sizeof(h)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutWrite(device_, nullptr, sizeof(h)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(device_, nullptr, sizeof(t)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(device_, &t, 4), MMSYSERR_INVALPARAM);

    // A closed device's handle is dead.
    HWAVEOUT other = nullptr;
    // A second device is opened by its number, 0, while the fixture's is still open through
    // WAVE_MAPPER. The two handles must differ, so that closing one leaves the other usable for
    // TearDown.
    const WAVEFORMATEX f = Format(2);
    ASSERT_EQ(waveOutOpen(&other, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(other, device_);
    ASSERT_EQ(waveOutClose(other), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(other), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(other), MMSYSERR_INVALHANDLE);
}

TEST(WaveOutOpen, ChecksTheFormatAndTheRequest)
{
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        UINT deviceId;
        DWORD flags;
        MMRESULT result;
    };
    // Changes a copy of a valid format in one field. The fields that Format derives keep their
    // values, so the changed field is the only thing wrong with the result.
    auto with = [](WAVEFORMATEX f, auto change) {
        change(f);
        return f;
    };
    // Six channels, 24 bits and a zero rate go through Format, so their derived fields agree and
    // the value itself is what gets refused. The "block align" and "byte rate" rows break that
    // agreement instead: stereo 16-bit needs 4 and 176400, not 2 and 1000. "function without one"
    // is the single row expecting MMSYSERR_INVALPARAM, and the only one where a query differs: it
    // succeeds, as the callback is not needed to judge a format.
    const Case cases[] = {
        {"stereo 16-bit", Format(2), WAVE_MAPPER, CALLBACK_NULL, MMSYSERR_NOERROR},
        {"mono 8-bit", Format(1, 8, 22050), 0, CALLBACK_NULL, MMSYSERR_NOERROR},
        {"float tag", with(Format(2), [](auto& f) { f.wFormatTag = 3; }), WAVE_MAPPER, 0,
         WAVERR_BADFORMAT},
        {"six channels", Format(6), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"24-bit", Format(2, 24), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"block align", with(Format(2), [](auto& f) { f.nBlockAlign = 2; }), WAVE_MAPPER, 0,
         WAVERR_BADFORMAT},
        {"byte rate", with(Format(2), [](auto& f) { f.nAvgBytesPerSec = 1000; }), WAVE_MAPPER,
         0, WAVERR_BADFORMAT},
        {"zero rate", Format(1, 16, 0), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"device 1", Format(2), 1, 0, MMSYSERR_BADDEVICEID},
        {"window callback", Format(2), WAVE_MAPPER, CALLBACK_WINDOW, MMSYSERR_NOTSUPPORTED},
        {"unknown flag", Format(2), WAVE_MAPPER, 0x100, MMSYSERR_INVALFLAG},
        {"function without one", Format(2), WAVE_MAPPER, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
    };
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, c.deviceId, &c.format, 0, 0, c.flags), c.result);
        if (c.result == MMSYSERR_NOERROR) {
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        } else {
            // A failed open must leave the caller's handle variable as it was.
            EXPECT_EQ(device, nullptr);
        }
        // The query answers the same without opening anything.
        EXPECT_EQ(waveOutOpen(nullptr, c.deviceId, &c.format, 0, 0, c.flags | WAVE_FORMAT_QUERY),
                  c.result == MMSYSERR_INVALPARAM ? MMSYSERR_NOERROR : c.result);
    }
    // The format is required, and so is the place for the handle, which may be null only together
    // with WAVE_FORMAT_QUERY as in the loop above.
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    const WAVEFORMATEX f = Format(2);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_INVALPARAM);
}

TEST(WaveOutOpen, NoneBackendHasNoDevice)
{
    winlite::WaveBackend backend{};
    ASSERT_TRUE(winlite::ParseWaveBackend("none", backend));
    EXPECT_EQ(backend, winlite::WaveBackend::None);
    ASSERT_TRUE(winlite::ParseWaveBackend("virtual", backend));
    EXPECT_EQ(backend, winlite::WaveBackend::Virtual);
    ASSERT_TRUE(winlite::ParseWaveBackend("sdl", backend));
    EXPECT_EQ(backend, winlite::WaveBackend::Sdl);
    // Names are matched with their case, so a capital letter makes the parse fail.
    EXPECT_FALSE(winlite::ParseWaveBackend("Virtual", backend));
    EXPECT_FALSE(winlite::ParseWaveBackend("", backend));

    // With no backend, both a real open and a mere query answer MMSYSERR_NODRIVER, even for a
    // format the virtual device takes. Choosing the virtual backend again takes effect at the next
    // open.
    winlite::SetWaveBackend(winlite::WaveBackend::None);
    EXPECT_EQ(winlite::GetWaveBackend(), winlite::WaveBackend::None);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX f = Format(2);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// The environment is read once per process, so each case runs in a fresh copy of this program.
TEST(WaveOutBackendDeathTest, EnvironmentChoosesTheStartingBackend)
{
    // This style runs the test program anew for each EXPECT_EXIT. The "fast" style only forks, and
    // such a child would inherit whatever backend earlier tests had already set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process and never returns: the exit code carries the answer, 0 for a match
    // and 1 for anything else.
    auto backendIs = [](winlite::WaveBackend expected) {
        std::exit(winlite::GetWaveBackend() == expected ? 0 : 1);
    };
    setenv("WINLITE_AUDIO", "none", 1);
    EXPECT_EXIT(backendIs(winlite::WaveBackend::None), testing::ExitedWithCode(0), "");
    setenv("WINLITE_AUDIO", "virtual", 1);
    EXPECT_EXIT(backendIs(winlite::WaveBackend::Virtual), testing::ExitedWithCode(0), "");
    setenv("WINLITE_AUDIO", "sdl", 1);
    EXPECT_EXIT(backendIs(winlite::WaveBackend::Sdl), testing::ExitedWithCode(0), "");
    // An unknown name falls back to the virtual backend and is reported on stderr, which
    // EXPECT_EXIT matches against its last argument. The empty patterns above accept any output.
    setenv("WINLITE_AUDIO", "loud", 1);
    EXPECT_EXIT(backendIs(winlite::WaveBackend::Virtual), testing::ExitedWithCode(0),
                "WINLITE_AUDIO=loud is not \"virtual\", \"none\" or \"sdl\"");
    // Removed so that the setting does not leak into later tests or the processes they start.
    unsetenv("WINLITE_AUDIO");
}

// One call of the wave-out callback; its fifth argument is not kept.
struct Message {
    HWAVEOUT device;
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR parameter;
};
// Global because the callback is a plain function that cannot capture a local. It persists between
// tests, so the test clears it first.
std::vector<Message> gMessages;

void CALLBACK Record(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR parameter,
                     DWORD_PTR)
{
    gMessages.push_back({device, message, instance, parameter});
}

TEST(WaveOutCallback, OpenDoneAndClose)
{
    gMessages.clear();
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    winlite::UseManualWaveClock(true);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX f = Format(2);
    // 77 is an arbitrary instance value that must come back unchanged with every message.
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Record), 77,
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // A stereo 16-bit frame is 4 bytes, so this is 100 frames, a little over 2 ms. Both headers
    // can share it because playing only reads the data.
    std::vector<char> data(4 * 100);
    WAVEHDR a{}, b{};
    a.lpData = b.lpData = data.data();
    a.dwBufferLength = b.dwBufferLength = static_cast<DWORD>(data.size());
    for (WAVEHDR* h : {&a, &b}) {
        ASSERT_EQ(waveOutPrepareHeader(device, h, sizeof(*h)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, h, sizeof(*h)), MMSYSERR_NOERROR);
    }
    winlite::AdvanceWaveClock(3);  // 132 samples: `a` has played
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);  // hands `b` back
    for (WAVEHDR* h : {&a, &b}) {
        ASSERT_EQ(waveOutUnprepareHeader(device, h, sizeof(*h)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    winlite::UseManualWaveClock(false);

    // WOM_DONE carries the address of the finished header, which tells the two apart; open and
    // close carry 0.
    const auto pa = reinterpret_cast<DWORD_PTR>(&a);
    const auto pb = reinterpret_cast<DWORD_PTR>(&b);
    // Fatal, because the loop below indexes four entries. An exact count also shows that neither
    // header is reported twice, by the clock and again by the reset.
    ASSERT_EQ(gMessages.size(), 4u);
    const UINT messages[] = {WOM_OPEN, WOM_DONE, WOM_DONE, WOM_CLOSE};
    const DWORD_PTR parameters[] = {0, pa, pb, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(gMessages[i].device, device);
        EXPECT_EQ(gMessages[i].message, messages[i]) << i;
        EXPECT_EQ(gMessages[i].instance, 77u);
        EXPECT_EQ(gMessages[i].parameter, parameters[i]) << i;
    }
}

// Needs the manual clock to be off, which is why the tests that use it switch it off when they
// end.
TEST(WaveOutClock, SteadyClockAdvancesByItself)
{
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX f = Format(1);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data(2 * kRate);  // one second
    WAVEHDR h{};
    h.lpData = data.data();
    h.dwBufferLength = static_cast<DWORD>(data.size());
    ASSERT_EQ(waveOutPrepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &h, sizeof(h)), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(device, &t, sizeof(t)), MMSYSERR_NOERROR);
    EXPECT_GE(t.u.sample, 1323u);  // at least the 30 ms slept
    // The buffer is one second long, so the position cannot pass kRate however late this thread
    // wakes. A slow machine therefore does not fail the test.
    EXPECT_LE(t.u.sample, kRate);
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// The playback monitor's pattern: one thread polls the position and tries to unprepare while
// another resets and writes again, and the clock moves on a third.
TEST(WaveOutThreads, PollingWhileResetting)
{
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    winlite::UseManualWaveClock(true);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX f = Format(2);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data(4 * 441);
    WAVEHDR h{};
    h.lpData = data.data();
    h.dwBufferLength = static_cast<DWORD>(data.size());

    // The threads share `device`, `h` and these two atomics. Unexpected answers are counted and
    // checked once after the threads have joined.
    std::atomic<bool> stop{false};
    std::atomic<int> badResults{0};
    std::thread poller([&] {
        while (!stop) {
            MMTIME t{};
            t.wType = TIME_SAMPLES;
            // The buffer is 441 stereo frames and each round resets before the next write, so a
            // larger position would mean that frames from before a reset were still counted.
            if (waveOutGetPosition(device, &t, sizeof(t)) != MMSYSERR_NOERROR || t.u.sample > 441) {
                ++badResults;
            }
            // Either answer is right, depending on the moment: no error when the header is
            // finished or not prepared, still playing when it is queued.
            const MMRESULT r = waveOutUnprepareHeader(device, &h, sizeof(h));
            if (r != MMSYSERR_NOERROR && r != WAVERR_STILLPLAYING) {
                ++badResults;
            }
        }
    });
    std::thread clock([&] {
        while (!stop) {
            // Ten such steps play the buffer out, so a round may end either by the clock or by the
            // reset, and both paths get exercised.
            winlite::AdvanceWaveClock(1);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 300; ++round) {
        const MMRESULT prepared = waveOutPrepareHeader(device, &h, sizeof(h));
        const MMRESULT written = waveOutWrite(device, &h, sizeof(h));
        // The poller may have unprepared the header in between.
        if (prepared != MMSYSERR_NOERROR ||
            (written != MMSYSERR_NOERROR && written != WAVERR_UNPREPARED)) {
            ++badResults;
        }
        std::this_thread::yield();
        if (waveOutReset(device) != MMSYSERR_NOERROR) {
            ++badResults;
        }
    }
    // Both threads must be joined before the device is closed, since they use it and locals of
    // this function. The reset and unprepare that follow then run without competition and must
    // succeed whatever state the last round left.
    stop = true;
    poller.join();
    clock.join();
    EXPECT_EQ(badResults, 0);
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
    EXPECT_EQ(h.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    winlite::UseManualWaveClock(false);
}

}  // namespace
