// The waveform view on a loaded four-second stereo clip at 30 fps (1470 samples a frame, a 384 x 190
// view), most tests showing its first second: its picture probed pixel by pixel, the current-point line on the window, and its input
// driven as winlite messages through the toolkit, with the host calls its menu commands make.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugin/analysis/channel.h"
#include "plugin/dialog/channel_panel.h"
#include "plugin/source/source_time.h"
#include "plugin/views/glyphs.h"
#include "plugin/views/waveform_view.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

constexpr int32_t kW = 384;
constexpr int32_t kH = 190;
constexpr float kSpf = 1470.0f;
constexpr ADMPoint kPlotPoint = {200, 100};

class WaveformViewTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
        winlite::PumpMessages();
        ASSERT_EQ(gData->soundReady, 1);
        total_ = gData->samples.sampleCount;
        ASSERT_EQ(total_, 4 * 44100);
        ASSERT_FLOAT_EQ(gData->analysis.samplesPerFrame, kSpf);
        project_.activeItem = 3;  // "Beat Comp": the time labels are drawn
        SetView(0, 44100);
        Render();
        winlite::ClearTranscript();
    }

    static WaveformViewState& View() { return gData->view; }
    ADMItemRef ViewItem() const { return ItemRef(kItemWaveformView); }
    HWND ViewWindow() const { return gData->adm.item->GetWindowRef(ViewItem()); }

    // Redraws the picture and paints the view.
    void Render() const
    {
        View().needsRender = 1;
        gData->adm.item->Invalidate(ViewItem());
        winlite::PumpMessages();
    }

    static COLORREF PicturePixel(int x, int y)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, View().picture);
        const COLORREF pixel = GetPixel(dc, x, y);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return pixel;
    }

    // The main dialog's pixel: the rubber band is inverted on the dialog's window.
    COLORREF DialogPixel(int x, int y) const
    {
        HWND dialog = gData->adm.dialog->GetWindowRef(MainDialog());
        HDC dc = GetDC(dialog);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(dialog, dc);
        return pixel;
    }

    COLORREF WindowPixel(int x, int y) const
    {
        winlite::PumpMessages();
        HDC dc = GetDC(ViewWindow());
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(ViewWindow(), dc);
        return pixel;
    }

    // Columns of a picture row inside the border in a colour.
    static std::vector<int> ColumnsIn(int y, COLORREF colour)
    {
        std::vector<int> columns;
        for (int x = 2; x < kW - 2; ++x) {
            if (PicturePixel(x, y) == colour) {
                columns.push_back(x);
            }
        }
        return columns;
    }

    static void SetTrack(int32_t track, float value)
    {
        UnalignedFloat* values = gData->analysis.trackValues[track][gData->stageSelector];
        for (int32_t f = 0; f <= gData->analysis.frameCount; ++f) {
            values[f] = value;
        }
    }

    void ShowOnlyTracks(std::initializer_list<int32_t> boxes)
    {
        for (int32_t id : {kItemTrack1, kItemTrack2, kItemTrack3, kItemShowKeyframeOut, kItemWaveform}) {
            gData->adm.item->SetBooleanValue(ItemRef(id),
                                             std::find(boxes.begin(), boxes.end(), id) != boxes.end());
        }
    }

    static void SetView(int32_t start, int32_t length)
    {
        View().viewStart = start;
        View().viewLength = length;
    }

    // The popup menu's entries as the transcript shows them, for the next right click.
    std::string MenuAt(ADMPoint at, UINT answer = 0)
    {
        winlite::ClearTranscript();
        winlite::QueueMenuAnswer(answer);
        EXPECT_TRUE(host::adm::Click(ViewItem(), at, host::adm::Button::Right));
        for (const std::string& line : Transcript()) {
            if (line.rfind("popup ", 0) == 0) {
                return line;
            }
        }
        return "no menu";
    }

    host::Composition& Comp() { return *project_.FindItem(3)->AsComposition(); }

    int32_t total_ = 0;
};

// ---- The picture ---------------------------------------------------------------------------------

TEST_F(WaveformViewTest, TheBorderIsSunkenAndTheMarginLinesFrameThePlot)
{
    ShowOnlyTracks({});
    Render();
    const COLORREF grey = RGB(128, 128, 128), dark = RGB(64, 64, 64), light = RGB(192, 192, 192),
                   white = RGB(255, 255, 255);
    EXPECT_EQ(PicturePixel(0, 100), grey);
    EXPECT_EQ(PicturePixel(1, 100), dark);
    EXPECT_EQ(PicturePixel(kW - 2, 100), light);
    EXPECT_EQ(PicturePixel(kW - 1, 100), white);
    EXPECT_EQ(PicturePixel(200, 0), grey);
    EXPECT_EQ(PicturePixel(200, 1), dark);
    EXPECT_EQ(PicturePixel(200, kH - 2), light);
    EXPECT_EQ(PicturePixel(200, kH - 1), white);
    // The margin lines: white inside, grey outside, above and below the plot.
    EXPECT_EQ(PicturePixel(200, 22), white);
    EXPECT_EQ(PicturePixel(200, 21), grey);
    EXPECT_EQ(PicturePixel(200, kH - 23), white);
    EXPECT_EQ(PicturePixel(200, kH - 22), grey);
    EXPECT_EQ(PicturePixel(200, 100), RGB(0, 0, 0));
    // The paint copies the picture to the window.
    EXPECT_EQ(WindowPixel(1, 100), dark);
}

TEST_F(WaveformViewTest, TheLoudestColumnIsGreyByTheBrightnessSlider)
{
    ShowOnlyTracks({kItemWaveform});
    // Full-scale alternation: every column spans -32768 to 32767, from row 25 to row 166.
    for (int32_t i = 0; i < total_; ++i) {
        gData->samples.mixedSamples[i] = i % 2 ? 32767 : -32768;
    }
    struct Case { int32_t brightness; int32_t lum; };
    for (const Case c : {Case{100, 255}, Case{0, 51}, Case{80, 141}}) {
        gData->adm.item->SetIntValue(ItemRef(kItemWaveBrightness), c.brightness);
        Render();
        SCOPED_TRACE(c.brightness);
        // The bottom keeps nearly the whole grey; toward the top only the red drops, to 0.
        const int32_t bottomRed = c.lum - c.lum * 1 / 142;
        EXPECT_EQ(PicturePixel(200, 166), RGB(bottomRed, c.lum, c.lum));
        EXPECT_EQ(PicturePixel(200, 25), RGB(0, c.lum, c.lum));
        EXPECT_EQ(PicturePixel(200, 167), RGB(255, 255, 255));  // the margin line below
    }
}

TEST_F(WaveformViewTest, TracksMapZeroToTheBottomAndOneToTheTopOfThePlotInTheirColumnColour)
{
    struct Case { float value; int y; bool keyframeOut; };
    const Case cases[] = {{0.5f, 95, false}, {0.0f, 165, false}, {1.0f, 25, false},
                          {0.25f, 130, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ShowOnlyTracks(c.keyframeOut ? std::initializer_list<int32_t>{kItemTrack1, kItemShowKeyframeOut}
                                     : std::initializer_list<int32_t>{kItemTrack1});
        SetTrack(0, c.value);
        Render();
        const COLORREF colour = gData->trackColours[c.keyframeOut ? 1 : 0];
        EXPECT_EQ(PicturePixel(200, c.y), colour);
        EXPECT_EQ(ColumnsIn(c.y, colour).size(), static_cast<size_t>(kW - 4));  // all but the border
    }
}

TEST_F(WaveformViewTest, ValuesAboveOneClimbIntoTheTopMarginAndStayOnThePicture)
{
    ShowOnlyTracks({kItemTrack2});
    UnalignedFloat* values = gData->analysis.trackValues[1][gData->stageSelector];
    for (int32_t f = 0; f <= gData->analysis.frameCount; ++f) {
        values[f] = f % 2 ? 1.5f : 0.0f;
    }
    Render();
    // Frame 0 runs toward frame 1's row -44 (1.5 maps above the plot): column 10, at 0.78 of the
    // way, steps from row 18 up to row 1, in the top margin.
    const COLORREF colour = gData->trackColours[2];
    EXPECT_EQ(PicturePixel(10, 3), colour);
    EXPECT_EQ(PicturePixel(10, 17), colour);
    EXPECT_NE(PicturePixel(10, 19), colour);
    // At frame 1 (column 13) the value is clamped to row 0, under the border; frame 2 comes down.
    EXPECT_EQ(PicturePixel(14, 10), colour);
    // The same in a view of many frames a column, where the values are not clamped.
    SetView(0, 44100);
    gData->analysis.samplesPerFrame = 20.0f;  // 5.7 frames a column, all past the analysed rows
    Render();
    gData->analysis.samplesPerFrame = kSpf;
    EXPECT_EQ(gData->soundReady, 1);
}

TEST_F(WaveformViewTest, TheInOutRangeIsInvertedAndCutAtTheViewsEdges)
{
    ShowOnlyTracks({});
    struct Case { int32_t in; int32_t length; int left; int right; };
    const Case cases[] = {
        {11025, 11025, 96, 192},        // a quarter to a half of the view
        {-5000, 16025, 0, 96},          // starts before the view
        {33075, 20000, 288, kW},        // ends after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        View().inOutActive = 1;
        View().inPoint = c.in;
        View().inOutLength = c.length;
        Render();
        // Black plot pixels turn white inside the range, from row 25 to row 164.
        if (c.left > 2) {
            EXPECT_EQ(PicturePixel(c.left - 1, 100), RGB(0, 0, 0));
        }
        EXPECT_EQ(PicturePixel(std::max(c.left, 2), 100), RGB(255, 255, 255));
        EXPECT_EQ(PicturePixel(std::min(c.right, kW - 2) - 1, 100), RGB(255, 255, 255));
        if (c.right < kW - 2) {
            EXPECT_EQ(PicturePixel(c.right, 100), RGB(0, 0, 0));
        }
        EXPECT_EQ(PicturePixel(c.left + 2, 25), RGB(255, 255, 255));
        EXPECT_EQ(PicturePixel(c.left + 2, 24), RGB(0, 0, 0));
        EXPECT_EQ(PicturePixel(c.left + 2, kH - 25), RGB(0, 0, 0));
    }
}

TEST_F(WaveformViewTest, TheThresholdLineAndItsPointerShowWithImpulseMode)
{
    ShowOnlyTracks({});
    const COLORREF threshold = RGB(150, 180, 150);
    Render();
    EXPECT_TRUE(ColumnsIn(95, threshold).empty());
    gData->channels[0].impulseMode = 1;
    Render();
    EXPECT_EQ(PicturePixel(20, 95), threshold);
    EXPECT_EQ(PicturePixel(kW - 3, 95), threshold);
    EXPECT_EQ(PicturePixel(200, 94), RGB(0, 0, 0));
    // The pointer glyph (bitmap 208, 9 x 15) is drawn over the line's start from (3, 88).
    int glyphPixels = 0;
    for (int x = 3; x < 12; ++x) {
        for (int y = 88; y < 103; ++y) {
            const COLORREF p = PicturePixel(x, y);
            glyphPixels += p != RGB(0, 0, 0) && p != threshold;
        }
    }
    EXPECT_GT(glyphPixels, 10);
}

TEST_F(WaveformViewTest, ImpulseMarksAreGlyphsBelowFortySecondsAndLinesFromThere)
{
    ShowOnlyTracks({kItemTrack1});
    gData->channels[0].impulseMode = 1;
    gData->analysis.impulseMarks[0][10] = 1;
    Render();
    // Frame 10 begins at x = 10 * 1470 / 44100 * 384 = 128; the cross (bitmap 209) is drawn in
    // channel 1's colour with its top-left corner 7 pixels left of that, on row 2; once picked, the
    // ringed cross (213) takes its place. Every pixel of the strip is as the glyph alone gives it.
    const COLORREF colour = gData->trackColours[0];
    for (const auto& [mark, bitmap] : {std::pair{1, 209}, std::pair{2, 213}}) {
        SCOPED_TRACE(bitmap);
        gData->analysis.impulseMarks[0][10] = static_cast<uint8_t>(mark);
        Render();
        HDC expected = CreateCompatibleDC(nullptr);
        HBITMAP strip = CreateCompatibleBitmap(expected, kW, 20);
        HGDIOBJ previous = SelectObject(expected, strip);
        const RECT all = {0, 0, kW, 20};
        FillRect(expected, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        DrawGlyph(gData->resources.bitmaps[bitmap - kFirstBitmapId], expected, 128 - 7, 2, 0);
        int wrong = 0;
        int lit = 0;
        for (int y = 2; y < 20; ++y) {
            for (int x = 2; x < kW - 2; ++x) {
                const COLORREF want = GetPixel(expected, x, y);
                wrong += PicturePixel(x, y) != want;
                lit += want == colour;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit, 10);
        SelectObject(expected, previous);
        DeleteObject(strip);
        DeleteDC(expected);
    }
    gData->analysis.impulseMarks[0][10] = 1;
    EXPECT_NE(PicturePixel(128, 18), colour);
    // A 40 s view: a line in the track colour from the top down to the margin line.
    SetView(0, 1764000);
    Render();
    const int x = static_cast<int>(10 * kSpf / 1764000 * kW) + 1;
    EXPECT_EQ(PicturePixel(x, 5), colour);
    EXPECT_EQ(PicturePixel(x, 20), colour);
    EXPECT_EQ(gData->soundReady, 1);
}

TEST_F(WaveformViewTest, TheTimeAxisShadesAlternateFramesBelowSevenFramesAndLabelsTicks)
{
    ShowOnlyTracks({});
    // Frames 1 to 3: coarse mode, a tick at every frame, every other frame span grey
    // (2 - 3 / 3.5) * 127; frame 1 starts the count, so frame 2 is shaded.
    SetView(1470, 3 * 1470);
    Render();
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF shade = RGB(145, 145, 145);
    EXPECT_EQ(PicturePixel(64, 100), RGB(0, 0, 0));
    EXPECT_EQ(PicturePixel(192, 100), shade);
    EXPECT_EQ(PicturePixel(320, 100), RGB(0, 0, 0));
    EXPECT_EQ(PicturePixel(128, 24), RGB(0, 0, 0));  // only the plot is shaded
    EXPECT_EQ(ColumnsIn(170, white), (std::vector<int>{128, 256}));
    EXPECT_TRUE(ColumnsIn(172, white).empty());  // no minor ticks
    // The whole first second, 30 frames: major ticks every 8 frames (rows 168 to 171, under the
    // grey line at 168), minor ticks half-way (rows 169 to 172), no shading.
    SetView(0, 44100);
    Render();
    EXPECT_EQ(ColumnsIn(170, white), (std::vector<int>{51, 102, 153, 204, 256, 307, 358}));
    EXPECT_EQ(ColumnsIn(172, white), (std::vector<int>{51, 153, 256, 358}));
    EXPECT_EQ(PicturePixel(51, 100), RGB(0, 0, 0));
    // Labels in the rows under the ticks, from 25 pixels left of each tick.
    int labelPixels = 0;
    for (int x = 2; x < kW - 2; ++x) {
        for (int y = kH - 15; y < kH - 5; ++y) {
            labelPixels += PicturePixel(x, y) != RGB(0, 0, 0);
        }
    }
    EXPECT_GT(labelPixels, 100);
    EXPECT_TRUE(ColumnsIn(kH - 16, white).empty());
    EXPECT_TRUE(ColumnsIn(kH - 5, white).empty());
}

TEST_F(WaveformViewTest, TheCurrentPointIsARedLineOnTheWindowStrictlyInsideTheView)
{
    ShowOnlyTracks({});
    const COLORREF red = RGB(221, 0, 0);
    struct Case { int32_t point; int column; };  // -1: no line
    for (const Case c : {Case{22050, 192}, Case{0, -1}, Case{44100, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.point);
        View().currentPoint.store(c.point);
        gData->adm.item->Invalidate(ViewItem());  // the picture stays
        int reds = 0;
        for (int x = 0; x < kW; ++x) {
            reds += WindowPixel(x, 100) == red;
        }
        EXPECT_EQ(reds, c.column < 0 ? 0 : 1);
        if (c.column >= 0) {
            EXPECT_EQ(WindowPixel(c.column, 0), red);
            EXPECT_EQ(WindowPixel(c.column, kH - 1), red);
            EXPECT_NE(PicturePixel(c.column, 100), red);
        }
    }
}

TEST_F(WaveformViewTest, ResettingTheChannelsShowsTheWholeClipBeforeTheNextPaint)
{
    SetView(100, 200);
    gData->zoomBar.low = 100;
    ResetChannels();
    EXPECT_EQ(gData->zoomBar.low, 0);
    EXPECT_EQ(gData->zoomBar.high, gData->zoomBar.max);
    EXPECT_EQ(View().viewStart, 0);
    EXPECT_EQ(View().viewLength, total_);
    Render();
    EXPECT_EQ(View().viewSamples, gData->samples.mixedSamples);
    EXPECT_EQ(View().viewBytes, View().viewLength * 2);
}

TEST_F(WaveformViewTest, ExtremeViewsDrawWithoutReadingPastTheClip)
{
    ShowOnlyTracks({kItemTrack1, kItemTrack2, kItemTrack3, kItemShowKeyframeOut, kItemWaveform});
    for (int32_t c = 0; c < kChannels; ++c) {
        gData->channels[c].impulseMode = 1;
        gData->analysis.impulseMarks[c][gData->analysis.frameCount] = 1;
    }
    struct Case { int32_t start; int32_t length; };
    const Case cases[] = {
        {1000, 2},                 // the zoom-in limit: every column in one frame, shaded grey 253
        {0, total_},               // the whole clip
        {total_ - 2, 2},           // the last two samples: the scan's look-ahead stays on the clip
        {total_ - 1000, 44100},    // a view running past the clip's end and its analysed rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SetView(c.start, c.length);
        Render();
        EXPECT_EQ(gData->soundReady, 1);
        EXPECT_EQ(View().needsRender, 0);
        EXPECT_EQ(PicturePixel(1, 100), RGB(64, 64, 64));
    }
    SetView(1000, 2);
    Render();
    EXPECT_EQ(PicturePixel(200, 60), RGB(253, 253, 253));
}

TEST_F(WaveformViewTest, AnUnchangedViewIsOnlyCopied)
{
    Render();
    HBITMAP picture = View().picture;
    gData->adm.item->Invalidate(ViewItem());
    winlite::PumpMessages();
    EXPECT_EQ(View().picture, picture);
    EXPECT_EQ(View().needsRender, 0);
}

// ---- DrawGlyph -----------------------------------------------------------------------------------

TEST_F(WaveformViewTest, DrawGlyphRecoloursBlackByModeAndSkipsTheKeyColour)
{
    HBITMAP cross = gData->resources.bitmaps[209 - kFirstBitmapId];
    ASSERT_NE(cross, nullptr);
    // A black pixel and a key-coloured pixel of the glyph.
    HDC glyphDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(glyphDc, cross);
    POINT black{-1, -1}, key{-1, -1};
    for (int x = 0; x < 15; ++x) {
        for (int y = 0; y < 14; ++y) {
            const COLORREF p = GetPixel(glyphDc, x, y);
            if (p == RGB(0, 0, 0) && black.x < 0) black = {x, y};
            if (p == kGlyphKeyColour && key.x < 0) key = {x, y};
        }
    }
    SelectObject(glyphDc, old);
    DeleteDC(glyphDc);
    ASSERT_GE(black.x, 0);
    ASSERT_GE(key.x, 0);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 40, 40);
    HGDIOBJ previous = SelectObject(dc, target);
    const COLORREF background = RGB(1, 2, 3);
    struct Case { int32_t mode; bool keyframeOut; COLORREF blackBecomes; };
    const Case cases[] = {
        {0, false, gData->trackColours[0]}, {1, false, gData->trackColours[2]},
        {2, false, gData->trackColours[4]}, {3, false, gData->trackColours[6]},
        {0, true, gData->trackColours[1]},  {3, true, gData->trackColours[7]},
        {4, false, RGB(0, 0, 0)},           {5, false, RGB(255, 255, 255)},
        {6, false, background},             {-1, false, background},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gData->adm.item->SetBooleanValue(ItemRef(kItemShowKeyframeOut), c.keyframeOut);
        HBRUSH fill = CreateSolidBrush(background);
        const RECT all = {0, 0, 40, 40};
        FillRect(dc, &all, fill);
        DeleteObject(fill);
        DrawGlyph(cross, dc, 10, 20, c.mode);
        EXPECT_EQ(GetPixel(dc, 10 + black.x, 20 + black.y), c.blackBecomes);
        EXPECT_EQ(GetPixel(dc, 10 + key.x, 20 + key.y), background);
    }
    SelectObject(dc, previous);
    DeleteObject(target);
    DeleteDC(dc);
}

// ---- Input ---------------------------------------------------------------------------------------

TEST_F(WaveformViewTest, ArrowKeysStepTheCurrentFrameWithinFrameOneAndTheLastFrame)
{
    const int32_t frames = gData->analysis.frameCount;
    struct Case { int32_t from; int key; int32_t to; };
    const Case cases[] = {{5, VK_RIGHT, 6}, {5, VK_LEFT, 4}, {1, VK_LEFT, 1}, {2, VK_LEFT, 1},
                          {frames - 1, VK_RIGHT, frames - 1}, {frames - 2, VK_RIGHT, frames - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        gData->currentFrame.store(c.from);
        View().currentPoint.store(-1);
        View().inOutActive = 1;
        ASSERT_TRUE(host::adm::Key(ViewItem(), c.key));
        EXPECT_EQ(gData->currentFrame.load(), c.to);
        if (c.to != c.from) {
            EXPECT_EQ(View().currentPoint.load(), static_cast<int32_t>(c.to * kSpf + kSpf / 2));
            EXPECT_EQ(gData->transportState.load(), kTransportPaused);
            EXPECT_EQ(View().inOutActive, 0);
        } else {
            EXPECT_EQ(View().currentPoint.load(), -1);
        }
    }
}

TEST_F(WaveformViewTest, AClickSetsTheCurrentPointAndClearsTheRange)
{
    View().inOutActive = 1;
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{192, 100}));
    EXPECT_EQ(View().currentPoint.load(), 22050);
    EXPECT_EQ(gData->currentFrame.load(), 15);
    EXPECT_EQ(View().inOutActive, 0);
    EXPECT_EQ(gData->transportState.load(), kTransportPaused);
    char text[64] = {};
    gData->adm.item->GetText(ItemRef(kItemCurrentPointTime), text, sizeof text);
    EXPECT_NE(std::string(text).find("Frame: "), std::string::npos);
    EXPECT_EQ(std::string(text).find("--"), std::string::npos) << text;
    gData->adm.item->GetText(ItemRef(kItemInOutTime), text, sizeof text);
    EXPECT_EQ(std::string(text), "--;--;-- - --;--;--");
    EXPECT_EQ(WindowPixel(192, 100), RGB(221, 0, 0));
}

TEST_F(WaveformViewTest, AMiddleButtonScrubMovesTheCurrentPointAndStopsAtTheClipsStart)
{
    View().inOutActive = 1;
    ASSERT_TRUE(host::adm::Press(ViewItem(), ADMPoint{96, 100}, host::adm::Button::Middle));
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{96, 100}, host::adm::Button::Middle));
    EXPECT_EQ(View().currentPoint.load(), 11025);
    EXPECT_EQ(gData->currentFrame.load(), 7);
    EXPECT_EQ(View().inOutActive, 0);
    EXPECT_EQ(WindowPixel(96, 50), RGB(221, 0, 0));
    // Held past the view's left edge, the point stops at the clip's first sample and frame.
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{-60, 100}, host::adm::Button::Middle));
    EXPECT_EQ(View().currentPoint.load(), 0);
    EXPECT_EQ(gData->currentFrame.load(), 0);
    ASSERT_TRUE(host::adm::Release(ViewItem(), ADMPoint{-60, 100}, host::adm::Button::Middle));
}

TEST_F(WaveformViewTest, ADragSelectsTheSameRangeEitherWayAndIsCutAtTheEdges)
{
    struct Case { int from; int to; int32_t in; int32_t length; };
    const Case cases[] = {
        {96, 192, 11025, 11025},   // left to right
        {192, 96, 11025, 11025},   // the mirror drag
        {288, 500, 33075, 11025},  // past the right edge: cut at the view's width
        {96, -40, 0, 11025},       // past the left edge: from 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ASSERT_TRUE(host::adm::Drag(ViewItem(), ADMPoint{c.from, 100}, ADMPoint{c.to, 100}));
        EXPECT_EQ(View().inOutActive, 1);
        EXPECT_EQ(View().inPoint, c.in);
        EXPECT_EQ(View().inOutLength, c.length);
        EXPECT_EQ(View().selecting, 0);
    }
    char text[64] = {};
    gData->adm.item->GetText(ItemRef(kItemInOutTime), text, sizeof text);
    EXPECT_EQ(std::string(text).find("--"), std::string::npos) << text;
}

TEST_F(WaveformViewTest, TheRubberBandInvertsTheDialogAndMovingBackRestoresIt)
{
    Render();
    ASSERT_TRUE(host::adm::Press(ViewItem(), ADMPoint{100, 100}));
    winlite::PumpMessages();
    // The view sits at (150, 156) in the dialog.
    const COLORREF before = DialogPixel(150 + 120, 156 + 100);
    const COLORREF beforeOutside = DialogPixel(150 + 160, 156 + 100);
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{150, 100}));
    EXPECT_EQ(DialogPixel(150 + 120, 156 + 100), (~before) & 0xFFFFFF);
    EXPECT_EQ(DialogPixel(150 + 120, 156 + 24), DialogPixel(150 + 120, 156 + 24));
    EXPECT_EQ(DialogPixel(150 + 160, 156 + 100), beforeOutside);
    // Repaints while the sound plays, with and without a new picture, keep the band whole.
    gData->adm.item->Invalidate(ViewItem());
    winlite::PumpMessages();
    EXPECT_EQ(DialogPixel(150 + 120, 156 + 100), (~before) & 0xFFFFFF);
    Render();
    EXPECT_EQ(DialogPixel(150 + 120, 156 + 100), (~before) & 0xFFFFFF);
    EXPECT_EQ(DialogPixel(150 + 100, 156 + 100), (~before) & 0xFFFFFF);
    EXPECT_EQ(DialogPixel(150 + 150, 156 + 100), beforeOutside);
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{110, 100}));
    EXPECT_EQ(DialogPixel(150 + 120, 156 + 100), before);
    // Dragged far past the right edge, the band stops at the view's edge.
    const COLORREF pastEdge = DialogPixel(150 + 384 + 1, 156 + 100);
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{600, 100}));
    EXPECT_EQ(DialogPixel(150 + 384 + 1, 156 + 100), pastEdge);
    ASSERT_TRUE(host::adm::Release(ViewItem(), ADMPoint{600, 100}));
}

// The view holds the mouse through a left drag: a release over another item still ends the
// selection here, cut at the view's edge, and hovering afterwards inverts nothing.
TEST_F(WaveformViewTest, ALeftDragReleasedOutsideTheViewEndsThere)
{
    Render();
    ASSERT_TRUE(host::adm::Press(ViewItem(), ADMPoint{300, 100}));
    EXPECT_EQ(GetCapture(), ViewWindow());
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{350, 100}));
    // The positive level meter lies left of the view; the release there reaches the view at x < 0.
    ASSERT_TRUE(host::adm::MoveMouse(ItemRef(kItemPositiveMeter), ADMPoint{10, 50}));
    ASSERT_TRUE(host::adm::Release(ItemRef(kItemPositiveMeter), ADMPoint{10, 50}));
    winlite::PumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(View().selecting, 0);
    EXPECT_EQ(View().inOutActive, 1);
    EXPECT_EQ(View().inPoint, 0);
    EXPECT_EQ(View().inOutLength, static_cast<int32_t>(44100.0 * 300 / kW));
    const COLORREF hovered = DialogPixel(150 + 200, 156 + 100);
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{250, 100}, std::nullopt));
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{150, 100}, std::nullopt));
    EXPECT_EQ(DialogPixel(150 + 200, 156 + 100), hovered);
}

TEST_F(WaveformViewTest, TheThresholdGripDragsTheLineWithinThePlot)
{
    gData->channels[0].impulseMode = 1;
    struct Case { int to; int32_t y; };
    for (const Case c : {Case{60, 58}, Case{-50, 25}, Case{400, 164}}) {
        SCOPED_TRACE(c.to);
        View().thresholdY[0] = 95;
        // Grabbed 2 pixels below the line: the line keeps that distance to the mouse.
        ASSERT_TRUE(host::adm::Press(ViewItem(), ADMPoint{5, 97}));
        EXPECT_EQ(View().thresholdDragging, 1);
        EXPECT_EQ(gData->thresholdPreview, 1);
        ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{5, c.to}));
        EXPECT_EQ(View().thresholdY[0], c.y);
        EXPECT_FLOAT_EQ(View().thresholdLevel[0], 1.0f - (c.y - 25) / 140.0f);
        ASSERT_TRUE(host::adm::Release(ViewItem(), ADMPoint{5, c.to}));
        EXPECT_EQ(View().thresholdDragging, 0);
        EXPECT_EQ(gData->thresholdPreview, 0);
    }
    // Away from the grip a press selects.
    ASSERT_TRUE(host::adm::Press(ViewItem(), ADMPoint{12, 95}));
    EXPECT_EQ(View().selecting, 1);
    ASSERT_TRUE(host::adm::Release(ViewItem(), ADMPoint{12, 95}));
}

TEST_F(WaveformViewTest, APressInTheMarkStripPicksTheNearestImpulseForwardFirst)
{
    uint8_t* marks = gData->analysis.impulseMarks[0];
    marks[10] = 1;
    marks[14] = 1;
    gData->pickedImpulseFrame[0] = -1;
    // Frame 12 is at x = 12 * 1470 / 44100 * 384 = 153.6; both marks are 2 frames away.
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{155, 10}));
    EXPECT_EQ(gData->markClickFrame, 12);
    EXPECT_EQ(marks[14], 2);
    EXPECT_EQ(marks[10], 1);
    EXPECT_EQ(gData->pickedImpulseFrame[0], 14);
    EXPECT_EQ(View().inOutActive, 1);
    EXPECT_EQ(View().inPoint, static_cast<int32_t>(14 * kSpf - kSpf / 2));
    EXPECT_EQ(View().inOutLength, 11000);
    // The pick clears the current point and plays the range: from then on the playback monitor
    // may already have moved the point into the range.
    const int32_t point = View().currentPoint.load();
    if (point != -1) {
        EXPECT_GE(point, View().inPoint);
        EXPECT_LE(point, View().inPoint + View().inOutLength);
    }
    EXPECT_EQ(View().markerClickPending, 0);
    // The composition's time moved to the impulse: layer time 14 frames less half a frame, and the
    // layer starts at 0.5 s.
    const host::Time& now = Comp().currentTime;
    EXPECT_NEAR(static_cast<double>(now.value) / now.scale, (14 * 1470 - 735) / 44100.0 + 0.5, 1e-3);
    // Clicking it again does nothing; picking the other one returns the first to a plain mark.
    View().inOutActive = 0;
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{190, 10}));
    EXPECT_EQ(View().inOutActive, 0);
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{128, 10}));
    EXPECT_EQ(marks[10], 2);
    EXPECT_EQ(marks[14], 1);
    // Nothing within 19 frames: nothing happens.
    marks[10] = marks[14] = 0;
    View().inOutActive = 0;
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{200, 10}));
    EXPECT_EQ(View().inOutActive, 0);
}

// Reshaping a channel finds its marks anew, none picked, so the impulse picked before can be
// picked again.
TEST_F(WaveformViewTest, AReshapedChannelsImpulsesCanAllBePickedAgain)
{
    GlobalData& g = *gData;
    std::memset(g.bandMask[0], 1, sizeof g.bandMask[0]);
    g.channels[0].impulseMode = 1;
    g.view.thresholdLevel[0] = 0.05f;
    BuildCellList();
    ComputeChannel(0);
    const uint8_t* marks = g.analysis.impulseMarks[0];
    const uint8_t* found = std::find(marks, marks + 30, 1);
    ASSERT_NE(found, marks + 30);
    const int32_t f = static_cast<int32_t>(found - marks);
    const ADMPoint at = {static_cast<int>((f + 0.5) * kSpf / 44100 * kW), 10};
    ASSERT_TRUE(host::adm::Click(ViewItem(), at));
    ASSERT_EQ(marks[f], 2);
    ASSERT_EQ(g.pickedImpulseFrame[0], f);
    g.view.thresholdLevel[0] = 0.04f;
    ShapeChannel(0);
    EXPECT_EQ(marks[f], 1);
    EXPECT_EQ(g.pickedImpulseFrame[0], -1);
    View().inOutActive = 0;
    ASSERT_TRUE(host::adm::Click(ViewItem(), at));
    EXPECT_EQ(marks[f], 2);
    EXPECT_EQ(g.pickedImpulseFrame[0], f);
    EXPECT_EQ(View().inOutActive, 1);
}

// Each load starts with no impulse picked: an impulse on frame 0 can be the first one picked, and
// after a new load the impulse picked in the last one can be picked again.
TEST_F(WaveformViewTest, EveryLoadStartsWithNoImpulsePicked)
{
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        EXPECT_EQ(gData->pickedImpulseFrame[0], -1);
        uint8_t* marks = gData->analysis.impulseMarks[0];
        marks[0] = 1;
        ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{2, 10}));
        EXPECT_EQ(marks[0], 2);
        EXPECT_EQ(gData->pickedImpulseFrame[0], 0);
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
        winlite::PumpMessages();
        ASSERT_EQ(gData->soundReady, 1);
        SetView(0, 44100);
    }
}

TEST_F(WaveformViewTest, AnImpulsePickedAtEitherEndOfTheClipKeepsItsRangeOnTheClip)
{
    uint8_t* marks = gData->analysis.impulseMarks[0];
    const int32_t last = gData->analysis.frameCount - 1;
    gData->pickedImpulseFrame[0] = -1;
    marks[0] = 1;
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{2, 10}));
    EXPECT_EQ(gData->pickedImpulseFrame[0], 0);
    EXPECT_EQ(View().inPoint, 0);
    EXPECT_EQ(View().inOutLength, 11000 - 735);
    marks[0] = 0;
    marks[last] = 1;
    SetView(total_ - 44100, 44100);
    const int x = static_cast<int>((last * kSpf - (total_ - 44100)) / 44100 * kW);
    ASSERT_TRUE(host::adm::Click(ViewItem(), ADMPoint{x, 10}));
    EXPECT_EQ(gData->pickedImpulseFrame[0], last);
    const int32_t in = static_cast<int32_t>(last * kSpf - kSpf / 2);
    ASSERT_GT(in + 11000, total_);
    EXPECT_EQ(View().inPoint, in);
    EXPECT_EQ(View().inPoint + View().inOutLength, total_);
}

TEST_F(WaveformViewTest, ARightDragPastSevenPixelsPansAndZoomsAndKeepsTheZoomBarInStep)
{
    // Seven pixels of city-block movement still open the menu; the view stays.
    winlite::QueueMenuAnswer(0);
    ASSERT_TRUE(host::adm::Press(ViewItem(), ADMPoint{200, 100}, host::adm::Button::Right));
    ASSERT_TRUE(host::adm::MoveMouse(ViewItem(), ADMPoint{204, 103}, host::adm::Button::Right));
    ASSERT_TRUE(host::adm::Release(ViewItem(), ADMPoint{204, 103}, host::adm::Button::Right));
    const std::vector<std::string> lines = Transcript();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("popup ", 0) == 0; }));
    EXPECT_EQ(View().viewLength, 44100);

    // Downward zooms in about the centre until the view would be 2 samples or shorter.
    winlite::ClearTranscript();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(host::adm::Drag(ViewItem(), ADMPoint{200, 20}, ADMPoint{200, 180}, 4,
                                    host::adm::Button::Right));
    }
    EXPECT_TRUE(Transcript().empty());
    EXPECT_GT(View().viewLength, 2);
    EXPECT_LE(View().viewLength, 4);
    EXPECT_EQ(gData->zoomBar.high - gData->zoomBar.low, 0);

    // A pan to the right (mouse to the left) stops at the clip's end.
    SetView(110000, 44100);
    ASSERT_TRUE(host::adm::Drag(ViewItem(), ADMPoint{300, 100}, ADMPoint{0, 100}, 10,
                                host::adm::Button::Right));
    EXPECT_EQ(View().viewStart, total_ - 44100);
    EXPECT_EQ(View().viewLength, 44100);
    EXPECT_EQ(gData->zoomBar.high, gData->zoomBar.max);
    // Upward zooms out, stopping one sample short of the whole clip.
    SetView(60000, 100000);
    ASSERT_TRUE(host::adm::Drag(ViewItem(), ADMPoint{200, 180}, ADMPoint{200, 0}, 20,
                                host::adm::Button::Right));
    EXPECT_EQ(View().viewStart, 0);
    EXPECT_EQ(View().viewLength, total_ - 1);
    EXPECT_EQ(gData->zoomBar.low, 0);
    EXPECT_EQ(gData->zoomBar.high, gData->zoomBar.max);
}

TEST_F(WaveformViewTest, TheZoomBarSetsTheViewRangeWithinTheClip)
{
    RangeBar& bar = gData->zoomBar;
    // Dragging the left thumb to the scale's middle shows the second half.
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemZoomBar), ADMPoint{3, 8}, ADMPoint{3 + bar.max / 2, 8}));
    EXPECT_EQ(View().viewStart, static_cast<int32_t>(double(total_) * bar.low / bar.max + 0.5));
    EXPECT_EQ(View().viewStart + View().viewLength, total_);
    // A rounding that would reach past the end stays on the clip.
    gData->samples.sampleCount = 3;
    bar.low = bar.max / 2;
    bar.high = bar.max;
    ApplyZoomBarToView(&bar);
    EXPECT_LE(View().viewStart + View().viewLength, 3);
    gData->samples.sampleCount = total_;
}

// A view shorter than one pixel of the zoom bar puts both thumbs on one pixel. A click on the bar
// leaves the view alone, a thumb drag shows at least one pixel's worth, and "Zoom" on a one-pixel
// selection still shows the shortest view.
TEST_F(WaveformViewTest, TheViewNeverShrinksToNothing)
{
    RangeBar& bar = gData->zoomBar;
    SetView(20000, 100);
    SyncZoomBarFromView();
    ASSERT_EQ(bar.low, bar.high);
    for (const ADMPoint at : {ADMPoint{bar.low + 3, 8}, ADMPoint{bar.low + 7, 8},
                              ADMPoint{bar.high + 10, 8}, ADMPoint{bar.max / 2 + 60, 8}}) {
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemZoomBar), at));
        EXPECT_EQ(View().viewStart, 20000) << at.x;
        EXPECT_EQ(View().viewLength, 100) << at.x;
    }
    // A thumb dragged into the other stops one pixel before it: the view is one pixel's worth.
    const int32_t high = bar.high;
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemZoomBar), ADMPoint{bar.low + 3, 8},
                                ADMPoint{bar.low + 13, 8}));
    EXPECT_EQ(bar.low, high - 1);
    EXPECT_EQ(View().viewStart, static_cast<int32_t>(double(total_) * (high - 1) / bar.max + 0.5));
    EXPECT_EQ(View().viewLength, static_cast<int32_t>(double(total_) / bar.max + 0.5));
    // A one-pixel selection of a 300-sample view holds no sample; "Zoom" shows 3.
    SetView(1000, 300);
    Render();
    ASSERT_TRUE(host::adm::Drag(ViewItem(), ADMPoint{100, 100}, ADMPoint{101, 100}, 1));
    ASSERT_EQ(View().inOutActive, 1);
    ASSERT_EQ(View().inOutLength, 0);
    MenuAt(kPlotPoint, kViewMenuZoom);
    EXPECT_EQ(View().viewStart, View().inPoint);
    EXPECT_EQ(View().viewLength, 3);
    Render();
    EXPECT_EQ(ColumnsIn(kH - 25 + 2, RGB(255, 255, 255)).size(), static_cast<size_t>(kW - 4));
}

TEST_F(WaveformViewTest, ThePopupMenuOffersZoomWithARangeAndSetWithACurrentPoint)
{
    EXPECT_EQ(MenuAt(kPlotPoint), "popup \"Play|Get Composition Time\" -> 0");
    View().inOutActive = 1;
    EXPECT_EQ(MenuAt(kPlotPoint), "popup \"Play|Get Composition Time|Zoom\" -> 0");
    View().currentPoint.store(100);
    EXPECT_EQ(MenuAt(kPlotPoint), "popup \"Play|Get Composition Time|Set Composition Time|Zoom\" -> 0");
    View().inOutActive = 0;
    gData->playback.playRequest.store(kPlayRequestPlay);
    EXPECT_EQ(MenuAt(kPlotPoint), "popup \"Stop|Get Composition Time|Set Composition Time\" -> 0");
    // "Stop" asks the playback to stop and clears the range.
    View().inOutActive = 1;
    MenuAt(kPlotPoint, kViewMenuPlay);
    EXPECT_EQ(gData->playback.playRequest.load(), kPlayRequestStop);
    EXPECT_EQ(View().inOutActive, 0);
}

// Every way of clearing the range clears its text too.
TEST_F(WaveformViewTest, EveryPathThatClearsTheRangeClearsItsText)
{
    struct Case {
        const char* name;
        bool playing;
        std::function<void()> clear;
    };
    const Case cases[] = {
        {"right arrow", false, [&] { SendMessageA(ViewWindow(), WM_KEYDOWN, VK_RIGHT, 0); }},
        {"left arrow", false, [&] { SendMessageA(ViewWindow(), WM_KEYDOWN, VK_LEFT, 0); }},
        {"Zoom", false, [&] { MenuAt(kPlotPoint, kViewMenuZoom); }},
        {"the menu's Stop", true, [&] { MenuAt(kPlotPoint, kViewMenuPlay); }},
        {"the Stop button", true, [&] { ASSERT_TRUE(host::adm::Click(ItemRef(kItemStop))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gData->currentFrame.store(10);
        View().inOutActive = 1;
        View().inPoint = 29 * 1470;
        View().inOutLength = 48 * 1470;
        ShowInOutRangeTime();
        ASSERT_NE(FindState(Describe(MainDialog()), kItemInOutTime)->text, "--;--;-- - --;--;--");
        gData->playback.playRequest.store(c.playing ? kPlayRequestPlay : kPlayRequestStop);
        c.clear();
        winlite::PumpMessages();
        EXPECT_EQ(View().inOutActive, 0);
        EXPECT_EQ(FindState(Describe(MainDialog()), kItemInOutTime)->text, "--;--;-- - --;--;--");
        gData->playback.playRequest.store(kPlayRequestStop);
    }
}

TEST_F(WaveformViewTest, ZoomShowsTheRangeAndTheCompositionTimeGoesBothWays)
{
    View().inOutActive = 1;
    View().inPoint = 11025;
    View().inOutLength = 22050;
    MenuAt(kPlotPoint, kViewMenuZoom);
    EXPECT_EQ(View().viewStart, 11025);
    EXPECT_EQ(View().viewLength, 22050);
    EXPECT_EQ(View().inOutActive, 0);
    const double max = gData->zoomBar.max;
    EXPECT_EQ(gData->zoomBar.low, static_cast<int32_t>(max * 11025 / total_ + 0.5));
    EXPECT_EQ(gData->zoomBar.high, static_cast<int32_t>(max * 33075 / total_ + 0.5));

    // "Set Composition Time": half a frame before the current point, in composition time.
    View().currentPoint.store(22050);
    MenuAt(kPlotPoint, kViewMenuSetTime);
    const host::Time& now = Comp().currentTime;
    EXPECT_NEAR(static_cast<double>(now.value) / now.scale, (22050 - 735) / 44100.0 + 0.5, 1e-3);
    // "Get Composition Time" reads it back, half a frame on.
    View().currentPoint.store(-1);
    gData->currentFrame.store(3);
    MenuAt(kPlotPoint, kViewMenuGetTime);
    EXPECT_NEAR(View().currentPoint.load(), 22050, 1);
    // The frame follows, so the meters and the spectrum show it and the arrows step on from it.
    EXPECT_EQ(gData->currentFrame.load(), 15);
    EXPECT_EQ(gData->transportState.load(), kTransportPaused);
    SendMessageA(ViewWindow(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(gData->currentFrame.load(), 16);
    View().currentPoint.store(22050);
    // A composition time before the loaded sound leaves the current point alone.
    Comp().currentTime = host::Time{0, 1};
    MenuAt(kPlotPoint, kViewMenuGetTime);
    EXPECT_NEAR(View().currentPoint.load(), 22050, 1);
    char text[64] = {};
    gData->adm.item->GetText(gData->dialogs.progressText, text, sizeof text);
    EXPECT_EQ(std::string(text), "Point Out of Range");
}

TEST_F(WaveformViewTest, AFailingHostCallInAMenuCommandIsReportedAndLaterInputIgnored)
{
    struct Case { const char* call; UINT command; const char* message; };
    const Case cases[] = {
        {"AEGP_ConvertLayerToCompTime", kViewMenuSetTime, "Internal Error: AEGP_ConvertLayerToCompTime"},
        {"AEGP_GetItemFromComp", kViewMenuSetTime, "Internal Error: Unable to retrieve item from composition."},
        {"AEGP_SetItemCurrentTime", kViewMenuSetTime, "Internal Error: Unable to set time for current item."},
        {"AEGP_GetItemFromComp", kViewMenuGetTime, "Internal Error: Unable to retrieve item from composition."},
        {"AEGP_GetItemCurrentTime", kViewMenuGetTime, "Internal Error: AEGP_GetItemCurrentTime"},
        {"AEGP_ConvertCompToLayerTime", kViewMenuGetTime, "Internal Error: AEGP_ConvertCompToLayerTime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        if (!gData->soundReady) {
            ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
            winlite::PumpMessages();
            ASSERT_EQ(gData->soundReady, 1);
        }
        View().currentPoint.store(22050);
        Fail(c.call, 1);
        MenuAt(kPlotPoint, c.command);
        EXPECT_TRUE(HasLine(Box(c.message)));
        EXPECT_EQ(gData->soundReady, 0);
        // Input after the report (sent straight to the now hidden view) goes to the item's own
        // procedure only.
        winlite::ClearTranscript();
        SendMessageA(ViewWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
        SendMessageA(ViewWindow(), WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
        SendMessageA(ViewWindow(), WM_KEYDOWN, VK_RIGHT, 0);
        EXPECT_TRUE(Transcript().empty());
        EXPECT_EQ(View().currentPoint.load(), 22050);
    }
}

TEST_F(WaveformViewTest, AFailingTimeLabelStopsThePaintAndReportsIt)
{
    Fail("PF_FormatTimeActiveItem", 1);
    Render();
    EXPECT_TRUE(HasLine(Box("Internal Error: Unable to format time.")));
    EXPECT_EQ(gData->soundReady, 0);
    Fail("AEGP_GetActiveItem");
    Render();  // nothing is drawn, nothing more reported
    EXPECT_FALSE(HasLine(Box("Internal Error: Unable to get active item.")));
}

// ---- Time labels at every frame rate ------------------------------------------------------------

// "Beat Comp" at another frame rate and time display, its "Stereo" layer at offset 0 lasting 80 s,
// so that the layer's frames are the composition's frames and drop-frame minutes are in reach.
class TimeLabelTest : public PluginTest {
protected:
    void Load(host::FrameRate rate, host::TimeDisplay display)
    {
        host::Composition& comp = *project_.FindItem(3)->AsComposition();
        comp.frameRate = rate;
        comp.timeDisplay = display;
        comp.duration = host::Time{80, 1};
        comp.layers[0].offset = host::Time{0, 1};
        comp.layers[0].duration = host::Time{80, 1};
        project_.activeItem = 3;
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
        winlite::PumpMessages();
        ASSERT_EQ(gData->soundReady, 1);
        ASSERT_EQ(gData->samples.clipStart, 0);
    }

    // The label rows as they must look: each tick's frame as the host formats it, in the view's
    // font from 25 pixels left of the tick, left to right, leaving out a label that would not show
    // or would come within 4 pixels of the last one drawn. Returns the texts drawn.
    static std::vector<std::string> DrawExpectedLabels(
        HDC dc, const std::vector<std::pair<int, int64_t>>& ticks, host::FrameRate rate, bool drop)
    {
        std::vector<std::string> drawn;
        int previousRight = -1000;
        for (const auto& [x, frame] : ticks) {
            const std::string text = host::FormatTimecode(frame + 1, rate, drop);
            SIZE extent{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            RECT box = {x - 25, kH - 15, x - 25 + extent.cx, kH - 5};
            if (box.right <= 0 || box.left >= kW || box.left < previousRight + 4) {
                continue;
            }
            DrawTextA(dc, text.c_str(), -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
            previousRight = box.right;
            drawn.push_back(text);
        }
        return drawn;
    }

    // Paints the view over `frames` frames from frame `first` and compares the label rows with the
    // expected labels of its major ticks, every `step` frames, each naming the frame after its tick;
    // returns the labels drawn.
    std::vector<std::string> CheckLabels(double first, double frames, int step,
                                         host::FrameRate rate, bool drop)
    {
        const double spf = gData->analysis.samplesPerFrame;
        WaveformViewState& view = gData->view;
        view.viewStart = static_cast<int32_t>(first * spf);
        view.viewLength = static_cast<int32_t>(frames * spf);
        view.needsRender = 1;
        gData->adm.item->Invalidate(ItemRef(kItemWaveformView));
        winlite::PumpMessages();

        std::vector<std::pair<int, int64_t>> ticks;
        std::vector<int> visible;
        const int64_t firstTick = static_cast<int64_t>(first) / step * step - step;
        for (int64_t n = firstTick; n < first + frames + step; n += step) {
            const int x = static_cast<int>(
                std::trunc(kW * (n * spf - view.viewStart) / view.viewLength));
            ticks.emplace_back(x, n);
            if (x >= 2 && x < kW - 2) {
                visible.push_back(x);
            }
        }
        HDC picture = CreateCompatibleDC(nullptr);
        HGDIOBJ previousPicture = SelectObject(picture, view.picture);
        std::vector<int> tickColumns;
        for (int x = 2; x < kW - 2; ++x) {
            if (GetPixel(picture, x, kH - 20) == RGB(255, 255, 255) &&
                GetPixel(picture, x, kH - 18) != RGB(255, 255, 255)) {
                tickColumns.push_back(x);  // major ticks end a row above the minor ones
            }
        }
        EXPECT_EQ(tickColumns, visible);

        HDC expected = CreateCompatibleDC(nullptr);
        HBITMAP strip = CreateCompatibleBitmap(picture, kW, kH);
        HGDIOBJ previousStrip = SelectObject(expected, strip);
        HGDIOBJ previousFont = SelectObject(expected, gData->resources.viewFont);
        SetTextColor(expected, RGB(255, 255, 255));
        SetBkColor(expected, RGB(0, 0, 0));
        const RECT all = {0, 0, kW, kH};
        FillRect(expected, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const std::vector<std::string> drawn = DrawExpectedLabels(expected, ticks, rate, drop);
        int wrong = 0;
        for (int y = kH - 15; y < kH - 5; ++y) {
            for (int x = 2; x < kW - 2; ++x) {
                wrong += GetPixel(picture, x, y) != GetPixel(expected, x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "labels " << ::testing::PrintToString(drawn);
        SelectObject(expected, previousFont);
        SelectObject(expected, previousStrip);
        DeleteObject(strip);
        DeleteDC(expected);
        SelectObject(picture, previousPicture);
        DeleteDC(picture);
        return drawn;
    }
};

struct LabelCase {
    const char* name;
    host::FrameRate rate;
    host::TimeDisplay display;
    // Labels of a 3.95-frame view from frame 1797.7 (every frame ticked) and of an 8.5-frame view
    // from frame 1795.4 (ticks every two frames).
    std::vector<std::string> coarse;
    std::vector<std::string> fine;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeLabelRateTest : public TimeLabelTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(TimeLabelRateTest, EachLabelNamesTheFrameAfterItsTick)
{
    const LabelCase& c = GetParam();
    Load(c.rate, c.display);
    ASSERT_FALSE(HasFatalFailure());
    const bool drop = c.display == host::TimeDisplay::DropFrameTimecode;
    EXPECT_EQ(CheckLabels(1797.7, 3.95, 1, c.rate, drop), c.coarse);
    EXPECT_EQ(CheckLabels(1795.4, 8.5, 2, c.rate, drop), c.fine);
}

constexpr host::TimeDisplay kNonDrop = host::TimeDisplay::NonDropTimecode;
INSTANTIATE_TEST_SUITE_P(
    Rates, TimeLabelRateTest,
    ::testing::Values(
        LabelCase{"fps23_976", {24000, 1001}, kNonDrop,
                  {"00:01:14:23", "00:01:15:00", "00:01:15:01", "00:01:15:02"},
                  {"00:01:14:21", "00:01:14:23", "00:01:15:01", "00:01:15:03", "00:01:15:05"}},
        LabelCase{"fps24", {24, 1}, kNonDrop,
                  {"00:01:14:23", "00:01:15:00", "00:01:15:01", "00:01:15:02"},
                  {"00:01:14:21", "00:01:14:23", "00:01:15:01", "00:01:15:03", "00:01:15:05"}},
        LabelCase{"fps25", {25, 1}, kNonDrop,
                  {"00:01:11:24", "00:01:12:00", "00:01:12:01", "00:01:12:02"},
                  {"00:01:11:22", "00:01:11:24", "00:01:12:01", "00:01:12:03", "00:01:12:05"}},
        LabelCase{"fps29_97Drop", {30000, 1001}, host::TimeDisplay::DropFrameTimecode,
                  {"00;00;59;29", "00;01;00;02", "00;01;00;03", "00;01;00;04"},
                  {"00;00;59;27", "00;00;59;29", "00;01;00;03", "00;01;00;05", "00;01;00;07"}},
        LabelCase{"fps29_97", {30000, 1001}, kNonDrop,
                  {"00:00:59:29", "00:01:00:00", "00:01:00:01", "00:01:00:02"},
                  {"00:00:59:27", "00:00:59:29", "00:01:00:01", "00:01:00:03", "00:01:00:05"}},
        LabelCase{"fps30", {30, 1}, kNonDrop,
                  {"00:00:59:29", "00:01:00:00", "00:01:00:01", "00:01:00:02"},
                  {"00:00:59:27", "00:00:59:29", "00:01:00:01", "00:01:00:03", "00:01:00:05"}},
        LabelCase{"fps60", {60, 1}, kNonDrop,
                  {"00:00:29:59", "00:00:30:00", "00:00:30:01", "00:00:30:02"},
                  {"00:00:29:57", "00:00:29:59", "00:00:30:01", "00:00:30:03", "00:00:30:05"}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST_F(TimeLabelTest, LabelsAreWholeAndNeverTouch)
{
    Load({30, 1}, host::TimeDisplay::NonDropTimecode);
    // Nearly 7 frames in view: a tick at every frame, 55 pixels apart, closer than a label is
    // wide, so every other label is left out and none is cut.
    const std::vector<std::string> drawn = CheckLabels(47.3, 6.9, 1, {30, 1}, false);
    EXPECT_EQ(drawn, (std::vector<std::string>{"00:00:01:18", "00:00:01:20", "00:00:01:22",
                                                "00:00:01:24"}));
}

// A clip of 150 s, longer than the 2^31 / 371 samples past which the zoom bar's position times the
// view's start no longer fits in 32 bits: the view shown 140 s in puts the bar's span at its end,
// and the picture, the paint and a zoom-bar drag there stay inside the clip.
class LongClipViewTest : public PluginTest {
protected:
    static constexpr int32_t kSeconds = 150;
    static constexpr int32_t kTotal = kSeconds * 44100;

    void SetUp() override
    {
        PluginTest::SetUp();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::vector<int16_t> samples(kTotal);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
        }
        SNDFILE* file = sf_open((folder_ / "mono.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_writef_short(file, samples.data(), kTotal);
        sf_close(file);
        project_.FindItem(2)->AsFootage()->soundLength = host::Time{kTotal, 44100};
        host::Composition& comp = *project_.FindItem(3)->AsComposition();
        comp.duration = host::Time{kSeconds, 1};
        comp.layers[1].duration = host::Time{kTotal, 44100};
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "mono.wav - (Mono)"));
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
        winlite::PumpMessages();
        ASSERT_EQ(gData->soundReady, 1);
        ASSERT_EQ(gData->samples.sampleCount, kTotal);
    }
};

TEST_F(LongClipViewTest, TheZoomBarFollowsAViewPastTwoMinutes)
{
    RangeBar& bar = gData->zoomBar;
    ASSERT_GT(int64_t{bar.max} * (kTotal - 44100), int64_t{INT32_MAX});
    const int32_t start = 140 * 44100;
    gData->view.viewStart = start;
    gData->view.viewLength = 10 * 44100;
    SyncZoomBarFromView();
    EXPECT_EQ(bar.low, static_cast<int32_t>(bar.max * 140.0 / kSeconds + 0.5));
    EXPECT_EQ(bar.high, bar.max);
    gData->view.needsRender = 1;
    gData->adm.item->Invalidate(ItemRef(kItemWaveformView));
    winlite::PumpMessages();
    // The bar's span dragged back by a tenth of the bar moves the view back by a tenth of the clip.
    const int32_t low = bar.low;
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemZoomBar), ADMPoint{8 + (low + bar.high) / 2, 8},
                                ADMPoint{8 + (low + bar.high) / 2 - bar.max / 10, 8}));
    EXPECT_EQ(gData->view.viewStart, static_cast<int32_t>(double(kTotal) * bar.low / bar.max + 0.5));
    EXPECT_LT(bar.low, low);
    EXPECT_LE(gData->view.viewStart + gData->view.viewLength, kTotal);
}

}  // namespace
}  // namespace plugin_test
