/*
 * Places rational times on a sample grid without rounding error. Each placement multiplies value
 * by rate in 128 bits and divides by the scale once, at the end, with FloorDiv supplying the
 * rounding for nearest, ceiling and floor alike. The placement functions check nothing themselves,
 * so a time has to pass CheckTime first: a zero scale would divide by zero.
 */
#include "host/audio/sound_time.h"

#include "host/platform/int128.h"

namespace host::audio {
namespace {

using Wide = platform::Int128;

// Floor of n / d for d > 0.
Wide FloorDiv(Wide n, Wide d)
{
    // The quotient truncates toward zero, so a negative inexact result is one too high: -7 / 2
    // gives -3 with remainder -1, and the step down makes it -4.
    Wide q = n / d;
    if (n % d != 0 && n < 0) {
        --q;
    }
    return q;
}

}  // namespace

SoundStatus CheckTime(SoundTime t, const std::string& what)
{
    if (t.scale <= 0 || t.scale > kMaxScale) {
        return SoundStatus::Fail(SoundError::BadRequest,
                                 what + " " + FormatTime(t) + ": the time scale must lie in 1.." +
                                     std::to_string(kMaxScale));
    }
    const Wide limit = Wide{kMaxSeconds} * t.scale;
    if (Wide{t.value} > limit || Wide{t.value} < -limit) {
        return SoundStatus::Fail(SoundError::BadRequest,
                                 what + " " + FormatTime(t) + ": more than " +
                                     std::to_string(kMaxSeconds) + " seconds from zero");
    }
    return SoundStatus::Ok();
}

int64_t NearestFrame(SoundTime t, int64_t rate)
{
    // floor(v * rate / s + 1/2) = floor((2 v rate + s) / 2 s)
    const Wide n = Wide{2} * t.value * rate + t.scale;
    return static_cast<int64_t>(FloorDiv(n, Wide{2} * t.scale));
}

int64_t FirstFrameAtOrAfter(SoundTime t, int64_t rate)
{
    const Wide n = Wide{t.value} * rate;
    // The ceiling is the negated floor of the negated value: 1/3 s at rate 10 gives n = 10,
    // floor(-10 / 3) = -4, so frame 4.
    return static_cast<int64_t>(-FloorDiv(-n, Wide{t.scale}));
}

int64_t FirstFrameAtOrAfter(SoundTime a, SoundTime b, int64_t rate)
{
    // With scales of at most 32 bits (CheckTime) the products stay far inside 128 bits.
    const Wide n = (Wide{a.value} * b.scale + Wide{b.value} * a.scale) * rate;
    return static_cast<int64_t>(-FloorDiv(-n, Wide{a.scale} * b.scale));
}

int64_t LastFrameAtOrBefore(SoundTime t, int64_t rate)
{
    return static_cast<int64_t>(FloorDiv(Wide{t.value} * rate, Wide{t.scale}));
}

std::string FormatTime(SoundTime t)
{
    return std::to_string(t.value) + "/" + std::to_string(t.scale);
}

}  // namespace host::audio
