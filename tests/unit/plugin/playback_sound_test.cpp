// Playback through the `sdl` wave-out backend on SDL's file-writing driver: what the sound device
// played is exactly the chosen region of the loaded sound, for each kind of region and each input;
// and without a sound device the entry says so.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/disk_audio.h"
#include "tests/unit/plugin/playback_fixture.h"

namespace plugin_test {
namespace {

class PlaybackSoundTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        file_ = folder_ / ("played-" + std::to_string(::getpid()) + ".raw");
        disk_audio::UseDiskDriver(file_, 1);  // about twelve times faster than real time
        winlite::SetWaveBackend(winlite::WaveBackend::Sdl);
        EnterAndLoad();
    }
    void TearDown() override
    {
        PlaybackFixture::TearDown();
        disk_audio::ForgetDriver();
    }

    std::filesystem::path file_;
};

struct SoundRegion {
    const char* name;
    Placement at;
    int32_t origin, frames;
};
constexpr int32_t kTotal = 4 * 44100;  // the sound of the first second, then silence
const SoundRegion kSoundRegions[] = {
    {"the visible range", {false, 1000, 3000, -1, 0, 0}, 1000, 3000},
    {"from the current point to the end less the last sample frame",
     {false, 0, kTotal, 40000, 0, 0}, 40000, kTotal - 40001},
    {"the whole in/out range", {true, 0, kTotal, -1, 5000, 3000}, 5000, 3000},
    {"the rest of the in/out range", {true, 0, kTotal, 6000, 5000, 3000}, 6000, 2000},
};

TEST_F(PlaybackSoundTest, TheDevicePlaysExactlyTheChosenRegionOfTheInputsBuffer)
{
    GlobalData& g = *gData;
    const struct {
        ChannelInput input;
        const int16_t* samples;
        int32_t bytesPerFrame;
    } inputs[] = {
        {kInputMixed, g.samples.mixedSamples, 2},
        {kInputLeft, g.samples.stereoSamples, 4},
        {kInputRight, g.samples.stereoSamples, 4},
    };
    for (const auto& in : inputs) {
        for (const SoundRegion& r : kSoundRegions) {
            SCOPED_TRACE(std::string(r.name) + ", input " + std::to_string(in.input));
            Place(r.at);
            SetInput(in.input);
            StartPlayback();
            ASSERT_TRUE(WaitForMonitorEnd());  // at the region's end, which closes the file
            EXPECT_EQ(g.transportState.load(), kTransportStopped);
            const char* first = reinterpret_cast<const char*>(in.samples) +
                                static_cast<ptrdiff_t>(r.origin) * in.bytesPerFrame;
            const std::vector<char> region(first, first + r.frames * in.bytesPerFrame);
            EXPECT_TRUE(disk_audio::PlayedExactly(disk_audio::ReadFile(file_), region));
        }
    }
}

TEST_F(PluginTest, WithoutASoundDeviceTheSdlOutputGivesBothDeviceMessages)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    winlite::SetWaveBackend(winlite::WaveBackend::Sdl);
    ASSERT_EQ(Enter(), A_Err_NONE);
    unsetenv("SDL_AUDIODRIVER");
    const std::vector<std::string> lines = Transcript();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], Info("Error -- Unable to aquire stereo wave mapper"));
    EXPECT_EQ(lines[1], Info("Error -- Unable to aquire mono wave mapper"));
    EXPECT_EQ(gData->playback.devices[kStereoDevice], nullptr);
    EXPECT_EQ(gData->playback.devices[kMonoDevice], nullptr);
}

}  // namespace
}  // namespace plugin_test
