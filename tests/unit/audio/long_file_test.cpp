// Files too long to be kept decoded: renderings read only the frames they need, seeking to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/audio/sound_file.h"
#include "sound_fixture.h"

namespace audio_test {
namespace {

using namespace host::audio;

// Frames of a stereo file just past what is kept decoded.
constexpr int64_t kLongFrames = static_cast<int64_t>(kKeptDecodeBytes / sizeof(float) / 2) + 40000;

int16_t Pcm16(float x)
{
    return static_cast<int16_t>(std::clamp(std::round(static_cast<double>(x) * 32768.0), -32768.0, 32767.0));
}

// The whole file read in one go, as libsndfile decodes it from the start.
std::vector<float> ReadWhole(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames) * info.channels));
    sf_close(file);
    return samples;
}

class LongFile : public ::testing::TestWithParam<int> {};

// Spans at the start, across the reader's blocks, backwards in the file and past its end, mono
// and stereo: each the samples a decode from the start gives, frame for frame.
TEST_P(LongFile, SpansRenderAsTheWholeDecodeGivesThem)
{
    TempDir dir;
    const std::string path = dir.File(GetParam() == kOggVorbis ? "long.ogg" : "long.file");
    WriteSound(path, GetParam(), 44100, 2, NoiseShorts(static_cast<size_t>(2 * kLongFrames), 11));
    SoundSource source = Open(path);
    ASSERT_FALSE(source.file()->keepsDecoded());
    const std::vector<float> whole = ReadWhole(path);
    const int64_t frames = static_cast<int64_t>(whole.size() / 2);
    ASSERT_EQ(frames, kLongFrames);
    const struct {
        int64_t first;
        int64_t count;
    } spans[] = {{0, 1000}, {kReadBlockFrames - 500, 3 * kReadBlockFrames}, {700000, 65536},
                 {123457, 20000}, {frames - 3000, 9000}, {5, 70000}};
    for (const auto& span : spans) {
        for (const int channels : {2, 1}) {
            SCOPED_TRACE(std::to_string(span.first) + " + " + std::to_string(span.count) + ", " +
                         std::to_string(channels) + " channels");
            std::vector<int16_t> out;
            ASSERT_TRUE(Render(source, SoundTime{span.first, 44100}, SoundTime{span.count, 44100},
                               44100, channels, out)
                            .ok());
            ASSERT_EQ(out.size(), static_cast<size_t>(span.count * channels));
            int64_t wrong = 0;
            for (int64_t k = 0; k < span.count; ++k) {
                const int64_t f = span.first + k;
                const float l = f < frames ? whole[static_cast<size_t>(2 * f)] : 0.0f;
                const float r = f < frames ? whole[static_cast<size_t>(2 * f + 1)] : 0.0f;
                for (int c = 0; c < channels; ++c) {
                    const int16_t expected = channels == 2 ? Pcm16(c == 0 ? l : r) : Pcm16((l + r) / 2.0f);
                    wrong += out[static_cast<size_t>(k * channels + c)] != expected;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LongFile, ::testing::Values(kWav16, kFlac16, kOggVorbis));

// A long AAC file, which FFmpeg reads: every span, forwards, backwards and past the end, is the
// sound its whole decode gives, sample for sample.
TEST(LongFileFfmpeg, SpansRenderAsTheWholeDecodeGivesThem)
{
    const SoundSource source = Open(std::string(TACTLINE_FFMPEG_FIXTURES) + "/long.m4a");
    ASSERT_TRUE(source.file()->ok()) << source.file()->status().message;
    ASSERT_FALSE(source.file()->keepsDecoded());
    ASSERT_EQ(source.file()->channels(), 2);
    std::span<const float> whole;
    ASSERT_TRUE(source.file()->Decoded(whole).ok());
    const int64_t frames = static_cast<int64_t>(whole.size() / 2);
    const struct {
        int64_t first;
        int64_t count;
    } spans[] = {{700000, 100000}, {0, 1000}, {kReadBlockFrames - 500, 2 * kReadBlockFrames},
                 {frames - 3000, 9000}};
    for (const auto& span : spans) {
        SCOPED_TRACE(std::to_string(span.first) + " + " + std::to_string(span.count));
        std::vector<int16_t> out;
        ASSERT_TRUE(Render(source, SoundTime{span.first, 44100}, SoundTime{span.count, 44100}, 44100, 2, out).ok());
        ASSERT_EQ(out.size(), static_cast<size_t>(2 * span.count));
        int64_t wrong = 0;
        for (int64_t k = 0; k < 2 * span.count; ++k) {
            const int64_t i = 2 * span.first + k;
            wrong += out[static_cast<size_t>(k)] != Pcm16(i < 2 * frames ? whole[static_cast<size_t>(i)] : 0.0f);
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A resampled span of the long file is the same span of a short file holding only the frames
// around it, cut where the two rates' grids meet: the reader gives the resampler what the whole
// decode would.
TEST(LongFileResampled, ASpanMatchesTheSameSpanOfAShortCopy)
{
    TempDir dir;
    const std::vector<int16_t> noise = NoiseShorts(static_cast<size_t>(2 * kLongFrames), 5);
    const std::string longPath = dir.File("long.wav");
    WriteSound(longPath, kWav16, 44100, 2, noise);
    // 44100 and 48000 Hz meet every 147 file frames; the copy starts 147 * 4000 frames in.
    const int64_t cut = 147 * 4000;
    const int64_t copyFrames = 200000;
    const std::string shortPath = dir.File("short.wav");
    WriteSound(shortPath, kWav16, 44100, 2,
               std::vector<int16_t>(noise.begin() + 2 * cut, noise.begin() + 2 * (cut + copyFrames)));
    const SoundSource longSource = Open(longPath);
    const SoundSource shortSource = Open(shortPath);
    ASSERT_FALSE(longSource.file()->keepsDecoded());
    ASSERT_TRUE(shortSource.file()->keepsDecoded());
    for (const int channels : {2, 1}) {
        std::vector<int16_t> fromLong;
        std::vector<int16_t> fromShort;
        const SoundTime duration{3, 1};
        ASSERT_TRUE(Render(longSource, SoundTime{cut + 10000, 44100}, duration, 48000, channels, fromLong).ok());
        ASSERT_TRUE(Render(shortSource, SoundTime{10000, 44100}, duration, 48000, channels, fromShort).ok());
        ASSERT_EQ(fromLong.size(), static_cast<size_t>(3 * 48000 * channels));
        EXPECT_TRUE(fromLong == fromShort) << channels << " channels";
    }
}

// A long file read span by span that cannot be decoded past a point halfway through: a resampled
// rendering over it (its resamplers on threads, the reading beside them) fails naming the file
// and the place, gives nothing, and fails the same way again.
TEST(LongFileResampled, ADecodeErrorMidwayFailsTheRendering)
{
    const std::string path = std::string(TACTLINE_FFMPEG_FIXTURES) + "/long-damaged.m4a";
    const SoundSource source = Open(path);
    ASSERT_TRUE(source.file()->ok()) << source.file()->status().message;
    ASSERT_FALSE(source.file()->keepsDecoded());
    const std::string stopped = "'" + path + "': decoding stopped after ";
    for (const int channels : {2, 1}) {
        std::vector<int16_t> out;
        const SoundStatus failed = Render(source, SoundTime{0, 1}, SoundTime{20, 1}, 48000, channels, out);
        EXPECT_EQ(failed.code, SoundError::DecodeFailed) << failed.message;
        EXPECT_EQ(failed.message.rfind(stopped, 0), 0u) << failed.message;
        EXPECT_GT(std::stoll(failed.message.substr(stopped.size())), 5 * 44100) << failed.message;
        EXPECT_TRUE(out.empty());
    }
}

// Rendering a second of a file whose decoded samples would not fit the budget: only the second,
// one reading block and the rendering's own buffers are held, and nothing stays afterwards.
TEST(LongFileBudget, ASecondOfALongFileNeedsOnlyItsOwnBuffers)
{
    TempDir dir;
    const std::string path = dir.File("long.wav");
    WriteSound(path, kWav16, 44100, 2, NoiseShorts(static_cast<size_t>(2 * kLongFrames), 3));
    SoundSource source = Open(path);

    constexpr uint64_t kLimit = uint64_t{2} << 20;
    class Budget : public SoundBudget {
    public:
        bool Reserve(uint64_t bytes) override
        {
            if (bytes > kLimit - used) return false;
            used += bytes;
            peak = std::max(peak, used);
            return true;
        }
        void Release(uint64_t bytes) override { used -= bytes; }
        std::string Describe() const override { return std::to_string(used) + " bytes are in use"; }
        uint64_t used = 0;
        uint64_t peak = 0;
    } budget;
    ASSERT_GT(static_cast<uint64_t>(kLongFrames) * 2 * sizeof(float), kLimit);

    std::vector<int16_t> out;
    const SoundStatus status = Render(source, SoundTime{300000, 44100}, SoundTime{1, 1}, 44100, 2, out, &budget);
    ASSERT_TRUE(status.ok()) << status.message;
    // At the peak: a block of the mix and the reading block, both floats, and the rendered samples
    // (a stereo file is mixed into a stereo rendering as it is read, with no mapped copy).
    const uint64_t second = 44100 * 2;
    const uint64_t mix = static_cast<uint64_t>(kMixBlockFrames) * 2;
    const uint64_t block = static_cast<uint64_t>(kReadBlockFrames) * 2;
    EXPECT_EQ(budget.peak, (mix + block) * sizeof(float) + second * sizeof(int16_t));
    EXPECT_EQ(budget.used, 0u);
}

}  // namespace
}  // namespace audio_test
