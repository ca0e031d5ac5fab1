#include "host/project/time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "host/project/exact.h"

namespace host {

using detail::Exact;
using detail::ExactOf;
using detail::Int128;
using detail::MakeExact;

bool IsValid(Time t)
{
    return t.scale != 0;
}

// Cross multiplication avoids a division: 1/2 against 2/4 compares 1 * 4 with 2 * 2 and gives 0.
// Scales are unsigned, so multiplying by them cannot reverse the order of negative values.
int Compare(Time a, Time b)
{
    // |value| * scale stays below 2^63, so the cross products fit in 64 bits.
    int64_t left = static_cast<int64_t>(a.value) * static_cast<int64_t>(b.scale);
    int64_t right = static_cast<int64_t>(b.value) * static_cast<int64_t>(a.scale);
    return left < right ? -1 : (left > right ? 1 : 0);
}

bool SameInstant(Time a, Time b)
{
    return Compare(a, b) == 0;
}

namespace {

std::optional<Time> AddExact(Time a, Time b, bool subtract)
{
    if (!IsValid(a) || !IsValid(b)) {
        return std::nullopt;
    }
    // The 64-bit operands matter, since the common multiple of two 32-bit scales can need up to 64
    // bits. For 1/2 + 1/3 it is 6, the values become 3 and 2, and the result is 5/6.
    uint64_t common = std::lcm(static_cast<uint64_t>(a.scale), static_cast<uint64_t>(b.scale));
    if (common > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    // With the common scale within 32 bits, both divisions are exact and each product fits in 64
    // bits. Their sum may still not fit, hence the checked addition below.
    int64_t left = static_cast<int64_t>(a.value) * static_cast<int64_t>(common / a.scale);
    int64_t right = static_cast<int64_t>(b.value) * static_cast<int64_t>(common / b.scale);
    int64_t sum = 0;
    bool overflow = subtract ? __builtin_sub_overflow(left, right, &sum)
                             : __builtin_add_overflow(left, right, &sum);
    if (overflow || sum > std::numeric_limits<int32_t>::max() ||
        sum < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    // The result stays at the common scale and is not reduced: 1/4 + 1/4 gives 2/4, which
    // operator== tells apart from 1/2.
    return Time{static_cast<int32_t>(sum), static_cast<uint32_t>(common)};
}

}  // namespace

std::optional<Time> Add(Time a, Time b)
{
    return AddExact(a, b, false);
}

std::optional<Time> Subtract(Time a, Time b)
{
    return AddExact(a, b, true);
}

std::optional<Time> AddAtScale(Time a, Time b, uint32_t scale, Rounding rounding)
{
    return MultiplyAdd(a, Ratio{1, 1}, b, scale, rounding);
}

std::optional<Time> SubtractAtScale(Time a, Time b, uint32_t scale, Rounding rounding)
{
    return SubtractDivide(a, b, Ratio{1, 1}, scale, rounding);
}

std::optional<Time> Rescale(Time t, uint32_t newScale, Rounding rounding)
{
    if (!IsValid(t)) {
        return std::nullopt;
    }
    return detail::ToTime(ExactOf(t), newScale, rounding);
}

std::optional<Time> MultiplyAdd(Time t, Ratio factor, Time offset, uint32_t scale, Rounding rounding)
{
    if (!IsValid(t) || !IsValid(offset) || factor.num == 0 || factor.den == 0) {
        return std::nullopt;
    }
    // The usual case, a layer at its own speed with a time at the result's scale and an offset at a
    // scale that divides it (a frame's offset under a sample time), is a sum of values: exact at
    // that scale, so no rounding can change it.
    if (factor.num == factor.den && t.scale == scale && scale % offset.scale == 0) {
        const int64_t sum = int64_t{t.value} + int64_t{offset.value} * (scale / offset.scale);
        if (sum >= std::numeric_limits<int32_t>::min() && sum <= std::numeric_limits<int32_t>::max()) {
            return Time{static_cast<int32_t>(sum), scale};
        }
    }
    // t.value/t.scale * num/den + offset.value/offset.scale over one denominator: each product has
    // at most three 32-bit factors, so nothing here can overflow 128 bits.
    Int128 num = Int128{t.value} * factor.num * offset.scale + Int128{offset.value} * t.scale * factor.den;
    Int128 den = Int128{t.scale} * factor.den * offset.scale;
    return detail::FractionToTime(num, den, scale, rounding);
}

std::optional<Time> SubtractDivide(Time t, Time offset, Ratio factor, uint32_t scale,
                                   Rounding rounding)
{
    if (!IsValid(t) || !IsValid(offset) || factor.num == 0 || factor.den == 0) {
        return std::nullopt;
    }
    // The usual case again: a difference of values, exact at the time's scale.
    if (factor.num == factor.den && t.scale == scale && scale % offset.scale == 0) {
        const int64_t difference = int64_t{t.value} - int64_t{offset.value} * (scale / offset.scale);
        if (difference >= std::numeric_limits<int32_t>::min() &&
            difference <= std::numeric_limits<int32_t>::max()) {
            return Time{static_cast<int32_t>(difference), scale};
        }
    }
    Int128 num = (Int128{t.value} * offset.scale - Int128{offset.value} * t.scale) * factor.den;
    Int128 den = Int128{t.scale} * offset.scale * factor.num;
    return detail::FractionToTime(num, den, scale, rounding);
}

double ToSeconds(Time t)
{
    return static_cast<double>(t.value) / static_cast<double>(t.scale);
}

std::optional<Time> FromSeconds(double seconds, uint32_t scale, Rounding rounding)
{
    if (!std::isfinite(seconds) || scale == 0) {
        return std::nullopt;
    }
    if (std::fabs(seconds) > 4294967296.0) {
        return std::nullopt;  // beyond any 32-bit value at any scale of 1 or more
    }
    // seconds = mantissa * 2^exponent exactly, with a 53-bit integer mantissa; below 2^32 seconds
    // the exponent is always negative.
    int exponent = 0;
    // For 1.5 frexp gives 0.75 and exponent 1. The mantissa is then 3 * 2^51 and the exponent -52,
    // which is 1.5 again without any loss.
    double fraction = std::frexp(seconds, &exponent);
    int64_t mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    // The limit keeps the shifted denominator inside a signed 128-bit integer. Zero does not come
    // this way: frexp gives it exponent 0, so it is shifted by 53 like ordinary values.
    if (-exponent > 120) {
        // Far below one tick at any scale: only the rounding direction matters.
        Exact tiny = MakeExact(mantissa > 0 ? 1 : (mantissa < 0 ? -1 : 0), Int128{1} << 120);
        return detail::ToTime(tiny, scale, rounding);
    }
    return detail::ToTime(MakeExact(mantissa, Int128{1} << -exponent), scale, rounding);
}

double ToDouble(FrameRate rate)
{
    return static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

bool IsValid(FrameRate rate)
{
    return rate.num != 0 && rate.den != 0;
}

std::optional<FrameRate> FrameRateFromDouble(double fps)
{
    if (!std::isfinite(fps) || fps <= 0.0 || fps > 4294967295.0) {
        return std::nullopt;
    }
    if (fps == std::floor(fps)) {
        return FrameRate{static_cast<uint32_t>(fps), 1};
    }
    double nominal = std::round(fps * 1.001);
    if (nominal >= 1.0 && nominal * 1000.0 <= 4294967295.0 &&
        std::fabs(fps - nominal * 1000.0 / 1001.0) <= 0.0005) {
        return FrameRate{static_cast<uint32_t>(nominal) * 1000u, 1001};
    }
    for (uint32_t den : {10u, 100u, 1000u}) {
        double scaled = fps * den;
        double whole = std::round(scaled);
        if (std::fabs(scaled - whole) <= 1e-9 * std::max(1.0, whole)) {
            if (whole < 1.0 || whole > 4294967295.0) {
                return std::nullopt;
            }
            uint32_t num = static_cast<uint32_t>(whole);
            uint32_t g = std::gcd(num, den);
            return FrameRate{num / g, den / g};
        }
    }
    return std::nullopt;
}

Time FrameDuration(FrameRate rate)
{
    return Time{static_cast<int32_t>(rate.den), rate.num};
}

std::optional<Time> TimeOfFrame(int64_t frame, FrameRate rate)
{
    if (!IsValid(rate)) {
        return std::nullopt;
    }
    int64_t value = 0;
    // The value limit decides how far frames reach: at 30000/1001 the last frame that fits is
    // 2145338, a little under 20 hours in.
    if (__builtin_mul_overflow(frame, static_cast<int64_t>(rate.den), &value) ||
        value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    return Time{static_cast<int32_t>(value), rate.num};
}

std::optional<int64_t> FrameAt(Time t, FrameRate rate)
{
    if (!IsValid(t) || !IsValid(rate)) {
        return std::nullopt;
    }
    // floor((t + half a tick) * rate) = floor((2 * value + 1) * num / (2 * scale * den)), when ticks
    // are no longer than frames; with coarser ticks rounding cannot be undone, so plain floor(t * rate).
    bool fineTicks = Int128{t.scale} * rate.den >= Int128{rate.num};
    Int128 num = (Int128{t.value} * 2 + (fineTicks ? 1 : 0)) * rate.num;
    Int128 den = Int128{t.scale} * 2 * rate.den;
    // Scale 1 makes the result a whole frame count. Down, unlike truncation, puts times before
    // zero in negative frames: -1/30 s at 30 fps gives -30/60 and so frame -1.
    return detail::ScaleAndRound(MakeExact(num, den), 1, Rounding::Down);
}

namespace {

// The integer frame count per second that timecode counts with.
int64_t NominalRate(FrameRate rate)
{
    // Adding half the denominator rounds to nearest: (30000 + 500) / 1001 is 30. A rate such as
    // 1/10 would round to 0, and the minimum of 1 keeps FormatTimecode from dividing by zero.
    int64_t nominal = (static_cast<int64_t>(rate.num) + rate.den / 2) / rate.den;
    return nominal < 1 ? 1 : nominal;
}

}  // namespace

bool SupportsDropFrame(FrameRate rate)
{
    if (!IsValid(rate)) {
        return false;
    }
    // n * 1000 / 1001 in any equivalent form, with n a multiple of 30.
    uint64_t num = static_cast<uint64_t>(rate.num) * 1001;
    if (num % (static_cast<uint64_t>(rate.den) * 1000) != 0) {
        return false;
    }
    uint64_t nominal = num / (static_cast<uint64_t>(rate.den) * 1000);
    // The second test shuts out whole rates that pass the first by chance: 30000/1 gives n =
    // 30030, a multiple of 30.
    return nominal % 30 == 0 && rate.num % rate.den != 0;
}

std::string FormatTimecode(int64_t frame, FrameRate rate, bool dropFrame)
{
    if (!IsValid(rate)) {
        return "?";
    }
    // The digits are worked out from the magnitude and the sign is printed separately, so frame -1
    // at 30 fps reads -00:00:00:01.
    bool negative = frame < 0;
    // Frame counts beyond 2^62 are far outside any 32-bit time; clamp to keep the arithmetic sound.
    uint64_t count = negative ? (frame < -(int64_t{1} << 62) ? uint64_t{1} << 62 : -frame)
                              : static_cast<uint64_t>(frame);
    uint64_t fps = static_cast<uint64_t>(NominalRate(rate));
    bool drop = dropFrame && SupportsDropFrame(rate);
    if (drop) {
        // Drop-frame numbering skips `dropped` numbers at each minute except every tenth. Turn the
        // frame count into the number that a non-drop count at the nominal rate would show.
        uint64_t dropped = fps / 15;                        // 2 at 29.97, 4 at 59.94
        uint64_t perMinute = fps * 60 - dropped;             // frames in a dropping minute
        uint64_t perTenMinutes = fps * 600 - 9 * dropped;    // frames in ten minutes
        uint64_t tens = count / perTenMinutes;
        uint64_t rest = count % perTenMinutes;
        // Each full ten minutes has nine dropping minutes. At 29.97, frame 17982 gains 18 and
        // becomes 18000, shown as 00;10;00;00.
        count += 9 * dropped * tens;
        // The first minute of a block drops nothing and is longer by `dropped` frames, which the
        // subtraction allows for. At 29.97 a rest of 1799 adds nothing, while 1800 adds 2 and
        // shows 00;01;00;02. The test also keeps the unsigned subtraction from wrapping.
        if (rest > dropped) {
            count += dropped * ((rest - dropped) / perMinute);
        }
    }
    uint64_t frames = count % fps;
    uint64_t seconds = count / fps;
    int frameDigits = 2;
    // The frame field is as wide as its largest number, fps - 1: two digits up to 100 fps, three
    // at 120.
    for (uint64_t limit = 100; fps > limit && frameDigits < 19; limit *= 10) {
        ++frameDigits;
    }
    // The separator follows the numbering in use, not the request, so an unsupported rate shows
    // ':' even when dropFrame is set. Hours are not wrapped at 24.
    char sep = drop ? ';' : ':';
    char text[96];
    std::snprintf(text, sizeof text, "%s%02llu%c%02llu%c%02llu%c%0*llu", negative ? "-" : "",
                  static_cast<unsigned long long>(seconds / 3600), sep,
                  static_cast<unsigned long long>(seconds / 60 % 60), sep,
                  static_cast<unsigned long long>(seconds % 60), sep, frameDigits,
                  static_cast<unsigned long long>(frames));
    return text;
}

std::string FormatFrameNumber(int64_t frame)
{
    return std::to_string(frame);
}

std::string FormatTime(Time t, FrameRate rate, TimeDisplay display)
{
    std::optional<int64_t> frame = FrameAt(t, rate);
    if (!frame) {
        return "?";
    }
    switch (display) {
    case TimeDisplay::DropFrameTimecode:
        return FormatTimecode(*frame, rate, true);
    case TimeDisplay::NonDropTimecode:
        return FormatTimecode(*frame, rate, false);
    case TimeDisplay::Frames:
        return FormatFrameNumber(*frame);
    }
    // Reached only when display holds a value outside the three enumerators.
    return "?";
}

}  // namespace host
