// The waveform view's min/max scan: long views read every step-th frame, and
// spreading the reads over threads gives the columns of the scan on one thread,
// bit for bit.
#include "plugin/views/waveform_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace plugin_test {
namespace {

using waveform::ColumnSource;
using waveform::ScanColumns;

struct Columns {
    std::vector<int16_t> low;
    std::vector<int16_t> high;
};

Columns Scan(const ColumnSource& source, int64_t start, int64_t length, int32_t width,
             unsigned workers)
{
    Columns c{std::vector<int16_t>(static_cast<size_t>(width), 0),
              std::vector<int16_t>(static_cast<size_t>(width), 0)};
    ScanColumns(source, start, length, width, c.low.data(), c.high.data(), workers);
    return c;
}

// Interleaved stereo frames of noise whose loudness changes every 4096 frames,
// so that the extremes of two different sets of reads almost never agree.
std::vector<int16_t> Noise(int64_t frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames * 2));
    uint32_t state = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const int32_t loudness = 1 + static_cast<int32_t>((i / 8192 * 2654435761u) >> 17);
        samples[i] =
            static_cast<int16_t>(static_cast<int32_t>(state >> 16) % loudness - loudness / 2);
    }
    return samples;
}

struct ScanCase {
    const char* name;
    int64_t start;
    int64_t length;
    int32_t width;
    int32_t offset;  // 0: the left channel, 1: the right one
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int64_t kFrames = 9000000;

class ParallelScanTest : public ::testing::TestWithParam<ScanCase> {
protected:
    static const std::vector<int16_t>& Samples()
    {
        static const std::vector<int16_t> samples = Noise(kFrames);
        return samples;
    }
};

TEST_P(ParallelScanTest, EveryNumberOfThreadsGivesTheColumnsOfOne)
{
    const ScanCase& c = GetParam();
    const ColumnSource source{Samples().data(), 2, c.offset, kFrames};
    const Columns one = Scan(source, c.start, c.length, c.width, 1);
    for (const unsigned workers : {2u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        const Columns many = Scan(source, c.start, c.length, c.width, workers);
        EXPECT_EQ(many.low, one.low);
        EXPECT_EQ(many.high, one.high);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, ParallelScanTest,
                         ::testing::Values(
                             // The whole clip on a view's usual width: every ninth frame read, a
                             // thousand reads a column.
                             ScanCase{"WholeClip", 0, kFrames, 797, 0},
                             // Every second frame read, on more columns than pairs of frames:
                             // many columns read nothing and carry the one before.
                             ScanCase{"ColumnsNarrowerThanTheStep", 1000, 1500000, 1000000, 1},
                             // A view that runs past the clip's end reads its last frame there.
                             ScanCase{"PastTheEnd", kFrames - 2000000, 3000000, 613, 0},
                             // Fewer columns than threads.
                             ScanCase{"TwoColumns", 17, 8000000, 2, 1}),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                             return info.param.name;
                         });

// A view of 3,000,000 frames from frame 0 reads every third frame (and a column
// starting afresh the frame after its start, one past the grid): a peak on the
// grid shows in its column, peaks two frames past it do not.
TEST(WaveformScanTest, ALongViewReadsEveryStepThFrame)
{
    constexpr int64_t kCount = 3000000;
    constexpr int32_t kWidth = 100;
    std::vector<int16_t> samples(kCount, 0);
    samples[1515003] = 20000;   // on the grid of reads from frame 0
    samples[1515005] = -20000;  // beside it
    samples[2415002] = 30000;   // beside the grid too
    const ColumnSource source{samples.data(), 1, 0, kCount};
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        const Columns c = Scan(source, 0, kCount, kWidth, workers);
        for (int32_t x = 0; x < kWidth; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(c.low[static_cast<size_t>(x)], 0);
            EXPECT_EQ(c.high[static_cast<size_t>(x)], x == 50 ? 20000 : 0);
        }
    }
}

}  // namespace
}  // namespace plugin_test
