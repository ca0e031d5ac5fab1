// A composition mixing footage at other rates (a stereo Ogg Vorbis file at 22050 Hz) with a nested
// composition holding a mono WAV at 48000 Hz, rendered through the item suite at 44100 Hz and
// compared with the analytic sum of the sines the files hold, each at its composition time.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "sdk/aegp.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double frequency;
    double amplitude;
};

// Writes `seconds` of one sine per channel.
void WriteSines(const std::string& path, int format, int rate, const std::vector<Tone>& tones,
                double seconds)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(tones.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    double quality = 1.0;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames) * tones.size());
    for (sf_count_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < tones.size(); ++c) {
            samples[static_cast<size_t>(i) * tones.size() + c] = static_cast<float>(
                tones[c].amplitude * std::sin(2 * kPi * tones[c].frequency * i / rate));
        }
    }
    ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// "Outer" (30 fps) holds the Ogg file at offset 1 s and "Inner" at offset 1/4 s; "Inner" holds the
// WAV file at offset 1/2 s.
const char kProject[] = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    { "id": 1, "type": "footage", "name": "pad.ogg", "file": "pad.ogg", "duration": 4 },
    { "id": 2, "type": "footage", "name": "tone.wav", "file": "tone.wav", "duration": 3 },
    { "id": 3, "type": "composition", "name": "Inner", "width": 100, "height": 100,
      "frameRate": 30, "duration": 4,
      "layers": [ { "name": "Tone", "source": 2, "inPoint": 0, "duration": 3, "offset": 0.5 } ] },
    { "id": 4, "type": "composition", "name": "Outer", "width": 100, "height": 100,
      "frameRate": 30, "duration": 6,
      "layers": [ { "name": "Pad", "source": 1, "inPoint": 0, "duration": 4, "offset": 1 },
                  { "name": "Nested", "source": 3, "inPoint": 0, "duration": 4, "offset": 0.25 } ] }
  ]
})";

TEST(MixedSources, NestedCompositionAndResampledFilesPlayAtTheirCompositionTimes)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mixed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const Tone left{440, 0.25}, right{660, 0.25}, tone{1000, 0.2};
    WriteSines((folder / "pad.ogg").string(), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, {left, right}, 4);
    WriteSines((folder / "tone.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, {tone}, 3);

    host::Project project;
    std::string error;
    ASSERT_TRUE(host::ParseProject(kProject, folder / "project.json", project, error)) << error;
    {
        host::aegp::Host host(project);
        const void* suite = nullptr;
        ASSERT_EQ(host.BasicSuite()->AcquireSuite(kAEGPItemSuite, kAEGPItemSuiteVersion4, &suite), kSPNoError);
        const auto* items = static_cast<const AEGP_ItemSuite4*>(suite);
        ASSERT_EQ(host.BasicSuite()->AcquireSuite(kAEGPSoundDataSuite, kAEGPSoundDataSuiteVersion1, &suite),
                  kSPNoError);
        const auto* sounds = static_cast<const AEGP_SoundDataSuite1*>(suite);

        AEGP_ItemH outer = nullptr;
        for (AEGP_ItemH item = nullptr; items->AEGP_GetNextItem(item, &item) == A_Err_NONE && item;) {
            A_char name[AEGP_MAX_ITEM_NAME_SIZE];
            ASSERT_EQ(items->AEGP_GetItemName(item, name), A_Err_NONE);
            if (std::string(name) == "Outer") outer = item;
        }
        ASSERT_NE(outer, nullptr);

        // One second from composition time 1.5 s: both sources sound throughout.
        const A_Time start{3, 2}, duration{1, 1};
        const AEGP_SoundDataFormat format{44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, 2};
        AEGP_SoundDataH sound = nullptr;
        ASSERT_EQ(items->AEGP_RenderNewItemSoundData(outer, &start, &duration, &format, &sound), A_Err_NONE);
        A_long frames = 0;
        void* samples = nullptr;
        ASSERT_EQ(sounds->AEGP_GetNumSamples(sound, &frames), A_Err_NONE);
        ASSERT_EQ(frames, 44100);
        ASSERT_EQ(sounds->AEGP_LockSoundDataSamples(sound, &samples), A_Err_NONE);
        const auto* pcm = static_cast<const int16_t*>(samples);

        double worst = 0, squares = 0;
        for (int i = 0; i < frames; ++i) {
            const double t = 1.5 + i / 44100.0;
            const double padTime = t - 1.0;          // the Ogg layer's offset
            const double toneTime = t - 0.25 - 0.5;  // the nested composition's, then its layer's
            const double common = tone.amplitude * std::sin(2 * kPi * tone.frequency * toneTime);
            const double expected[2] = {
                left.amplitude * std::sin(2 * kPi * left.frequency * padTime) + common,
                right.amplitude * std::sin(2 * kPi * right.frequency * padTime) + common};
            for (int c = 0; c < 2; ++c) {
                const double difference = pcm[2 * i + c] - expected[c] * 32768.0;
                worst = std::max(worst, std::fabs(difference));
                squares += difference * difference;
            }
        }
        // Vorbis coding and resampling leave about 150 steps of error at the peaks and 30 on
        // average; a layer placed one sample off leaves about 1000 and 660.
        EXPECT_LT(worst, 300.0);
        EXPECT_LT(std::sqrt(squares / (2.0 * frames)), 60.0);

        EXPECT_EQ(sounds->AEGP_UnlockSoundDataSamples(sound), A_Err_NONE);
        EXPECT_EQ(sounds->AEGP_DisposeSoundData(sound), A_Err_NONE);
        host.BasicSuite()->ReleaseSuite(kAEGPItemSuite, kAEGPItemSuiteVersion4);
        host.BasicSuite()->ReleaseSuite(kAEGPSoundDataSuite, kAEGPSoundDataSuiteVersion1);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
