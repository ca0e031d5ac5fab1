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
        EXPECT_EQ(file->duration().value, c.frames);
        EXPECT_EQ(file->duration().scale, c.rate);

        std::span<const float> samples;
        ASSERT_TRUE(file->Decoded(samples).ok());
        ASSERT_EQ(samples.size(), static_cast<size_t>(c.frames * c.channels));
        EXPECT_NEAR(samples[samples.size() / 2], 0.25f, c.format == kOggVorbis ? 0.02f : 0.0f);
    }
}

enum class BadKind { File, Missing, Fifo, Folder };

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

TEST(SoundFile, BadFileFailsAtOpenAndEveryRenderNamingTheFile)
{
    TempDir dir;
    for (const BadFileCase& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        switch (c.kind) {
        case BadKind::File: std::ofstream(path, std::ios::binary) << c.content; break;
        case BadKind::Missing: break;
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

        std::vector<int16_t> out(5, 1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            SoundStatus status = Render(SoundSource(file), Frames(0), Frames(100), 44100, 2, out);
            EXPECT_EQ(status.code, SoundError::OpenFailed);
            EXPECT_NE(status.message.find(path), std::string::npos) << status.message;
            EXPECT_TRUE(out.empty());
        }
    }
}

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
