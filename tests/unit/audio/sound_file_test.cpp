// Opening sound files: what their headers say, how a bad file fails, and the lazy decode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "host/audio/sound_file.h"
#include "host/audio/sound_renderer.h"
#include "sound_fixture.h"

namespace {

using namespace host::audio;
using namespace audio_test;

// One row is both the input and the expectation: the file is written with these values and must
// report them on opening. Frames count once per channel, so six.wav with 300 frames of 6 channels
// holds 1800 samples.
struct HeaderCase {
    const char* name;
    int format;
    int rate;
    int channels;
    int64_t frames;
};

const HeaderCase kHeaders[] = {
    {"stereo.wav", kWav16, 44100, 2, 1000},
    {"mono.aiff", kAiff16, 48000, 1, 777},
    {"stereo.flac", kFlac16, 22050, 2, 501},
    {"stereo.ogg", kOggVorbis, 22050, 2, 22050},
    {"six.wav", kWavFloat, 96000, 6, 300},
};

TEST(SoundFile, OpenReadsRateChannelsAndLengthOfEachFormat)
{
    TempDir dir;
    for (const HeaderCase& c : kHeaders) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        WriteSound(path, c.format, c.rate, c.channels,
                   std::vector<float>(static_cast<size_t>(c.frames * c.channels), 0.25f));
        std::shared_ptr<const SoundFile> file = SoundFile::Open(path);
        ASSERT_TRUE(file->ok()) << file->status().message;
        EXPECT_EQ(file->rate(), c.rate);
        EXPECT_EQ(file->channels(), c.channels);
        EXPECT_EQ(file->frames(), c.frames);
        // The length is kept as an exact fraction, frames over rate: stereo.wav gives 1000/44100
        // with no rounding to seconds.
        EXPECT_EQ(file->duration().value, c.frames);
        EXPECT_EQ(file->duration().scale, c.rate);

        std::span<const float> samples;
        ASSERT_TRUE(file->Decoded(samples).ok());
        ASSERT_EQ(samples.size(), static_cast<size_t>(c.frames * c.channels));
        // A level of 0.25 is 8192/32768, which a 16-bit sample holds exactly, so the lossless
        // formats get no tolerance. Vorbis is lossy and may stray by 0.02.
        EXPECT_NEAR(samples[samples.size() / 2], 0.25f, c.format == kOggVorbis ? 0.02f : 0.0f);
    }
}

enum class BadKind { File, Missing, Fifo, Folder };

// Only rows of kind File, the default, have their content written. The other rows leave it null,
// and a null pointer must not reach the stream.
struct BadFileCase {
    const char* name;
    const char* content;
    BadKind kind = BadKind::File;
};

const BadFileCase kBadFiles[] = {
    {"missing.wav", nullptr, BadKind::Missing},
    {"fifo.wav", nullptr, BadKind::Fifo},  // refused at once rather than waited on
    {"folder.wav", nullptr, BadKind::Folder},
    {"garbage.wav", "this is not a sound file at all, just some text"},
    {"empty.flac", ""},
    {"cut.wav", "RIFF"},  // a header cut short
};

// A failed open still yields a file object that carries the error, so the failure can be read from
// its status and comes back from a later Render with the same code.
TEST(SoundFile, BadFileFailsAtOpenAndEveryRenderNamingTheFile)
{
    TempDir dir;
    for (const BadFileCase& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        switch (c.kind) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Open looks at the file.
        case BadKind::File: std::ofstream(path, std::ios::binary) << c.content; break;
        case BadKind::Missing: break;
        // Opening a FIFO for reading normally blocks until a writer appears. None does here, so an
        // Open that waited would hang the test instead of failing an expectation.
        case BadKind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case BadKind::Folder: std::filesystem::create_directory(path); break;
        }
        std::shared_ptr<const SoundFile> file = SoundFile::Open(path);
        EXPECT_FALSE(file->ok());
        EXPECT_EQ(file->status().code, SoundError::OpenFailed);
        const std::string& message = file->status().message;
        EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
        // libsndfile's own reason follows the colon.
        const std::string lead = "cannot open sound file: ";
        ASSERT_NE(message.find(lead), std::string::npos) << message;
        EXPECT_GT(message.size(), message.find(lead) + lead.size()) << message;

        // The buffer starts with five stale samples, so finding it empty afterwards proves that a
        // failing Render clears it.
        std::vector<int16_t> out(5, 1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            SoundStatus status = Render(SoundSource(file), Frames(0), Frames(100), 44100, 2, out);
            EXPECT_EQ(status.code, SoundError::OpenFailed);
            EXPECT_NE(status.message.find(path), std::string::npos) << status.message;
            EXPECT_TRUE(out.empty());
        }
    }
}

// The header is read at Open but the samples are not. Removing the path in between therefore gives
// DecodeFailed, not OpenFailed.
TEST(SoundFile, DecodesOnFirstRenderSoAFileGoneByThenFailsCleanly)
{
    TempDir dir;
    const std::string path = dir.File("gone.wav");
    WriteSound(path, kWav16, 44100, 1, NoiseShorts(100, 1));
    SoundSource source = Open(path);
    ASSERT_TRUE(source.file()->ok());
    std::filesystem::remove(path);

    std::vector<int16_t> out;
    SoundStatus status = Render(source, Frames(0), Frames(100), 44100, 1, out);
    EXPECT_EQ(status.code, SoundError::DecodeFailed);
    EXPECT_NE(status.message.find(path), std::string::npos) << status.message;
    EXPECT_TRUE(out.empty());
}

// The source has not been decoded when the threads start, so they compete for the first decode.
// Threads 0 and 2 ask for mono, 1 and 3 for stereo, which gives two results to compare for each
// layout.
TEST(SoundFile, ConcurrentFirstRendersShareOneDecode)
{
    TempDir dir;
    const std::string path = dir.File("shared.wav");
    const std::vector<int16_t> noise = NoiseShorts(2 * 20000, 7);
    WriteSound(path, kWav16, 48000, 2, noise);
    SoundSource source = Open(path);

    std::vector<int16_t> results[4];
    SoundStatus statuses[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own slots, and these are read only after the joins.
        threads.emplace_back([&, t] {
            statuses[t] = Render(source, Frames(100), Frames(10000), 44100, t % 2 + 1, results[t]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(statuses[t].ok()) << statuses[t].message;
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
    EXPECT_EQ(results[0].size(), 10000u);
    EXPECT_EQ(results[1].size(), 20000u);
}

}  // namespace

namespace {

// A budget of a fixed number of bytes, as a host's memory limit.
class FixedBudget : public SoundBudget {
public:
    explicit FixedBudget(uint64_t limit) : limit_(limit) {}
    bool Reserve(uint64_t bytes) override
    {
        // Since used_ never exceeds limit_ here, the subtraction cannot wrap, whereas used_ +
        // bytes could overflow for a huge request. With a limit of 100 and 60 used, 40 is granted;
        // 41 is refused and changes nothing.
        if (bytes > limit_ - used_) return false;
        used_ += bytes;
        peak_ = std::max(peak_, used_);
        return true;
    }
    // The peak is left alone, so it can still be read after a rendering has given everything back.
    // Releasing more than was reserved would wrap the unsigned count.
    void Release(uint64_t bytes) override { used_ -= bytes; }
    std::string Describe() const override
    {
        return std::to_string(used_) + " of " + std::to_string(limit_) + " bytes are in use";
    }
    uint64_t used() const { return used_; }
    uint64_t peak() const { return peak_; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
    uint64_t peak_ = 0;
};

// An Ogg file cut short: libsndfile cannot find its last page and reports 2^63 - 1 frames.
std::string WriteCutOgg(TempDir& dir)
{
    const std::string path = dir.File("cut.ogg");
    const double freqs[] = {440.0, 660.0};
    const double amps[] = {0.5, 0.5};
    WriteSound(path, kOggVorbis, 22050, 2, Sines(44100, 22050, freqs, amps));
    // Multiplying before dividing keeps the integer result within a byte of three quarters of the
    // size.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 3 / 4);
    return path;
}

TEST(SoundFile, ACutOggPlaysWhatItHoldsWhateverItsHeaderClaims)
{
    TempDir dir;
    const std::string path = WriteCutOgg(dir);
    SoundSource source = Open(path);
    ASSERT_TRUE(source.file()->ok()) << source.file()->status().message;
    EXPECT_EQ(source.file()->frames(), INT64_MAX);
    // Every render, not only the first, gives the span asked for: the sound the stream yields
    // (libsndfile yields none from this file), then silence.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<int16_t> out;
        // Four seconds are asked of a file written with two, so the last sample lies beyond any
        // sound and must be silence.
        const SoundStatus status = Render(source, Frames(0), Frames(4 * 44100), 44100, 2, out);
        ASSERT_TRUE(status.ok()) << status.message;
        ASSERT_EQ(out.size(), 2u * 4 * 44100);
        EXPECT_EQ(out.back(), 0);
    }
    std::span<const float> decoded;
    ASSERT_TRUE(source.file()->Decoded(decoded).ok());
    // The decoded size follows the samples actually read: fewer than the 88200 of the uncut file,
    // and nothing like the claimed length.
    EXPECT_LT(decoded.size(), 2u * 44100);
}

TEST(SoundFile, ADecodeBeyondTheBudgetFailsEveryRenderNamingTheFile)
{
    TempDir dir;
    const std::string path = WriteCutOgg(dir);
    SoundSource source = Open(path);
    // The 100 stereo frames asked for take only 400 bytes of output, so it is the decoding of the
    // file that exceeds this limit, as the message says.
    FixedBudget budget(100000);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<int16_t> out;
        const SoundStatus status = Render(source, Frames(0), Frames(100), 44100, 2, out, &budget);
        EXPECT_EQ(status.code, SoundError::OutOfMemory);
        EXPECT_NE(status.message.find("'" + path + "': its decoded samples"), std::string::npos)
            << status.message;
        EXPECT_TRUE(out.empty());
        // The failed decode returns whatever it had reserved, so the second attempt meets the same
        // budget as the first.
        EXPECT_EQ(budget.used(), 0u);
    }
}

TEST(SoundFile, EveryBufferOfARenderingIsReservedAndTheDecodedFileStaysReserved)
{
    TempDir dir;
    const std::string path = dir.File("one-hertz.wav");
    // A sound file at 1 Hz: its resampling margins alone are millions of frames at 44100 Hz.
    WriteSound(path, kWav16, 1, 1, NoiseShorts(4000, 3));
    SoundSource source = Open(path);
    FixedBudget budget(uint64_t{64} << 20);
    std::vector<int16_t> out;
    // Both times have a scale of 1, so this asks for one second starting at second 1000. At 1 Hz
    // that is a single source frame stretched to 44100 output frames.
    const SoundStatus status = Render(source, Frames(1000, 1), Frames(1, 1), 44100, 1, out, &budget);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(out.size(), 44100u);
    // Held for good: the decoded file. At the peak: also the mix, the resampler's input and the
    // frames wanted, each a few hundred kilobytes, never the margins.
    EXPECT_EQ(budget.used(), 4001u * sizeof(float));
    EXPECT_LT(budget.peak(), uint64_t{2} << 20);
}

// A resampled rendering in mono and stereo holds beside its samples only its blocks and its
// resamplers: what it reserves beyond them is the same for a span three times as long.
TEST(SoundFile, AResampledRenderingReservesBesideItsSamplesTheSameForEveryLength)
{
    TempDir dir;
    const std::string path = dir.File("48k.wav");
    WriteSound(path, kWav16, 48000, 2, NoiseShorts(2 * 48000 * 23, 4));
    SoundSource source = Open(path);
    // This must hold for the test to mean anything: a file that kept its decoded samples would
    // leave them reserved, and the budget would not return to zero.
    ASSERT_FALSE(source.file()->keepsDecoded());
    uint64_t beside[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int64_t seconds = i == 0 ? 4 : 12;
        // A fresh budget for each length keeps the peak of the first pass out of the second.
        FixedBudget budget(uint64_t{1} << 30);
        std::unique_ptr<SoundData> mono, stereo;
        const SoundStatus status = RenderMonoAndStereo(source, Frames(0), SoundTime{seconds, 1},
                                                       SoundFormat{44100.0, SoundEncoding::SignedPcm, 2, 2},
                                                       mono, stereo, &budget);
        ASSERT_TRUE(status.ok()) << status.message;
        EXPECT_EQ(budget.used(), 0u);
        const uint64_t samples = mono->byteCount() + stereo->byteCount();
        // Mono and stereo together make three samples per frame: 4 seconds take 4 * 44100 * 3 * 2
        // = 1058400 bytes, and 12 seconds take 3175200.
        ASSERT_EQ(samples, static_cast<uint64_t>(seconds) * 44100 * 3 * sizeof(int16_t));
        // The peak was reached with the samples reserved too, so taking them off leaves the
        // working memory alone.
        beside[i] = budget.peak() - samples;
    }
    EXPECT_EQ(beside[0], beside[1]);
    EXPECT_LT(beside[1], uint64_t{8} << 20);
}

}  // namespace
