// A composition's sound: clips mixed at their offsets within their windows, nested timelines,
// clipping of the mix, and the clips the renderer refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/audio/sound_renderer.h"
#include "host/audio/sound_timeline.h"
#include "sound_fixture.h"

namespace {

using namespace host::audio;
using namespace audio_test;

// Renders compositions built from three short files and compares the result sample by sample with
// a mix computed separately. SetUp writes the files and keeps their expected samples as Tracks,
// Clip and Timeline build the compositions, and Expected adds up the Parts listed for a case.
// Those files share the 44100 Hz output rate, so the comparison is exact; one test resamples a
// 48000 Hz sine and allows a small error. The remaining tests check where a refused clip is said
// to be, a timeline that contains itself, and deep nesting of shared timelines.
constexpr int64_t kFileFrames = 100;

// A test file as the renderer should see it in each output layout.
struct Track {
    // Indexed by file frame. A mono file has the same samples in all three.
    std::vector<int16_t> left, right, mono;
    SoundSource source;
};

// A: mono, frame k = 10 (k + 1). B: stereo, left -(k + 1), right 7 (k + 1), so mono 3 (k + 1).
// Loud: mono, near full scale.
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<int16_t> a, b, loud;
        for (int16_t k = 0; k < kFileFrames; ++k) {
            a.push_back(static_cast<int16_t>(10 * (k + 1)));
            b.push_back(static_cast<int16_t>(-(k + 1)));
            b.push_back(static_cast<int16_t>(7 * (k + 1)));
            // Runs from 30000 and -29900 down to 20200 and -20100 with alternating signs, so two
            // copies at the same place pass full scale on each frame, upwards and downwards in
            // turn.
            loud.push_back(static_cast<int16_t>(k % 2 == 0 ? 30000 - 100 * k : -30000 + 100 * k));
        }
        WriteSound(dir.File("a.wav"), kWav16, 44100, 1, a);
        WriteSound(dir.File("b.wav"), kWav16, 44100, 2, b);
        WriteSound(dir.File("loud.wav"), kWav16, 44100, 1, loud);
        A = {a, a, a, Open(dir.File("a.wav"))};
        for (int16_t k = 0; k < kFileFrames; ++k) {
            B.left.push_back(b[2 * k]);
            B.right.push_back(b[2 * k + 1]);
            // The mean of both channels: (-(k + 1) + 7 (k + 1)) / 2 = 3 (k + 1). It is a whole
            // number for each k, so rounding plays no part.
            B.mono.push_back(static_cast<int16_t>(3 * (k + 1)));
        }
        B.source = Open(dir.File("b.wav"));
        Loud = {loud, loud, loud, Open(dir.File("loud.wav"))};
    }

    // Has to live as long as the test body, not just SetUp, because the files are decoded only
    // when first rendered.
    TempDir dir;
    Track A, B, Loud;
};

// Without a duration the timeline does not cut its clips; with one, its sound ends there.
std::shared_ptr<const SoundTimeline> Timeline(std::string name, std::vector<SoundClip> clips,
                                              std::optional<SoundTime> duration = std::nullopt)
{
    return std::make_shared<const SoundTimeline>(
        SoundTimeline{std::move(name), std::move(clips), duration});
}

// The offset places the clip's time zero, not its in-point. With offset 50, in-point 20 and
// duration 30, the clip is heard at timeline frames 70 to 99. Tests that need a muted or stretched
// clip change the returned value.
SoundClip Clip(SoundSource source, SoundTime offset, SoundTime inPoint, SoundTime duration)
{
    return SoundClip{std::move(source), offset, inPoint, duration, SoundRatio{}, true};
}

// What a rendering should hold: each part adds `track` frame t - offset at timeline frame t while
// that clip frame lies in [from, to).
struct Part {
    const Track* track;
    // from and to may reach outside the file, as in -50 to 250; Expected treats the excess as
    // silence.
    int64_t offset, from, to;
};

std::vector<int16_t> Expected(const std::vector<Part>& parts, int64_t first, int64_t frames,
                              int channels)
{
    std::vector<int16_t> out;
    for (int64_t t = first; t < first + frames; ++t) {
        for (int ch = 0; ch < channels; ++ch) {
            int64_t sum = 0;
            for (const Part& p : parts) {
                const int64_t j = t - p.offset;
                // The first two tests apply the window, the last two the file's own length. With
                // offset -20, timeline frame 79 plays file frame 99 and frame 80 is silent.
                if (j >= p.from && j < p.to && j >= 0 && j < kFileFrames) {
                    const auto& samples =
                        channels == 1 ? p.track->mono : (ch == 0 ? p.track->left : p.track->right);
                    sum += samples[static_cast<size_t>(j)];
                }
            }
            // Clamped once, after all parts are added. Where A starts over two copies of Loud,
            // -29500 - 29500 + 10 gives -32768; clamping before A was added would give -32758.
            out.push_back(static_cast<int16_t>(std::clamp<int64_t>(sum, -32768, 32767)));
        }
    }
    return out;
}

TEST_F(TimelineTest, ClipsSumAtTheirOffsetsWithinTheirWindows)
{
    // Would add B from frame 0 if it were heard, so both the mute and the ignored stretch show in
    // the comparison.
    SoundClip muted = Clip(B.source, Frames(0), Frames(0), Frames(kFileFrames));
    muted.audible = false;
    muted.stretch = {2, 1};  // never checked: the clip is not heard

    // 1/441 s is 100 frames, so A starts right where B ends: B fills frames 0 to 99 and A 100 to
    // 199.
    auto inner = Timeline("Inner", {Clip(A.source, {1, 441}, Frames(0), Frames(kFileFrames)),
                                    Clip(B.source, Frames(0), Frames(0), Frames(kFileFrames))});
    // The clip may run for a second and its file has 100 frames, but the timeline's duration stops
    // it after 30.
    auto short30 = Timeline("Short", {Clip(A.source, Frames(0), Frames(0), {1, 1})}, Frames(30));

    struct Case {
        const char* what;
        std::shared_ptr<const SoundTimeline> timeline;
        std::vector<Part> parts;
    };
    // In the windowed nested case, inner frames 90 to 149 are heard at outer frames 110 to 169.
    // B's last ten frames fall at 110 to 119, giving part {20, 90, 100}. A starts at 20 + 100 =
    // 120 and is cut after 50 frames, giving {120, 0, 50}.
    const Case kCases[] = {
        {"two clips at their offsets, one muted",
         Timeline("Comp", {Clip(A.source, Frames(10), Frames(0), Frames(kFileFrames)),
                           Clip(B.source, {1, 882}, Frames(20), {1, 1470}), muted}),
         {{&A, 10, 0, 100}, {&B, 50, 20, 50}}},
        {"a window wider than the file",
         Timeline("Comp", {Clip(A.source, Frames(-20), Frames(-50), Frames(300))}),
         {{&A, -20, -50, 250}}},
        {"a nested timeline through its window",
         Timeline("Outer", {Clip(inner, Frames(20), Frames(90), Frames(60)),
                            Clip(B.source, Frames(0), Frames(0), Frames(kFileFrames))}),
         {{&B, 20, 90, 100}, {&A, 120, 0, 50}, {&B, 0, 0, 100}}},
        {"a timeline's duration ends its sound",
         Timeline("Comp", {Clip(A.source, Frames(10), Frames(0), Frames(kFileFrames))}, Frames(60)),
         {{&A, 10, 0, 50}}},
        {"a nested timeline's duration",
         Timeline("Outer", {Clip(short30, Frames(100), Frames(0), {1, 1})}),
         {{&A, 100, 0, 30}}},
        {"the mix clips at full scale",
         Timeline("Comp", {Clip(Loud.source, Frames(40), Frames(0), Frames(kFileFrames)),
                           Clip(Loud.source, Frames(40), Frames(0), Frames(kFileFrames)),
                           Clip(A.source, Frames(45), Frames(0), Frames(kFileFrames))}),
         {{&Loud, 40, 0, 100}, {&Loud, 40, 0, 100}, {&A, 45, 0, 100}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (int channels : {1, 2}) {
            std::vector<int16_t> out;
            // Covers timeline frames 5 to 244, so a span that does not start at zero is tested,
            // along with silence after the last clip: the longest case ends at frame 169.
            SoundStatus status =
                Render(SoundSource(c.timeline), Frames(5), Frames(240), 44100, channels, out);
            ASSERT_TRUE(status.ok()) << status.message;
            const std::vector<int16_t> expected = Expected(c.parts, 5, 240, channels);
            ASSERT_EQ(out.size(), expected.size());
            // Stops at the first difference and turns the interleaved index back into a timeline
            // frame and a channel.
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], expected[i])
                    << "frame " << 5 + static_cast<int64_t>(i) / channels << " channel "
                    << i % static_cast<size_t>(channels) << ", " << channels << " channels";
            }
        }
    }
}

TEST_F(TimelineTest, ResampledClipIsCutExactlyToItsWindow)
{
    const std::string path = dir.File("sine48k.wav");
    const double freq[] = {523.0};
    const double amp[] = {0.5};
    WriteSound(path, kWav16, 48000, 1, Sines(48000, 48000, freq, amp));
    // Clip time 0.25 s to 0.5 s, at timeline times 0.35 s to 0.6 s.
    auto comp = Timeline("Comp", {Clip(Open(path), {1, 10}, {1, 4}, {1, 4})});
    std::vector<int16_t> out;
    ASSERT_TRUE(Render(SoundSource(comp), Frames(0), {1, 1}, 44100, 1, out).ok());
    ASSERT_EQ(out.size(), 44100u);
    double worst = 0;
    for (int64_t t = 0; t < 44100; ++t) {
        const int16_t s = out[static_cast<size_t>(t)];
        // 0.35 s and 0.6 s are exactly frames 15435 and 26460. The sine goes on in the file on
        // both sides of the window, so exact zeros here show that resampling lets nothing spill
        // over the cut.
        if (t < 15435 || t >= 26460) {
            ASSERT_EQ(s, 0) << "frame " << t;
        } else {
            // The 0.1 s is the clip's offset. The in-point does not enter, as it only selects
            // which part is heard.
            const double clipTime = static_cast<double>(t) / 44100 - 0.1;
            worst = std::max(worst, std::abs(s - 32768 * 0.5 * std::sin(2 * M_PI * 523.0 * clipTime)));
        }
    }
    // Two 16-bit steps, on a sine with a peak of 16384, cover resampling and rounding.
    EXPECT_LE(worst, 2.0);
}

TEST_F(TimelineTest, RefusedClipsNameTheirPlace)
{
    const std::string missing = dir.File("missing.wav");
    // Building the clip succeeds although the file is missing; the failure comes out at render,
    // through two levels of timelines.
    auto inner = Timeline("Inner", {Clip(Open(missing), Frames(0), Frames(0), Frames(10))});
    auto stretched = Clip(A.source, Frames(0), Frames(0), Frames(10));
    // A positive stretch other than 1 is valid but Unsupported, whereas the zero and negative ones
    // below are a BadRequest.
    stretched.stretch = {2, 1};
    auto frozen = stretched;
    frozen.stretch = {0, 1};
    auto reversed = stretched;
    reversed.stretch = {-1, 1};

    struct Case {
        std::shared_ptr<const SoundTimeline> timeline;
        SoundError code;
        std::string place;  // expected in the message
    };
    // Clips are counted from 0, each level of nesting puts its own place in front, and a timeline
    // without a name appears as plain "timeline". Where a good clip comes first, the output must
    // still be empty.
    const Case kCases[] = {
        {Timeline("Comp", {Clip(A.source, Frames(0), Frames(0), Frames(10)), stretched}),
         SoundError::Unsupported, "'Comp' clip 1: time stretch 2/1"},
        {Timeline("Comp", {frozen}), SoundError::BadRequest, "'Comp' clip 0: time stretch 0/1"},
        {Timeline("Comp", {reversed}), SoundError::BadRequest, "'Comp' clip 0: time stretch -1/1"},
        {Timeline("Comp", {Clip(SoundSource(), Frames(0), Frames(0), Frames(10))}),
         SoundError::BadRequest, "'Comp' clip 0"},
        {Timeline("Comp", {Clip(A.source, Frames(0), Frames(0), Frames(-10))}),
         SoundError::BadRequest, "'Comp' clip 0"},
        {Timeline("", {Clip(A.source, {1, 0}, Frames(0), Frames(10))}), SoundError::BadRequest,
         "timeline clip 0 offset"},
        {Timeline("Outer", {Clip(A.source, Frames(0), Frames(0), Frames(10)),
                            Clip(inner, Frames(0), Frames(0), Frames(10))}),
         SoundError::OpenFailed, "'Outer' clip 1: 'Inner' clip 0: '" + missing + "'"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.place);
        std::vector<int16_t> out;
        SoundStatus status = Render(SoundSource(c.timeline), Frames(0), Frames(20), 44100, 2, out);
        EXPECT_EQ(status.code, c.code);
        EXPECT_NE(status.message.find(c.place), std::string::npos) << status.message;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(TimelineTest, TimelineThatContainsItselfStopsAtTheNestingLimit)
{
    // Not const here, because the timeline has to exist before it can be added to its own clips.
    auto loop = std::make_shared<SoundTimeline>();
    loop->name = "Loop";
    loop->clips.push_back(Clip(A.source, Frames(0), Frames(0), Frames(10)));
    loop->clips.push_back(
        Clip(std::shared_ptr<const SoundTimeline>(loop), Frames(0), Frames(0), Frames(10)));
    std::vector<int16_t> out;
    SoundStatus status = Render(SoundSource(std::shared_ptr<const SoundTimeline>(loop)), Frames(0),
                                Frames(20), 44100, 1, out);
    // These checks do not leave the test when they fail, so the clear() below is still reached.
    EXPECT_EQ(status.code, SoundError::NestingTooDeep);
    // The place repeats once per level, and the loop is clip 1 because A's file is clip 0.
    EXPECT_NE(status.message.find("'Loop' clip 1: 'Loop' clip 1:"), std::string::npos);
    loop->clips.clear();  // breaks the ownership cycle
}

// Thirty levels, each playing the one below twice: 2^30 clips if every place were rendered anew.
// A shared timeline is rendered once per span: with both clips at the same place, or one frame
// apart, the spans are few and the mix is exact. With the second clip 2^level frames earlier
// every place asks for its own span, and the bound on the clips of one rendering ends it.
TEST_F(TimelineTest, ASharedTimelineNestedDeeplyIsRenderedOncePerSpanAndTheWorkIsBounded)
{
    enum Shift { Same, OneFrame, Doubling };
    for (const Shift shift : {Same, OneFrame, Doubling}) {
        SCOPED_TRACE(shift);
        // Starts as A's file; each pass wraps the previous source in a timeline that plays it
        // twice. Only 30 timelines and 60 clips are ever built, however many places they describe.
        SoundSource level = A.source;
        for (int depth = 0; depth < 30; ++depth) {
            // With Doubling the shifts are 1, 2, 4 and so on, so each choice of first or second
            // clip over the 30 levels gives a different total, from 0 to 2^30 - 1 frames.
            const int64_t second = shift == Same ? 0 : shift == OneFrame ? 1 : -(int64_t{1} << depth);
            // 2^32 frames exceed the largest total shift, so no window ends within the frames
            // asked for.
            const SoundTime window = Frames(int64_t{1} << 32);
            level = Timeline("Level " + std::to_string(depth),
                             {Clip(level, Frames(0), Frames(0), window),
                              Clip(level, Frames(second), Frames(0), window)});
        }
        std::vector<int16_t> out;
        const SoundStatus status = Render(level, Frames(0), Frames(2), 44100, 1, out);
        if (shift != Doubling) {
            ASSERT_TRUE(status.ok()) << status.message;
            // At the same place: 2^30 copies of the file's frames, clipped. One frame apart:
            // frame 0 is heard on one path only, frame 1 is frame 1 once and frame 0 thirty times.
            const std::vector<int16_t> expected =
                shift == Same ? std::vector<int16_t>{32767, 32767} : std::vector<int16_t>{10, 20 + 30 * 10};
            EXPECT_EQ(out, expected);
        } else {
            EXPECT_EQ(status.code, SoundError::BadRequest);
            EXPECT_NE(status.message.find("plays more than 100000 clips"), std::string::npos)
                << status.message;
        }
    }
}

}  // namespace
