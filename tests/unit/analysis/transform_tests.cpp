// The 2048-point transform: its tables, known signals, and bit identity with the plain order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis_support.h"
#include "plugin/analysis/spectrum.h"
#include "plugin/analysis/transform_kernel.h"
#include "plugin/core/global_data.h"

namespace {

using analysis_test::NewState;
using analysis_test::PlainTransform;
using analysis_test::SameBits;

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override { state_ = NewState(); }
    void TearDown() override { gData = nullptr; }

    // Runs the plug-in's transform on `input` and returns the magnitudes.
    std::vector<float> Transform(const std::vector<float>& input)
    {
        std::copy(input.begin(), input.end(), gData->analysis.frameBuffer);
        TransformFrame();
        const int half = gData->analysis.fftSize / 2;
        return std::vector<float>(gData->analysis.frameBuffer, gData->analysis.frameBuffer + half);
    }

    std::unique_ptr<GlobalData> state_;
};

TEST_F(TransformTest, TablesHoldTheExpectedValues)
{
    const AnalysisState& a = gData->analysis;
    EXPECT_EQ(a.fftSize, 2048);
    EXPECT_EQ(a.fftStages, 11);

    std::vector<bool> seen(2048, false);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_GE(a.bitReverse[i], 0);
        ASSERT_LT(a.bitReverse[i], 2048);
        seen[a.bitReverse[i]] = true;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
    EXPECT_EQ(a.bitReverse[1], 1024);
    EXPECT_EQ(a.bitReverse[3], 1536);
    EXPECT_EQ(a.bitReverse[2047], 2047);

    EXPECT_EQ(a.twiddle[0][0].re, 1.0f);
    EXPECT_EQ(a.twiddle[0][0].im, -0.0f);
    // Stage 10, entry 512: a quarter turn of the float pi, so cos is a tiny negative value.
    EXPECT_NEAR(a.twiddle[10][512].re, 0.0f, 1e-6f);
    EXPECT_EQ(a.twiddle[10][512].im, -1.0f);
    EXPECT_NEAR(a.twiddle[2][1].re, std::sqrt(0.5f), 1e-7f);

    // The window's lowest point is entry 1; entry 0 lies just above it.
    EXPECT_EQ(a.window[1], 0.08f);
    EXPECT_GT(a.window[0], 0.08f);
    EXPECT_LT(a.window[0], 0.0801f);
    EXPECT_NEAR(a.window[1024], 1.0f, 1e-5f);
}

struct SineCase {
    int bin;
    float amplitude;
};

void PrintTo(const SineCase& c, std::ostream* os) { *os << "bin " << c.bin << ", amplitude " << c.amplitude; }

class SineTest : public TransformTest, public ::testing::WithParamInterface<SineCase> {};

TEST_P(SineTest, LandsInItsBin)
{
    const SineCase c = GetParam();
    std::vector<float> input(2048);
    for (int i = 0; i < 2048; ++i) {
        input[i] = std::round(c.amplitude * std::sin(2.0 * M_PI * c.bin * i / 2048.0));
    }
    const std::vector<float> m = Transform(input);
    const auto peak = std::max_element(m.begin(), m.end());
    EXPECT_EQ(peak - m.begin(), c.bin);
    // A windowed sine of amplitude A gives about A * N / 4 * 0.54 before the weighting.
    const double expected =
        c.amplitude * 2048 / 2 * 0.54 * std::log(c.bin + 2.0) / std::log(1025.0);
    EXPECT_NEAR(*peak, expected, expected * 0.01);
    // Far from the sine only leakage remains.
    EXPECT_LT(m[(c.bin + 40) % 1024], *peak * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Bins, SineTest,
                         ::testing::Values(SineCase{5, 1000.0f}, SineCase{100, 20000.0f},
                                           SineCase{700, 32000.0f}));

TEST_F(TransformTest, ImpulseGivesAFlatSpectrumUnderTheWeighting)
{
    std::vector<float> input(2048, 0.0f);
    input[1024] = 10000.0f;
    const std::vector<float> m = Transform(input);
    const double flat = 10000.0 * gData->analysis.window[1024];
    for (int k = 0; k < 1024; k += 37) {
        const double unweighted = m[k] / (std::log(k + 2.0) / std::log(1025.0));
        EXPECT_NEAR(unweighted, flat, flat * 1e-5) << "bin " << k;
    }
    EXPECT_NEAR(m[0], flat * std::log(2.0) / std::log(1025.0), 1e-2);
    EXPECT_NEAR(m[1023], flat, flat * 1e-5);
}

// The plug-in's transform against the plain order on signals of every kind, for the transform
// size of the analysis and for smaller ones.
class BitIdentityTest : public TransformTest, public ::testing::WithParamInterface<int> {};

TEST_P(BitIdentityTest, FastTransformGivesThePlainBits)
{
    const int n = GetParam();
    PrepareTransform(n);
    ASSERT_EQ(gData->analysis.fftSize, n);

    uint32_t seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int16_t>(seed >> 16));
    };
    std::vector<std::vector<float>> signals;
    signals.emplace_back(n, 0.0f);
    signals.emplace_back(n, -32768.0f);
    std::vector<float> random(n), chirp(n), square(n);
    for (int i = 0; i < n; ++i) {
        random[i] = noise();
        chirp[i] = std::round(30000.0 * std::sin(0.0003 * i * i));
        square[i] = (i / 7) % 2 ? 32767.0f : -32768.0f;
    }
    signals.push_back(random);
    signals.push_back(chirp);
    signals.push_back(square);

    for (size_t s = 0; s < signals.size(); ++s) {
        std::vector<float> expected(n / 2);
        PlainTransform(signals[s].data(), expected.data());
        const std::vector<float> actual = Transform(signals[s]);
        for (int k = 0; k < n / 2; ++k) {
            ASSERT_TRUE(SameBits(actual[k], expected[k]))
                << "signal " << s << " bin " << k << ": " << actual[k] << " vs " << expected[k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BitIdentityTest, ::testing::Values(2048, 256, 16, 8));

// Every instruction set this processor runs gives the plain order's bits, at every size the vector
// stages are shaped for: with and without the first stages done in the bit-reversed load, and
// with the last two stages fused with the magnitudes or the last stage on its own.
TEST_F(TransformTest, EveryInstructionSetGivesThePlainBits)
{
    const TransformPath paths[] = {TransformPath::kPlain, TransformPath::kAvx2,
                                   TransformPath::kAvx512};
    auto plan = std::make_unique<TransformPlan>();
    auto scratch = std::make_unique<TransformScratch>();
    for (const int n : {2048, 1024, 512, 64, 32, 16}) {
        PrepareTransform(n);
        ASSERT_EQ(gData->analysis.fftSize, n);
        uint32_t seed = 777;
        std::vector<float> input(n);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float noise = static_cast<float>(static_cast<int16_t>(seed >> 16));
            input[i] = i % 97 == 0 ? -32768.0f : noise;
        }
        std::vector<float> expected(n / 2), actual(n / 2);
        PlainTransform(input.data(), expected.data());
        for (const TransformPath path : paths) {
            if (!TransformPathSupported(path)) continue;
            BuildTransformPlan(gData->analysis, *plan);
            plan->path = path;
            TransformMagnitudes(*plan, input.data(), actual.data(), *scratch);
            for (int k = 0; k < n / 2; ++k) {
                ASSERT_TRUE(SameBits(actual[k], expected[k]))
                    << "size " << n << " path " << static_cast<int>(path) << " bin " << k;
            }
        }
    }
    EXPECT_TRUE(TransformPathSupported(TransformPath::kPlain));
}

}  // namespace
