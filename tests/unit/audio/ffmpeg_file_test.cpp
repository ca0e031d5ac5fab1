// Sound that libsndfile does not read, decoded through FFmpeg behind SoundFile: the beat made by
// the beats tool as WAV, and made from it with the ffmpeg command as AAC in .m4a and .mp4 and as
// the sound track of a video file (tests/unit/audio/links.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "host/audio/ffmpeg_file.h"
#include "host/audio/sound_file.h"
#include "host/audio/sound_renderer.h"
#include "sound_fixture.h"

namespace {

using namespace host::audio;
using namespace audio_test;

std::string Fixture(const char* name) { return std::string(TACTLINE_FFMPEG_FIXTURES) + "/" + name; }

class Budget : public SoundBudget {
public:
    explicit Budget(uint64_t limit) : limit_(limit) {}
    bool Reserve(uint64_t bytes) override
    {
        if (bytes > limit_ - used) return false;
        used += bytes;
        return true;
    }
    void Release(uint64_t bytes) override { used -= bytes; }
    std::string Describe() const override { return std::to_string(used) + " bytes in use"; }
    uint64_t used = 0;

private:
    uint64_t limit_;
};

// The root mean square of the difference between the two sounds when `b` is read `lag` frames
// later than `a`, over the frames both hold.
double Difference(std::span<const float> a, std::span<const float> b, int64_t lag)
{
    double sum = 0.0;
    int64_t count = 0;
    const int64_t frames = static_cast<int64_t>(std::min(a.size(), b.size()) / 2);
    for (int64_t f = std::max<int64_t>(0, -lag); f < frames && f + lag < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            const double d = a[static_cast<size_t>(f * 2 + c)] - b[static_cast<size_t>((f + lag) * 2 + c)];
            sum += d * d;
            ++count;
        }
    }
    return std::sqrt(sum / static_cast<double>(count));
}

// Lines `samples` up with the WAV's sound: they differ by no more than the codec's loss at lag 0,
// and by ten times that one frame either way (so the encoder's delay is dropped to the sample).
void ExpectAligned(std::span<const float> reference, std::span<const float> samples)
{
    const double aligned = Difference(reference, samples, 0);
    EXPECT_LT(aligned, 0.005);
    for (const int64_t lag : {-1, 1, -1024, 1024, -2112, 2112}) {
        EXPECT_GT(Difference(reference, samples, lag), 5 * aligned) << "lag " << lag;
    }
}

// Each AAC file gives the WAV's sound: the same rate and channels, the same 132300 frames (the
// encoder's priming and its padding of the last AAC frame dropped), sample for sample within the
// codec's loss.
TEST(FfmpegFile, AacInEveryContainerDecodesToTheWavsSoundSampleForSample)
{
    std::shared_ptr<const SoundFile> wav = SoundFile::Open(Fixture("beat.wav"));
    std::span<const float> reference;
    ASSERT_TRUE(wav->Decoded(reference).ok());
    ASSERT_EQ(reference.size(), 2u * 132300);
    for (const char* name : {"beat.m4a", "beat.mp4", "beat-video.mov"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<const SoundFile> file = SoundFile::Open(Fixture(name));
        ASSERT_TRUE(file->ok()) << file->status().message;
        EXPECT_EQ(file->rate(), 44100);
        EXPECT_EQ(file->channels(), 2);
        EXPECT_EQ(file->frames(), 132300);
        std::span<const float> samples;
        const SoundStatus status = file->Decoded(samples);
        ASSERT_TRUE(status.ok()) << status.message;
        EXPECT_EQ(samples.size(), reference.size());
        ExpectAligned(reference, samples);
    }
}

// The reader behind SoundFile reads from any frame exactly as a read from the start gives it,
// forward and back, and gives nothing past the end.
TEST(FfmpegFile, TheReaderSeeksToTheFrame)
{
    std::shared_ptr<const SoundFile> file = SoundFile::Open(Fixture("beat.m4a"));
    std::span<const float> whole;
    ASSERT_TRUE(file->Decoded(whole).ok());
    std::string error;
    std::unique_ptr<host::audio::detail::FfmpegReader> reader =
        host::audio::detail::FfmpegReader::Open(Fixture("beat.m4a"), error);
    ASSERT_TRUE(reader) << error;
    std::vector<float> part(2 * 1000);
    for (const int64_t frame : {int64_t{50000}, int64_t{1234}, int64_t{131800}}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(reader->Seek(frame, error)) << error;
        EXPECT_EQ(reader->position(), frame);
        const int64_t got = reader->Read(part.data(), 1000, error);
        ASSERT_EQ(got, std::min<int64_t>(1000, 132300 - frame)) << error;
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + got * 2, whole.begin() + frame * 2));
    }
    ASSERT_TRUE(reader->Seek(200000, error)) << error;
    EXPECT_EQ(reader->Read(part.data(), 1000, error), 0);
    EXPECT_TRUE(error.empty()) << error;
}

// A composition renders the AAC layer as it renders the WAV (here resampled to 48000 Hz, mono).
TEST(FfmpegFile, RendersThroughTheSameRendererAsTheWav)
{
    std::vector<int16_t> fromWav;
    std::vector<int16_t> fromMp4;
    ASSERT_TRUE(Render(Open(Fixture("beat.wav")), Frames(4410), Frames(44100), 48000, 1, fromWav).ok());
    ASSERT_TRUE(Render(Open(Fixture("beat.mp4")), Frames(4410), Frames(44100), 48000, 1, fromMp4).ok());
    ASSERT_EQ(fromWav.size(), fromMp4.size());
    int largest = 0;
    for (size_t i = 0; i < fromWav.size(); ++i) largest = std::max(largest, std::abs(fromWav[i] - fromMp4[i]));
    EXPECT_LT(largest, 0.05 * 32768);
}

// Broken files fail as broken WAVs do, naming the file: one that neither library opens at open,
// with both reasons; one cut in its sound plays what it holds; one damaged within its sound fails
// the decode; the decoded samples stay within the render's memory budget.
TEST(FfmpegFile, BrokenFilesAndTheBudgetFailNamingTheFile)
{
    TempDir dir;
    const std::string garbage = dir.File("garbage.mp4");
    std::ofstream(garbage, std::ios::binary) << "ftyp but not really an mp4 file at all";
    for (const std::string& path : {Fixture("cut.m4a"), garbage}) {
        SCOPED_TRACE(path);
        std::shared_ptr<const SoundFile> file = SoundFile::Open(path);
        EXPECT_EQ(file->status().code, SoundError::OpenFailed);
        const std::string& message = file->status().message;
        EXPECT_EQ(message.rfind("'" + path + "': cannot open sound file: ", 0), 0u) << message;
        EXPECT_NE(message.find(" (libsndfile); "), std::string::npos) << message;
        EXPECT_NE(message.find(" (FFmpeg)"), std::string::npos) << message;
    }

    // Cut at 40000 of its 95000 bytes: it plays the sound it holds, from the start.
    std::shared_ptr<const SoundFile> cut = SoundFile::Open(Fixture("cut-faststart.mp4"));
    ASSERT_TRUE(cut->ok()) << cut->status().message;
    std::span<const float> samples;
    const SoundStatus status = cut->Decoded(samples);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_GT(samples.size() / 2, 44100u);
    EXPECT_LT(samples.size() / 2, 88200u);
    std::shared_ptr<const SoundFile> wav = SoundFile::Open(Fixture("beat.wav"));
    std::span<const float> reference;
    ASSERT_TRUE(wav->Decoded(reference).ok());
    ExpectAligned(reference, samples);

    // A kilobyte of its sound zeroed: the decode stops there, naming the file and the place, and
    // every later render fails the same way.
    std::shared_ptr<const SoundFile> damaged = SoundFile::Open(Fixture("damaged.mp4"));
    ASSERT_TRUE(damaged->ok()) << damaged->status().message;
    const std::string stopped = "'" + Fixture("damaged.mp4") + "': decoding stopped after ";
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<int16_t> out;
        const SoundStatus failed = Render(SoundSource(damaged), Frames(0), Frames(100), 44100, 2, out);
        EXPECT_EQ(failed.code, SoundError::DecodeFailed);
        EXPECT_EQ(failed.message.rfind(stopped, 0), 0u) << failed.message;
        EXPECT_GT(std::stoll(failed.message.substr(stopped.size())), 44100) << failed.message;
        EXPECT_TRUE(out.empty());
    }

    Budget small(100000);
    std::shared_ptr<const SoundFile> m4a = SoundFile::Open(Fixture("beat.m4a"));
    const SoundStatus refused = m4a->Decoded(samples, &small);
    EXPECT_EQ(refused.code, SoundError::OutOfMemory);
    EXPECT_NE(refused.message.find("beat.m4a': its decoded samples need"), std::string::npos) << refused.message;
    EXPECT_EQ(small.used, 0u);

    Budget enough(uint64_t{16} << 20);
    std::shared_ptr<const SoundFile> again = SoundFile::Open(Fixture("beat.m4a"));
    ASSERT_TRUE(again->Decoded(samples, &enough).ok());
    EXPECT_LE(enough.used, 2 * samples.size() * sizeof(float));
    EXPECT_GE(enough.used, samples.size() * sizeof(float));
}

}  // namespace
