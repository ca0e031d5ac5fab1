// Wide128, the 128-bit integer of 32-bit targets, against the compiler's own __int128 on every
// pair of a table of values that reach each carry, sign and overflow edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/platform/int128.h"

namespace {

using host::platform::Wide128;
__extension__ typedef __int128 Native;
__extension__ typedef unsigned __int128 NativeUnsigned;
using Signed = Wide128<true>;
using Unsigned = Wide128<false>;

constexpr NativeUnsigned kOne = 1;

// Gives 18 values and then their 18 negatives, 36 in all. Zero and 1 << 127 are their own
// negatives, so they appear twice, which only repeats some pairs.
std::vector<NativeUnsigned> Values()
{
    std::vector<NativeUnsigned> v = {0, 1, 2, 3, 7, 1000, 0xFFFFFFFFu, 0x100000000u,
                                     0x7FFFFFFFFFFFFFFFu, 0x8000000000000000u, 0xFFFFFFFFFFFFFFFFu,
                                     kOne << 64, (kOne << 64) + 1, (kOne << 96) + 12345,
                                     (kOne << 126) + (kOne << 63), (kOne << 127) - 1, kOne << 127,
                                     static_cast<NativeUnsigned>(0x0123456789ABCDEFu) * 0xFEDCBA98u};
    // Taken before the loop because push_back grows v; a loop that tested v.size() would never
    // reach its end.
    const size_t count = v.size();
    for (size_t i = 0; i < count; ++i) v.push_back(-v[i]);  // the negatives, as two's complement
    return v;
}

// The high half is widened before the shift because shifting a 64-bit value by 64 is undefined.
template <bool S>
NativeUnsigned Bits(Wide128<S> w)
{
    return (static_cast<NativeUnsigned>(w.High()) << 64) | w.Low();
}

// The inverse of Bits: 2^64 + 1 becomes high 1, low 1. S cannot be deduced from the argument, so
// callers name it.
template <bool S>
Wide128<S> Of(NativeUnsigned bits)
{
    return Wide128<S>::FromHalves(static_cast<uint64_t>(bits >> 64), static_cast<uint64_t>(bits));
}

std::string Hex(NativeUnsigned v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(v >> 64),
                   static_cast<unsigned long long>(v));
    return text;
}

TEST(Wide128, ComputesWhatTheCompilersInt128Computes)
{
    const std::vector<NativeUnsigned> values = Values();
    for (NativeUnsigned x : values) {
        for (NativeUnsigned y : values) {
            SCOPED_TRACE(Hex(x) + " and " + Hex(y));
            const Native sx = static_cast<Native>(x), sy = static_cast<Native>(y);
            const Signed a = Of<true>(x), b = Of<true>(y);
            const Unsigned ua = Of<false>(x), ub = Of<false>(y);
            // The reference is computed on unsigned operands because signed overflow is undefined,
            // while the low 128 bits come out the same either way.
            EXPECT_EQ(Bits(a + b), static_cast<NativeUnsigned>(x + y));
            EXPECT_EQ(Bits(a - b), static_cast<NativeUnsigned>(x - y));
            EXPECT_EQ(Bits(a * b), static_cast<NativeUnsigned>(x * y));
            // The same bits order differently by signedness: all ones is -1 and below 1 when
            // signed, but the largest value when unsigned.
            EXPECT_EQ(a < b, sx < sy);
            EXPECT_EQ(ua < ub, x < y);
            EXPECT_EQ(a == b, x == y);
            // Built-in division is undefined for a zero divisor and for the lowest value over -1,
            // whose quotient 2^127 does not fit, so these pairs have no reference result.
            if (y != 0 && !(sx == static_cast<Native>(kOne << 127) && sy == -1)) {
                EXPECT_EQ(Bits(a / b), static_cast<NativeUnsigned>(sx / sy));
                EXPECT_EQ(Bits(a % b), static_cast<NativeUnsigned>(sx % sy));
            }

            Native signedResult = 0;
            Signed wideResult;
            // The builtin stores the wrapped product even when it reports overflow, so the results
            // can be compared on every pair.
            EXPECT_EQ(host::platform::Wide128MultiplyOverflows(a, b, &wideResult),
                      __builtin_mul_overflow(sx, sy, &signedResult));
            EXPECT_EQ(Bits(wideResult), static_cast<NativeUnsigned>(signedResult));
            EXPECT_EQ(host::platform::Wide128AddOverflows(a, b, &wideResult),
                      __builtin_add_overflow(sx, sy, &signedResult));
            NativeUnsigned unsignedResult = 0;
            Unsigned wideUnsigned;
            EXPECT_EQ(host::platform::Wide128MultiplyOverflows(ua, ub, &wideUnsigned),
                      __builtin_mul_overflow(x, y, &unsignedResult));
            EXPECT_EQ(Bits(wideUnsigned), unsignedResult);
            // Signed and unsigned need their own checks: (2^127 - 1) + 1 overflows as signed only,
            // 2^127 + 2^127 as both.
            EXPECT_EQ(host::platform::Wide128AddOverflows(ua, ub, &wideUnsigned),
                      __builtin_add_overflow(x, y, &unsignedResult));
        }
    }
}

TEST(Wide128, ConvertsAsTheBuiltInIntegersDo)
{
    EXPECT_EQ(Bits(Signed(int64_t{-5})), static_cast<NativeUnsigned>(Native{-5}));
    // An unsigned source is not sign-extended: the high half stays zero, where the -5 above fills
    // it with ones.
    EXPECT_EQ(Bits(Signed(uint64_t{0xFFFFFFFFFFFFFFFFu})), NativeUnsigned{0xFFFFFFFFFFFFFFFFu});
    EXPECT_EQ(Bits(Signed(int32_t{-1}) << 100), static_cast<NativeUnsigned>(Native{-1} << 100));
    EXPECT_EQ(Bits(Signed(1) << 64), kOne << 64);
    // Narrowing keeps the low 64 bits: 2^70 is a multiple of 2^64, so just -3 remains.
    EXPECT_EQ(static_cast<int64_t>(Of<true>(-(kOne << 70) - 3)), static_cast<int64_t>(-(Native{1} << 70) - 3));
    for (NativeUnsigned x : Values()) {
        // The comparison is exact, so where long double has too few bits for a value, the rounding
        // has to agree as well.
        EXPECT_EQ(static_cast<long double>(Of<true>(x)), static_cast<long double>(static_cast<Native>(x)));
        EXPECT_EQ(static_cast<long double>(Of<false>(x)), static_cast<long double>(x));
    }
}

}  // namespace
