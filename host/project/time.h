// The host's time arithmetic: times as a signed 32-bit count of ticks at an unsigned 32-bit scale
// (seconds = value / scale), frame rates as exact rationals, and the texts the host shows for a
// time (timecode with or without drop-frame numbering, or a frame number).
//
// Every operation is exact: intermediates are 128-bit integers, and a result is rounded once, at the
// end, to the scale it is expressed in. An operation whose result does not fit (a value beyond
// 32 bits, a scale of 0, a common scale beyond 32 bits) returns std::nullopt instead of wrapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The host's time record; the SDK's A_Time has the same layout.
struct Time {
    int32_t value = 0;
    uint32_t scale = 1;  // ticks per second; 0 makes the time invalid

    // Structural equality: 1/2 and 2/4 are different records. SameInstant compares the instants.
    friend bool operator==(const Time&, const Time&) = default;
};

// How a result is fitted to its scale when it falls between two ticks.
enum class Rounding {
    Nearest,  // to the nearest tick; a tie goes away from zero (2.5 -> 3, -2.5 -> -3)
    Down,     // toward minus infinity (2.5 -> 2, -2.5 -> -3)
    Up,       // toward plus infinity (2.5 -> 3, -2.5 -> -2)
};

// A positive rational factor, such as a layer's time stretch (num / den).
struct Ratio {
    uint32_t num = 1;
    uint32_t den = 1;
    friend bool operator==(const Ratio&, const Ratio&) = default;
};

// Frames per second as num / den: 30 is 30/1, NTSC 29.97 is 30000/1001.
struct FrameRate {
    uint32_t num = 30;
    uint32_t den = 1;
    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

bool IsValid(Time t);  // scale not 0

// Negative, zero or positive as a is before, at or after b. Both must be valid.
int Compare(Time a, Time b);
bool SameInstant(Time a, Time b);

// a + b and a - b, exact, at the least common multiple of the two scales. Fails when that scale or
// the value does not fit in 32 bits.
std::optional<Time> Add(Time a, Time b);
std::optional<Time> Subtract(Time a, Time b);
// a + b and a - b rounded to `scale`, for sums whose exact scale would be too large.
std::optional<Time> AddAtScale(Time a, Time b, uint32_t scale, Rounding rounding = Rounding::Nearest);
std::optional<Time> SubtractAtScale(Time a, Time b, uint32_t scale,
                                    Rounding rounding = Rounding::Nearest);

// The same instant at another scale: value * newScale / scale, rounded.
std::optional<Time> Rescale(Time t, uint32_t newScale, Rounding rounding = Rounding::Nearest);

// t * factor + offset, rounded once to `scale`; and its inverse (t - offset) / factor. These are
// the layer-to-composition time conversions.
std::optional<Time> MultiplyAdd(Time t, Ratio factor, Time offset, uint32_t scale,
                                Rounding rounding = Rounding::Nearest);
std::optional<Time> SubtractDivide(Time t, Time offset, Ratio factor, uint32_t scale,
                                   Rounding rounding = Rounding::Nearest);

double ToSeconds(Time t);
// Seconds to a time at `scale`; fails for a non-finite number or one that does not fit.
std::optional<Time> FromSeconds(double seconds, uint32_t scale, Rounding rounding = Rounding::Nearest);

double ToDouble(FrameRate rate);
bool IsValid(FrameRate rate);  // num and den not 0
// The rational that a frame rate written as a number stands for: an integer n gives n/1; a value
// within 0.0005 of n * 1000/1001 (and not itself an integer) gives the NTSC rate n*1000/1001; any
// other value with at most three decimals gives that decimal, reduced (12.5 -> 25/2). Anything
// else, zero, negative or non-finite numbers and numbers that round to 0 (1e-10) fail.
std::optional<FrameRate> FrameRateFromDouble(double framesPerSecond);

// The length of one frame (den / num seconds).
Time FrameDuration(FrameRate rate);
// The start of frame `frame` at the rate's own scale (frame * den / num), exact.
std::optional<Time> TimeOfFrame(int64_t frame, FrameRate rate);
// The frame showing at t: the last frame whose start is at or before t. When the time's ticks are
// no longer than a frame, t stands for the half tick around it, so that a time rounded to its scale
// names the frame it was rounded from (frame 1 at 29.97 starts at 1471.47 ticks of 1/44100 s and
// shows at tick 1471). Fails on an invalid time or rate.
std::optional<int64_t> FrameAt(Time t, FrameRate rate);

// The composition's preference for how times are shown.
enum class TimeDisplay {
    DropFrameTimecode,     // HH;MM;SS;FF, skipping frame numbers to follow the NTSC clock
    NonDropTimecode,       // HH:MM:SS:FF
    Frames,                // the frame number
};

// True for the NTSC rates that drop-frame numbering is defined for: n * 1000/1001 with n a multiple
// of 30 (29.97, 59.94, ...).
bool SupportsDropFrame(FrameRate rate);

// Frame `frame` as timecode. Frames are counted at the nominal rate (the rate rounded to an integer,
// 24 for 23.976). With dropFrame at a rate that supports it, the numbers :00 and :01 (and :02, :03
// at 59.94, and so on) are skipped at the start of every minute except each tenth, and the fields
// are separated by ';'; otherwise by ':'. Negative frames get a leading '-'.
std::string FormatTimecode(int64_t frame, FrameRate rate, bool dropFrame);
std::string FormatFrameNumber(int64_t frame);
// The host's text for a time: the frame showing at t (FrameAt) in the chosen display. Drop-frame
// display at a rate that does not support it is shown as non-drop timecode. An invalid time or rate
// gives "?".
std::string FormatTime(Time t, FrameRate rate, TimeDisplay display);

}  // namespace host
