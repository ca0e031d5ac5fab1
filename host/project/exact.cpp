#include "host/project/exact.h"

#include <limits>
#include <numeric>

namespace host::detail {
namespace {

// Whether v lies within the 64-bit range; the project's own times always do, so their fractions
// are reduced and rounded without any 128-bit division.
bool Fits64(Int128 v)
{
    return Int128{std::numeric_limits<int64_t>::min()} <= v && v <= Int128{std::numeric_limits<int64_t>::max()};
}

uint64_t Magnitude64(int64_t v)
{
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

Int128 Abs(Int128 v)
{
    return v < 0 ? -v : v;
}

// Euclid's algorithm on magnitudes. With one argument 0 it returns the other's magnitude, so
// MakeExact turns 0/5 into 0/1.
Int128 Gcd(Int128 a, Int128 b)
{
    a = Abs(a);
    b = Abs(b);
    while (b != 0) {
        Int128 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Floor division for a positive divisor.
Int128 FloorDiv(Int128 n, Int128 d)
{
    Int128 q = n / d;
    // Integer division truncates toward zero, which is one too high for a negative inexact
    // quotient: -7 / 2 gives -3, and the floor is -4.
    if (n % d != 0 && n < 0) {
        --q;
    }
    return q;
}

}  // namespace

Exact MakeExact(Int128 num, Int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (Fits64(num) && Fits64(den)) {
        int64_t n = static_cast<int64_t>(num);
        int64_t d = static_cast<int64_t>(den);
        // g divides d, which is positive, so it is a positive 64-bit number too.
        const auto g = static_cast<int64_t>(std::gcd(Magnitude64(n), static_cast<uint64_t>(d)));
        if (g > 1) {
            n /= g;
            d /= g;
        }
        return {n, d};
    }
    Int128 g = Gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return {num, den};
}

Exact ExactOf(Time t)
{
    return MakeExact(t.value, t.scale);
}

Exact ExactOf(FrameRate rate)
{
    return MakeExact(rate.num, rate.den);
}

std::optional<Exact> Multiply(const Exact& a, const Exact& b)
{
    // Cross-reduce first so that the products stay as small as the result allows.
    Int128 g1 = Gcd(a.num, b.den);
    Int128 g2 = Gcd(b.num, a.den);
    if (g1 == 0) g1 = 1;
    if (g2 == 0) g2 = 1;
    Int128 num = 0;
    Int128 den = 0;
    if (platform::MultiplyOverflows(a.num / g1, b.num / g2, &num) ||
        platform::MultiplyOverflows(a.den / g2, b.den / g1, &den)) {
        return std::nullopt;
    }
    return MakeExact(num, den);
}

std::optional<Exact> Add(const Exact& a, const Exact& b)
{
    Int128 g = Gcd(a.den, b.den);
    Int128 left = 0;
    Int128 right = 0;
    Int128 num = 0;
    Int128 den = 0;
    if (platform::MultiplyOverflows(a.num, b.den / g, &left) ||
        platform::MultiplyOverflows(b.num, a.den / g, &right) ||
        platform::AddOverflows(left, right, &num) ||
        platform::MultiplyOverflows(a.den / g, b.den, &den)) {
        return std::nullopt;
    }
    return MakeExact(num, den);
}

std::optional<Exact> Subtract(const Exact& a, const Exact& b)
{
    return Add(a, Exact{-b.num, b.den});
}

namespace {

// The step that rounds q + rest / den (0 <= rest < den) to a whole number after its floor q: 1 up,
// 0 down; a tie goes away from zero, so up for a value that is not negative.
template <typename Unsigned>
int RoundingStep(const Unsigned& rest, const Unsigned& den, Rounding rounding, bool notNegative)
{
    if (rest == 0) {
        return 0;
    }
    switch (rounding) {
    case Rounding::Down:
        return 0;
    case Rounding::Up:
        return 1;
    case Rounding::Nearest: {
        const Unsigned other = den - rest;
        return rest > other || (rest == other && notNegative) ? 1 : 0;
    }
    }
    return 0;
}

// ScaleAndRound for a numerator within 64 bits and a denominator and scale within 32, where every
// intermediate fits in 64 bits. False when the result would not, leaving it to the general path.
bool ScaleAndRound64(int64_t num, uint64_t den, uint64_t scale, Rounding rounding, int64_t& out)
{
    // The same steps as the general path: floor, the remainder's share of the scale, one rounding.
    const auto d = static_cast<int64_t>(den);
    int64_t q = num / d;
    if (num % d != 0 && num < 0) {
        --q;
    }
    const auto r = static_cast<uint64_t>(num - q * d);
    const uint64_t part = r * scale;  // r < 2^32 and scale < 2^32
    const uint64_t whole = part / den;
    const uint64_t rest = part % den;
    const int64_t adjust = RoundingStep(rest, den, rounding, num >= 0);
    int64_t result = 0;
    return !__builtin_mul_overflow(q, static_cast<int64_t>(scale), &result) &&
           !__builtin_add_overflow(result, static_cast<int64_t>(whole) + adjust, &out);
}

}  // namespace

std::optional<int64_t> ScaleAndRound(const Exact& x, uint64_t scale, Rounding rounding)
{
    constexpr uint64_t kLimit32 = std::numeric_limits<uint32_t>::max();
    if (Fits64(x.num) && x.den <= Int128{kLimit32} && scale <= kLimit32) {
        int64_t result = 0;
        if (ScaleAndRound64(static_cast<int64_t>(x.num), static_cast<uint64_t>(x.den), scale, rounding, result)) {
            return result;
        }
    }
    // x * scale = q * scale + r * scale / den with 0 <= r < den; only the second part needs
    // rounding, and r * scale fits in 128 unsigned bits for any den below 2^64 * 2^32.
    Int128 q = FloorDiv(x.num, x.den);
    Int128 r = x.num - q * x.den;
    UInt128 den = static_cast<UInt128>(x.den);
    UInt128 part = 0;
    if (platform::MultiplyOverflows(static_cast<UInt128>(r), static_cast<UInt128>(scale), &part)) {
        return std::nullopt;
    }
    UInt128 whole = part / den;
    UInt128 rest = part % den;
    const Int128 adjust = RoundingStep(rest, den, rounding, x.num >= 0);
    Int128 result = 0;
    if (platform::MultiplyOverflows(q, static_cast<Int128>(scale), &result) ||
        platform::AddOverflows(result, static_cast<Int128>(whole) + adjust, &result)) {
        return std::nullopt;
    }
    if (result > std::numeric_limits<int64_t>::max() || result < std::numeric_limits<int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<int64_t>(result);
}

std::optional<Time> ToTime(const Exact& x, uint32_t scale, Rounding rounding)
{
    if (scale == 0) {
        return std::nullopt;
    }
    std::optional<int64_t> value = ScaleAndRound(x, scale, rounding);
    if (!value || *value > std::numeric_limits<int32_t>::max() ||
        *value < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    return Time{static_cast<int32_t>(*value), scale};
}

std::optional<Time> FractionToTime(Int128 num, Int128 den, uint32_t scale, Rounding rounding)
{
    if (scale != 0 && Fits64(num) && Int128{0} < den && den <= Int128{std::numeric_limits<uint32_t>::max()}) {
        int64_t value = 0;
        if (ScaleAndRound64(static_cast<int64_t>(num), static_cast<uint64_t>(den), scale, rounding, value)) {
            if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
                return std::nullopt;
            }
            return Time{static_cast<int32_t>(value), scale};
        }
    }
    return ToTime(MakeExact(num, den), scale, rounding);
}

double ToDouble(const Exact& x)
{
    return static_cast<double>(static_cast<long double>(x.num) / static_cast<long double>(x.den));
}

}  // namespace host::detail
