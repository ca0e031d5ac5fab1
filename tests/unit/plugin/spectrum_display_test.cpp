// The spectrum display: its geometry and picture (background, grid lines, cells, edge), the bars
// of the current frame while paused and playing, and painting with the three buttons by clicks
// and drags, with what each change recomputes.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "plugin/analysis/channel.h"
#include "tests/unit/plugin/loaded_views_fixture.h"

namespace plugin_test {
namespace {

using host::adm::Button;

class SpectrumDisplayTest : public LoadedViewTest {
protected:
    ADMItemRef Display() const { return ItemRef(kItemSpectrum); }
    COLORREF At(int x, int y) const { return Pixel(kItemSpectrum, x, y); }

    // The mask square of the cell at column col and row r from the top.
    static uint8_t Square(int32_t channel, int32_t col, int32_t r)
    {
        return gData->bandMask[channel][col][kLevels - 1 - r];
    }

    // Squares of the channel's mask holding `value`.
    static int Count(int32_t channel, uint8_t value)
    {
        const uint8_t* mask = &gData->bandMask[channel][0][0];
        return static_cast<int>(std::count(mask, mask + kBands * kLevels, value));
    }

    static void ClearMask(int32_t channel)
    {
        std::memset(gData->bandMask[channel], 0, sizeof gData->bandMask[channel]);
    }
};

TEST_F(SpectrumDisplayTest, ThePictureShowsTheShadedGridAndTheSunkenEdge)
{
    const GlobalData& g = *gData;
    EXPECT_EQ(g.spectrumWidth, 384);
    EXPECT_EQ(g.spectrumHeight, 150);
    EXPECT_EQ(g.cellWidth, 3);
    EXPECT_EQ(g.cellHeight, 3);
    struct Probe {
        int x, y;
        COLORREF colour;
    } const probes[] = {
        // k = 100 + y * 100 / 150, red taken down by x / 384 * 80 + 20.
        {10, 50, RGB(110, 133, 133)},
        {200, 100, RGB(104, 166, 166)},
        {380, 146, RGB(97, 197, 197)},
        // Grid lines, at columns and rows that are multiples of the cell size, 30 lighter.
        {9, 50, RGB(141, 163, 163)},
        {10, 51, RGB(141, 164, 164)},
        {9, 51, RGB(142, 164, 164)},
        // The edge: grey, dark grey at the top left; light grey, white at the bottom right.
        {0, 50, RGB(128, 128, 128)},
        {1, 50, RGB(64, 64, 64)},
        {50, 0, RGB(128, 128, 128)},
        {382, 50, RGB(192, 192, 192)},
        {383, 50, RGB(255, 255, 255)},
        {50, 149, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(At(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST_F(SpectrumDisplayTest, CellsShowPositiveWhiteInBlackAndNegativeBlack)
{
    GlobalData& g = *gData;
    g.bandMask[0][10][kLevels - 1 - 20] = 1;  // column 10, row 20 from the top
    g.bandMask[0][30][1] = 2;                 // column 30, row 48
    g.bandMask[1][50][25] = 1;                // another channel's paint is not shown
    g.spectrumNeedsRender = 1;
    Repaint(kItemSpectrum);
    // A positive cell: the 4 x 4 square from its corner black, its 2 x 2 inside white.
    EXPECT_EQ(At(30, 60), kBlack);
    EXPECT_EQ(At(33, 63), kBlack);
    EXPECT_EQ(At(31, 61), kWhite);
    EXPECT_EQ(At(32, 62), kWhite);
    EXPECT_NE(At(34, 64), kBlack);
    // A negative cell: black all over.
    EXPECT_EQ(At(90, 144), kBlack);
    EXPECT_EQ(At(92, 146), kBlack);
    EXPECT_EQ(At(93, 147), kBlack);
    EXPECT_NE(At(94, 145), kBlack);
    EXPECT_NE(At(151, 3 * 24 + 1), kWhite);
    EXPECT_NE(At(151, 3 * 24 + 1), kBlack);
}

TEST_F(SpectrumDisplayTest, ButtonsPaintClearAndPaintTheNegativeAreaOnlyWithAManualRange)
{
    GlobalData& g = *gData;
    struct Case {
        const char* what;
        Button button;
        uint8_t manual;
        uint8_t before;  // every square of the channel before the drag
        uint8_t painted;
    } const cases[] = {
        {"left paints the positive area", Button::Left, 0, 0, 1},
        {"right clears", Button::Right, 1, 1, 0},
        {"middle paints the negative area with a manual range", Button::Middle, 1, 0, 2},
        {"middle clears with the automatic range", Button::Middle, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(g.bandMask[0], c.before, sizeof g.bandMask[0]);
        g.channels[0].manualRange = c.manual;
        // Columns 10 to 20 and rows 5 to 9 from the top: levels 40 to 44.
        ASSERT_TRUE(host::adm::Drag(Display(), {31, 16}, {62, 28}, 8, c.button));
        winlite::PumpMessages();
        EXPECT_EQ(Count(0, c.painted), c.before == c.painted ? kBands * kLevels : 11 * 5);
        for (int32_t col = 10; col <= 20; ++col) {
            for (int32_t r = 5; r <= 9; ++r) {
                ASSERT_EQ(Square(0, col, r), c.painted) << col << "," << r;
            }
        }
        // The rectangle is gone from the window, and the next paint rebuilt the cells.
        EXPECT_EQ(g.spectrumLastPoint.x, -1);
        EXPECT_EQ(g.spectrumNeedsRender, 0);
        const int32_t group = c.painted == 2 ? kGroupNegative : kGroupPositive;
        if (c.painted != 0) {
            EXPECT_EQ(g.channels[0].areaCount[group], 55);
        }
    }
    g.channels[0].manualRange = 0;
}

TEST_F(SpectrumDisplayTest, AClickPaintsTheCellUnderThePointAndADragIsTakenToTheGrid)
{
    GlobalData& g = *gData;
    ASSERT_TRUE(host::adm::Click(Display(), ADMPoint{100, 40}));
    EXPECT_EQ(Count(0, 1), 1);
    EXPECT_EQ(Square(0, 33, 13), 1);
    // The same click again changes nothing: one square, one cell.
    ASSERT_TRUE(host::adm::Click(Display(), ADMPoint{101, 41}));
    winlite::PumpMessages();
    EXPECT_EQ(Count(0, 1), 1);
    EXPECT_EQ(g.channels[0].cellCount, 1);
    EXPECT_EQ(g.channels[0].areaCount[kGroupPositive], 1);
    // A drag that leaves the display on two sides paints up to its last column and row.
    ClearMask(0);
    ASSERT_TRUE(host::adm::Drag(Display(), {300, 140}, {500, 400}));
    EXPECT_EQ(Count(0, 1), 28 * 4);
    EXPECT_EQ(Square(0, 127, 49), 1);
    EXPECT_EQ(Square(0, 100, 46), 1);
    ClearMask(0);
    ASSERT_TRUE(host::adm::Drag(Display(), {6, 6}, {-50, -70}));
    EXPECT_EQ(Count(0, 1), 3 * 3);
    EXPECT_EQ(Square(0, 0, 0), 1);
    // A release away from the last move paints the rectangle that was drawn, from the press to
    // the last move, not to the release.
    ClearMask(0);
    ASSERT_TRUE(host::adm::Press(Display(), ADMPoint{30, 15}));
    ASSERT_TRUE(host::adm::MoveMouse(Display(), ADMPoint{60, 30}));
    ASSERT_TRUE(host::adm::Release(Display(), ADMPoint{90, 45}));
    winlite::PumpMessages();
    EXPECT_EQ(Count(0, 1), 11 * 6);
    EXPECT_EQ(Square(0, 10, 5), 1);
    EXPECT_EQ(Square(0, 20, 10), 1);
    EXPECT_EQ(Square(0, 21, 10), 0);
    EXPECT_EQ(Square(0, 20, 11), 0);
    // A painted stroke switches its channel's track on in the waveform view.
    g.adm.item->SetBooleanValue(ItemRef(kItemTrack1), false);
    ASSERT_TRUE(host::adm::Click(Display(), ADMPoint{3, 3}));
    EXPECT_TRUE(g.adm.item->GetBooleanValue(ItemRef(kItemTrack1)));
}

TEST_F(SpectrumDisplayTest, APaintedAreaRecomputesTheChannelAndTheWaveformView)
{
    GlobalData& g = *gData;
    const int32_t frames = Frames();
    ASSERT_GT(frames, 10);
    // The low bands over every level: the band values cover part of each column.
    ASSERT_TRUE(host::adm::Drag(Display(), {0, 0}, {60, 149}));
    winlite::PumpMessages();
    const ChannelSettings& ch = g.channels[0];
    EXPECT_EQ(ch.cellCount, 21);
    EXPECT_EQ(ch.areaCount[kGroupPositive], 21 * kLevels);
    const UnalignedFloat* positive = Stage(0, kStagePositive);
    float largest = 0.0f;
    for (int32_t f = 0; f < frames; ++f) {
        largest = std::max(largest, static_cast<float>(positive[f]));
        ASSERT_LE(positive[f], 1.0f) << f;
    }
    EXPECT_GT(largest, 0.0f);
    // The other channels keep their empty masks and outputs.
    EXPECT_EQ(Count(1, 1), 0);
    EXPECT_EQ(Stage(1, kStageOutput)[frames / 2], 0.0f);
}

TEST_F(SpectrumDisplayTest, AChannelSwitchDuringADragPaintsTheChannelActiveAtTheRelease)
{
    GlobalData& g = *gData;
    ASSERT_TRUE(host::adm::Press(Display(), {30, 30}));
    ASSERT_TRUE(host::adm::MoveMouse(Display(), {45, 45}));
    g.activeChannel = 1;
    ASSERT_TRUE(host::adm::Release(Display(), {60, 60}));
    winlite::PumpMessages();
    EXPECT_EQ(Count(0, 1), 0);
    // The rectangle drawn, to the last move.
    EXPECT_EQ(Count(1, 1), 6 * 6);
    EXPECT_EQ(g.channels[1].cellCount, 6);
    EXPECT_TRUE(g.adm.item->GetBooleanValue(ItemRef(kItemTrack2)));
}

TEST_F(SpectrumDisplayTest, AMaskOfMoreRunsThanTheCellListHoldsKeepsTheFirst3000)
{
    GlobalData& g = *gData;
    g.channels[0].manualRange = 1;
    // Every row across the whole display, positive and negative in turn: 6400 runs.
    for (int r = 0; r < kLevels; ++r) {
        const int y = 3 * r + 1;
        ASSERT_TRUE(host::adm::Drag(Display(), {0, y}, {383, y}, 2,
                                    r % 2 ? Button::Middle : Button::Left));
    }
    winlite::PumpMessages();
    EXPECT_EQ(Count(0, 1), kBands * kLevels / 2);
    EXPECT_EQ(Count(0, 2), kBands * kLevels / 2);
    EXPECT_EQ(g.channels[0].cellCount, kMaxCells);
    EXPECT_EQ(g.channels[0].areaCount[kGroupPositive] + g.channels[0].areaCount[kGroupNegative],
              kMaxCells);
    // The picture shows the whole mask, the runs beyond the list too: in column 126, row 2 from
    // the top is positive and row 3 negative.
    EXPECT_EQ(At(379, 7), kWhite);
    EXPECT_EQ(At(379, 10), kBlack);
    g.channels[0].manualRange = 0;
}

TEST_F(SpectrumDisplayTest, ASecondLoadShowsTheClearedMask)
{
    ASSERT_TRUE(host::adm::Drag(Display(), {0, 0}, {60, 60}));
    winlite::PumpMessages();
    ASSERT_EQ(At(1 + 3 * 5, 1 + 3 * 5), kWhite);
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
    ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
    ASSERT_EQ(gData->soundReady, 1);
    EXPECT_EQ(Count(0, 1), 0);
    EXPECT_NE(At(1 + 3 * 5, 1 + 3 * 5), kWhite);
}

TEST_F(SpectrumDisplayTest, ThePaintIsRefusedWhileNoSoundIsReady)
{
    GlobalData& g = *gData;
    g.soundReady = 0;
    ASSERT_TRUE(host::adm::Drag(Display(), {0, 0}, {90, 90}));
    ASSERT_TRUE(host::adm::Click(Display(), ADMPoint{10, 10}));
    EXPECT_EQ(Count(0, 1), 0);
    EXPECT_EQ(g.spectrumDragging, 0);
    g.soundReady = 1;
}

// The bars of frame 4: band b holds the value that gives a bar of level 10 * b pixels for the
// first ten bands.
class SpectrumBarsTest : public SpectrumDisplayTest {
protected:
    static constexpr int32_t kFrame = 4;

    void SetBand(int32_t band, int32_t level)
    {
        GlobalData& g = *gData;
        float* row = g.analysis.spectrumPlanes[kPlaneMixed] + kFrame * kBands;
        row[band] = static_cast<float>(level) * 150.0f / g.channelGain[0];
    }

    void SetUp() override
    {
        SpectrumDisplayTest::SetUp();
        GlobalData& g = *gData;
        ASSERT_EQ(g.channels[0].input, kInputMixed);
        std::fill_n(g.analysis.spectrumPlanes[kPlaneMixed] + kFrame * kBands, kBands, 0.0f);
        for (int32_t b = 0; b < 10; ++b) {
            SetBand(b, 10 * b);
        }
        SetBand(20, 500);  // taller than the display
        g.currentFrame.store(kFrame);
    }

    static COLORREF Inverse(COLORREF c) { return ~c & 0x00FFFFFFu; }
};

TEST_F(SpectrumBarsTest, PausedBarsShowTheCurrentFrameExactly)
{
    GlobalData& g = *gData;
    struct Probe {
        int x, y;
        bool inverted;
    } const probes[] = {
        {16, 100, true},  {16, 99, false},  // band 5, level 50: rows 100 to 147
        {16, 147, true},  {16, 148, false},
        {4, 140, true},   {4, 139, false},  // band 1, level 10
        {1, 147, false},                    // band 0, level 0: no bar
        {61, 2, true},    {61, 1, false},   // band 20 is held inside the display
        {31, 140, false},                   // band 10, level 0
    };
    // Stopped: no bars, the picture alone.
    Repaint(kItemSpectrum);
    COLORREF picture[std::size(probes)];
    for (size_t i = 0; i < std::size(probes); ++i) {
        picture[i] = At(probes[i].x, probes[i].y);
    }
    g.transportState.store(kTransportPaused);
    for (int paint = 0; paint < 2; ++paint) {  // paused bars do not fall
        Repaint(kItemSpectrum);
        for (size_t i = 0; i < std::size(probes); ++i) {
            const Probe& p = probes[i];
            EXPECT_EQ(At(p.x, p.y), p.inverted ? Inverse(picture[i]) : picture[i])
                << p.x << "," << p.y;
        }
    }
    g.transportState.store(kTransportStopped);
}

TEST_F(SpectrumBarsTest, PlayingBarsLeavePeaksThatFallFivePixelsAPaint)
{
    GlobalData& g = *gData;
    Repaint(kItemSpectrum);
    const COLORREF at95 = At(16, 95);
    const COLORREF at100 = At(16, 100);
    const COLORREF at105 = At(16, 105);
    std::fill_n(g.peakLevel, kBands, 0);
    g.transportState.store(kTransportPlaying);
    Repaint(kItemSpectrum);
    EXPECT_EQ(g.peakLevel[5], 50);
    EXPECT_EQ(g.peakLevel[20], 148);
    EXPECT_EQ(At(16, 100), Inverse(at100));
    // The band drops to nothing: its peak falls 5 a paint, down to 0.
    SetBand(5, 0);
    Repaint(kItemSpectrum);
    EXPECT_EQ(g.peakLevel[5], 45);
    EXPECT_EQ(At(16, 105), Inverse(at105));
    EXPECT_EQ(At(16, 100), at100);
    for (int i = 0; i < 12; ++i) {
        Repaint(kItemSpectrum);
    }
    EXPECT_EQ(g.peakLevel[5], 0);
    EXPECT_EQ(At(16, 105), at105);
    // A rise takes the peak straight up.
    SetBand(5, 55);
    Repaint(kItemSpectrum);
    EXPECT_EQ(g.peakLevel[5], 55);
    EXPECT_EQ(At(16, 95), Inverse(at95));
    g.transportState.store(kTransportStopped);
}

}  // namespace
}  // namespace plugin_test
