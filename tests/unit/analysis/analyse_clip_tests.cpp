// AnalyseClip on synthetic clips, through the host's own memory suite: the rows against the plain
// transform, the blocks and their layout, the display gain, short and silent clips, high frame
// rates, and the allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "plugin/analysis/spectrum.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/dialog/main_dialog.h"
#include "winlite/winlite.h"

namespace {

using analysis_test::NewState;
using analysis_test::PlainTransform;
using analysis_test::SameBits;

// Bands per group and bins per band, low frequencies first.
struct BandGroup {
    int bands;
    int width;
};
// The products add up to 1024 bins (64 + 192 + six times 128) and the band counts to 128. The last
// two groups are alike, one band of 128 bins each.
const BandGroup kGroups[] = {{64, 1}, {32, 6}, {16, 8}, {8, 16},
                             {4, 32}, {2, 64}, {1, 128}, {1, 128}};

// The analysis of one channel done the plain way, row by row, with the plain transform.
struct ExpectedChannel {
    // Counts the unused row 0 too, so 1 means that no row was computed.
    int frames = 1;
    std::vector<float> rows;  // kBands per row, row 0 unused
    float peak = 0.0f;
};

// The stride and offset pick one channel out of the samples: 1 and 0 for the mixed buffer, 2 with
// 0 or 1 for the left or right half of the interleaved stereo buffer. The count is in sample
// frames, not in array elements.
ExpectedChannel AnalyseChannelPlainly(const std::vector<int16_t>& samples, int stride, int offset,
                                      int count, double fps)
{
    // Kept as a float, like the samplesPerFrame it is compared with, because the window positions
    // below are cut from products of this value, and a different rounding could move a window by a
    // sample. At 30 frames per second it is 1470, which makes halfFrame 735 and third 490.
    const float spf = static_cast<float>(44100.0 / fps);
    const int half = 1024;
    const int halfFrame = static_cast<int>(spf / 2.0f);
    const int third = static_cast<int>(spf / 3.0f);
    ExpectedChannel e;
    e.rows.assign(kBands, 0.0f);
    // Transforms 2048 samples from `start` into 1024 magnitudes. Positions outside the clip stay
    // zero, which matters for high frame rates, where the first windows start at negative
    // positions.
    auto magnitudes = [&](int start, float* out) {
        std::vector<float> input(2048, 0.0f);
        for (int i = 0; i < 2048; ++i) {
            const int at = start + i;
            if (at >= 0 && at < count) {
                input[i] = samples[static_cast<size_t>(at) * stride + offset];
            }
        }
        PlainTransform(input.data(), out);
    };
    int f = 1;
    // Centres the first window one and a half frames into the clip. At 30 frames per second that
    // is 2205 - 1024 = 1181; at 120 it is 551 - 1024 = -473, before the clip begins.
    int pos = static_cast<int>(spf * 1.5f + 0.5f) - half;
    // The latest of the three windows ends at pos + third + 2048, and the comparison is strict, so
    // a clip that ends exactly there gets no row.
    while (pos + 2048 + third < count) {
        std::vector<float> a(1024), b(1024), c(1024);
        magnitudes(pos, a.data());
        magnitudes(pos - third, b.data());
        magnitudes(pos + third, c.data());
        e.rows.resize(static_cast<size_t>(f + 1) * kBands);
        // Both run on through the groups without being reset, so the groups take up the bins one
        // after another, low to high.
        int bin = 0, band = 0;
        for (const BandGroup& g : kGroups) {
            for (int i = 0; i < g.bands; ++i, ++band) {
                float v = 0.0f;
                for (int j = 0; j < g.width; ++j, ++bin) {
                    // A band keeps the strongest of its bins over the three windows, not their sum
                    // or mean, so a short sound off the centre of the frame still counts in full.
                    v = std::max(v, std::max(a[bin], std::max(b[bin], c[bin])));
                }
                e.rows[static_cast<size_t>(f) * kBands + band] = v;
                e.peak = std::max(e.peak, v);
            }
        }
        ++f;
        // The row number has already been raised, so this is the next row's window, centred on the
        // middle of its frame. For row 2 at 30 frames per second: 3 * 1470 - 1024 - 735 = 2651,
        // one frame of 1470 after the first position, 1181.
        pos = static_cast<int>(static_cast<float>(f + 1) * spf) - half - halfFrame;
    }
    e.frames = f;
    return e;
}

// Divides 45000 by the peak and holds the result between 0.4^7, about 0.0016, and 0.4^0.125, about
// 0.89. A peak of 100000 gives 0.45.
float AutomaticGain(float peak)
{
    float g = static_cast<float>(2.0 * 150 * 150 / peak);
    // The test is negated so that a result that is not a number takes the upper limit as well. A
    // silent clip has peak 0, the division gives infinity, and the gain becomes the highest one.
    if (!(g <= std::pow(0.4, 0.125))) g = static_cast<float>(std::pow(0.4, 0.125));
    if (g < std::pow(0.4, 7.0)) g = static_cast<float>(std::pow(0.4, 7.0));
    return g;
}

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, since the lines below write through gData.
        state_ = NewState();
        host::aegp::HostOptions options;
        // What the host complains about is collected here, and TearDown turns each line into a
        // test failure.
        options.diagnostics = [this](const std::string& line) { diagnostics_.push_back(line); };
        host_ = std::make_unique<host::aegp::Host>(project_, options);
        gData->pluginId = host_->AddPlugin("analysis-tests");
        gData->basicSuite = host_->BasicSuite();
        gData->loadFormat.sample_rateF = 44100.0;
        winlite::ClearTranscript();
    }

    void TearDown() override
    {
        // The analysis is released while gData and the host are still there, and only then are the
        // host's live blocks and leaks checked. The host goes last.
        ReleaseAnalysis();
        EXPECT_TRUE(host_->LiveMemoryBlocks().empty());
        EXPECT_TRUE(host_->LeakLines().empty());
        for (const std::string& line : diagnostics_) {
            ADD_FAILURE() << "host: " << line;
        }
        gData = nullptr;
        host_.reset();
    }

    // A clip of `count` sample frames: a tone and noise, different on each channel.
    void Load(double fps, int count, bool stereo, bool mixed, bool silent = false)
    {
        gData->span.compFrameRate = fps;
        gData->samples.sampleCount = count;
        // Both buffers are filled whatever `mixed` and `stereo` say; those two only set the loaded
        // flags. A channel marked as not loaded therefore has real samples behind it, and reading
        // it by mistake would show in its plane.
        mixed_.assign(count, 0);
        stereo_.assign(2 * static_cast<size_t>(count), 0);
        // A fixed seed and unsigned arithmetic that wraps give the same noise on each run.
        uint32_t seed = 99;
        for (int i = 0; i < count && !silent; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Dividing by 8 keeps the noise within 4096 either way, so even the loudest tone,
            // 20000, stays inside the 16-bit range.
            const int noise = static_cast<int16_t>(seed >> 16) / 8;
            mixed_[i] = static_cast<int16_t>(12000 * std::sin(i * 0.05) + noise);
            stereo_[2 * i] = static_cast<int16_t>(9000 * std::sin(i * 0.31) + noise);
            stereo_[2 * i + 1] =
                static_cast<int16_t>(20000 * std::sin(i * 0.002 * (i % 977)) - noise);
        }
        // The samples stay in the fixture's vectors and gData gets bare pointers, so another Load
        // makes the earlier pointers stale.
        gData->samples.mixedSamples = mixed_.data();
        gData->samples.stereoSamples = stereo_.data();
        gData->samples.mixedLoaded = mixed;
        gData->samples.stereoLoaded = stereo;
    }

    // Returns 0 when no live block has the name, which no expected size here equals.
    uint64_t BlockSize(const std::string& name) const
    {
        for (const host::aegp::MemoryBlockInfo& block : host_->LiveMemoryBlocks()) {
            if (block.name == name) return block.size;
        }
        return 0;
    }

    bool TranscriptHas(const std::string& text) const
    {
        for (const std::string& line : winlite::Transcript()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    host::Project project_;
    std::unique_ptr<host::aegp::Host> host_;
    std::vector<std::string> diagnostics_;
    std::unique_ptr<GlobalData> state_;
    std::vector<int16_t> mixed_;
    std::vector<int16_t> stereo_;
};

TEST(BandTable, GroupsCoverTheBinsInOrder)
{
    // Written out by hand as a check on the running sum: the second group starts at 64 * 1 = 64,
    // the third at 64 + 32 * 6 = 256. The loop also holds the table used by the plain analysis
    // against the plugin's own.
    const int starts[] = {0, 64, 256, 384, 512, 640, 768, 896};
    int bin = 0, bands = 0;
    for (int g = 0; g < kBandGroups; ++g) {
        EXPECT_EQ(bin, starts[g]);
        EXPECT_EQ(analysis_test::kBandsPerGroup[g], kGroups[g].bands);
        EXPECT_EQ(analysis_test::kBinsPerBand[g], kGroups[g].width);
        bin += kGroups[g].bands * kGroups[g].width;
        bands += kGroups[g].bands;
    }
    EXPECT_EQ(bin, 1024);
    EXPECT_EQ(bands, 128);
}

struct ClipCase {
    double fps;
    int count;
    bool stereo;
    bool mixed;
};

// gtest finds this overload through the parameter's type and uses it to print the case when a test
// fails.
void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.fps << " fps, " << c.count << " samples" << (c.stereo ? ", stereo" : "") << (c.mixed ? ", mixed" : "");
}

class ClipRowsTest : public ClipTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipRowsTest, RowsBlocksAndGainMatchThePlainAnalysis)
{
    const ClipCase c = GetParam();
    Load(c.fps, c.count, c.stereo, c.mixed);
    AnalyseClip();
    const AnalysisState& a = gData->analysis;

    const float spf = static_cast<float>(44100.0 / c.fps);
    // Sizes the first block from the clip's length, before the true number of rows is known. For
    // 220500 samples at 30 frames per second it is 150 + 2 = 152, so the block has 12 * 1024 * 154
    // bytes.
    const int estimate = static_cast<int>(static_cast<float>(c.count) / spf + 2.0f);
    ASSERT_EQ(BlockSize("Spectrum Data"), 12u * 1024 * (estimate + 2));
    EXPECT_EQ(a.samplesPerFrame, spf);

    struct PlaneCase {
        int plane;
        bool loaded;
        const std::vector<int16_t>* samples;
        int stride, offset;
    };
    const PlaneCase planes[] = {{kPlaneMixed, c.mixed, &mixed_, 1, 0},
                                {kPlaneLeft, c.stereo, &stereo_, 2, 0},
                                {kPlaneRight, c.stereo, &stereo_, 2, 1}};
    // Comes to 1024 * estimate + 1 floats. With an estimate of 152 that is 155649, so each plane
    // starts 622596 bytes after the one before.
    const size_t planeFloats = (4 * 1024 * static_cast<size_t>(estimate) + 4) / 4;
    float peak = 0.0f;
    int frames = 0;
    for (const PlaneCase& p : planes) {
        const float* plane = a.spectrumPlanes[p.plane];
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(plane) -
                      reinterpret_cast<const uint8_t*>(a.spectrumPlanes[0]),
                  static_cast<ptrdiff_t>(p.plane * planeFloats * 4));
        if (!p.loaded) {
            EXPECT_TRUE(std::all_of(plane, plane + planeFloats, [](float v) { return v == 0.0f; }))
                << "plane " << p.plane << " was written";
            continue;
        }
        const ExpectedChannel e =
            AnalyseChannelPlainly(*p.samples, p.stride, p.offset, c.count, c.fps);
        // The row count depends on the length and frame rate alone, so the loaded planes agree on
        // it. The peak is taken over the loaded planes together, because one gain is expected on
        // all channels.
        frames = e.frames;
        peak = std::max(peak, e.peak);
        for (int b = 0; b < kBands; ++b) {
            EXPECT_EQ(plane[b], 0.0f);  // row 0 is never computed
        }
        for (size_t i = kBands; i < e.rows.size(); ++i) {
            ASSERT_TRUE(SameBits(plane[i], e.rows[i]))
                << "plane " << p.plane << " row " << i / kBands << " band " << i % kBands;
        }
    }
    EXPECT_EQ(a.frameCount, frames);
    // Guards the comparison above, which would have nothing to compare if the clip gave no rows.
    EXPECT_GT(frames, 1);

    // "Output Data": nine stage arrays, three mark arrays and the keyframe output, F + 1 each.
    ASSERT_EQ(BlockSize("Output Data"), 43u * (frames + 2));
    const uint8_t* base = reinterpret_cast<const uint8_t*>(a.trackValues[0][0]);
    const ptrdiff_t entries = frames + 1;
    for (int s = 0; s < kStages; ++s) {
        for (int t = 0; t < kChannels; ++t) {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(a.trackValues[t][s]) - base,
                      (s * 3 + t) * 4 * entries);
        }
        // Index 3 has no array of its own: in each stage it points to the keyframe output.
        EXPECT_EQ(a.trackValues[3][s], a.keyframeOutput);
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        EXPECT_EQ(a.impulseMarks[ch] - base, 36 * entries + ch * entries);
    }
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(a.keyframeOutput) - base, 39 * entries);

    const float gain = AutomaticGain(peak);
    // Turns the gain back into its exponent of 0.4, eight steps to one. The highest gain,
    // 0.4^0.125, gives 57 - 1 = 56 and the lowest, 0.4^7, gives 57 - 56 = 1.
    const int position = static_cast<int>(57.0 + (-8.0 * std::log(gain)) / std::log(0.4));
    for (int ch = 0; ch < kChannels; ++ch) {
        EXPECT_EQ(gData->channelGain[ch], gain);
        EXPECT_EQ(gData->gainPosition[ch], position);
    }
    EXPECT_TRUE(winlite::Transcript().empty());
}

// Long clips spread their rows over threads, short ones stay on the calling thread; above about 50
// frames per second the first windows begin before the clip.
INSTANTIATE_TEST_SUITE_P(
    Clips, ClipRowsTest,
    ::testing::Values(ClipCase{30.0, 5 * 44100, true, true}, ClipCase{120.0, 44100, false, true},
                      ClipCase{60.0, 13000, true, false}, ClipCase{24.0, 44100, true, false},
                      ClipCase{29.97, 22050, false, true}));

TEST_F(ClipTest, SilentClipGetsTheHighestGain)
{
    Load(30.0, 44100, false, true, true);
    AnalyseClip();
    const float highest = static_cast<float>(std::pow(0.4, 0.125));
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_EQ(gData->channelGain[c], highest);
        EXPECT_EQ(gData->gainPosition[c], 56);
    }
}

struct ShortCase {
    int count;
    int frames;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.count << " samples, " << c.frames << " frames"; }

class ShortClipTest : public ClipTest, public ::testing::WithParamInterface<ShortCase> {};

// At 30 frames per second row 1 needs more than 1181 + 2048 + 490 samples.
TEST_P(ShortClipTest, RowsStartOnlyWhenTheLastWindowFits)
{
    Load(30.0, GetParam().count, true, true);
    AnalyseClip();
    EXPECT_EQ(gData->analysis.frameCount, GetParam().frames);
    // With no rows at all, frames is 1 and the block still gets 43 * 3 = 129 bytes, so the output
    // pointer is there even for an empty clip.
    EXPECT_EQ(BlockSize("Output Data"), 43u * (GetParam().frames + 2));
    ASSERT_NE(gData->analysis.keyframeOutput, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Edges, ShortClipTest,
                         ::testing::Values(ShortCase{3719, 1}, ShortCase{3720, 2},
                                           ShortCase{0, 1}));

struct FailureCase {
    const char* operation;
    uint64_t nth;
    const char* line;  // what the user is shown
    bool reported;     // went through the error reporter, which clears soundReady
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.operation << "@" << c.nth; }

class AllocationFailureTest : public ClipTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // The report abandons the sound through the teardown the entry sets.
    void SetUp() override
    {
        ClipTest::SetUp();
        SetErrorTeardown([] { AbandonSound(AnalysisAfterAbandon::kRelease); });
    }
    void TearDown() override
    {
        // Takes the hook away before the base class releases the analysis and drops gData, so it
        // cannot run afterwards.
        SetErrorTeardown(nullptr);
        ClipTest::TearDown();
    }
};

TEST_P(AllocationFailureTest, StopsWithItsMessageAndFreesEverything)
{
    const FailureCase c = GetParam();
    Load(30.0, 44100, true, true);
    // Set so that the reporter's clearing of it can be seen; in the case that does not go through
    // the reporter it must still be 1.
    gData->soundReady = 1;
    // The number picks which call of that name fails. When the second AEGP_NewMemHandle fails, the
    // first block is already held and has to be freed as well.
    host_->Failures().Add({c.operation, c.nth, A_Err_ALLOC});
    AnalyseClip();
    EXPECT_TRUE(TranscriptHas(c.line)) << c.line;
    EXPECT_EQ(gData->soundReady, c.reported ? 0 : 1);
    EXPECT_EQ(gData->analysis.spectrumHandle, nullptr);
    EXPECT_EQ(gData->analysis.outputHandle, nullptr);
    EXPECT_EQ(gData->analysis.keyframeOutput, nullptr);
    EXPECT_TRUE(host_->LiveMemoryBlocks().empty());
    EXPECT_EQ(gData->channelGain[0], 1.0f);  // nothing after the failure ran
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, AllocationFailureTest,
    ::testing::Values(
        FailureCase{"AEGP_NewMemHandle", 1,
                    "\"Velmora Media\" \"ERROR: Insufficient memory. Please shorten clip or raise "
                    "maximum memory\"",
                    true},
        FailureCase{"AEGP_NewMemHandle", 2,
                    "info \"Memory Allocation Error: Free memory and try again\"", false},
        FailureCase{"AEGP_LockMemHandle", 2,
                    "\"Velmora Media\" \"ERROR: Insufficient memory. Please shorten clip or raise "
                    "maximum memory preferences.\"",
                    true}));

TEST_F(ClipTest, ReleaseAnalysisFreesBothBlocksOnce)
{
    Load(30.0, 44100, false, true);
    AnalyseClip();
    ASSERT_EQ(host_->LiveMemoryBlocks().size(), 2u);
    ReleaseAnalysis();
    EXPECT_TRUE(host_->LiveMemoryBlocks().empty());
    // The pointers into the freed blocks must be cleared too, since they would otherwise point at
    // memory that is gone.
    EXPECT_EQ(gData->analysis.trackValues[1][2], nullptr);
    EXPECT_EQ(gData->analysis.spectrumPlanes[0], nullptr);
    ReleaseAnalysis();  // nothing left to free; TearDown checks that the host refused nothing
    // A new analysis replaces the old one's blocks.
    AnalyseClip();
    // If the second analysis did not free the blocks of the first, four would be alive here and
    // not two.
    AnalyseClip();
    EXPECT_EQ(host_->LiveMemoryBlocks().size(), 2u);
}

}  // namespace
