// Playback on the virtual device under the manual clock: the region that plays, the monitor that
// follows the device's position, pause, resume and stop, the end of a region, a picked impulse
// during playback, the ways the work ends during playback, and a device whose position query fails.
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/core/errors.h"
#include "tests/unit/plugin/playback_fixture.h"

namespace plugin_test {
namespace {

constexpr int32_t kTotal = 4 * 44100;  // sample frames loaded
constexpr float kSamplesPerFrame = 1470.0f;  // 44100 / 30 fps
constexpr char kNoPointText[] = "Frame: --;--;--";

class PlaybackTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        winlite::UseManualWaveClock(true);
        EnterAndLoad();
        ASSERT_EQ(gData->analysis.samplesPerFrame, kSamplesPerFrame);
    }
    void TearDown() override
    {
        PlaybackFixture::TearDown();
        winlite::FailWavePositionQueries(0);
        winlite::UseManualWaveClock(false);
        winlite::DelayThreadEnds(0);
    }

    // The device's own position, as the monitor reads it.
    static int32_t DevicePosition()
    {
        const PlaybackState& p = gData->playback;
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        EXPECT_EQ(waveOutGetPosition(p.devices[p.playDevice], &time, sizeof time), MMSYSERR_NOERROR);
        return static_cast<int32_t>(time.u.sample);
    }

    // Advances the device's clock and waits for the monitor's next poll to show the position.
    static bool PlayFor(uint32_t milliseconds)
    {
        winlite::AdvanceWaveClock(milliseconds);
        const int32_t expected = gData->playback.playOrigin + DevicePosition();
        return WaitFor([&] { return gData->view.currentPoint.load() == expected; });
    }

    // Ten milliseconds of the mixed rendering, and with regionEndsFirst their end awaited.
    void PlayTenMilliseconds(bool regionEndsFirst)
    {
        Place({true, 0, kTotal, -1, 3000, 441});
        SetInput(kInputMixed);
        StartPlayback();
        ASSERT_NE(gData->playback.monitorThread, nullptr);
        ASSERT_TRUE(PlayFor(5));
        if (regionEndsFirst) {
            winlite::AdvanceWaveClock(5);
            ASSERT_TRUE(WaitForMonitorEnd());
        }
    }

    // Idle after a stop or a region's end: no current point, nothing held by the device.
    void ExpectStopped()
    {
        const GlobalData& g = *gData;
        EXPECT_EQ(g.playback.monitorRunning.load(), 0);
        EXPECT_FALSE(HeaderPrepared());
        EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestStop);
        EXPECT_EQ(g.transportState.load(), kTransportStopped);
        EXPECT_EQ(g.view.currentPoint.load(), -1);
        EXPECT_EQ(Text(kItemCurrentPointTime), kNoPointText);
        EXPECT_EQ(Text(kItemPlay), "Play");
    }
};

// The threads of this process as the system lists them: a thread that has left all its code but
// was never joined is still listed until it is.
size_t ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

struct RegionCase {
    const char* name;
    bool inOut;
    int32_t viewStart, viewLength, point, inPoint, inOutLength;
    int32_t origin, frames;
};
const RegionCase kRegions[] = {
    {"no range, no point: the visible range", false, 1000, 5000, -1, 0, 0, 1000, 5000},
    {"no range, a point before the view", false, 1000, 5000, 500, 0, 0, 1000, 5000},
    {"no range, a point in the view: to the end less the last sample frame", false, 1000, 5000,
     3000, 0, 0, 3000, kTotal - 3001},
    {"no range, a point after the view", false, 1000, 5000, 9000, 0, 0, 9000, kTotal - 9001},
    {"no range, a point at the last sample frame: nothing", false, 0, kTotal, kTotal - 1, 0, 0,
     kTotal - 1, 0},
    {"a range and no point: the whole range", true, 0, kTotal, -1, 2000, 3000, 2000, 3000},
    {"a range and a point before it", true, 0, kTotal, 1999, 2000, 3000, 2000, 3000},
    {"a range and a point after it", true, 0, kTotal, 5001, 2000, 3000, 2000, 3000},
    {"a range and a point inside: the rest of the range", true, 0, kTotal, 2500, 2000, 3000, 2500,
     2500},
    {"a range and a point at its start", true, 0, kTotal, 2000, 2000, 3000, 2000, 3000},
    {"a range and a point at its end: nothing", true, 0, kTotal, 5000, 2000, 3000, 5000, 0},
    {"an impulse picked at frame 0: from the first sample", true, 0, kTotal, -1, -735, 11000, 0,
     10265},
    {"an impulse picked near the end: up to the last sample", true, 0, kTotal, -1, kTotal - 4000,
     11000, kTotal - 4000, 4000},
};

struct InputCase {
    ChannelInput input;
    int32_t device;
    int32_t bytesPerFrame;
};
const InputCase kInputs[] = {
    {kInputMixed, kMonoDevice, 2},
    {kInputLeft, kStereoDevice, 4},
    {kInputRight, kStereoDevice, 4},
};

TEST_F(PlaybackTest, TheHeaderCoversTheChosenRegionOfTheInputsBufferInPlace)
{
    GlobalData& g = *gData;
    for (const InputCase& in : kInputs) {
        for (const RegionCase& c : kRegions) {
            SCOPED_TRACE(std::string(c.name) + ", input " + std::to_string(in.input));
            Place({c.inOut, c.viewStart, c.viewLength, c.point, c.inPoint, c.inOutLength});
            SetInput(in.input);
            StartPlayback();
            const char* buffer = in.input == kInputMixed
                                     ? reinterpret_cast<const char*>(g.samples.mixedSamples)
                                     : reinterpret_cast<const char*>(g.samples.stereoSamples);
            EXPECT_EQ(g.playback.header.lpData, buffer + c.origin * in.bytesPerFrame);
            EXPECT_EQ(g.playback.header.dwBufferLength,
                      static_cast<DWORD>(c.frames * in.bytesPerFrame));
            EXPECT_EQ(g.playback.playDevice, in.device);
            EXPECT_EQ(g.playback.playOrigin, c.origin);
            if (c.frames > 0) {  // an empty region may have ended already
                EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestPlay);
            }
            EXPECT_EQ(Text(kItemPlay), "Pause");
            // EndPlayback comes back with the device silent and the monitor gone.
            EndPlayback();
            winlite::PumpMessages();
            ExpectStopped();
        }
    }
}

TEST_F(PlaybackTest, AnInputWithoutItsRenderingPlaysNothing)
{
    Place({false, 0, 1000, -1, 0, 0});
    gData->samples.stereoSamples = nullptr;  // as after a load of the mixed rendering only
    SetInput(kInputLeft);
    StartPlayback();
    EXPECT_EQ(gData->playback.monitorRunning.load(), 0);
    EXPECT_FALSE(HeaderPrepared());
    EXPECT_EQ(Text(kItemPlay), "Play");
}

TEST_F(PlaybackTest, TheCurrentPointFollowsTheDeviceWithinOnePoll)
{
    GlobalData& g = *gData;
    Place({false, 1000, 20000, -1, 0, 0});
    SetInput(kInputMixed);
    StartPlayback();
    for (uint32_t step : {0u, 40u, 100u, 7u}) {
        ASSERT_TRUE(PlayFor(step)) << step;
        const int32_t point = g.view.currentPoint.load();
        EXPECT_EQ(point, 1000 + DevicePosition());
        EXPECT_EQ(g.transportState.load(), kTransportPlaying);
        // The nearest frame, less one, never below 0.
        const float frames = static_cast<float>(point) / kSamplesPerFrame + 0.5f;
        EXPECT_EQ(g.currentFrame.load(), std::max(static_cast<int32_t>(std::trunc(frames)) - 1, 0));
    }
    EXPECT_EQ(g.view.currentPoint.load(), 1000 + 6482);  // 147 ms
    EXPECT_EQ(g.currentFrame.load(), 4);                   // trunc(7482 / 1470 + 0.5) - 1
    winlite::PumpMessages();
    EXPECT_NE(Text(kItemCurrentPointTime), kNoPointText);
    EXPECT_EQ(Text(kItemPlay), "Pause");
    g.playback.playRequest = kPlayRequestStop;  // the dialog's "Stop"
    ASSERT_TRUE(WaitForMonitorEnd());
    ExpectStopped();
}

TEST_F(PlaybackTest, PauseKeepsTheCurrentPointAndTheNextStartResumesFromIt)
{
    GlobalData& g = *gData;
    Place({false, 1000, 20000, -1, 0, 0});
    SetInput(kInputLeft);
    StartPlayback();
    ASSERT_TRUE(PlayFor(100));
    ASSERT_EQ(g.view.currentPoint.load(), 1000 + 4410);
    g.playback.playRequest = kPlayRequestPause;  // "Play" while playing
    ASSERT_TRUE(WaitForMonitorEnd());
    EXPECT_EQ(g.transportState.load(), kTransportPaused);
    EXPECT_EQ(g.view.currentPoint.load(), 5410);
    EXPECT_EQ(g.currentFrame.load(), 3);  // trunc(5410 / 1470)
    EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestStop);
    EXPECT_FALSE(HeaderPrepared());
    EXPECT_EQ(Text(kItemPlay), "Play");
    EXPECT_NE(Text(kItemCurrentPointTime), kNoPointText);

    // Resuming plays from the point to the end of the sound.
    StartPlayback();
    EXPECT_EQ(g.playback.playOrigin, 5410);
    EXPECT_EQ(g.playback.header.dwBufferLength, static_cast<DWORD>((kTotal - 5411) * 4));
    ASSERT_TRUE(PlayFor(10));
    EXPECT_EQ(g.view.currentPoint.load(), 5410 + 441);
    g.playback.playRequest = kPlayRequestStop;
    ASSERT_TRUE(WaitForMonitorEnd());
    ExpectStopped();
}

TEST_F(PlaybackTest, TheEndOfTheRegionEndsThePlayback)
{
    Place({true, 0, kTotal, -1, 3000, 441});  // 10 ms
    SetInput(kInputMixed);
    StartPlayback();
    ASSERT_TRUE(PlayFor(5));
    winlite::AdvanceWaveClock(5);
    ASSERT_TRUE(WaitForMonitorEnd());
    ExpectStopped();
}

TEST_F(PlaybackTest, AnEmptyRegionEndsAtTheFirstPoll)
{
    Place({true, 0, kTotal, 5000, 2000, 3000});  // the point at the range's end
    SetInput(kInputRight);
    StartPlayback();
    EXPECT_EQ(gData->playback.header.dwBufferLength, 0u);
    ASSERT_TRUE(WaitForMonitorEnd());  // without any advance of the clock
    ExpectStopped();
}

TEST_F(PlaybackTest, AnImpulsePickedDuringPlaybackStartsAFreshPlaybackTheOldMonitorLeavesAlone)
{
    GlobalData& g = *gData;
    Place({false, 0, kTotal, -1, 0, 0});
    SetInput(kInputMixed);
    StartPlayback();
    ASSERT_TRUE(PlayFor(50));
    // What picking an impulse does: a range around it, a stop request and a start at once.
    g.view.inOutActive = 1;
    g.playback.playRequest = kPlayRequestStop;
    g.view.currentPoint = -1;
    g.view.inPoint = 20000;
    g.view.inOutLength = 11000;
    StartPlayback();
    EXPECT_EQ(g.playback.playOrigin, 20000);
    EXPECT_EQ(g.playback.playRequest.load(), kPlayRequestPlay);
    // The new playback runs from its own start: the old monitor neither reset the device nor
    // cleared the new current point.
    ASSERT_TRUE(PlayFor(100));
    EXPECT_EQ(g.view.currentPoint.load(), 20000 + 4410);
    EXPECT_EQ(g.transportState.load(), kTransportPlaying);
    winlite::PumpMessages();
    EXPECT_EQ(Text(kItemPlay), "Pause");
    winlite::AdvanceWaveClock(200);
    ASSERT_TRUE(WaitForMonitorEnd());
    ExpectStopped();
}

TEST_F(PlaybackTest, ManyStartPauseResumeStopCyclesInARow)
{
    GlobalData& g = *gData;
    SetInput(kInputMixed);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        Place({false, 0, kTotal, -1, 0, 0});
        StartPlayback();
        ASSERT_TRUE(PlayFor(3));
        g.playback.playRequest = kPlayRequestPause;
        ASSERT_TRUE(WaitForMonitorEnd());
        ASSERT_EQ(g.transportState.load(), kTransportPaused);
        const int32_t held = g.view.currentPoint.load();
        EXPECT_EQ(held, 132);  // 3 ms
        StartPlayback();
        EXPECT_EQ(g.playback.playOrigin, held);
        ASSERT_TRUE(PlayFor(2));
        EXPECT_EQ(g.view.currentPoint.load(), held + 88);
        g.playback.playRequest = kPlayRequestStop;
        ASSERT_TRUE(WaitForMonitorEnd());
        ExpectStopped();
    }
}

TEST_F(PlaybackTest, AFailingPositionQueryIsAskedAgainUntilItAnswersOrTheRegionEnds)
{
    GlobalData& g = *gData;
    Place({true, 0, kTotal, -1, 1000, 4410});  // 100 ms
    SetInput(kInputMixed);
    winlite::FailWavePositionQueries(50);
    StartPlayback();
    winlite::AdvanceWaveClock(40);
    // Answered after the failures, which cost no 20 ms wait each.
    EXPECT_TRUE(WaitFor([&] { return g.view.currentPoint.load() == 1000 + 1764; }));
    // A device that never answers again still ends with its region.
    winlite::FailWavePositionQueries(UINT32_MAX);
    winlite::AdvanceWaveClock(60);
    ASSERT_TRUE(WaitForMonitorEnd());
    winlite::FailWavePositionQueries(0);
    ExpectStopped();
}

// The three ways the work ends while the sound plays; each ends the playback before the samples
// go, with the monitor gone when it returns.
struct EndCase {
    const char* name;
    void (*end)(PlaybackTest& test);
};
const EndCase kEnds[] = {
    {"Stop Tactline",
     [](PlaybackTest& test) {
         ASSERT_TRUE(host::adm::Click(gData->dialogs.item[kItemStopTactline]));
     }},
    {"a reported host error",
     [](PlaybackTest&) { ReportError(A_Err_GENERIC, "Internal Error: AEGP_GetItemCurrentTime"); }},
};

TEST_F(PlaybackTest, StopTactlineAndAReportedErrorEndThePlaybackBeforeTheSamplesGo)
{
    GlobalData& g = *gData;
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        if (!g.soundReady) {
            LoadAndAnalyse();
            ASSERT_EQ(g.soundReady, 1);
        }
        Place({false, 0, kTotal, -1, 0, 0});
        SetInput(kInputLeft);
        StartPlayback();
        ASSERT_TRUE(PlayFor(30));
        c.end(*this);
        EXPECT_EQ(g.playback.monitorRunning.load(), 0);
        EXPECT_EQ(g.samples.stereoSound, nullptr);
        EXPECT_EQ(g.soundReady, 0);
        winlite::PumpMessages();
        ExpectStopped();
    }
}

TEST_F(PlaybackTest, QuittingDuringPlaybackLeavesNothingBehind)
{
    Place({false, 0, kTotal, -1, 0, 0});
    SetInput(kInputMixed);
    StartPlayback();
    ASSERT_TRUE(PlayFor(30));
    winlite::ClearTranscript();
    const size_t threads = ThreadCount();
    Quit();
    EXPECT_EQ(gData, nullptr);
    EXPECT_EQ(ThreadCount(), threads - 1);  // the monitor's
    // No update of the monitor's reaches the dialog or the host after the death hook.
    winlite::PumpMessages();
    EXPECT_EQ(Transcript(), std::vector<std::string>{});
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
}

// Whatever ends a playback, once EndPlayback (or the death hook) has returned the monitor thread
// is gone, not only done with the record: the host may unload the plug-in straight after.
TEST_F(PlaybackTest, NoMonitorThreadOutlivesEndPlayback)
{
    winlite::DelayThreadEnds(100);  // the monitor's thread is slow to leave after its last store
    for (bool regionEndsFirst : {false, true}) {
        SCOPED_TRACE(regionEndsFirst ? "after the region ran out" : "while playing");
        const size_t before = ThreadCount();
        PlayTenMilliseconds(regionEndsFirst);
        EndPlayback();
        EXPECT_EQ(gData->playback.monitorThread, nullptr);
        EXPECT_EQ(ThreadCount(), before);
    }
}

TEST_F(PlaybackTest, NoMonitorThreadOutlivesTheDeathHook)
{
    winlite::DelayThreadEnds(100);
    const size_t before = ThreadCount();
    PlayTenMilliseconds(true);
    Quit();
    ASSERT_EQ(gData, nullptr);
    EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace plugin_test
