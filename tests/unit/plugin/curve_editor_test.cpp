// The fade-in and fall-off curve editors: the curve's rows, its mirroring, the grid lines and the
// handles in their pictures, the point each press or drag sets, and the fall-off and fade-in of
// the channel that an edited curve gives.
#include <algorithm>

#include "plugin/analysis/channel.h"
#include "plugin/dialog/channel_panel.h"
#include "tests/unit/plugin/loaded_views_fixture.h"

namespace plugin_test {
namespace {

constexpr COLORREF kTrackColour = RGB(235, 251, 30);       // channel 1
constexpr COLORREF kTrackColourDark = RGB(117, 126, 15);   // beside the keyframe output
constexpr COLORREF kGrid = RGB(20, 20, 20);
constexpr COLORREF kHandleWhite = kWhite;
constexpr COLORREF kHandleGrey = RGB(192, 192, 192);
constexpr COLORREF kEdgeHandleRed = RGB(128, 0, 0);

class CurveEditorTest : public LoadedViewTest {
protected:
    void SetUp() override
    {
        LoadedViewTest::SetUp();
        ShowChannelControl(false);
        Redraw();
    }

    static void Redraw()
    {
        gData->fallOff.curveNeedsRender = 1;
        gData->fadeIn.curveNeedsRender = 1;
        gData->adm.item->Invalidate(gData->dialogs.item[kItemFallOffEditor]);
        gData->adm.item->Invalidate(gData->dialogs.item[kItemFadeInEditor]);
        winlite::PumpMessages();
    }

    // The editor's column for curve position d: mirrored for the fade-in.
    static int X(int32_t id, int d) { return id == kItemFadeInEditor ? 192 - d : d; }
};

TEST_F(CurveEditorTest, TheStraightRampIsDrawnFromTheCurvesStartSideWithItsGridAndHandles)
{
    EXPECT_EQ(gData->fallOff.width, 192);
    EXPECT_EQ(gData->fallOff.height, 122);
    EXPECT_EQ(gData->fallOff.curveWidth, 172);
    for (int32_t id : {kItemFallOffEditor, kItemFadeInEditor}) {
        SCOPED_TRACE(id);
        // Position 86 is curve step 50: row trunc(122 * 50 / 99) = 61; position 85 lies on row 60,
        // so column 86 and the one after it are drawn from row 59 to 61.
        for (int y : {59, 60, 61}) {
            EXPECT_EQ(Pixel(id, X(id, 86), y), kTrackColour) << y;
            EXPECT_EQ(Pixel(id, X(id, 87), y), kTrackColour) << y;
        }
        EXPECT_EQ(Pixel(id, X(id, 86), 62), kBlack);
        EXPECT_EQ(Pixel(id, X(id, 86), 58), kBlack);
        // The grid line of control point 1 at trunc(34.4) = 34 (the fade-in's at trunc(157.6)).
        EXPECT_EQ(Pixel(id, id == kItemFadeInEditor ? 157 : 34, 100), kGrid);
        // Its handle, 210, is centred on the line at the point's row 25.
        const int left = id == kItemFadeInEditor ? 192 - 36 : 32;
        EXPECT_EQ(Pixel(id, left + 1, 19), kHandleWhite);
        EXPECT_EQ(Pixel(id, left + 2, 25), kHandleGrey);
        // 212 at the left edge and 211 at the right: the start point (row 8) on the side the
        // curve begins from, the end point (row 113) on the other.
        const int startRow = 8;
        const int endRow = 113;
        const bool fadeIn = id == kItemFadeInEditor;
        EXPECT_EQ(Pixel(id, 3, fadeIn ? endRow : startRow), kEdgeHandleRed);
        EXPECT_EQ(Pixel(id, 188, fadeIn ? startRow : endRow), kEdgeHandleRed);
        // The sunken edge.
        EXPECT_EQ(Pixel(id, 0, 60), RGB(128, 128, 128));
        EXPECT_EQ(Pixel(id, 191, 60), kWhite);
    }
}

TEST_F(CurveEditorTest, TheCurveTakesTheDarkShadeBesideTheKeyframeOutputAndTheCaptionIsWhite)
{
    gData->adm.item->SetBooleanValue(ItemRef(kItemShowKeyframeOut), true);
    Redraw();
    EXPECT_EQ(Pixel(kItemFallOffEditor, 86, 61), kTrackColourDark);
    EXPECT_EQ(Pixel(kItemFadeInEditor, 106, 61), kTrackColourDark);
    gData->adm.item->SetBooleanValue(ItemRef(kItemShowKeyframeOut), false);
    // The caption is white text at the top right, in (width - 104, 5, width - 5, 25).
    for (int32_t id : {kItemFallOffEditor, kItemFadeInEditor}) {
        int white = 0;
        for (int x = 88; x < 187; ++x) {
            for (int y = 5; y < 25; ++y) {
                white += Pixel(id, x, y) == kWhite;
            }
        }
        EXPECT_GT(white, 10) << id;
    }
}

struct PressCase {
    int32_t editor;
    ADMPoint from;
    ADMPoint to;  // where the drag ends; the same point for a press alone
    int32_t point;
    int32_t y;
};

// Five control points 34.4 pixels apart; the end point owns the 20 columns past the curve.
const PressCase kPresses[] = {
    {kItemFallOffEditor, {5, 40}, {5, 40}, 0, 40},      // left of point 1: the start point
    {kItemFallOffEditor, {50, 30}, {50, 30}, 1, 30},    // 1.95: nearer point 1
    {kItemFallOffEditor, {52, 30}, {52, 30}, 2, 30},    // 2.01: nearer point 2
    {kItemFallOffEditor, {172, 50}, {172, 50}, 5, 50},  // the curve's last column
    {kItemFallOffEditor, {173, 50}, {173, 50}, 6, 50},  // past the curve: the end point
    {kItemFallOffEditor, {190, 0}, {190, 0}, 6, 0},
    {kItemFallOffEditor, {50, 30}, {50, -40}, 1, 0},    // dragged above the editor
    {kItemFallOffEditor, {50, 30}, {50, 400}, 1, 122},  // and below it
    {kItemFallOffEditor, {50, 30}, {60, 400}, 2, 122},  // ending in point 2's column
    {kItemFallOffEditor, {100, 30}, {-60, 30}, 0, 30},  // out to the left: the start point
    {kItemFadeInEditor, {142, 30}, {142, 30}, 1, 30},   // mirrored: 50 from the right
    {kItemFadeInEditor, {187, 40}, {187, 40}, 0, 40},
    {kItemFadeInEditor, {19, 50}, {19, 50}, 6, 50},
    {kItemFadeInEditor, {100, 30}, {400, 70}, 0, 70},   // out to the right: the start point
};

TEST_F(CurveEditorTest, APressOrDragSetsThePointOfTheColumnUnderTheMouse)
{
    GlobalData& g = *gData;
    for (const PressCase& c : kPresses) {
        SCOPED_TRACE(testing::Message() << c.editor << " " << c.from.x << "," << c.from.y << " to "
                                        << c.to.x << "," << c.to.y);
        CurveEditorState& curve = c.editor == kItemFadeInEditor ? g.fadeIn : g.fallOff;
        ResetCurve(0, curve);
        const float before = curve.curve[0][50];
        if (c.from.x == c.to.x && c.from.y == c.to.y) {
            ASSERT_TRUE(host::adm::Click(ItemRef(c.editor), c.from));
        } else {
            ASSERT_TRUE(host::adm::Drag(ItemRef(c.editor), c.from, c.to));
        }
        winlite::PumpMessages();
        EXPECT_EQ(curve.pointY[0][c.point], c.y);
        EXPECT_FLOAT_EQ(curve.pointLevel[0][c.point], c.y / 122.0f);
        EXPECT_EQ(curve.curveNeedsRender, 0);  // redrawn by the pending paints
        // The smooth curve was rebuilt from the points: it is no longer the straight ramp.
        EXPECT_NE(curve.curve[0][50], before);
    }
    // Only channel 1's points moved.
    EXPECT_EQ(g.fallOff.pointY[1][1], 25);
    // The picture shows the moved handle: point 1 of the fall-off at row 0.
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemFallOffEditor), ADMPoint{34, 60}));
    EXPECT_EQ(Pixel(kItemFallOffEditor, 33, 54), kHandleWhite);
    EXPECT_EQ(Pixel(kItemFallOffEditor, 34, 60), kHandleGrey);
    // A reset brings back the straight ramp and its picture.
    ResetCurve(0, g.fallOff);
    Redraw();
    EXPECT_EQ(Pixel(kItemFallOffEditor, 86, 61), kTrackColour);
    EXPECT_EQ(Pixel(kItemFallOffEditor, 33, 19), kHandleWhite);
}

TEST_F(CurveEditorTest, CurvesOfTwoAndTenPointsSpreadTheirHandles)
{
    GlobalData& g = *gData;
    for (int32_t n : {2, 10}) {
        SCOPED_TRACE(n);
        SetCurvePointCount(n, 0, g.fallOff);
        ResetCurve(0, g.fallOff);
        Redraw();
        const float s = 172.0f / static_cast<float>(n);
        for (int32_t d = 1; d <= n; ++d) {
            const int x = static_cast<int>(static_cast<float>(d) * s);
            const int row = g.fallOff.pointY[0][d];
            EXPECT_EQ(Pixel(kItemFallOffEditor, x - 1, row - 6), kHandleWhite) << d;
        }
        // The last control point's column is the curve's end; past it lies the end point.
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemFallOffEditor), ADMPoint{180, 12}));
        EXPECT_EQ(g.fallOff.pointY[0][n + 1], 12);
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemFallOffEditor), ADMPoint{170, 12}));
        EXPECT_EQ(g.fallOff.pointY[0][n], 12);
    }
}

// A lone peak of 1 at frame 10 in channel 1's positive sum, the full range, a curve length of 20.
class CurveShapeTest : public CurveEditorTest {
protected:
    void SetUp() override
    {
        CurveEditorTest::SetUp();
        GlobalData& g = *gData;
        ASSERT_GT(Frames(), 40);
        g.channels[0].manualRange = 1;
        g.positiveMeter.topLevel[0] = 1.0f;
        g.positiveMeter.bottomLevel[0] = 0.0f;
        g.positiveMeter.levelSpan[0] = 1.0f;
        UnalignedFloat* positive = g.analysis.trackValues[0][kStagePositive];
        UnalignedFloat* negative = g.analysis.trackValues[0][kStageNegative];
        for (int32_t f = 0; f <= Frames(); ++f) {
            positive[f] = f == kPeak ? 1.0f : 0.0f;
            negative[f] = 0.0f;
        }
        g.fallOff.curveLength[0] = g.fadeIn.curveLength[0] = 20;
    }

    // Every point of the editor's curve pressed to one row: the start and control points to
    // `row`, the end point to `endRow`.
    void PressAllPoints(int32_t editor, int row, int endRow) const
    {
        for (int32_t k = 0; k <= 5; ++k) {
            const int u = static_cast<int>(static_cast<float>(k) * 34.4f);
            const int x = editor == kItemFadeInEditor ? 192 - u : u;
            ASSERT_TRUE(host::adm::Click(ItemRef(editor), ADMPoint{x, row}));
        }
        ASSERT_TRUE(host::adm::Click(ItemRef(editor), ADMPoint{editor == kItemFadeInEditor ? 8 : 184,
                                                                endRow}));
    }

    float Out(int32_t f) const { return Stage(0, kStageOutput)[f]; }

    static constexpr int32_t kPeak = 10;
};

TEST_F(CurveShapeTest, AFlatFallOffCurveHoldsEachPeakForTheCurvesLength)
{
    GlobalData& g = *gData;
    g.fallOff.curveEnabled[0] = 1;
    ShapeChannel(0);
    // The straight ramp: frame 10 + 10 is at half the peak.
    EXPECT_NEAR(Out(kPeak + 10), 0.5f, 0.01f);
    // The curve pressed flat against the top: no fall at all until the curve ends at count 20.
    PressAllPoints(kItemFallOffEditor, 0, 122);
    for (int32_t k = 0; k < kCurveSteps; ++k) {
        ASSERT_EQ(g.fallOff.curve[0][k], 0.0f) << k;
    }
    for (int32_t f = kPeak; f < kPeak + 20; ++f) {
        EXPECT_EQ(Out(f), 1.0f) << f;
    }
    EXPECT_EQ(Out(kPeak + 20), 0.0f);
    EXPECT_EQ(Out(kPeak - 1), 0.0f);  // the fade-in is off
}

TEST_F(CurveShapeTest, AFlatFadeInCurveRaisesTheFramesBeforeAPeak)
{
    GlobalData& g = *gData;
    g.fadeIn.curveEnabled[0] = 1;
    ShapeChannel(0);
    // The straight ramp rises ahead of the peak: five frames before it, 1 - 25 / 100.
    EXPECT_NEAR(Out(kPeak - 5), 0.75f, 0.01f);
    PressAllPoints(kItemFadeInEditor, 0, 122);
    // Flat: full from frame 2 (the walk stops above frame 1) up to the peak.
    for (int32_t f = 2; f <= kPeak; ++f) {
        EXPECT_EQ(Out(f), 1.0f) << f;
    }
    EXPECT_EQ(Out(kPeak + 1), 0.0f);
}

}  // namespace
}  // namespace plugin_test
