// The two-thumb range bar, as the source span bar: thumb and range drags with their limits, the
// change procedure on every move and on the release, and the bar's picture.
#include <string>
#include <vector>

#include "plugin/views/glyphs.h"
#include "plugin/views/range_bar.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

int gChanges = 0;
void CountChange(RangeBar*) { ++gChanges; }

class RangeBarTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        gChanges = 0;
    }

    static RangeBar& Bar() { return gData->spanBar; }
    ADMItemRef BarItem() const { return ItemRef(kItemSpanBar); }

    void Place(int32_t low, int32_t high)
    {
        Bar().low = low;
        Bar().high = high;
        Bar().followsLayer = 1;
    }

    // The bar's pixel at (x, y) as the window shows it after the pending paints.
    COLORREF Pixel(int x, int y) const
    {
        winlite::PumpMessages();
        HWND window = gData->adm.item->GetWindowRef(BarItem());
        HDC dc = GetDC(window);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return pixel;
    }
};

TEST_F(RangeBarTest, InitPutsTheThumbsAtTheEndsOfTheScale)
{
    // The span bar is 288 pixels wide; the thumbs take 15 of them.
    EXPECT_EQ(Bar().max, 273);
    EXPECT_EQ(Bar().low, 0);
    EXPECT_EQ(Bar().high, 273);
    EXPECT_EQ(Bar().dragMode, 0);
    EXPECT_EQ(Bar().liveUpdate, 0);
}

struct DragCase {
    const char* what;
    ADMPoint from;
    ADMPoint to;
    int32_t low;  // after the drag, from low 50, high 100
    int32_t high;
    bool dragged;  // the press took hold of a thumb or the span
};

const DragCase kDrags[] = {
    {"left thumb", {52, 8}, {72, 8}, 70, 100, true},
    {"left thumb onto the right one", {52, 8}, {200, 8}, 99, 100, true},
    {"left thumb past the start", {52, 8}, {-20, 8}, 0, 100, true},
    {"right thumb", {110, 8}, {130, 8}, 50, 120, true},
    {"right thumb onto the left one", {110, 8}, {20, 8}, 50, 51, true},
    {"right thumb past the end", {110, 8}, {400, 8}, 50, 273, true},
    {"range", {80, 8}, {100, 8}, 70, 120, true},
    {"range past the end keeps its width", {80, 8}, {400, 8}, 223, 273, true},
    {"range past the start keeps its width", {80, 8}, {-100, 8}, 0, 50, true},
    {"range, lowest row of the trough", {80, 12}, {100, 12}, 70, 120, true},
    {"range, top rows are not the trough", {80, 3}, {100, 3}, 50, 100, false},
    {"range, bottom rows are not the trough", {80, 13}, {100, 13}, 50, 100, false},
    {"outside the thumbs and the span", {200, 8}, {240, 8}, 50, 100, false},
};

TEST_F(RangeBarTest, DragsMoveThumbsOrTheRangeWithinTheScale)
{
    for (const DragCase& c : kDrags) {
        SCOPED_TRACE(c.what);
        Place(50, 100);
        ASSERT_TRUE(host::adm::Drag(BarItem(), c.from, c.to));
        EXPECT_EQ(Bar().low, c.low);
        EXPECT_EQ(Bar().high, c.high);
        EXPECT_EQ(Bar().dragMode, 0);
        // A drag is the user's own span: the bar no longer follows the layer.
        EXPECT_EQ(Bar().followsLayer, c.dragged ? 0 : 1);
    }
}

TEST_F(RangeBarTest, EveryMoveAndTheReleaseCallTheChangeProcedure)
{
    Bar().changeProc = CountChange;
    const int kSteps = 5;
    struct {
        ADMPoint from;
        uint8_t liveUpdate;
        int changes;
    } const cases[] = {
        {{52, 8}, 0, kSteps + 1},       // thumb drag
        {{80, 8}, 0, kSteps + 1},       // range drag
        {{80, 8}, 1, 2 * kSteps + 1},   // range drag with live update: once more per move
        {{52, 8}, 1, kSteps + 1},       // live update is for range drags only
        {{200, 8}, 0, kSteps + 1},      // a press that took hold of nothing
    };
    for (const auto& c : cases) {
        Place(50, 100);
        Bar().liveUpdate = c.liveUpdate;
        gChanges = 0;
        ASSERT_TRUE(host::adm::Drag(BarItem(), c.from, {c.from.x + 10, c.from.y}, kSteps));
        EXPECT_EQ(gChanges, c.changes) << c.from.x << " live " << int{c.liveUpdate};
    }
    // A click is a press and a release: one call.
    gChanges = 0;
    ASSERT_TRUE(host::adm::Click(BarItem(), ADMPoint{80, 8}));
    EXPECT_EQ(gChanges, 1);
}

TEST_F(RangeBarTest, TheBarShowsTheSpanInBlackBetweenItsThumbs)
{
    Place(50, 100);
    gData->adm.item->Invalidate(BarItem());
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(Pixel(80, 8), black);   // the span
    EXPECT_EQ(Pixel(59, 5), black);   // its first row, right of the left thumb
    EXPECT_EQ(Pixel(106, 10), black);  // its last column and row
    EXPECT_EQ(Pixel(80, 4), RGB(128, 128, 128));  // the trough's frame
    EXPECT_EQ(Pixel(200, 8), white);  // the trough beyond the right thumb
    EXPECT_EQ(Pixel(30, 8), white);   // and before the left one
    EXPECT_EQ(Pixel(2, 1), GetSysColor(COLOR_BTNFACE));  // beside the left thumb's slant
    // The thumbs are drawn without their olive background.
    for (int x = 50; x < 57 + 9; ++x) {
        for (int y = 0; y < 16; ++y) {
            EXPECT_NE(Pixel(x, y), RGB(128, 128, 0)) << x << "," << y;
        }
    }
    // A drag redraws the bar at the new span.
    ASSERT_TRUE(host::adm::Drag(BarItem(), {80, 8}, {180, 8}));
    EXPECT_EQ(Pixel(80, 8), white);
    EXPECT_EQ(Pixel(180, 8), black);
}

// A glyph of three pixels, key colour, black and another colour, drawn over grey in every mode.
TEST_F(RangeBarTest, DrawGlyphSkipsTheKeyAndRecoloursBlackByMode)
{
    constexpr COLORREF kGrey = RGB(119, 119, 119);
    constexpr COLORREF kOther = RGB(18, 52, 86);
    HWND window = gData->adm.item->GetWindowRef(BarItem());
    HDC windowDc = GetDC(window);
    HDC glyphDc = CreateCompatibleDC(windowDc);
    HBITMAP glyph = CreateCompatibleBitmap(windowDc, 3, 1);
    HGDIOBJ before = SelectObject(glyphDc, glyph);
    SetPixel(glyphDc, 0, 0, kGlyphKeyColour);
    SetPixel(glyphDc, 1, 0, RGB(0, 0, 0));
    SetPixel(glyphDc, 2, 0, kOther);
    SelectObject(glyphDc, before);
    HDC targetDc = CreateCompatibleDC(windowDc);
    HBITMAP target = CreateCompatibleBitmap(windowDc, 4, 2);
    SelectObject(targetDc, target);

    const COLORREF* colours = gData->trackColours;
    struct {
        int32_t mode;
        bool keyframeOut;
        COLORREF black;  // what the black pixel becomes; kGrey: nothing is drawn
    } const cases[] = {
        {kGlyphCopy, false, RGB(0, 0, 0)}, {kGlyphDisabled, false, RGB(255, 255, 255)},
        {0, false, colours[0]},            {3, false, colours[6]},
        {2, true, colours[5]},             {1, true, colours[3]},
        {6, false, kGrey},                 {-1, false, kGrey},
    };
    for (const auto& c : cases) {
        gData->adm.item->SetBooleanValue(ItemRef(kItemShowKeyframeOut), c.keyframeOut);
        for (int x = 0; x < 4; ++x) {
            SetPixel(targetDc, x, 1, kGrey);
        }
        DrawGlyph(glyph, targetDc, 1, 1, c.mode);
        EXPECT_EQ(GetPixel(targetDc, 1, 1), kGrey) << c.mode;  // the key colour is never drawn
        EXPECT_EQ(GetPixel(targetDc, 2, 1), c.black) << c.mode;
        EXPECT_EQ(GetPixel(targetDc, 3, 1), c.black == kGrey ? kGrey : kOther) << c.mode;
    }
    DeleteDC(targetDc);
    DeleteObject(target);
    DeleteDC(glyphDc);
    DeleteObject(glyph);
    ReleaseDC(window, windowDc);
}

}  // namespace
}  // namespace plugin_test
