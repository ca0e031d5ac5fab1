// Rendering one sound file over a span: positions, length, silence outside the file, channel
// mapping, resampling against analytic signals, and the 16-bit conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "host/audio/resampler.h"
#include "host/audio/sound_renderer.h"
#include "sound_fixture.h"

namespace {

using namespace host::audio;
using namespace audio_test;

// At 44100 Hz this is about 0.68 s, so the spans below that are given in whole or tenth seconds
// can lie before the sound or reach around it.
constexpr int64_t kNoiseFrames = 30000;

// One request with its answer worked out by hand. The times are fractions of a second, value over
// scale, while firstFrame and frames count 44100 Hz frames, so the expected values do not go
// through the renderer's own rounding.
struct SpanCase {
    const char* what;
    SoundTime start;
    SoundTime duration;
    int64_t firstFrame;  // the file frame that output frame 0 shows
    int64_t frames;
};

// Starts go to the nearest 44100 Hz frame, with ties to the later one: 3/88200 s is frame 1.5 and
// becomes 2, and -2/176400 s is frame -0.5 and becomes 0. 7/25 s is exactly frame 12348. The span
// around the whole file lasts 388200/441000 s, which is 38820 frames: the 30000 of the file and
// 4410 on either side.
const SpanCase kSpans[] = {
    {"whole file", {0, 1}, Frames(kNoiseFrames), 0, kNoiseFrames},
    {"start on another scale", {7, 25}, {1, 10}, 12348, 4410},
    {"start between frames rounds halves up", {3, 88200}, Frames(100), 2, 100},
    {"start just under half a frame rounds down", {-2, 88200 * 2}, Frames(50), 0, 50},
    {"before the start", Frames(-500), Frames(1000), -500, 1000},
    {"past the end", Frames(kNoiseFrames - 300), Frames(1000), kNoiseFrames - 300, 1000},
    {"around the whole file", {-1, 10}, {kNoiseFrames * 10 + 2 * 44100, 441000}, -4410,
     kNoiseFrames + 4410 * 2},
    {"wholly before", {-2, 1}, {1, 1}, -88200, 44100},
    {"wholly after", Frames(kNoiseFrames + 1), Frames(10), kNoiseFrames + 1, 10},
    {"empty", {1, 2}, {0, 7}, 22050, 0},
};

// Exact equality can be asked for because neither resampling nor channel mapping takes part: the
// output has the file's rate and channel count, and a 16-bit sample divided by 32768 fits a float
// without loss, so scaling it back restores the same integer.
TEST(Render, SixteenBitFileAtItsOwnRateComesBackBitExact)
{
    TempDir dir;
    for (int channels : {1, 2}) {
        const std::string path = dir.File("noise" + std::to_string(channels) + ".wav");
        // NoiseShorts is given a count of samples, not frames, so the frame count is multiplied by
        // the channels.
        const std::vector<int16_t> noise = NoiseShorts(kNoiseFrames * channels, 3);
        WriteSound(path, kWav16, 44100, channels, noise);
        SoundSource source = Open(path);
        for (const SpanCase& c : kSpans) {
            SCOPED_TRACE(std::string(c.what) + ", channels " + std::to_string(channels));
            std::vector<int16_t> out;
            SoundStatus status = Render(source, c.start, c.duration, 44100, channels, out);
            ASSERT_TRUE(status.ok()) << status.message;
            // This has to stop the test on a mismatch, since the loop below indexes out by the
            // expected frame count.
            ASSERT_EQ(out.size(), static_cast<size_t>(c.frames * channels));
            for (int64_t k = 0; k < c.frames; ++k) {
                // Turns an output frame into a file frame; one outside [0, 30000) must be silent.
                // In the span that starts at -500, output frame 499 is file frame -1 and expects
                // 0, and output frame 500 expects the file's first frame.
                const int64_t j = c.firstFrame + k;
                for (int ch = 0; ch < channels; ++ch) {
                    const int16_t expected =
                        j >= 0 && j < kNoiseFrames ? noise[static_cast<size_t>(j * channels + ch)] : 0;
                    ASSERT_EQ(out[static_cast<size_t>(k * channels + ch)], expected)
                        << "frame " << k << " channel " << ch;
                }
            }
        }
    }
}

// The frame count belongs to one channel; the test multiplies it by the channels it asks for.
struct LengthCase {
    SoundTime duration;
    int64_t rate;
    int64_t frames;
};

// Halves round up here too, and durations that divide evenly must give their exact count: 1/3 s at
// 44100 Hz is 14700 frames, with nothing lost to a fraction held in floating point.
const LengthCase kLengths[] = {
    {{1, 3}, 44100, 14700},
    {{1, 7}, 44100, 6300},
    {{1001, 30000}, 44100, 1471},      // 1471.47
    {{1, 88200}, 44100, 1},            // half a frame rounds up
    {{3, 88200}, 44100, 2},            // 1.5
    {{1, 88201}, 44100, 0},            // just under half a frame
    {{12345, 1000}, 22050, 272207},    // 272207.25
    {{5, 4}, 48000, 60000},
    {{2997, 100000}, 8000, 240},       // 239.76
    {{0, 1}, 44100, 0},
};

// The length must follow from duration and rate alone. The file holds 5000 frames, about 0.11 s,
// so most of these spans run past its end, and the rates other than 44100 go through the
// resampler; neither may change the count.
TEST(Render, OutputHasRoundedDurationTimesRateFrames)
{
    TempDir dir;
    const std::string path = dir.File("short.wav");
    WriteSound(path, kWav16, 44100, 2, NoiseShorts(2 * 5000, 5));
    SoundSource source = Open(path);
    for (const LengthCase& c : kLengths) {
        SCOPED_TRACE(FormatTime(c.duration) + " at " + std::to_string(c.rate));
        for (int channels : {1, 2}) {
            std::vector<int16_t> out;
            // The start lies 10 ms before the file, so a renderer that trimmed the span to the
            // sound would return too few frames.
            ASSERT_TRUE(Render(source, {-1, 100}, c.duration, c.rate, channels, out).ok());
            EXPECT_EQ(out.size(), static_cast<size_t>(c.frames * channels));
        }
        std::unique_ptr<SoundData> data;
        // The same lengths must come out of the entry point that returns a SoundData. One channel
        // is requested, so its sample count equals its frame count.
        ASSERT_TRUE(RenderSound(source, {1, 10}, c.duration,
                                SoundFormat{static_cast<double>(c.rate), SoundEncoding::SignedPcm, 2, 1},
                                data)
                        .ok());
        EXPECT_EQ(data->frameCount(), c.frames);
        EXPECT_EQ(data->samples().size(), static_cast<size_t>(c.frames));
        // This holds for the zero-length rows as well: a rendering of no frames still hands out a
        // non-null sample pointer.
        EXPECT_NE(data->samples().data(), nullptr);
    }
}

// The expected values are in 16-bit steps and not yet rounded; the test rounds them, halves away
// from zero, before comparing.
struct MappingCase {
    const char* what;
    std::vector<float> frame;  // one frame of the file, all channels
    std::vector<double> stereo;
    double mono;
};

// One over the square root of two, the half-power weight with which centre and surround channels
// are folded into the left and right sides.
constexpr double k3dB = 0.70710678;
// Left is L + 0.7071 C + 0.7071 Ls and right is its mirror. The LFE channel is in no expected sum,
// and its level of 0.9 makes any leak plain. Mono is the average of the two sides: 3 and 0 give
// 1.5, which rounds to 2, and -3 and 0 give -1.5, which rounds to -2. A mono file goes to both
// sides at full level.
const MappingCase kMappings[] = {
    {"mono", {0.25f}, {8192, 8192}, 8192},
    {"stereo", {0.5f, -0.25f}, {16384, -8192}, 4096},
    {"stereo average, half up", {3 / 32768.0f, 0.0f}, {3, 0}, 2},
    {"stereo average, half down", {-3 / 32768.0f, 0.0f}, {-3, 0}, -2},
    {"5.1: L R C LFE Ls Rs",
     {0.1f, 0.2f, 0.3f, 0.9f, 0.05f, 0.15f},
     {32768 * (0.1 + k3dB * 0.3 + k3dB * 0.05), 32768 * (0.2 + k3dB * 0.3 + k3dB * 0.15)},
     32768 * (0.3 + 2 * k3dB * 0.3 + k3dB * 0.2) / 2},
    {"quad: L R Ls Rs",
     {0.1f, 0.2f, -0.3f, 0.4f},
     {32768 * (0.1 - k3dB * 0.3), 32768 * (0.2 + k3dB * 0.4)},
     32768 * (0.3 + k3dB * 0.1) / 2},
};

// The files are at the output rate, so the resampler stays out of it and the results show the
// mapping and the conversion alone.
TEST(Render, ChannelsAreMappedToTheRequestedCount)
{
    TempDir dir;
    for (const MappingCase& c : kMappings) {
        SCOPED_TRACE(c.what);
        const int channels = static_cast<int>(c.frame.size());
        std::vector<float> samples;
        // All 64 frames are equal, so the span picked below does not matter to the expected
        // values.
        for (int i = 0; i < 64; ++i) {
            samples.insert(samples.end(), c.frame.begin(), c.frame.end());
        }
        // The name is used again for each case. The source is local to the loop body, so it is
        // gone before the next case writes over the file.
        const std::string path = dir.File("map.wav");
        WriteSound(path, kWavFloat, 44100, channels, samples);
        SoundSource source = Open(path);

        std::vector<int16_t> stereo;
        std::vector<int16_t> mono;
        ASSERT_TRUE(Render(source, Frames(10), Frames(4), 44100, 2, stereo).ok());
        ASSERT_TRUE(Render(source, Frames(10), Frames(4), 44100, 1, mono).ok());
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(stereo[2 * k], std::round(c.stereo[0]), 1.0);
            EXPECT_NEAR(stereo[2 * k + 1], std::round(c.stereo[1]), 1.0);
            // Mono from one or two channels must be exact, because those inputs and their average
            // are exact in a float and a wrong rounding of the half would show. With more channels
            // the 0.7071 weights are inexact, so one step is allowed.
            EXPECT_NEAR(mono[k], std::round(c.mono), channels > 2 ? 1.0 : 0.0);
        }
    }
}

// The rule is to multiply by 32768, round halves away from zero, then clamp to the 16-bit range.
// The range is not symmetric: 1.0 would be 32768 and becomes 32767, while -1.0 is exactly -32768.
TEST(Render, ConversionRoundsAndClipsAtFullScale)
{
    struct Case {
        float x;
        int16_t s;
    };
    // The halves are real ties, since dividing by 32768, a power of two, is exact in a float.
    // 32766.5 therefore has to reach 32767 by rounding and not by clipping, and 0.49 of a step has
    // to drop to 0.
    const Case kCases[] = {
        {1.5f, 32767},         {-1.5f, -32768},       {1.0f, 32767},
        {-1.0f, -32768},       {32766.5f / 32768, 32767}, {-32767.5f / 32768, -32768},
        {0.5f / 32768, 1},     {-0.5f / 32768, -1},   {0.49f / 32768, 0},
    };
    std::vector<float> samples;
    for (const Case& c : kCases) {
        samples.push_back(c.x);
    }
    TempDir dir;
    const std::string path = dir.File("loud.wav");
    WriteSound(path, kWavFloat, 44100, 1, samples);
    std::vector<int16_t> out;
    // The file has one frame for each case, at the output rate and in mono, so output sample i
    // belongs to case i.
    ASSERT_TRUE(Render(Open(path), Frames(0), Frames(std::size(kCases)), 44100, 1, out).ok());
    for (size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(out[i], kCases[i].s) << "x = " << kCases[i].x;
    }
}

// A file at another rate, rendered at 44100 over a span inside it, against the analytic sine at the
// output frames' own times: frame k is the sound at start + k / 44100.
struct ResampleCase {
    // Also the name of the file that is written.
    const char* name;
    int format;
    int rate;
    std::vector<double> freqs;  // per channel
    std::vector<double> amps;
    double tolerance;  // in 16-bit steps; Vorbis itself is off by up to about 340 at 1250 Hz
};

// The rates lie above and below 44100 so that both directions are covered, and each tone is below
// half of its file's rate, where the file can represent it.
const ResampleCase kResamples[] = {
    {"down.wav", kWav16, 48000, {997.0}, {0.5}, 2.0},
    {"up.ogg", kOggVorbis, 22050, {440.0, 1250.0}, {0.4, 0.3}, 400.0},
    {"up.flac", kFlac16, 8000, {300.0, 2900.0}, {0.45, 0.2}, 2.0},
};

TEST(Render, ResampledSineFollowsTheAnalyticSineToTheSpanEdges)
{
    TempDir dir;
    for (const ResampleCase& c : kResamples) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        const int channels = static_cast<int>(c.freqs.size());
        WriteSound(path, c.format, c.rate, channels, Sines(c.rate, c.rate, c.freqs, c.amps));
        SoundSource source = Open(path);
        const SoundTime start{1001, 4000};  // 0.25025 s, between frames of both rates
        const SoundTime duration{1, 2};
        // Output frames sit on the 44100 Hz grid counted from time zero, not at the exact start.
        // 1001/4000 s is frame 11036.025, so output frame 0 is grid frame 11036. Taking the sine
        // at the exact start instead would shift it by 0.025 of a frame, up to about 58 steps for
        // the 997 Hz tone at half scale, far beyond its tolerance of 2.
        const int64_t first = NearestFrame(start, 44100);
        for (int outChannels : {channels, 1}) {
            std::vector<int16_t> out;
            SoundStatus status = Render(source, start, duration, 44100, outChannels, out);
            ASSERT_TRUE(status.ok()) << status.message;
            ASSERT_EQ(out.size(), static_cast<size_t>(22050 * outChannels));
            double worst = 0;
            for (int64_t k = 0; k < 22050; ++k) {
                const double t = static_cast<double>(first + k) / 44100;
                double left = c.amps[0] * std::sin(2 * M_PI * c.freqs[0] * t);
                // For a mono file the right side repeats the left, so the average taken for one
                // output channel is the tone itself.
                double right = channels == 2 ? c.amps[1] * std::sin(2 * M_PI * c.freqs[1] * t) : left;
                const double expected[2] = {outChannels == 1 ? (left + right) / 2 : left, right};
                for (int ch = 0; ch < outChannels; ++ch) {
                    // Keeps the largest error over the whole span, first and last frames included,
                    // so that one check reports it for each rendering.
                    worst = std::max(worst, std::abs(out[static_cast<size_t>(k * outChannels + ch)] -
                                                     32768 * expected[ch]));
                }
            }
            EXPECT_LE(worst, c.tolerance) << "output channels " << outChannels;
        }
    }
}

// Renderings that begin at different places must land on one common output grid. If the grid moved
// with the start of the span, adjoining pieces of the same sound would not fit together.
TEST(Render, SpanRenderedInPiecesMatchesItRenderedWhole)
{
    TempDir dir;
    // 44101 has no common divisor with 44100, so those two grids meet just once a second; the
    // other rates meet 44100 far more often.
    for (int rate : {48000, 22050, 96000, 44101}) {
        SCOPED_TRACE(rate);
        const std::string path = dir.File("noise" + std::to_string(rate) + ".wav");
        // Half a second of sound, rounded down for the odd rate.
        const int64_t frames = rate / 2;
        WriteSound(path, kWav16, rate, 2, NoiseShorts(static_cast<size_t>(2 * frames), 11));
        SoundSource source = Open(path);
        const SoundTime length{frames, rate};
        std::vector<int16_t> whole;
        // Runs from 0.1 s before the file to 0.1 s after it, written over ten times the rate so
        // that the fraction is exact. The pieces that cross an edge of the file therefore still
        // lie inside it.
        ASSERT_TRUE(
            Render(source, {-1, 10}, {frames * 10 + 2 * rate, 10LL * rate}, 44100, 2, whole).ok());
        const int64_t wholeFirst = -4410;
        // Several pieces begin between output frames: 1001/30000 s is frame 1471.47. The last one
        // is the file's exact extent.
        const SoundTime pieces[][2] = {
            {{1, 10}, {1, 10}},
            {{1001, 30000}, {1, 30}},
            {{1234, 44100}, {1, 441}},
            {{-1, 50}, {1, 25}},                   // across the start
            {{frames - 100, rate}, {1, 20}},        // across the end
            {{0, 1}, length},
        };
        for (const auto& piece : pieces) {
            SCOPED_TRACE(FormatTime(piece[0]) + " + " + FormatTime(piece[1]));
            std::vector<int16_t> part;
            ASSERT_TRUE(Render(source, piece[0], piece[1], 44100, 2, part).ok());
            // Where the piece starts within the whole rendering, in frames. The piece at 1/10 s is
            // grid frame 4410, so it starts 8820 frames in.
            const int64_t offset = NearestFrame(piece[0], 44100) - wholeFirst;
            int worst = 0;
            for (size_t i = 0; i < part.size(); ++i) {
                worst = std::max(worst, std::abs(part[i] - whole[static_cast<size_t>(offset * 2) + i]));
            }
            // One 16-bit step is allowed because a piece may feed the resampler from another
            // starting point and so round differently. A piece one frame out of place would differ
            // by far more, as the sound is noise.
            EXPECT_LE(worst, 1);
        }
        // Past the file's end there is only silence.
        const int64_t end = FirstFrameAtOrAfter(length, 44100);
        // At 48000 Hz the file ends at 0.5 s, grid frame 22050, so the check starts at frame 26460
        // of the rendering. The zeros must be exact: the resampling filter's tail may not spill
        // over the end.
        for (size_t i = static_cast<size_t>((end - wholeFirst) * 2); i < whole.size(); ++i) {
            ASSERT_EQ(whole[i], 0) << "sample " << i;
        }
        // The same rule before the file: the 4410 frames, 8820 samples, ahead of time zero hold
        // none of the filter's run-in.
        for (size_t i = 0; i < static_cast<size_t>(-wholeFirst * 2); ++i) {
            ASSERT_EQ(whole[i], 0) << "sample " << i;
        }
    }
}

// The renderer resamples each channel on its own (on its own thread): that is only right while a
// channel alone gives exactly the frames it gives beside another in one resampler.
TEST(Render, AChannelResampledAloneIsTheSameAsBesideAnother)
{
    for (int64_t rate : {48000, 22050}) {
        SCOPED_TRACE(rate);
        const std::vector<int16_t> noise = NoiseShorts(2 * 50000, 4);
        // The interleaved buffer and the two single ones are filled with the same floats, so a
        // difference in the results can come from the resampler alone.
        std::vector<float> both(noise.size());
        std::vector<float> left(noise.size() / 2);
        std::vector<float> right(noise.size() / 2);
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = both[2 * i] = static_cast<float>(noise[2 * i]) / 32768.0f;
            right[i] = both[2 * i + 1] = static_cast<float>(noise[2 * i + 1]) / 32768.0f;
        }
        std::vector<float> stereo, alone[2];
        // Asks for 40000 output frames from output frame 300 of the input on. The 50000 input
        // frames make about 45937 at 48000 Hz and 100000 at 22050 Hz, so both requests stay inside
        // the sound.
        ASSERT_TRUE(detail::Resample(rate, 44100, 2, both, 300, 40000, stereo).ok());
        ASSERT_TRUE(detail::Resample(rate, 44100, 1, left, 300, 40000, alone[0]).ok());
        ASSERT_TRUE(detail::Resample(rate, 44100, 1, right, 300, 40000, alone[1]).ok());
        ASSERT_EQ(stereo.size(), 2u * 40000);
        for (size_t i = 0; i < 40000; ++i) {
            for (size_t c = 0; c < 2; ++c) {
                // Comparing the bits is stricter than comparing the values, which would let 0 and
                // -0 pass as equal.
                ASSERT_EQ(std::bit_cast<uint32_t>(stereo[2 * i + c]), std::bit_cast<uint32_t>(alone[c][i]))
                    << "frame " << i << " channel " << c;
            }
        }
    }
}

// The file's own-grid frames [lo, hi) at 44100 Hz as one resampling of all of them gives them:
// each channel resampled at once from a margin before the span, taken back to where the two
// rates' grids meet, to a margin after it. Frame k of the result is grid frame lo + k.
std::vector<float> WholeResampling(const std::vector<int16_t>& samples, int rate, int channels, int64_t lo,
                                   int64_t hi)
{
    // The rates in lowest terms: 48000 and 44100 share 300, so 160 file frames last as long as 147
    // output frames, and 22050 gives 1 and 2.
    const int64_t common = std::gcd<int64_t>(rate, 44100);
    const int64_t in = rate / common;
    const int64_t out = 44100 / common;
    const int64_t margin = detail::ResampleMargin(rate, 44100);
    const int64_t start = LastFrameAtOrBefore(Frames(lo), rate) - margin;
    // Rounds down to a multiple of `in`, where a file frame and an output frame fall at the same
    // time. Integer division truncates toward zero, so negative starts need their own branch: with
    // in = 160, a start of -100 must go to -160, while plain division would give 0 and cut off the
    // margin.
    const int64_t inFirst = (start >= 0 ? start / in : -((-start + in - 1) / in)) * in;
    const int64_t inEnd = FirstFrameAtOrAfter(Frames(hi), rate) + margin;
    const int64_t fileFrames = static_cast<int64_t>(samples.size()) / channels;
    const size_t width = static_cast<size_t>(channels);
    std::vector<float> result(static_cast<size_t>(hi - lo) * width);
    for (size_t c = 0; c < width; ++c) {
        // Starts as zeros, and the loop below copies just the frames the file has, so the parts of
        // the margins outside the file are silence.
        std::vector<float> input(static_cast<size_t>(inEnd - inFirst));
        for (int64_t f = std::max<int64_t>(inFirst, 0); f < std::min(inEnd, fileFrames); ++f) {
            input[static_cast<size_t>(f - inFirst)] = static_cast<float>(samples[static_cast<size_t>(f) * width + c]) / 32768.0f;
        }
        std::vector<float> made;
        // The first wanted frame is counted from the start of the input. With lo = 0 and inFirst =
        // -160 that is 0 + 147. The division is exact because inFirst is a multiple of `in`.
        // EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(detail::Resample(rate, 44100, 1, input, lo - inFirst / in * out, hi - lo, made).ok());
        EXPECT_EQ(made.size(), static_cast<size_t>(hi - lo));
        for (size_t k = 0; k < made.size(); ++k) {
            result[k * width + c] = made[k];
        }
    }
    return result;
}

// A resampled rendering is made a block of the mix at a time, its resamplers carried from one
// block to the next and fed the file a piece at a time; its samples are those of one resampling of
// the whole span, over many blocks, in a clip cut by its window and where clips overlap, alone and
// beside the mono rendering of one pass.
TEST(Render, AResampledRenderingInBlocksIsOneResamplingOfTheWholeSpan)
{
    TempDir dir;
    // Keeps the written samples beside the opened file, so the expected sound is built from them
    // and not from what the file reader decodes.
    struct FileCase {
        int rate;
        int channels;
        std::vector<int16_t> samples;
        std::shared_ptr<const SoundFile> file;
    };
    FileCase files[] = {{48000, 2, NoiseShorts(2 * 48000 * 8, 5), nullptr},
                        {22050, 1, NoiseShorts(22050 * 8, 6), nullptr}};
    for (FileCase& f : files) {
        const std::string path = dir.File(std::to_string(f.rate) + ".wav");
        WriteSound(path, kWav16, f.rate, f.channels, f.samples);
        f.file = SoundFile::Open(path);
    }
    // Clip 0 plays its frames [1 s, 6 s) half a second late; clip 1 plays frames [0, 7 s) on time.
    const SoundClip late{files[0].file, Frames(22050), Frames(44100), Frames(5 * 44100)};
    // In the timeline this clip sounds from 0 to 308700, and the late one from 66150 to 286650, so
    // the mix has stretches with one clip and a long one with both.
    const SoundClip onTime{files[0].file, Frames(0), Frames(0), Frames(7 * 44100)};
    const SoundSource clips(std::make_shared<const SoundTimeline>(SoundTimeline{"Clips", {late, onTime}}));
    struct Case {
        const char* what;
        SoundSource source;
        const FileCase& file;
        // The number is how many frames later than its own time a clip is heard. The pointers
        // refer to the two clips above, which outlive the cases.
        std::vector<std::pair<const SoundClip*, int64_t>> plays;  // the clips, or the file at 0
        int64_t first;
        int64_t frames;
    };
    // The second case starts 1.3 s in and has 17 frames beyond six seconds; the third starts at
    // frame 1000 and ends with the clip that is on time.
    const Case cases[] = {
        {"48000 Hz stereo from its start", SoundSource(files[0].file), files[0], {{nullptr, 0}}, 0, 7 * 44100},
        {"22050 Hz mono from within", SoundSource(files[1].file), files[1], {{nullptr, 0}}, 57330, 6 * 44100 + 17},
        {"two clips overlapping", clips, files[0], {{&late, 22050}, {&onTime, 0}}, 1000, 7 * 44100 - 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With fewer blocks the test could pass without much state being carried from one block to
        // the next.
        ASSERT_GT(c.frames, 2 * kResampledMixBlockFrames);
        const size_t width = static_cast<size_t>(c.file.channels);
        // The mix as the renderer sums it: each clip's resampling added in the clips' order.
        std::vector<float> mix(static_cast<size_t>(c.frames) * width, 0.0f);
        for (const auto& [clip, offset] : c.plays) {
            // A file played on its own has no window, so its bounds lie too far out for the max
            // and min below to choose them.
            const int64_t windowLo = clip ? clip->inPoint.value : INT64_MIN / 2;
            const int64_t windowHi = clip ? clip->inPoint.value + clip->duration.value : INT64_MAX / 2;
            // The span in the clip's own frames, cut by its window. For the late clip the request
            // is [-21050, 286650) and the window [44100, 264600), so the window wins at both ends
            // and the sound is added from frame 65150 of the mix.
            const int64_t lo = std::max(c.first - offset, windowLo);
            const int64_t hi = std::min(c.first + c.frames - offset, windowHi);
            const std::vector<float> sound = WholeResampling(c.file.samples, c.file.rate, c.file.channels, lo, hi);
            for (size_t i = 0; i < sound.size(); ++i) {
                mix[static_cast<size_t>(lo + offset - c.first) * width + i] += sound[i];
            }
        }
        std::vector<int16_t> expected(mix.size());
        // Conversion happens once, after the sum. Rounding or clipping each clip before adding
        // would give other samples where the clips overlap.
        std::ranges::transform(mix, expected.begin(), [](float x) {
            return static_cast<int16_t>(std::clamp(std::round(static_cast<double>(x) * 32768.0), -32768.0, 32767.0));
        });

        std::vector<int16_t> alone;
        ASSERT_TRUE(Render(c.source, Frames(c.first), Frames(c.frames), 44100, c.file.channels, alone).ok());
        std::unique_ptr<SoundData> mono, stereo;
        ASSERT_TRUE(RenderMonoAndStereo(c.source, Frames(c.first), Frames(c.frames),
                                        SoundFormat{44100.0, SoundEncoding::SignedPcm, 2, 2}, mono, stereo)
                        .ok());
        // Compares the rendering with the file's own channel count, so that no channel mapping
        // enters the expected values.
        const std::span<const int16_t> beside = c.file.channels == 1 ? mono->samples() : stereo->samples();
        ASSERT_EQ(alone.size(), expected.size());
        ASSERT_EQ(beside.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // No tolerance here, unlike for spans rendered in pieces: the state handed from block
            // to block has to be complete, or samples after a block's edge would drift.
            ASSERT_EQ(alone[i], expected[i]) << "sample " << i;
            ASSERT_EQ(beside[i], expected[i]) << "sample " << i << " beside the mono rendering";
        }
    }
}

// Mono and stereo rendered in one pass, from files copied, mapped and resampled and from a
// timeline whose clips overlap and share a nested timeline, are the renderings made alone.
TEST(Render, MonoAndStereoInOnePassAreTheRenderingsMadeAlone)
{
    TempDir dir;
    struct FileCase {
        const char* name;
        int format;
        int rate;
        int channels;
    };
    const FileCase files[] = {
        {"stereo.wav", kWav16, 44100, 2},   {"down.wav", kWavFloat, 48000, 2},
        {"mono.wav", kWav16, 22050, 1},     {"six.wav", kWav16, 48000, 6},
        {"loud.wav", kWavFloat, 44100, 2},
    };
    std::vector<std::pair<std::string, SoundSource>> sources;
    std::vector<std::shared_ptr<const SoundFile>> opened;
    for (const FileCase& f : files) {
        const std::string path = dir.File(f.name);
        // Two seconds of each file, so the span rendered below, which ends at about 1.94 s, lies
        // inside them.
        const size_t samples = static_cast<size_t>(f.rate) * 2 * static_cast<size_t>(f.channels);
        if (f.format == kWav16) {
            WriteSound(path, f.format, f.rate, f.channels, NoiseShorts(samples, 8));
        } else {
            // Up to 1.5 times full scale, so that the conversion clips.
            std::vector<float> loud(samples);
            const std::vector<int16_t> noise = NoiseShorts(samples, 9);
            for (size_t i = 0; i < samples; ++i) loud[i] = static_cast<float>(noise[i]) / 21845.0f;
            WriteSound(path, f.format, f.rate, f.channels, loud);
        }
        opened.push_back(SoundFile::Open(path));
        // Both lists follow the order of the table, and the timelines below pick their files by
        // that position.
        sources.emplace_back(f.name, SoundSource(opened.back()));
    }
    // The first clip sounds from 1/3 s to 4/3 s. The second starts at its own 1/2 s with no delay,
    // so it sounds from 1/2 s to 3/2 s and overlaps the first.
    auto inner = std::make_shared<const SoundTimeline>(SoundTimeline{
        "Inner", {SoundClip{opened[0], {1, 3}, {0, 1}, {1, 1}}, SoundClip{opened[2], {0, 1}, {1, 2}, {1, 1}}},
        SoundTime{3, 2}});
    // The inner timeline is used twice, a quarter of a second apart, through one shared object, so
    // its two uses overlap each other as well as the clips around them. At 1 s all four clips are
    // sounding.
    auto outer = std::make_shared<const SoundTimeline>(SoundTimeline{
        "Outer",
        {SoundClip{opened[1], {0, 1}, {0, 1}, {2, 1}}, SoundClip{inner, {1, 4}, {0, 1}, {3, 2}},
         SoundClip{inner, {1, 2}, {0, 1}, {3, 2}}, SoundClip{opened[4], {1, 10}, {0, 1}, {1, 1}}},
        SoundTime{2, 1}});
    sources.emplace_back("timeline", SoundSource(outer));

    const SoundFormat format{44100.0, SoundEncoding::SignedPcm, 2, 2};
    for (const auto& [name, source] : sources) {
        SCOPED_TRACE(name);
        std::unique_ptr<SoundData> mono, stereo, alone[2];
        // The start, 1/7 s, is exactly frame 6300, and 9/5 s is 79380 frames. The format asks for
        // two channels, yet the call gives one rendering of each kind, which the checks on the
        // channel counts below confirm.
        ASSERT_TRUE(RenderMonoAndStereo(source, {1, 7}, {9, 5}, format, mono, stereo).ok());
        for (int channels : {1, 2}) {
            SoundFormat own = format;
            own.channels = channels;
            ASSERT_TRUE(RenderSound(source, {1, 7}, {9, 5}, own, alone[channels - 1]).ok());
        }
        ASSERT_EQ(mono->format().channels, 1);
        ASSERT_EQ(stereo->format().channels, 2);
        // Unequal lengths also fail this comparison, so no separate size check is needed.
        EXPECT_TRUE(std::ranges::equal(mono->samples(), alone[0]->samples()));
        EXPECT_TRUE(std::ranges::equal(stereo->samples(), alone[1]->samples()));
    }
    // A request the renderer refuses gives neither.
    std::unique_ptr<SoundData> mono, stereo;
    EXPECT_EQ(RenderMonoAndStereo(sources[0].second, {0, 1}, {-1, 1}, format, mono, stereo).code,
              SoundError::BadRequest);
    EXPECT_FALSE(mono || stereo);
}

TEST(Render, RefusesRequestsItCannotMeet)
{
    TempDir dir;
    const std::string path = dir.File("ok.wav");
    WriteSound(path, kWav16, 44100, 1, NoiseShorts(100, 2));
    SoundSource source = Open(path);
    // The default format is one the renderer accepts, so the rows that use it are refused for
    // their duration.
    const SoundFormat good;

    struct FormatCase {
        SoundFormat format;
        SoundTime duration;
        SoundError code;
    };
    // Each row has one thing wrong, so the code it gets can be traced to that. A rate must be a
    // positive whole number, and NaN needs a row of its own because ordered comparisons with it
    // are false. A time over a scale of zero has no value, and it must be refused before anything
    // divides by it.
    const FormatCase kCases[] = {
        {{44100.0, static_cast<SoundEncoding>(5), 2, 2}, Frames(10), SoundError::UnsupportedFormat},
        {{44100.0, SoundEncoding::SignedPcm, 4, 2}, Frames(10), SoundError::UnsupportedFormat},
        {{44100.0, SoundEncoding::SignedPcm, 2, 3}, Frames(10), SoundError::UnsupportedFormat},
        {{44100.0, SoundEncoding::SignedPcm, 2, 0}, Frames(10), SoundError::UnsupportedFormat},
        {{44100.5, SoundEncoding::SignedPcm, 2, 2}, Frames(10), SoundError::UnsupportedFormat},
        {{0.0, SoundEncoding::SignedPcm, 2, 2}, Frames(10), SoundError::UnsupportedFormat},
        {{std::nan(""), SoundEncoding::SignedPcm, 2, 2}, Frames(10), SoundError::UnsupportedFormat},
        {good, Frames(-10), SoundError::BadRequest},
        {good, {10, 0}, SoundError::BadRequest},
        {good, {int64_t{1} << 40, 1}, SoundError::BadRequest},
        {good, {1 << 30, 1}, SoundError::BadRequest},  // more frames than a 32-bit count holds
    };
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.format.sampleRate) + " Hz, " +
                     std::to_string(c.format.channels) + " ch, " + FormatTime(c.duration));
        // The pointer holds a SoundData beforehand, so the check for null proves that a refused
        // request clears it and leaves no old sound for the caller to take as the result.
        std::unique_ptr<SoundData> data = std::make_unique<SoundData>(good, 1);
        SoundStatus status = RenderSound(source, Frames(0), c.duration, c.format, data);
        EXPECT_EQ(status.code, c.code);
        EXPECT_FALSE(status.message.empty());
        EXPECT_EQ(data, nullptr);
    }
    std::vector<int16_t> out;
    // A source made without a file is refused with an error code, though the rest of the request
    // is valid.
    EXPECT_EQ(Render(SoundSource(), Frames(0), Frames(1), 44100, 1, out).code,
              SoundError::BadRequest);
}

}  // namespace
