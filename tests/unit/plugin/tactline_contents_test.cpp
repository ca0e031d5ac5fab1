// The "Spectrum Data" block after the "Tactline" button, read back through the host and compared,
// row by row and plane by plane, with a double-precision analysis written here from scratch: its
// own window, transform, frequency weighting, band maxima and window positions, fed with the
// samples the host rendered for the plug-in.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "plugin/dialog/tactline_load.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

constexpr char kStereoLayer[] = "stereo.wav - (Stereo)";

constexpr int kN = 2048;       // samples per window
constexpr int kHalf = 1024;    // magnitudes kept per window
constexpr int kRowBands = 128;
constexpr int kPlaneCount = 3;  // mixed, left, right

using Cplx = std::complex<double>;

// e^{-2 pi i k / N} for k < N / 2, shared by every level of the transform.
const std::vector<Cplx>& Roots()
{
    static const std::vector<Cplx> roots = [] {
        std::vector<Cplx> r(kN / 2);
        for (int k = 0; k < kN / 2; ++k) {
            r[k] = std::polar(1.0, -2.0 * std::numbers::pi * k / kN);
        }
        return r;
    }();
    return roots;
}

// Plain recursive radix-2 forward transform of the n = size() values x[0], x[stride], ... into
// out[0..n-1]; n divides kN.
void Fft(const Cplx* x, size_t n, size_t stride, Cplx* out)
{
    if (n == 1) {
        out[0] = x[0];
        return;
    }
    Fft(x, n / 2, 2 * stride, out);                   // even samples
    Fft(x + stride, n / 2, 2 * stride, out + n / 2);  // odd samples
    const std::vector<Cplx>& roots = Roots();
    const size_t step = kN / n;
    for (size_t k = 0; k < n / 2; ++k) {
        const Cplx e = out[k];
        const Cplx t = roots[k * step] * out[k + n / 2];
        out[k] = e + t;
        out[k + n / 2] = e - t;
    }
}

// Raised-cosine window whose lowest point, 0.08, falls on sample 1.
std::vector<double> Window()
{
    std::vector<double> w(kN);
    for (int i = 0; i < kN; ++i) {
        w[i] = 0.54 + 0.46 * std::cos(2.0 * std::numbers::pi *
                                      (static_cast<double>(i - 1) / (kN - 1) - 0.5));
    }
    return w;
}

// Weighted magnitudes of the window of `channel` starting at sample `start`; `stride` and
// `channel` pick one channel out of interleaved samples.
std::vector<double> Magnitudes(const int16_t* samples, int stride, int channel, int start,
                               const std::vector<double>& window)
{
    std::vector<Cplx> x(kN);
    for (int i = 0; i < kN; ++i) {
        x[i] = window[i] * samples[static_cast<size_t>(start + i) * stride + channel];
    }
    std::vector<Cplx> spectrum(kN);
    Fft(x.data(), kN, 1, spectrum.data());
    std::vector<double> m(kHalf);
    const double divisor = std::log(static_cast<double>(kHalf + 1));
    for (int k = 0; k < kHalf; ++k) {
        m[k] = std::abs(spectrum[k]) * std::log(static_cast<double>(k + 2)) / divisor;
    }
    return m;
}

// Per channel: row f (from 1) of 128 bands; rows[0] is left empty.
std::vector<std::vector<double>> ReferenceRows(const int16_t* samples, int stride, int channel,
                                               int sampleCount, float spf)
{
    static constexpr int kBinsPerBand[] = {1, 6, 8, 16, 32, 64, 128, 128};
    static constexpr int kBandsPerGroup[] = {64, 32, 16, 8, 4, 2, 1, 1};
    const std::vector<double> window = Window();
    const int halfFrame = static_cast<int>(spf / 2.0f);
    const int third = static_cast<int>(spf / 3.0f);
    std::vector<std::vector<double>> rows(1);
    int f = 1;
    int pos = static_cast<int>(spf * 1.5 + 0.5) - kHalf;
    while (pos + kN + third < sampleCount) {
        std::vector<double> a = Magnitudes(samples, stride, channel, pos, window);
        const std::vector<double> b = Magnitudes(samples, stride, channel, pos - third, window);
        const std::vector<double> c = Magnitudes(samples, stride, channel, pos + third, window);
        for (int k = 0; k < kHalf; ++k) {
            a[k] = std::max({a[k], b[k], c[k]});
        }
        std::vector<double> row;
        int bin = 0;
        for (int g = 0; g < 8; ++g) {
            for (int band = 0; band < kBandsPerGroup[g]; ++band) {
                double value = 0.0;
                for (int i = 0; i < kBinsPerBand[g]; ++i, ++bin) {
                    value = std::max(value, a[bin]);
                }
                row.push_back(value);
            }
        }
        rows.push_back(std::move(row));
        ++f;
        pos = static_cast<int>(static_cast<float>(f + 1) * spf) - kHalf - halfFrame;
    }
    return rows;
}

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

class TactlineContentsTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
    }
};

TEST_F(TactlineContentsTest, EveryPlaneMatchesAnIndependentAnalysisOfTheLoadedSamples)
{
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
    ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), kStereoLayer));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), true));
    LoadAndAnalyse();
    const GlobalData& g = *gData;
    ASSERT_EQ(g.soundReady, 1);
    ASSERT_TRUE(g.samples.stereoLoaded && g.samples.mixedLoaded);
    ASSERT_NE(g.samples.stereoSamples, nullptr);
    ASSERT_NE(g.samples.mixedSamples, nullptr);

    const int sampleCount = g.samples.sampleCount;
    const float spf = static_cast<float>(44100.0 / g.span.compFrameRate);
    ASSERT_EQ(spf, 1470.0f);
    const int rowEstimate = static_cast<int>(static_cast<double>(sampleCount) / spf + 2.0);

    // Plane 0 mixed, plane 1 left, plane 2 right.
    const std::vector<std::vector<double>> reference[kPlaneCount] = {
        ReferenceRows(g.samples.mixedSamples, 1, 0, sampleCount, spf),
        ReferenceRows(g.samples.stereoSamples, 2, 0, sampleCount, spf),
        ReferenceRows(g.samples.stereoSamples, 2, 1, sampleCount, spf),
    };
    const int frames = static_cast<int>(reference[0].size());  // one more than the last row
    ASSERT_GT(frames, 10);  // a clip long enough to say something
    EXPECT_EQ(g.analysis.frameCount, frames);

    double loudest = 0.0;
    for (const auto& plane : reference) {
        for (const auto& row : plane) {
            for (double v : row) {
                loudest = std::max(loudest, v);
            }
        }
    }
    ASSERT_GT(loudest, 0.0);
    const double tolerance = 1e-4 * loudest;

    std::vector<uint8_t> block;
    ASSERT_TRUE(host_->ReadNewestMemoryBlock("Spectrum Data", block));
    ASSERT_EQ(block.size(), size_t{12} * 1024 * (static_cast<size_t>(rowEstimate) + 2));

    // Every computed row of every plane against the reference.
    const size_t planeBytes = size_t{4} * 1024 * rowEstimate + 4;
    std::vector<bool> written(block.size(), false);
    for (int p = 0; p < kPlaneCount; ++p) {
        for (int f = 1; f < frames; ++f) {
            for (int b = 0; b < kRowBands; ++b) {
                const size_t offset = p * planeBytes + (size_t{kRowBands} * f + b) * 4;
                ASSERT_LE(offset + 4, block.size());
                const double expected = reference[p][f][b];
                ASSERT_NEAR(FloatAt(block, offset), expected, tolerance)
                    << "plane " << p << " row " << f << " band " << b;
                std::fill(written.begin() + static_cast<std::ptrdiff_t>(offset),
                          written.begin() + static_cast<std::ptrdiff_t>(offset + 4), true);
            }
        }
    }
    // Row 0 and everything else in the block stays as allocated: zero.
    for (int p = 0; p < kPlaneCount; ++p) {
        for (int b = 0; b < kRowBands; ++b) {
            EXPECT_EQ(FloatAt(block, p * planeBytes + size_t{4} * b), 0.0f) << p << " " << b;
        }
    }
    size_t strayBytes = 0;
    for (size_t i = 0; i < block.size(); ++i) {
        strayBytes += !written[i] && block[i] != 0;
    }
    EXPECT_EQ(strayBytes, 0u);
}

}  // namespace
}  // namespace plugin_test
