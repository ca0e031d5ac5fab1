// 128-bit integers for the host's exact time arithmetic, and checked arithmetic on them. Where the
// compiler has them (64-bit targets) they are its own __int128 and the checks its overflow
// built-ins; a 32-bit target (Windows) gets Wide128, which computes the same results in two 64-bit
// halves: wrapping +, - and *, division truncated toward zero, and the same overflow answers.
#pragma once

#include <cstdint>
#include <type_traits>

namespace host::platform {

// Two's complement in two halves. `Signed` chooses the order, the division and the conversions.
template <bool Signed>
class Wide128 {
public:
    constexpr Wide128() = default;
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    constexpr Wide128(T v)  // NOLINT: converts as the built-in integers do
        : hi_(SignOf(v)), lo_(static_cast<uint64_t>(v))
    {
    }
    constexpr explicit Wide128(const Wide128<!Signed>& other) : hi_(other.High()), lo_(other.Low()) {}
    static constexpr Wide128 FromHalves(uint64_t hi, uint64_t lo)
    {
        Wide128 w;
        w.hi_ = hi;
        w.lo_ = lo;
        return w;
    }

    constexpr uint64_t High() const { return hi_; }
    constexpr uint64_t Low() const { return lo_; }
    constexpr bool Negative() const { return Signed && (hi_ >> 63) != 0; }

    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    constexpr explicit operator T() const { return static_cast<T>(lo_); }
    explicit operator long double() const
    {
        const Unsigned m = Magnitude();
        const long double magnitude =
            static_cast<long double>(m.High()) * 18446744073709551616.0L + static_cast<long double>(m.Low());
        return Negative() ? -magnitude : magnitude;
    }
    explicit operator double() const { return static_cast<double>(static_cast<long double>(*this)); }

    friend constexpr Wide128 operator+(Wide128 a, Wide128 b)
    {
        const uint64_t lo = a.lo_ + b.lo_;
        return FromHalves(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
    }
    friend constexpr Wide128 operator-(Wide128 a) { return Wide128{} - a; }
    friend constexpr Wide128 operator-(Wide128 a, Wide128 b)
    {
        return FromHalves(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
    }
    friend constexpr Wide128 operator*(Wide128 a, Wide128 b)
    {
        // The low 128 bits of the product, from 32-bit pieces of the low halves.
        const uint64_t a0 = a.lo_ & 0xFFFFFFFFu, a1 = a.lo_ >> 32;
        const uint64_t b0 = b.lo_ & 0xFFFFFFFFu, b1 = b.lo_ >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        const uint64_t lo = (middle << 32) | (p00 & 0xFFFFFFFFu);
        const uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return FromHalves(hi, lo);
    }
    friend constexpr Wide128 operator/(Wide128 a, Wide128 b) { return Divide(a, b, nullptr); }
    friend constexpr Wide128 operator%(Wide128 a, Wide128 b)
    {
        Wide128 rest;
        Divide(a, b, &rest);
        return rest;
    }
    friend constexpr Wide128 operator<<(Wide128 a, int n)
    {
        if (n == 0) return a;
        if (n >= 64) return FromHalves(a.lo_ << (n - 64), 0);
        return FromHalves((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    Wide128& operator+=(Wide128 b) { return *this = *this + b; }
    Wide128& operator-=(Wide128 b) { return *this = *this - b; }
    Wide128& operator*=(Wide128 b) { return *this = *this * b; }
    Wide128& operator/=(Wide128 b) { return *this = *this / b; }
    Wide128& operator%=(Wide128 b) { return *this = *this % b; }
    Wide128& operator++() { return *this += 1; }
    Wide128& operator--() { return *this -= 1; }

    friend constexpr bool operator==(Wide128 a, Wide128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
    friend constexpr bool operator!=(Wide128 a, Wide128 b) { return !(a == b); }
    friend constexpr bool operator<(Wide128 a, Wide128 b)
    {
        if (a.Negative() != b.Negative()) return a.Negative();
        return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
    }
    friend constexpr bool operator>(Wide128 a, Wide128 b) { return b < a; }
    friend constexpr bool operator<=(Wide128 a, Wide128 b) { return !(b < a); }
    friend constexpr bool operator>=(Wide128 a, Wide128 b) { return !(a < b); }

private:
    using Unsigned = Wide128<false>;

    // The high half that extends `v`: all ones for a negative value.
    template <typename T>
    static constexpr uint64_t SignOf(T v)
    {
        if constexpr (std::is_signed_v<T>) {
            return v < 0 ? ~uint64_t{0} : 0;
        } else {
            return 0;
        }
    }

    constexpr Unsigned Magnitude() const
    {
        return Unsigned::FromHalves(Negative() ? (-*this).hi_ : hi_, Negative() ? (-*this).lo_ : lo_);
    }

    // The quotient truncated toward zero; the remainder takes the sign of the dividend.
    static constexpr Wide128 Divide(Wide128 a, Wide128 b, Wide128* rest)
    {
        const Unsigned n = a.Magnitude();
        const Unsigned d = b.Magnitude();
        uint64_t qHi = 0, qLo = 0, rHi = 0, rLo = 0;
        if (n.High() == 0 && d.High() == 0) {
            qLo = n.Low() / d.Low();
            rLo = n.Low() % d.Low();
        } else {
            for (int bit = 127; bit >= 0; --bit) {
                rHi = (rHi << 1) | (rLo >> 63);
                rLo = (rLo << 1) | ((bit >= 64 ? n.High() >> (bit - 64) : n.Low() >> bit) & 1);
                if (rHi > d.High() || (rHi == d.High() && rLo >= d.Low())) {
                    rHi = rHi - d.High() - (rLo < d.Low() ? 1 : 0);
                    rLo -= d.Low();
                    if (bit >= 64) qHi |= uint64_t{1} << (bit - 64); else qLo |= uint64_t{1} << bit;
                }
            }
        }
        Wide128 q = FromHalves(qHi, qLo);
        Wide128 r = FromHalves(rHi, rLo);
        if (a.Negative() != b.Negative()) q = -q;
        if (a.Negative()) r = -r;
        if (rest) *rest = r;
        return q;
    }

    uint64_t hi_ = 0;
    uint64_t lo_ = 0;
};

// Whether a * b does not fit; `result` gets the wrapped product either way.
inline bool Wide128MultiplyOverflows(Wide128<false> a, Wide128<false> b, Wide128<false>* result)
{
    *result = a * b;
    return a != 0 && *result / a != b;
}

inline bool Wide128MultiplyOverflows(Wide128<true> a, Wide128<true> b, Wide128<true>* result)
{
    *result = a * b;
    const bool negative = a.Negative() != b.Negative();
    const Wide128<false> ua(a.Negative() ? -a : a);
    const Wide128<false> ub(b.Negative() ? -b : b);
    Wide128<false> product;
    if (Wide128MultiplyOverflows(ua, ub, &product)) return true;
    const auto limit = Wide128<false>::FromHalves(uint64_t{1} << 63, 0);  // 2^127
    return negative ? product > limit : product >= limit;
}

// Whether a + b does not fit; `result` gets the wrapped sum either way.
inline bool Wide128AddOverflows(Wide128<false> a, Wide128<false> b, Wide128<false>* result)
{
    *result = a + b;
    return *result < a;
}

inline bool Wide128AddOverflows(Wide128<true> a, Wide128<true> b, Wide128<true>* result)
{
    *result = a + b;
    return a.Negative() == b.Negative() && result->Negative() != a.Negative();
}

#if defined(__SIZEOF_INT128__)

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

template <typename T>
bool MultiplyOverflows(T a, T b, T* result) { return __builtin_mul_overflow(a, b, result); }
template <typename T>
bool AddOverflows(T a, T b, T* result) { return __builtin_add_overflow(a, b, result); }

#else

using Int128 = Wide128<true>;
using UInt128 = Wide128<false>;

template <bool S>
bool MultiplyOverflows(Wide128<S> a, Wide128<S> b, Wide128<S>* result)
{
    return Wide128MultiplyOverflows(a, b, result);
}
template <bool S>
bool AddOverflows(Wide128<S> a, Wide128<S> b, Wide128<S>* result)
{
    return Wide128AddOverflows(a, b, result);
}

#endif

}  // namespace host::platform
