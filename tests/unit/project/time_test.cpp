/*
 * Checks exact rational time arithmetic, where a time is a 32-bit value over an unsigned 32-bit
 * scale in ticks per second. Most tests hold a table of inputs and hand-computed answers and loop
 * over it, and one test instead compares two routes through the same rounding code. An empty
 * optional is the expected answer when an input is invalid or a result does not fit, so wrapping
 * or clamping would fail here. The later tests build on the earlier arithmetic, going from seconds
 * and frame rates to frame numbers and then to timecode text. The tests share constants but no
 * mutable state, so their order does not matter.
 */
#include "host/project/time.h"

#include <gtest/gtest.h>

#include <limits>

#include "host/project/exact.h"

namespace host {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr uint32_t kMaxScale = std::numeric_limits<uint32_t>::max();
// The exact ratio matters: a frame lasts 1001/30000 s, which a rounded 29.97 would not give.
const FrameRate kNtsc{30000, 1001};

TEST(Time, RescaleRoundsOnceAndRefusesOverflow)
{
    struct Case {
        Time t;
        uint32_t scale;
        Rounding rounding;
        std::optional<Time> expected;
    };
    // Down and Up go towards minus and plus infinity, not by magnitude: -1/4 at scale 10 is -2.5,
    // so Down gives -3 and Up gives -2.
    const Case cases[] = {
        {{1, 4}, 10, Rounding::Nearest, Time{3, 10}},     // 2.5: a tie goes away from zero
        {{-1, 4}, 10, Rounding::Nearest, Time{-3, 10}},   // -2.5
        {{1, 4}, 10, Rounding::Down, Time{2, 10}},
        {{-1, 4}, 10, Rounding::Down, Time{-3, 10}},
        {{1, 4}, 10, Rounding::Up, Time{3, 10}},
        {{-1, 4}, 10, Rounding::Up, Time{-2, 10}},
        {{1001, 30000}, 44100, Rounding::Nearest, Time{1471, 44100}},  // 1471.47
        {{-7, 3}, 3, Rounding::Nearest, Time{-7, 3}},      // same scale: unchanged
        {{kMin, kMaxScale}, kMaxScale, Rounding::Nearest, Time{kMin, kMaxScale}},
        {{kMax, 1}, 1, Rounding::Nearest, Time{kMax, 1}},
        {{kMax, 1}, 2, Rounding::Nearest, std::nullopt},   // 2^32 - 2 does not fit
        {{kMin, 1}, 2, Rounding::Nearest, std::nullopt},
        {{kMax, 1}, kMaxScale, Rounding::Nearest, std::nullopt},
        {{5, 0}, 10, Rounding::Nearest, std::nullopt},     // invalid time
        {{5, 10}, 0, Rounding::Nearest, std::nullopt},     // invalid scale
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rescale(c.t, c.scale, c.rounding), c.expected)
            << c.t.value << "/" << c.t.scale << " -> " << c.scale;
    }
}

// Fractions of the sizes times have are reduced and rounded in 64 bits; the same fraction with
// both terms multiplied by 2^64 takes the 128-bit steps. Both must round alike, at ties, on both
// sides of zero and near the limits of a 32-bit value.
TEST(Time, SmallAndWideFractionsRoundAlike)
{
    using detail::Exact;
    using detail::Int128;
    const Int128 wide = Int128{1} << 64;
    // The last two values probe the 32-bit limits. Three times kMax over 3 is exactly kMax and
    // fits at scale 1. The final one over 2 is kMin - 0.5, so at scale 1 Up yields kMin, while
    // Nearest and Down yield kMin - 1, which no Time can hold.
    const int64_t nums[] = {0, 1, -1, 5, -5, 7, -7, 1471470, -1471470, 1000000007, -(int64_t{1} << 40),
                            int64_t{kMax} * 3, int64_t{kMin} * 2 - 1};
    // Denominators stay positive and the numerator carries the sign. At scale 1, 2 gives ties for
    // odd numerators, such as 5/2 = 2.5.
    const int64_t dens[] = {1, 2, 3, 4, 10, 30000, 1323000, kMaxScale};
    const uint32_t scales[] = {1, 10, 30, 44100, kMaxScale};
    for (int64_t num : nums) {
        for (int64_t den : dens) {
            const Exact reduced = detail::MakeExact(num, den);
            const Exact fromWide = detail::MakeExact(Int128{num} * wide, Int128{den} * wide);
            // Stops the test at the first mismatch, because the checks below use the reduced
            // fraction as one side of their comparison.
            ASSERT_TRUE(fromWide.num == reduced.num && fromWide.den == reduced.den) << num << "/" << den;
            for (uint32_t scale : scales) {
                for (Rounding rounding : {Rounding::Nearest, Rounding::Down, Rounding::Up}) {
                    SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den) + " at " +
                                 std::to_string(scale) + ", rounding " +
                                 std::to_string(static_cast<int>(rounding)));
                    // The Exact is built directly rather than through MakeExact, so the common
                    // factor 2^64 is still present when ScaleAndRound receives it.
                    const std::optional<int64_t> expected =
                        detail::ScaleAndRound(Exact{Int128{num} * wide, Int128{den} * wide}, scale, rounding);
                    EXPECT_EQ(detail::ScaleAndRound(reduced, scale, rounding), expected);
                    // Stays empty if the 64-bit result is missing or lies outside the 32-bit
                    // range, the two ways FractionToTime is expected to refuse these inputs.
                    std::optional<Time> time;
                    if (expected && *expected >= kMin && *expected <= kMax) {
                        time = Time{static_cast<int32_t>(*expected), scale};
                    }
                    EXPECT_EQ(detail::FractionToTime(num, den, scale, rounding), time);
                    // A common factor of 6 must not change the answer: 5/2 and 30/12 are the same
                    // instant.
                    EXPECT_EQ(detail::FractionToTime(Int128{num} * 6, Int128{den} * 6, scale, rounding), time);
                }
            }
        }
    }
}

TEST(Time, AddSubtractAndCompareAreExact)
{
    struct Case {
        Time a;
        Time b;
        std::optional<Time> sum;
        std::optional<Time> difference;
        int order;
    };
    // Expected results use the smallest common scale. For 30000 and 44100 that is 4410000, where
    // the terms become 147 and 100, giving 247 and 47. Consecutive scales near 2^32 share no
    // factor, so their common scale is close to 2^64.
    const Case cases[] = {
        {{1, 2}, {1, 3}, Time{5, 6}, Time{1, 6}, 1},
        {{1, 30000}, {1, 44100}, Time{247, 4410000}, Time{47, 4410000}, 1},
        {{2, 4}, {1, 2}, Time{4, 4}, Time{0, 4}, 0},  // equal instants in different scales
        {{-1, 3}, {0, 1}, Time{-1, 3}, Time{-1, 3}, -1},
        {{kMax, 1}, {1, 1}, std::nullopt, Time{kMax - 1, 1}, 1},
        {{kMin, 1}, {1, 1}, Time{kMin + 1, 1}, std::nullopt, -1},
        {{1, kMaxScale}, {1, kMaxScale - 1}, std::nullopt, std::nullopt, -1},  // no 32-bit common scale
        {{kMax, kMaxScale}, {kMax, 1}, std::nullopt, std::nullopt, -1},      // cross products near 2^63
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.value) + "/" + std::to_string(c.a.scale) + " and " +
                     std::to_string(c.b.value) + "/" + std::to_string(c.b.scale));
        EXPECT_EQ(Add(c.a, c.b), c.sum);
        EXPECT_EQ(Subtract(c.a, c.b), c.difference);
        EXPECT_EQ(Compare(c.a, c.b), c.order);
        // Swapping the operands must flip the sign, and equal instants must give 0 both ways.
        EXPECT_EQ(Compare(c.b, c.a), -c.order);
    }
    // Rounded to a chosen scale, a sum with no exact 32-bit scale is still available.
    EXPECT_EQ(AddAtScale({1, kMaxScale}, {1, 2}, 44100), (Time{22050, 44100}));
    // The exact common scale is 4410000, at which 600 s would need 2646000000 ticks, more than
    // kMax. At 44100 the result is 26459999 and fits.
    EXPECT_EQ(SubtractAtScale({600 * 30000, 30000}, {1, 44100}, 44100), (Time{600 * 44100 - 1, 44100}));
}

TEST(Time, SecondsConvertWithTheChosenRounding)
{
    EXPECT_EQ(FromSeconds(2.5, 10), (Time{25, 10}));
    EXPECT_EQ(FromSeconds(1.0 / 3.0, 3), (Time{1, 3}));
    // Without a rounding argument a tie goes away from zero, so -0.5 becomes -1.
    EXPECT_EQ(FromSeconds(-0.5, 1), (Time{-1, 1}));
    EXPECT_EQ(FromSeconds(-0.5, 1, Rounding::Up), (Time{0, 1}));
    // However tiny, a positive input must reach the next tick under Up; it may not be lost as zero
    // on the way.
    EXPECT_EQ(FromSeconds(1e-300, 44100, Rounding::Up), (Time{1, 44100}));
    EXPECT_EQ(FromSeconds(1e-300, 44100), (Time{0, 44100}));
    // This is the first whole second that overflows at 44100; 48695 s needs 2147449500 ticks and
    // still fits.
    EXPECT_EQ(FromSeconds(48696.0, 44100), std::nullopt);  // 2147493600 ticks
    // NaN compares false with both limits, so a check that only asks whether the value is too
    // small or too large would let it through.
    EXPECT_EQ(FromSeconds(std::numeric_limits<double>::quiet_NaN(), 1), std::nullopt);
    EXPECT_EQ(FromSeconds(std::numeric_limits<double>::infinity(), 1), std::nullopt);
    EXPECT_DOUBLE_EQ(ToSeconds({1001, 30000}), 1001.0 / 30000.0);
}

TEST(Time, FrameRatesFromNumbers)
{
    struct Case {
        double fps;
        std::optional<FrameRate> expected;
    };
    // 29.97 must become 30000/1001 rather than 2997/100, while 29.9 is far enough away to stay
    // 299/10. One third is refused although 1/3 would be a valid ratio, yet 0.001 is accepted as
    // 1/1000.
    const Case cases[] = {
        {30, FrameRate{30, 1}},
        {29.97, FrameRate{30000, 1001}},
        {29.97002997002997, FrameRate{30000, 1001}},
        {23.976, FrameRate{24000, 1001}},
        {59.94, FrameRate{60000, 1001}},
        {12.5, FrameRate{25, 2}},
        {29.9, FrameRate{299, 10}},
        {0.5, FrameRate{1, 2}},
        {1.0 / 3.0, std::nullopt},
        {0, std::nullopt},
        {1e-10, std::nullopt},
        {0.001, FrameRate{1, 1000}},
        {-25, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameRateFromDouble(c.fps), c.expected) << c.fps;
    }
    EXPECT_EQ(FrameDuration(kNtsc), (Time{1001, 30000}));
    EXPECT_EQ(TimeOfFrame(1800, kNtsc), (Time{1801800, 30000}));
    // At scale 30000 this frame would need 2^40 * 1001 ticks, far beyond 32 bits.
    EXPECT_EQ(TimeOfFrame(int64_t{1} << 40, kNtsc), std::nullopt);
}

TEST(Time, FrameAtAllowsHalfATickOfRounding)
{
    struct Case {
        Time t;
        FrameRate rate;
        int64_t frame;
    };
    // With the allowance, 1471 counts as up to 1471.5 and reaches frame 1 at 1471.47, but 1470.5
    // does not. At scale 1 the same allowance would turn 1 s into 1.5 s and report frame 44
    // instead of 29.
    const Case cases[] = {
        {{0, 1}, kNtsc, 0},
        {{1, 1}, kNtsc, 29},         // ticks longer than frames: no allowance
        {{1471, 44100}, kNtsc, 1},   // frame 1 starts at 1471.47 ticks, rounded to 1471
        {{1470, 44100}, kNtsc, 0},
        {{1001, 30000}, kNtsc, 1},
        {{1000, 30000}, kNtsc, 0},
        {{44100, 44100}, {30, 1}, 30},
        {{-1, 30}, {30, 1}, -1},     // before 0: frame -1 runs from -1/30 s
        {{kMax, 1}, {1, 1}, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameAt(c.t, c.rate), c.frame) << c.t.value << "/" << c.t.scale;
    }
    EXPECT_EQ(FrameAt({1, 0}, kNtsc), std::nullopt);
}

TEST(Time, TimecodeText)
{
    struct Case {
        int64_t frame;
        FrameRate rate;
        // Only a request: the 30/1 and 24000/1001 rows set it and still expect plain counting with
        // colons.
        bool drop;
        const char* expected;
    };
    const FrameRate ntsc60{60000, 1001};
    // At 29.97 ten minutes hold 10 * 1800 - 9 * 2 = 17982 frames, and six such blocks make the
    // hour at 107892. Frame 1800 is two labels behind, so it reads as label 1802. At 120 frames
    // per second the last field needs three digits, since it runs to 119.
    const Case cases[] = {
        {0, kNtsc, true, "00;00;00;00"},
        {1799, kNtsc, true, "00;00;59;29"},
        {1800, kNtsc, true, "00;01;00;02"},   // ;00 and ;01 are skipped
        {1801, kNtsc, true, "00;01;00;03"},
        {3597, kNtsc, true, "00;01;59;29"},
        {3598, kNtsc, true, "00;02;00;02"},
        {17981, kNtsc, true, "00;09;59;29"},
        {17982, kNtsc, true, "00;10;00;00"},  // every tenth minute keeps ;00 and ;01
        {17983, kNtsc, true, "00;10;00;01"},
        {19781, kNtsc, true, "00;10;59;29"},
        {19782, kNtsc, true, "00;11;00;02"},
        {35964, kNtsc, true, "00;20;00;00"},
        {107892, kNtsc, true, "01;00;00;00"},
        {3599, ntsc60, true, "00;00;59;59"},
        {3600, ntsc60, true, "00;01;00;04"},  // four numbers at 59.94
        {1800, kNtsc, false, "00:01:00:00"},
        {1800, {30, 1}, true, "00:01:00:00"},  // no drop-frame at an integer rate
        {24, {24000, 1001}, true, "00:00:01:00"},
        {90061, {25, 1}, false, "01:00:02:11"},
        {-1, {30, 1}, false, "-00:00:00:01"},
        {5, {120, 1}, false, "00:00:00:005"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatTimecode(c.frame, c.rate, c.drop), c.expected)
            << c.frame << " at " << c.rate.num << "/" << c.rate.den;
    }
}

TEST(Time, FormatTimeFollowsTheDisplayPreference)
{
    Time t{1801800, 30000};  // frame 1800 at 29.97
    EXPECT_EQ(FormatTime(t, kNtsc, TimeDisplay::DropFrameTimecode), "00;01;00;02");
    EXPECT_EQ(FormatTime(t, kNtsc, TimeDisplay::NonDropTimecode), "00:01:00:00");
    EXPECT_EQ(FormatTime(t, kNtsc, TimeDisplay::Frames), "1800");
    // Frames are counted from their start, not rounded: frame 2 begins only at 2942.94 ticks.
    EXPECT_EQ(FormatTime({2647, 44100}, kNtsc, TimeDisplay::Frames), "1");  // 1.8 frames
    // An invalid time still yields displayable text, where FrameAt gives an empty result.
    EXPECT_EQ(FormatTime({1, 0}, kNtsc, TimeDisplay::Frames), "?");
}

}  // namespace
}  // namespace host
