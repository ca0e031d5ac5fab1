// Exact rationals over 128-bit integers, private to the project library. The time arithmetic forms
// every result as one of these and rounds it once to the scale it is asked for; products of up to
// three 32-bit quantities always fit, longer chains are checked and fail instead of wrapping.
#pragma once

#include <cstdint>
#include <optional>

#include "host/platform/int128.h"
#include "host/project/time.h"

namespace host::detail {

using platform::Int128;
using platform::UInt128;

// num / den with den > 0, kept in lowest terms.
struct Exact {
    Int128 num = 0;
    Int128 den = 1;
};

Exact MakeExact(Int128 num, Int128 den);  // den must not be 0; normalises the sign and reduces
Exact ExactOf(Time t);                    // t must be valid
Exact ExactOf(FrameRate rate);            // rate must be valid

std::optional<Exact> Multiply(const Exact& a, const Exact& b);
std::optional<Exact> Add(const Exact& a, const Exact& b);
std::optional<Exact> Subtract(const Exact& a, const Exact& b);

// round(x * scale) as an integer; fails when it does not fit in 64 bits.
std::optional<int64_t> ScaleAndRound(const Exact& x, uint64_t scale, Rounding rounding);
// x as a time at `scale`; fails when the value does not fit in 32 bits or scale is 0.
std::optional<Time> ToTime(const Exact& x, uint32_t scale, Rounding rounding);

// num / den (den > 0) as a time at `scale`, exactly as ToTime(MakeExact(num, den), ...) gives it.
// The rounding does not depend on the fraction being in lowest terms, so one of the sizes the
// project's times have (a 64-bit numerator, a 32-bit denominator) is rounded without reducing it.
std::optional<Time> FractionToTime(Int128 num, Int128 den, uint32_t scale, Rounding rounding);

double ToDouble(const Exact& x);

}  // namespace host::detail
