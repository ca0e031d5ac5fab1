// Rendering an item's sound into sound data objects, and the objects' life.
#include "aegp_fixture.h"
#include "host/audio/sound_renderer.h"

namespace aegp_test {
namespace {

class SoundTest : public HostTest {
protected:
    host::aegp::HostOptions Options() override
    {
        host::aegp::HostOptions options;
        // Room for the decoded files (352800 bytes for stereo.wav), a second of stereo (176400
        // bytes) and its mix (352800), with some to spare.
        options.memoryLimit = 1500000;
        return options;
    }

    // Renders, checks the object's format and count, and returns its samples.
    std::vector<int16_t> Render(const char* item, A_Time start, A_Time duration, A_long channels,
                                A_long expectedFrames)
    {
        const AEGP_SoundDataFormat format{44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, channels};
        AEGP_SoundDataH sound = nullptr;
        EXPECT_EQ(item_->AEGP_RenderNewItemSoundData(Item(item), &start, &duration, &format, &sound), A_Err_NONE);
        if (!sound) return {};
        A_long frames = -1;
        AEGP_SoundDataFormat got{};
        EXPECT_EQ(sound_->AEGP_GetNumSamples(sound, &frames), A_Err_NONE);
        EXPECT_EQ(sound_->AEGP_GetSoundDataFormat(sound, &got), A_Err_NONE);
        EXPECT_EQ(frames, expectedFrames);
        EXPECT_EQ(got.sample_rateF, 44100.0);
        EXPECT_EQ(got.encoding, AEGP_SoundEncoding_SIGNED_PCM);
        EXPECT_EQ(got.bytes_per_sampleL, 2);
        EXPECT_EQ(got.num_channelsL, channels);
        void* samples = nullptr;
        EXPECT_EQ(sound_->AEGP_LockSoundDataSamples(sound, &samples), A_Err_NONE);
        const auto* first = static_cast<const int16_t*>(samples);
        std::vector<int16_t> out(first, first + static_cast<size_t>(frames) * static_cast<size_t>(channels));
        EXPECT_EQ(sound_->AEGP_UnlockSoundDataSamples(sound), A_Err_NONE);
        EXPECT_EQ(sound_->AEGP_DisposeSoundData(sound), A_Err_NONE);
        return out;
    }

    std::vector<int16_t> StereoFrames(size_t first, size_t count) const
    {
        return std::vector<int16_t>(stereo_.begin() + 2 * first, stereo_.begin() + 2 * (first + count));
    }
};

TEST_F(SoundTest, FootageGivesExactlyTheRequestedSpanAndFormat)
{
    // A quarter second from 0.25 s of the stereo file: its own samples.
    EXPECT_EQ(Render("stereo.wav", {11025, 44100}, {11025, 44100}, 2, 11025), StereoFrames(11025, 11025));
    // Past the file's end there is silence; the length is still the one asked for.
    std::vector<int16_t> tail = Render("stereo.wav", {44000, 44100}, {200, 44100}, 2, 200);
    std::vector<int16_t> expected = StereoFrames(44000, 100);
    expected.resize(400, 0);
    EXPECT_EQ(tail, expected);
    // The mono rendering of a 22050 Hz file is the renderer's own resampling.
    std::vector<int16_t> reference;
    ASSERT_TRUE(host::audio::Render(host::audio::SoundSource(host::audio::SoundFile::Open(File("mono22k.wav"))),
                                    {1, 10}, {1, 5}, 44100, 1, reference)
                    .ok());
    EXPECT_EQ(Render("mono22k.wav", {1, 10}, {1, 5}, 1, 8820), reference);
}

TEST_F(SoundTest, ACompositionMixesItsSoundLayersAtTheirTimes)
{
    // From composition time 2 s for 1 s: "Beat" plays file time 1/4 to 3/4 at 2.25 to 2.75 s;
    // "Muted" has its sound off.
    std::vector<int16_t> expected(2 * 44100, 0);
    const std::vector<int16_t> beat = StereoFrames(11025, 22050);
    std::copy(beat.begin(), beat.end(), expected.begin() + 2 * 11025);
    EXPECT_EQ(Render("Main", {2, 1}, {1, 1}, 2, 44100), expected);
    // A composition without sound renders silence.
    EXPECT_EQ(Render("Silent", {0, 1}, {1, 100}, 1, 441), std::vector<int16_t>(441, 0));
}

TEST_F(SoundTest, RefusesBadRequestsAndWhatExceedsTheBudget)
{
    AEGP_SoundDataH sound = nullptr;
    const A_Time start{0, 1}, second{1, 1}, longer{6, 1};
    struct Case {
        const char* item;
        AEGP_SoundDataFormat format;
        const A_Time* duration;
        A_Err expected;
    };
    const Case cases[] = {
        {"stereo.wav", {44100, AEGP_SoundEncoding_FLOAT, 4, 2}, &second, A_Err_PARAMETER},
        {"stereo.wav", {44100, AEGP_SoundEncoding_SIGNED_PCM, 2, 3}, &second, A_Err_PARAMETER},
        {"stereo.wav", {44100.5, AEGP_SoundEncoding_SIGNED_PCM, 2, 2}, &second, A_Err_PARAMETER},
        {"Sounds", {44100, AEGP_SoundEncoding_SIGNED_PCM, 2, 2}, &second, A_Err_PARAMETER},
        {"missing.wav", {44100, AEGP_SoundEncoding_SIGNED_PCM, 2, 2}, &second, A_Err_GENERIC},
        // 6 s of stereo is 1058400 bytes: with its mix (a block of 131072) and the decoded file,
        // beyond the budget.
        {"stereo.wav", {44100, AEGP_SoundEncoding_SIGNED_PCM, 2, 2}, &longer, A_Err_ALLOC},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(item_->AEGP_RenderNewItemSoundData(Item(c.item), &start, c.duration, &c.format, &sound),
                  c.expected)
            << c.item;
        EXPECT_EQ(sound, nullptr);
    }
    EXPECT_TRUE(ObjectLeaks().empty());
}

// A mono rendering is made with the stereo one of its span, which the next stereo request of the
// same sound takes; every other sequence of requests and edits gets what a rendering alone gives.
TEST_F(SoundTest, AStereoRequestAfterAMonoOneGetsWhatARenderingAloneGives)
{
    const A_Time start{2, 1}, span{1, 1}, other{9, 4};
    const std::vector<int16_t> alone = Render("Main", start, span, 2, 44100);
    const std::vector<int16_t> otherAlone = Render("Main", other, span, 2, 44100);
    const std::vector<int16_t> mono = Render("Main", start, span, 1, 44100);
    EXPECT_EQ(Render("Main", start, span, 2, 44100), alone);
    EXPECT_EQ(Render("Main", start, span, 1, 44100), mono);
    EXPECT_EQ(Render("Main", other, span, 2, 44100), otherAlone);
    Render("Main", start, span, 1, 44100);
    EXPECT_EQ(Render("stereo.wav", {11025, 44100}, {11025, 44100}, 2, 11025), StereoFrames(11025, 11025));
    EXPECT_EQ(Render("Main", start, span, 2, 44100), alone);
    // The layers change between the two requests: the stereo rendering is the new sound's.
    Render("Main", start, span, 1, 44100);
    std::string error;
    ASSERT_TRUE(host_->DeleteLayer(6, 0, error)) << error;  // "Beat", the only one heard there
    EXPECT_EQ(Render("Main", start, span, 2, 44100), std::vector<int16_t>(2 * 44100, 0));
    EXPECT_TRUE(ObjectLeaks().empty());
}

// The stereo rendering waiting beside a mono one is counted against the memory limit and given
// up when the room is needed.
TEST_F(SoundTest, TheWaitingStereoRenderingGivesWayToWhatNeedsItsRoom)
{
    const AEGP_SoundDataFormat format{44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, 1};
    const A_Time start{0, 1}, second{1, 1};
    AEGP_SoundDataH mono = nullptr;
    ASSERT_EQ(item_->AEGP_RenderNewItemSoundData(Item("stereo.wav"), &start, &second, &format, &mono),
              A_Err_NONE);
    // In use: the kept decoded file (352808 bytes: a frame more than the header gives, to see its
    // end) and the mono rendering (88200); the waiting stereo one (176400) goes before a block is
    // refused.
    AEGP_MemHandle block = nullptr;
    EXPECT_EQ(memory_->AEGP_NewMemHandle(plugin_, "Too Big", 1500000, 0, &block), A_Err_ALLOC);
    ASSERT_FALSE(diagnostics_.empty());
    EXPECT_EQ(diagnostics_.back(),
              "AEGP_NewMemHandle: \"Too Big\" of 1500000 bytes does not fit: 441008 of 1500000 bytes "
              "are in use");
    ASSERT_EQ(memory_->AEGP_NewMemHandle(plugin_, "All The Rest", 1500000 - 441008, 0, &block), A_Err_NONE);
    // The stereo rendering was given up: asked for now, it is rendered and does not fit.
    AEGP_SoundDataFormat stereoFormat = format;
    stereoFormat.num_channelsL = 2;
    AEGP_SoundDataH stereo = nullptr;
    EXPECT_EQ(item_->AEGP_RenderNewItemSoundData(Item("stereo.wav"), &start, &second, &stereoFormat, &stereo),
              A_Err_ALLOC);
    EXPECT_EQ(memory_->AEGP_FreeMemHandle(block), A_Err_NONE);
    EXPECT_EQ(sound_->AEGP_DisposeSoundData(mono), A_Err_NONE);
    EXPECT_TRUE(ObjectLeaks().empty());
}

TEST_F(SoundTest, ALockedObjectCannotBeDisposedOfAndADisposedOneIsGone)
{
    const AEGP_SoundDataFormat format{44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, 1};
    const A_Time start{0, 1}, duration{1, 10};
    AEGP_SoundDataH sound = nullptr;
    ASSERT_EQ(item_->AEGP_RenderNewItemSoundData(Item("stereo.wav"), &start, &duration, &format, &sound),
              A_Err_NONE);
    void* samples = nullptr;
    ASSERT_EQ(sound_->AEGP_LockSoundDataSamples(sound, &samples), A_Err_NONE);
    EXPECT_EQ(sound_->AEGP_DisposeSoundData(sound), A_Err_PARAMETER);
    EXPECT_EQ(ObjectLeaks(), std::vector<std::string>{"leak sound-data 1"});
    ASSERT_EQ(sound_->AEGP_UnlockSoundDataSamples(sound), A_Err_NONE);
    EXPECT_EQ(sound_->AEGP_UnlockSoundDataSamples(sound), A_Err_PARAMETER);
    ASSERT_EQ(sound_->AEGP_DisposeSoundData(sound), A_Err_NONE);
    A_long frames = 0;
    EXPECT_EQ(sound_->AEGP_GetNumSamples(sound, &frames), A_Err_PARAMETER);
    EXPECT_EQ(sound_->AEGP_DisposeSoundData(sound), A_Err_PARAMETER);
    EXPECT_TRUE(ObjectLeaks().empty());
}

}  // namespace
}  // namespace aegp_test
