#include "plugin/views/waveform_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/analysis/channel.h"
#include "plugin/analysis/output.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/core/item_access.h"
#include "plugin/core/layer_time.h"
#include "plugin/source/source_time.h"
#include "plugin/views/glyphs.h"
#include "plugin/views/view_paint.h"
#include "plugin/views/waveform_scan.h"
#include "plugin/views/waveform_view_internal.h"

using namespace waveform;

namespace {

constexpr int32_t kThresholdPointerBitmap = 208;
constexpr int32_t kImpulseBitmap = 209;
constexpr int32_t kPickedImpulseBitmap = 213;
// From 40 s of view on, impulse marks are short lines instead of glyphs.
constexpr int32_t kGlyphMarkViewLimit = 1764000;
constexpr int32_t kOutputLabelWidth = 70;
// Time labels start this far left of their tick and keep at least kLabelGap pixels between them.
constexpr int32_t kLabelLead = 25;
constexpr int32_t kLabelGap = 4;
constexpr int32_t kOutputLabelChars = 7;
constexpr int32_t kDefaultBrightness = 80;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

HBITMAP Bitmap(int32_t id)
{
    return gData->resources.bitmaps[id - kFirstBitmapId];
}

HBRUSH StockBrush(int index)
{
    return static_cast<HBRUSH>(GetStockObject(index));
}

void FillBox(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, HBRUSH brush)
{
    const RECT box = {left, top, right, bottom};
    FillRect(dc, &box, brush);
}

void FrameBox(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int brush)
{
    const RECT box = {left, top, right, bottom};
    FrameRect(dc, &box, StockBrush(brush));
}

// The picture's size and vertical layout of one paint, and the colour column of the tracks.
struct Layout {
    int32_t width;
    int32_t height;
    PlotRows rows;
    float dim;       // brightness divisor, 1 at full brightness and 5 at none
    float half;      // half the plot height
    float scale;     // half / 32768: pixels per sample unit
    int32_t column;  // colour column: 1 while "Show Keyframe Out" is checked
};

// The buffer the view shows, as the "Input" radios choose it.
ColumnSource ChosenSamples()
{
    const SampleBuffers& s = gData->samples;
    ColumnSource source = {s.stereoSamples, 2, 0, s.sampleCount};
    // Tested in this order; the last checked one wins.
    if (IsItemOn(DialogItem(kItemLeftRadio))) {
        source = {s.stereoSamples, 2, 0, s.sampleCount};
    }
    if (IsItemOn(DialogItem(kItemRightRadio))) {
        source = {s.stereoSamples, 2, 1, s.sampleCount};
    }
    if (IsItemOn(DialogItem(kItemMixedRadio))) {
        source = {s.mixedSamples, 1, 0, s.sampleCount};
    }
    // Only a loaded rendering is read.
    const bool loaded = source.stride == 1 ? s.mixedLoaded : s.stereoLoaded;
    if (source.count <= 0 || !loaded) {
        source.buffer = nullptr;
    }
    return source;
}

// The composition time text of a layer time through the host, and whether a label may be drawn.
struct TimeLabels {
    CallbackSuites suites;
    const AEGP_LayerSuite8* layers = nullptr;
    const PF_AdvTimeSuite1* times = nullptr;
    bool draw = false;  // the host reports an active item
};

bool OpenTimeLabels(TimeLabels& labels)
{
    A_Err err = A_Err_NONE;
    const AEGP_ItemSuite4* items = UseItemSuite(labels.suites, err);
    if (Failed(err, kActiveItemError)) {
        return false;
    }
    AEGP_ItemH active = nullptr;
    if (Failed(items->AEGP_GetActiveItem(&active), kActiveItemError)) {
        return false;
    }
    labels.draw = active != nullptr;
    labels.layers = UseLayerSuite(labels.suites, err);
    if (Failed(err, kToCompTimeError)) {
        return false;
    }
    labels.times = UseTimeSuite(labels.suites, err);
    return !Failed(err, kFormatTimeError);
}

// The label of the tick at P names the frame after the one that starts there (the tick's position
// plus one frame), through the composition time of that frame's middle, so that no rounding of a
// fractional frame length can land short of it and name the tick's own frame. The box
// starts 25 pixels left of the tick and is as wide as the text; a label that would come closer
// than kLabelGap to the one drawn before it, or that would not show at all, is left out (the host
// is still asked for its text).
bool DrawTickLabel(HDC dc, TimeLabels& labels, const Layout& layout, double position, int32_t x,
                   int32_t& previousRight)
{
    const GlobalData& g = *gData;
    const double spf = g.analysis.samplesPerFrame;
    const double frame = std::round(position / spf) + 1.0;
    const A_Time layerTime = {TruncToInt(g.samples.clipStart + frame * spf + spf / 2.0),
                              static_cast<A_u_long>(kSampleRate)};
    A_Time compTime = {0, 1};
    if (!LayerToCompTime(*labels.layers, layerTime, compTime)) {
        return false;
    }
    char text[PF_MAX_TIME_LEN + 1] = {};
    if (Failed(labels.times->PF_FormatTimeActiveItem(compTime.value, compTime.scale, false, text),
               kFormatTimeError)) {
        return false;
    }
    if (labels.draw) {
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
        RECT box = {x - kLabelLead, layout.height - 15, x - kLabelLead + extent.cx,
                    layout.height - 5};
        const bool shows = box.right > 0 && box.left < layout.width;
        if (shows && box.left >= previousRight + kLabelGap) {
            DrawTextA(dc, text, -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
            previousRight = box.right;
        }
    }
    return true;
}

void DrawTick(HDC dc, int32_t x, int32_t firstRow)
{
    for (int32_t y = firstRow; y < firstRow + 4; ++y) {
        SetPixel(dc, x, y, kWhite);
    }
}

// The time axis: white ticks and labels under the plot. With fewer than 7 frames in view every
// frame is labelled and alternate frames are shaded, lighter the further the view is zoomed in;
// otherwise ticks stand at a power-of-two number of frames with a minor tick half-way.
bool DrawTimeAxis(HDC dc, const Layout& layout)
{
    const GlobalData& g = *gData;
    const WaveformViewState& view = g.view;
    const float spf = g.analysis.samplesPerFrame;
    if (!(spf >= 1.0f) || view.viewLength <= 0) {
        return true;
    }
    TimeLabels labels;
    if (!OpenTimeLabels(labels)) {
        return false;
    }
    const int32_t w = layout.width;
    const int32_t h = layout.height;
    float t0 = (static_cast<float>(view.viewLength) / spf) / 3.5f;
    const bool coarse = t0 < 2.0f;
    HBRUSH shade = StockBrush(BLACK_BRUSH);
    if (coarse) {
        const int32_t grey = static_cast<int32_t>(std::trunc((2.0f - t0) * 127.0f)) & 255;
        shade = CreateSolidBrush(RGB(grey, grey, grey));
        t0 = 1.0f;
    }
    const int32_t k = static_cast<int32_t>(std::trunc(std::log(t0) / std::log(2.0) + 0.5));
    const double step = std::pow(2.0, k) * spf;
    const double halfStep = step / 2.0;
    const double start = view.viewStart;
    const double end = start + view.viewLength;
    const double firstFrame = std::trunc(start / spf) + 1.0;
    double position = std::trunc(firstFrame * spf / step) * step - step;
    if (start - step > position) {
        position += step;
    }
    int32_t parity = static_cast<int32_t>(std::trunc(position / spf + 0.5)) % 2;
    int32_t previousX = 0;
    int32_t previousLabelRight = INT32_MIN / 2;
    const auto columnOf = [&](double p) { return TruncToInt(w * (p - start) / view.viewLength); };
    bool ok = true;
    while (end + step > position) {
        const int32_t x = columnOf(position);
        if (!DrawTickLabel(dc, labels, layout, position, x, previousLabelRight)) {
            ok = false;
            break;
        }
        DrawTick(dc, x, h - kMargin + 3);
        if (!coarse) {
            position += halfStep;
            DrawTick(dc, columnOf(position), h - kMargin + 4);
            position += halfStep;
        } else {
            position += step;
            if (parity != 0) {
                FillBox(dc, previousX, kMargin, x, h - kMargin, shade);
                parity = 0;
            } else {
                parity = 1;
            }
            previousX = x;
        }
    }
    if (coarse) {
        DeleteObject(shade);
    }
    return ok;
}

// The keyframe output's range before normalising, at the top and the bottom right.
void DrawOutputLabels(HDC dc, const Layout& layout)
{
    const WaveformViewState& view = gData->view;
    const auto draw = [&](float value, RECT box) {
        char text[64] = {};
        // The # flag keeps trailing zeros, so a finite value yields at least 8 characters and the
        // cut always leaves 7: 0.5 becomes 0.5000000 and then 0.50000.
        std::snprintf(text, sizeof text, "%#.7g", static_cast<double>(value));
        text[kOutputLabelChars] = '\0';
        DrawTextA(dc, text, -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    };
    const int32_t w = layout.width;
    const int32_t h = layout.height;
    draw(view.outputMax, RECT{w - kOutputLabelWidth, 25, w, 37});
    draw(view.outputMin, RECT{w - kOutputLabelWidth, h - 35, w, h - 17});
}

// The columns' minima and maxima of the last picture, and what they were scanned from: the
// samples shown and the view's range and width. A redraw asked for by a change of the tracks only
// (KeepWaveformColumns: a band paint's recomputation) draws from them without reading the samples,
// as long as the samples shown and the range are still those; every other redraw scans again.
struct WaveformColumns {
    const int16_t* buffer = nullptr;
    int32_t stride = 0;
    int32_t offset = 0;
    int64_t count = 0;
    int64_t viewStart = 0;
    int64_t viewLength = 0;
    int32_t width = 0;
    std::vector<int16_t> low;
    std::vector<int16_t> high;
    bool kept = false;  // the next picture may draw from them (KeepWaveformColumns)
};

WaveformColumns& Columns()
{
    static WaveformColumns columns;
    return columns;
}

// The columns for this picture, scanned again only when what they come from changed.
const WaveformColumns& ScannedColumns(const ColumnSource& source, const Layout& layout)
{
    const WaveformViewState& view = gData->view;
    WaveformColumns& c = Columns();
    const bool kept = c.kept;
    c.kept = false;
    if (kept && c.buffer == source.buffer && c.stride == source.stride &&
        c.offset == source.offset && c.count == source.count && c.viewStart == view.viewStart &&
        c.viewLength == view.viewLength && c.width == layout.width &&
        c.low.size() == static_cast<size_t>(layout.width)) {
        return c;
    }
    c.low.assign(static_cast<size_t>(layout.width), 0);
    c.high.assign(static_cast<size_t>(layout.width), 0);
    ScanColumns(source, view.viewStart, view.viewLength, layout.width, c.low.data(), c.high.data(),
                0);
    c.buffer = source.buffer;
    c.stride = source.stride;
    c.offset = source.offset;
    c.count = source.count;
    c.viewStart = view.viewStart;
    c.viewLength = view.viewLength;
    c.width = layout.width;
    return c;
}

// Sets `count` pixels of column x from row `top` down, the colour of row top + i being
// colourOf(i), in one call to the raster rather than one a pixel.
template <typename ColourOf>
void SetColumnPixels(HDC dc, int32_t x, int32_t top, int32_t count, ColourOf colourOf)
{
    if (count <= 0) {
        return;
    }
    static std::vector<uint32_t> pixels;
    pixels.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        pixels[static_cast<size_t>(i)] = DibPixel(colourOf(i));
    }
    SetPixelBlock(dc, x, top, 1, count, pixels);
}

void DrawWaveformColumn(HDC dc, int16_t low, int16_t high, const Layout& layout, int32_t x)
{
    // Louder columns are brighter: 127 to 255 before dimming.
    const int32_t lum = static_cast<int32_t>(std::trunc((std::abs(low) / 256 + 127) / layout.dim));
    const COLORREF base = RGB(lum & 255, lum & 255, lum & 255);
    const int32_t yLow = TruncToInt(layout.half - low * layout.scale + 2.0f + kMargin);
    const int32_t yHigh = TruncToInt(layout.half - high * layout.scale + kMargin);
    // Only the red component drops toward the top, so each column fades from grey to teal.
    const int32_t top = std::max(yHigh, 0);
    const int32_t bottom = std::min(yLow, layout.height);
    SetColumnPixels(dc, x, top, bottom - top, [&](int32_t i) {
        const int32_t y = top + i;
        return base - static_cast<COLORREF>(lum * (yLow - y) / (yLow - yHigh));
    });
}

// One value track over the frame grid, followed column by column.
struct TrackScan {
    int32_t track;
    bool shown;
    const UnalignedFloat* values;
    COLORREF colour;
    int32_t lastFrame;
    int32_t yCur;
    int32_t yNext;
    int32_t yPrev;
    PlotRows rows;
    int32_t lastIndex;  // the last frame the values have (frameCount)
    bool marks;         // impulse marks are drawn on the track
};

int32_t TrackY(const TrackScan& scan, int64_t frame)
{
    const float v = scan.values[std::clamp<int64_t>(frame, 0, scan.lastIndex)];
    const float plotHeight = static_cast<float>(scan.rows.plotHeight);
    return TruncToInt(plotHeight - plotHeight * v + static_cast<float>(scan.rows.margin) + 0.5f);
}

// The pixels (x, a) to (x, b), both ends included, kept on the picture.
void DrawRun(HDC dc, const Layout& layout, int32_t x, int32_t a, int32_t b, COLORREF colour)
{
    const int32_t top = std::max(std::min(a, b), 0);
    const int32_t bottom = std::min(std::max(a, b), layout.height - 1);
    SetColumnPixels(dc, x, top, bottom - top + 1, [colour](int32_t) { return colour; });
}

// The impulse mark of frame f on a channel track: a glyph below 40 s of view, a short line in the
// top margin from there on.
void DrawMark(HDC dc, const TrackScan& scan, int32_t x, int64_t frame)
{
    const GlobalData& g = *gData;
    const int32_t t = scan.track;
    if (!scan.marks || frame < 0 || frame > scan.lastIndex) {
        return;
    }
    const uint8_t mark = g.analysis.impulseMarks[t][frame];
    if (mark == kMarkNone) {
        return;
    }
    if (g.view.viewLength < kGlyphMarkViewLimit) {
        if (mark == kMarkImpulse || mark == kMarkPicked) {
            const int32_t id = mark == kMarkImpulse ? kImpulseBitmap : kPickedImpulseBitmap;
            DrawGlyph(Bitmap(id), dc, x - 7, 3 * t + 2, t);
        }
        return;
    }
    const COLORREF colour = scan.colour;
    SetColumnPixels(dc, x, 0, scan.rows.margin - 3, [colour](int32_t) { return colour; });
}

TrackScan StartTrackScan(int32_t track, const Layout& layout)
{
    const GlobalData& g = *gData;
    TrackScan scan{};
    scan.track = track;
    scan.rows = layout.rows;
    ADMItemRef box = g.view.trackBoxes[track];
    scan.shown = box && g.adm.item->GetBooleanValue(box);
    const int32_t stage = std::clamp(g.stageSelector, 0, kStages - 1);
    scan.values =
        track < kChannels ? g.analysis.trackValues[track][stage] : g.analysis.keyframeOutput;
    if (!scan.values) {
        scan.shown = false;
        return scan;
    }
    scan.colour = g.trackColours[track * 2 + layout.column];
    scan.lastIndex = std::max(g.analysis.frameCount, 0);
    scan.marks =
        track < kChannels && g.channels[track].impulseMode && g.analysis.impulseMarks[track];
    scan.lastFrame = TruncToInt(g.view.viewStart / g.analysis.samplesPerFrame);
    scan.yCur = TrackY(scan, scan.lastFrame);
    scan.yNext = TrackY(scan, static_cast<int64_t>(scan.lastFrame) + 1);
    scan.yPrev = scan.yCur;
    return scan;
}

void DrawTrackColumn(HDC dc, TrackScan& scan, const Layout& layout, int32_t x)
{
    const GlobalData& g = *gData;
    const WaveformViewState& view = g.view;
    const float spf = g.analysis.samplesPerFrame;
    const float fpos = (static_cast<float>(view.viewStart) +
                        static_cast<float>(x) / static_cast<float>(layout.width) *
                            static_cast<float>(view.viewLength)) /
                       spf;
    const int32_t pos = TruncToInt(fpos);
    const float frac = fpos - static_cast<float>(pos);
    if (pos <= scan.lastFrame) {
        // Still the same frame: between its value and the next one's.
        const int32_t y = TruncToInt(static_cast<float>(scan.yCur) +
                                     static_cast<float>(scan.yNext - scan.yCur) * frac);
        if (std::abs(y - scan.yPrev) < 2 || x == 0) {
            DrawRun(dc, layout, x, y, y, scan.colour);
        } else {
            DrawRun(dc, layout, x, scan.yPrev, y, scan.colour);
        }
        scan.yPrev = y;
    } else if (pos == scan.lastFrame + 1) {
        DrawMark(dc, scan, x, pos);
        int32_t y = TrackY(scan, pos);
        if (y >= layout.height) {
            y = layout.height - 2;
        } else if (y <= 0) {
            y = 0;
        }
        DrawRun(dc, layout, x, scan.yPrev, y, scan.colour);
        scan.yCur = scan.yPrev = y;
        scan.yNext = pos == g.analysis.frameCount ? y : TrackY(scan, static_cast<int64_t>(pos) + 1);
    } else {
        // Several frames in one column: the span of their values, each frame's mark drawn.
        int32_t lo = scan.yCur;
        int32_t hi = scan.yCur;
        for (int64_t f = static_cast<int64_t>(scan.lastFrame) + 1; f <= pos; ++f) {
            DrawMark(dc, scan, x, f);
            const int32_t y = TrackY(scan, f);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
            scan.yCur = scan.yPrev = y;
        }
        DrawRun(dc, layout, x, lo, hi, scan.colour);
    }
    scan.lastFrame = pos;
}

// The in/out range inverted over the plot, cut at the view's edges.
void InvertInOutRange(HDC dc, const Layout& layout)
{
    const WaveformViewState& view = gData->view;
    const int64_t start = view.viewStart;
    const int64_t end = start + view.viewLength;
    const int64_t in = view.inPoint;
    const int64_t out = in + view.inOutLength;
    // Both ranges are half-open, so a range that merely touches the view's edge is not drawn. The
    // ends are held in 64 bits because a start plus a length may exceed 32.
    if (!view.inOutActive || !(start < out && in < end) || view.viewLength <= 0) {
        return;
    }
    const double perSample = static_cast<double>(view.viewWidth) / view.viewLength;
    // For a view of 10000 samples from 1000 on, 500 columns wide, a range of 2000 samples from
    // 3000 gives left 100 and right 200.
    const int32_t left = start > in ? 0 : TruncToInt(perSample * (in - start) + 0.5);
    const int32_t right = end < out ? layout.width : TruncToInt(perSample * (out - start) + 0.5);
    const RECT box = {left, kMargin, right, layout.height - kMargin};
    InvertRect(dc, &box);
}

// The current channel's impulse threshold line with its pointer glyph.
void DrawThreshold(HDC dc, const Layout& layout)
{
    const GlobalData& g = *gData;
    const int32_t c = std::clamp(g.activeChannel, 0, kChannels - 1);
    if (!g.channels[c].impulseMode) {
        return;
    }
    // The row must already be in thresholdY for this channel; it is not derived from
    // thresholdLevel here.
    const int32_t y = g.view.thresholdY[c];
    HBRUSH line = CreateSolidBrush(kThresholdColour);
    FillBox(dc, 4, y, layout.width, y + 1, line);
    DeleteObject(line);
    DrawGlyph(Bitmap(kThresholdPointerBitmap), dc, 3, y - 7, kGlyphCopy);
}

// The sunken edge: grey and dark grey at the top left, light grey and white at the bottom right.
void DrawBorder(HDC dc, const Layout& layout)
{
    const int32_t w = layout.width;
    const int32_t h = layout.height;
    // Later frames win where they cross: in the bottom-left and top-right corners the white and
    // light grey lines overwrite the two greys.
    FrameBox(dc, 1, 1, w + 1, h + 1, DKGRAY_BRUSH);
    FrameBox(dc, 0, 0, w + 1, h + 1, GRAY_BRUSH);
    FrameBox(dc, -1, -1, w, h, WHITE_BRUSH);
    FrameBox(dc, -1, -1, w - 1, h - 1, LTGRAY_BRUSH);
}

// A black W x H picture compatible with the dialog's window.
HBITMAP NewPicture(int32_t width, int32_t height)
{
    const GlobalData& g = *gData;
    HWND dialogWindow = g.adm.dialog->GetWindowRef(g.dialogs.mainDialog);
    HDC dialogDc = GetDC(dialogWindow);
    // Made from the window's context because a bitmap compatible with a fresh memory context would
    // be monochrome. The caller owns the result; once in view.picture it is deleted by the next
    // redraw or by ReleaseWaveformView.
    HBITMAP picture = CreateCompatibleBitmap(dialogDc, width, height);
    if (dialogDc && !ReleaseDC(dialogWindow, dialogDc)) {
        ShowHostMessage(kReleaseDcMessage);
    }
    return picture;
}

// Draws everything but the current-point line into a new picture. False when a host call failed:
// the error has been reported and the loaded sound is gone.
bool RedrawPicture(const Layout& layout)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const ColumnSource source = ChosenSamples();
    if (view.picture) {
        DeleteObject(view.picture);
    }
    view.picture = NewPicture(layout.width, layout.height);

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc || !view.picture) {
        if (dc) {
            DeleteDC(dc);
        }
        return true;
    }
    HGDIOBJ previousBitmap = SelectObject(dc, view.picture);
    HGDIOBJ previousFont = SelectObject(dc, g.resources.viewFont);
    SetTextColor(dc, kWhite);
    SetBkColor(dc, kBlack);

    bool ok = DrawTimeAxis(dc, layout);
    if (ok) {
        if (view.outputRangeValid && IsItemOn(DialogItem(kItemShowKeyframeOut))) {
            DrawOutputLabels(dc, layout);
        }
        const bool analysed =
            g.analysis.outputHandle != nullptr && g.analysis.samplesPerFrame >= 1.0f;
        const bool drawWaveform = IsItemOn(DialogItem(kItemWaveform)) && source.buffer;
        if (view.viewLength > 0 && (analysed || drawWaveform)) {
            const WaveformColumns* wave = drawWaveform ? &ScannedColumns(source, layout) : nullptr;
            TrackScan tracks[kTracks] = {};
            for (int32_t t = 0; analysed && t < kTracks; ++t) {
                tracks[t] = StartTrackScan(t, layout);
            }
            for (int32_t x = 0; x < layout.width; ++x) {
                if (wave) {
                    DrawWaveformColumn(dc, wave->low[static_cast<size_t>(x)],
                                       wave->high[static_cast<size_t>(x)], layout, x);
                }
                for (int32_t t = 0; analysed && t < kTracks; ++t) {
                    if (tracks[t].shown) {
                        DrawTrackColumn(dc, tracks[t], layout, x);
                    }
                }
            }
        }
        const int32_t w = layout.width;
        const int32_t h = layout.height;
        FillBox(dc, 0, kMargin - 3, w, kMargin - 2, StockBrush(WHITE_BRUSH));
        FillBox(dc, 0, kMargin - 4, w, kMargin - 3, StockBrush(GRAY_BRUSH));
        FillBox(dc, 0, h - kMargin + 2, w, h - kMargin + 3, StockBrush(WHITE_BRUSH));
        FillBox(dc, 0, h - kMargin + 3, w, h - kMargin + 4, StockBrush(GRAY_BRUSH));
        InvertInOutRange(dc, layout);
        DrawThreshold(dc, layout);
        DrawBorder(dc, layout);
    }
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteDC(dc);
    return ok;
}

// Copies the picture to the view's window and draws the current-point line on the window.
void ShowPicture(HWND window, const Layout& layout)
{
    WaveformViewState& view = gData->view;
    if (!view.picture) {
        view.picture = NewPicture(layout.width, layout.height);
    }
    HDC windowDc = GetDC(window);
    if (!windowDc) {
        return;
    }
    HDC pictureDc = CreateCompatibleDC(windowDc);
    if (pictureDc && view.picture) {
        HGDIOBJ previous = SelectObject(pictureDc, view.picture);
        // Source AND the window's white brush: a plain copy.
        BitBlt(windowDc, 0, 0, layout.width, layout.height, pictureDc, 0, 0, MERGECOPY);
        SelectObject(pictureDc, previous);
    }
    if (pictureDc) {
        DeleteDC(pictureDc);
    }
    // A selection under way has its band inverted on the screen, which the copy just covered; it
    // is inverted again, so that the band stays whole through the repaints of a playback and each
    // later move of the mouse still inverts only the band's changing end.
    if (view.selecting && view.anchorX != view.rubberX) {
        RECT band = {std::clamp(std::min(view.anchorX, view.rubberX), 0, layout.width),
                     layout.rows.margin,
                     std::clamp(std::max(view.anchorX, view.rubberX), 0, layout.width),
                     layout.height - layout.rows.margin};
        if (band.left < band.right && band.top < band.bottom) {
            InvertRect(windowDc, &band);
        }
    }
    const int32_t point = view.currentPoint.load();
    const int64_t start = view.viewStart;
    if (start < point && point < start + view.viewLength) {
        const int32_t m =
            TruncToInt(static_cast<float>(point - view.viewStart) /
                           static_cast<float>(view.viewLength) * static_cast<float>(layout.width) +
                       0.5f);
        HBRUSH red = CreateSolidBrush(kCurrentPointColour);
        FillBox(windowDc, m, 0, m + 1, layout.height, red);
        DeleteObject(red);
    }
    if (!ReleaseDC(window, windowDc)) {
        ShowHostMessage(kReleaseDcMessage);
    }
}

}  // namespace

ADMErr InstallWaveformView(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    WaveformViewState& view = gData->view;
    items->Enable(item, true);
    items->SetDrawProc(item, RenderWaveformView);
    HWND window = items->GetWindowRef(item);
    // Kept so that ReleaseWaveformView can put it back. Installing twice on one window would store
    // WaveformViewProc itself here and lose the original.
    view.previousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&WaveformViewProc)));
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    view.viewWidth = bounds.right - bounds.left;
    view.needsRender = 1;
    view.currentPoint.store(-1);
    ShowCurrentPointTime();
    return kADMNoErr;
}

void RenderWaveformView(ADMItemRef item, ADMDrawerRef)
{
    if (!gData || !gData->soundReady || !item) {
        return;
    }
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    ADMItemRef slider = DialogItem(kItemWaveBrightness);
    const int32_t brightness = slider ? g.adm.item->GetIntValue(slider) : kDefaultBrightness;
    ADMRect bounds{};
    g.adm.item->GetBoundsRect(item, &bounds);
    Layout layout{};
    layout.width = bounds.right - bounds.left;
    layout.height = bounds.bottom - bounds.top;
    if (layout.width <= 0 || layout.height <= 0) {
        return;
    }
    layout.dim = static_cast<float>(100 - brightness) / 25.0f + 1.0f;
    layout.rows = ViewLayout(bounds);
    layout.half = static_cast<float>(layout.rows.plotHeight) / 2.0f;
    layout.scale = layout.half / 32768.0f;
    layout.column = IsItemOn(DialogItem(kItemShowKeyframeOut)) ? 1 : 0;
    if (view.needsRender) {
        view.needsRender = 0;
        if (!RedrawPicture(layout) || !g.soundReady) {
            return;
        }
    }
    ShowPicture(g.adm.item->GetWindowRef(item), layout);
}

void SyncZoomBarFromView()
{
    GlobalData& g = *gData;
    const double total = g.samples.sampleCount;
    if (total <= 0) {
        return;
    }
    RangeBar& bar = g.zoomBar;
    const WaveformViewState& view = g.view;
    // In 64 bits: the bar's width times a start past about 131 s does not fit in an int.
    bar.low = TruncToInt(static_cast<int64_t>(bar.max) * view.viewStart / total + 0.5);
    bar.high =
        TruncToInt(bar.max * (static_cast<double>(view.viewStart) + view.viewLength) / total + 0.5);
    InvalidateDialogItem(kItemZoomBar);
}

void ApplyZoomBarToView(RangeBar* bar)
{
    GlobalData& g = *gData;
    if (!bar || bar->max <= 0) {
        return;
    }
    const int32_t count = g.samples.sampleCount;
    const double total = count;
    const double max = bar->max;
    WaveformViewState& view = g.view;
    // The thumbs where the view itself would put them. A view shorter than one pixel of the bar
    // puts both on one pixel: thumbs as far apart as the view's own keep the view's length (a
    // range drag moves the view, it does not shrink it), and a thumb still on the view's own
    // pixel keeps the view's start, so that a click on the bar changes nothing.
    const int32_t ownLow = TruncToInt(max * view.viewStart / total + 0.5);
    const int32_t ownHigh =
        TruncToInt(max * (static_cast<double>(view.viewStart) + view.viewLength) / total + 0.5);
    const bool known = view.viewLength > 0 && count > 0;
    if (!known || bar->high - bar->low != ownHigh - ownLow) {
        view.viewLength = TruncToInt(total * (bar->high - bar->low) / max + 0.5);
    }
    if (!known || bar->low != ownLow) {
        view.viewStart = TruncToInt(total * bar->low / max + 0.5);
    }
    view.viewLength = std::min(std::max(view.viewLength, kShortestViewLength), std::max(count, 0));
    // The two roundings together may reach one frame past the clip's end.
    if (static_cast<int64_t>(view.viewStart) + view.viewLength > count) {
        view.viewStart = std::max(0, count - view.viewLength);
    }
    ViewSpanChanged();
}

void ViewSpanChanged()
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const ColumnSource source = ChosenSamples();
    if (source.buffer) {
        const int64_t first = std::clamp<int64_t>(view.viewStart, 0, source.count);
        view.viewSamples =
            const_cast<int16_t*>(source.buffer) + first * source.stride + source.offset;
    } else {
        view.viewSamples = nullptr;
    }
    view.viewBytes = view.viewLength * 2;
    // A scaled output counts only the frames around the view.
    if (IsItemOn(DialogItem(kItemScale)) && IsItemOn(DialogItem(kItemShowKeyframeOut))) {
        ComputeKeyframeOutput(true);
    }
    view.needsRender = 1;
    InvalidateDialogItem(kItemWaveformView);
}

bool SetCompositionTime(int32_t layerTimeValue)
{
    GlobalData& g = *gData;
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kToCompTimeError)) {
        return false;
    }
    const A_Time layerTime = {layerTimeValue, static_cast<A_u_long>(kSampleRate)};
    A_Time compTime = {0, 1};
    if (!LayerToCompTime(*layers, layerTime, compTime)) {
        return false;
    }
    const AEGP_CompSuite7* comps = UseCompSuite(suites, err);
    if (Failed(err, kItemFromCompError)) {
        return false;
    }
    AEGP_ItemH compItem = nullptr;
    if (Failed(comps->AEGP_GetItemFromComp(g.span.comp, &compItem), kItemFromCompError)) {
        return false;
    }
    const AEGP_ItemSuite4* itemSuite = UseItemSuite(suites, err);
    if (Failed(err, kSetTimeError)) {
        return false;
    }
    if (Failed(itemSuite->AEGP_SetItemCurrentTime(compItem, &compTime), kSetTimeError)) {
        return false;
    }
    InvalidateDialogItem(kItemZoomBar);
    return true;
}

void KeepWaveformColumns()
{
    Columns().kept = true;
}

void RecomputeActiveChannel()
{
    ComputeChannel(gData->activeChannel);
    KeepWaveformColumns();
    gData->view.needsRender = 1;
    InvalidateDialogItem(kItemWaveformView);
}

void ForgetWaveformColumns()
{
    Columns() = WaveformColumns();
}

void ReleaseWaveformView()
{
    ForgetWaveformColumns();
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    if (view.picture) {
        DeleteObject(view.picture);
        view.picture = nullptr;
    }
    ADMItemRef item = g.dialogs.item[kItemWaveformView];
    if (view.previousWindowProc && item && g.adm.item) {
        HWND window = g.adm.item->GetWindowRef(item);
        if (window) {
            SetWindowLongA(window, GWL_WNDPROC,
                           reinterpret_cast<LONG_PTR>(view.previousWindowProc));
        }
    }
    view.previousWindowProc = nullptr;
}
