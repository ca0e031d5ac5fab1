#include "plugin/analysis/channel.h"

#include <algorithm>
#include <cstring>

#include "plugin/analysis/area_kernel.h"
#include "plugin/analysis/output.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_access.h"
#include "plugin/core/item_ids.h"

namespace {

constexpr int32_t kMinControlPoints = 2;
constexpr int32_t kMaxControlPoints = 10;

bool IsChannel(int32_t channel)
{
    return channel >= 0 && channel < kChannels;
}

// Truncation toward zero that keeps out-of-range values at the ends of the integer range.
int32_t TruncatedPixel(float x)
{
    if (!(x == x)) {
        return 0;
    }
    if (x <= -2147483648.0f) {
        return INT32_MIN;
    }
    if (x >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(x);
}

// A stage value mapped through a level range of the channel: 0 at or below its bottom, 1 above its
// top, linear between.
float Normalised(float value, const LevelRange& range, int32_t channel)
{
    if (value <= range.bottomLevel[channel]) {
        return 0.0f;
    }
    if (value > range.topLevel[channel]) {
        return 1.0f;
    }
    return (value - range.bottomLevel[channel]) / range.levelSpan[channel];
}

// The curve's level `count` frames into a fall or rise of `length` frames; false once the curve
// has ended (count / length * kCurveEnd reaches the last step).
bool CurveLevel(int32_t count, int32_t length, const float* curve, float& level)
{
    if (length <= 0) {
        return false;
    }
    const float x = static_cast<float>(count) / static_cast<float>(length) * kCurveEnd;
    if (!(x < kCurveEnd)) {
        return false;
    }
    const int32_t i = static_cast<int32_t>(x);
    const float t = x - static_cast<float>(i);
    level = (1.0f - t) * curve[i] + t * curve[i + 1];
    return true;
}

float Unit(float y)
{
    if (y < 0.0f) {
        return 0.0f;
    }
    if (y > 1.0f) {
        return 1.0f;
    }
    return y;
}

// After every peak (a frame not below the next one) the output falls no faster than the curve
// from the peak's value; a peak's mark gets 10 added. The comparison of the last frame, and a fall
// that starts there, use the spare entry F.
void ApplyFallOff(UnalignedFloat* out, uint8_t* marks, int32_t frames, const float* curve,
                  int32_t length)
{
    bool falling = false;
    int32_t count = 0;
    float start = 0.0f;
    int32_t f = 0;
    while (f < frames) {
        if (!falling) {
            if (!(out[f] >= out[f + 1])) {
                ++f;
                continue;
            }
            marks[f] = static_cast<uint8_t>(marks[f] + kMarkPeakOffset);
            falling = true;
            count = 0;
            start = out[f];
            ++f;  // the fall begins on the next frame, within this same step
        }
        ++count;
        float level = 0.0f;
        if (!CurveLevel(count, length, curve, level)) {
            falling = false;  // frame f is examined again as not falling
            count = 0;
            continue;
        }
        const float y = Unit((1.0f - level) * start);
        if (out[f] <= y) {
            out[f] = y;
            ++f;
        } else {
            falling = false;  // the signal rose above the curve: frame f is examined again
        }
    }
}

// The mirror of the fall-off, walking backwards: the output rises ahead of each fall-off peak (of
// every frame when the fall-off is off) no later than the curve.
void ApplyFadeIn(UnalignedFloat* out, const uint8_t* marks, int32_t frames, const float* curve,
                 int32_t length, bool fallOffEnabled)
{
    bool rising = false;
    int32_t count = 0;
    float start = 0.0f;
    int32_t f = frames - 1;
    while (f > 1) {
        if (!rising) {
            if (!(marks[f] > 5 || !fallOffEnabled)) {
                --f;
                continue;
            }
            rising = true;
            count = 0;
            start = out[f];
            --f;  // the rise begins on the frame before, within this same step
        }
        ++count;
        float level = 0.0f;
        if (!CurveLevel(count, length, curve, level)) {
            rising = false;
            count = 0;
            continue;
        }
        const float y = Unit((1.0f - level) * start);
        if (out[f] <= y) {
            out[f] = y;
            --f;
        } else {
            rising = false;
        }
    }
}

// The cells of the channel as the kernel measures them: positive area first, then negative area,
// each in cell order. Returns the number of positive cells; `negativeCount` takes the other.
int32_t MeasureCells(const ChannelSettings& ch, CellMeasure (&cells)[kMaxCells],
                     int32_t& negativeCount)
{
    int32_t counts[2] = {0, 0};
    int32_t taken = 0;
    for (int32_t group = kGroupPositive; group <= kGroupNegative; ++group) {
        const int32_t area = ch.areaCount[group];
        for (int32_t i = 0; i < ch.cellCount && i < kMaxCells && area > 0; ++i) {
            const ChannelCell& cell = ch.cells[i];
            if (cell.group != group) {
                continue;
            }
            cells[taken++] = {static_cast<float>(cell.firstLevel),
                              static_cast<float>(cell.firstLevel + cell.run + 1),
                              static_cast<float>(cell.run + 1) / static_cast<float>(area),
                              static_cast<float>(area), cell.band};
            ++counts[group];
        }
    }
    negativeCount = counts[kGroupNegative];
    return counts[kGroupPositive];
}

// The lowest and highest value of a sum.
struct SumRange {
    float lo;
    float hi;
};

// The range of the positive sum over the frames 5 < f < F - 5.
SumRange MiddleRange(const UnalignedFloat* positive, int32_t frames)
{
    SumRange range{1.0f, 0.0f};
    for (int32_t f = 6; f < frames - 5; ++f) {
        range.lo = std::min(range.lo, static_cast<float>(positive[f]));
        range.hi = std::max(range.hi, static_cast<float>(positive[f]));
    }
    return range;
}

// Smoothing of the positive sum over seven frames, from the values before smoothing; returns the
// range of the smoothed frames 3 .. F - 4 (empty below seven frames).
SumRange SmoothPositiveSum(UnalignedFloat* positive, int32_t frames, float sigma)
{
    const float a4 = sigma / 4.0f;
    const float b8 = sigma / 8.0f;
    SumRange range{1.0f, 0.0f};
    if (frames < 7) {
        return range;
    }
    float x[7];
    for (int32_t i = 0; i < 7; ++i) {
        x[i] = positive[i];
    }
    for (int32_t f = 3; f <= frames - 4; ++f) {
        const float smoothed =
            (b8 * x[0] + b8 * x[1] + a4 * x[2] + x[3] + a4 * x[4] + b8 * x[5] + b8 * x[6]) /
            (sigma + 1.0f);
        positive[f] = smoothed;
        range.lo = std::min(range.lo, smoothed);
        range.hi = std::max(range.hi, smoothed);
        for (int32_t i = 0; i < 6; ++i) {
            x[i] = x[i + 1];
        }
        if (f + 4 < frames) {
            x[6] = positive[f + 4];
        }
    }
    return range;
}

// The automatic positive range: the level range and the meter's handles follow the sum's range.
void SetAutomaticRange(int32_t channel, SumRange sum)
{
    LevelRange& range = gData->positiveMeter;
    const float handleMax = static_cast<float>(range.handleMax);
    range.topLevel[channel] = sum.hi;
    range.bottomLevel[channel] = sum.lo;
    range.levelSpan[channel] = sum.hi - sum.lo;
    range.handleTop[channel] = TruncatedPixel(handleMax - handleMax * sum.hi);
    range.handleBottom[channel] = TruncatedPixel(handleMax - handleMax * sum.lo);
    range.rangeNarrowed[channel] = 1;
}

// The channel output before the impulses and curves: both sums through their level ranges, the
// negative one weighted and taken off, never below 0. Returns the largest frame-to-frame rise.
float MapThroughRanges(int32_t channel, const UnalignedFloat* positive,
                       const UnalignedFloat* negative, UnalignedFloat* out, int32_t frames)
{
    const GlobalData& g = *gData;
    float rise = 0.0f;
    for (int32_t f = 0; f < frames; ++f) {
        const float p = Normalised(positive[f], g.positiveMeter, channel);
        const float n = Normalised(negative[f], g.negativeMeter, channel);
        float value = p - n * g.negativeWeight;
        if (value < 0.0f) {
            value = 0.0f;
        }
        out[f] = value;
        if (f >= 1) {
            rise = std::max(rise, static_cast<float>(out[f] - out[f - 1]));
        }
    }
    return rise;
}

// Impulses: the rises only, scaled by the largest one, and a mark on the peak of every run of
// values above the threshold that ends at an exact 0.
void MarkImpulses(UnalignedFloat* out, uint8_t* marks, int32_t frames, float speedScale,
                  float threshold)
{
    float previous = 0.0f;
    for (int32_t f = 1; f < frames; ++f) {
        const float value = out[f];
        const float d = (value - previous) * speedScale;
        out[f] = d >= 0.0f ? d : 0.0f;  // a d that is not a number gives 0 too
        previous = value;
    }
    bool open = false;
    int32_t peakFrame = 0;
    float peakValue = 0.0f;
    for (int32_t f = 0; f < frames; ++f) {
        const float value = out[f];
        if (value > threshold && !open) {
            open = true;
            peakFrame = f;
            peakValue = value;
        } else if (open && value > threshold && value > peakValue) {
            peakFrame = f;
            peakValue = value;
        } else if (open && value == 0.0f) {
            marks[peakFrame] = kMarkImpulse;
            open = false;
        }
    }
}

// "Max": the output is 1 on a mark and 0 elsewhere; "Impulse Only": 0 off the marks.
void KeepImpulsesOnly(const ChannelSettings& ch, UnalignedFloat* out, const uint8_t* marks,
                      int32_t frames)
{
    if (ch.impulseMax) {
        for (int32_t f = 0; f < frames; ++f) {
            out[f] = marks[f] ? 1.0f : 0.0f;
        }
    } else if (ch.impulseOnly) {
        for (int32_t f = 0; f < frames; ++f) {
            if (!marks[f]) {
                out[f] = 0.0f;
            }
        }
    }
}

// The fall-off's peak offsets taken off again, so that the marks show as found.
void ClearPeakMarks(uint8_t* marks, int32_t frames)
{
    for (int32_t f = 0; f < frames; ++f) {
        if (marks[f] > kMarkPeakLimit) {
            marks[f] = static_cast<uint8_t>(marks[f] - kMarkPeakOffset);
        }
    }
}

}  // namespace

// Turns the painted band mask of the active channel into vertical runs of equal paint, so that a
// recomputation costs one comparison per run and frame instead of one per square. A mask can form
// more runs than the list holds (up to 6400 with alternating paint); the runs beyond kMaxCells, in
// scan order (higher bands), are dropped and their squares are not counted in the area counts, so
// that the runs kept still measure their areas from 0 to 1.
void BuildCellList()
{
    const int32_t c = gData->activeChannel;
    if (!IsChannel(c)) {
        return;
    }
    ChannelSettings& ch = gData->channels[c];
    const uint8_t(&mask)[kBands][kLevels] = gData->bandMask[c];
    ch.cellCount = 0;
    ch.areaCount[kGroupPositive] = ch.areaCount[kGroupNegative] = 0;
    for (int32_t band = 0; band < kBands; ++band) {
        for (int32_t level = 0; level < kLevels; ++level) {
            const uint8_t v = mask[band][level];
            if (v == 0) {
                continue;
            }
            const int32_t first = level;
            while (level + 1 < kLevels && mask[band][level + 1] == v) {
                ++level;
            }
            // Only the two areas' paints make cells.
            if (v > 2 || ch.cellCount == kMaxCells) {
                continue;
            }
            const int32_t run = level - first;
            const uint8_t group = static_cast<uint8_t>(v - 1);
            ch.cells[ch.cellCount++] = {static_cast<uint8_t>(band), static_cast<uint8_t>(first),
                                        static_cast<uint8_t>(run), group};
            ch.areaCount[group] += run + 1;
        }
    }
}

void ClearNegativeArea()
{
    const int32_t c = gData->activeChannel;
    if (!IsChannel(c)) {
        return;
    }
    for (auto& band : gData->bandMask[c]) {
        for (uint8_t& square : band) {
            if (square == 2) {
                square = 0;
            }
        }
    }
    BuildCellList();
}

void ComputeChannel(int32_t channel)
{
    GlobalData& g = *gData;
    AnalysisState& a = g.analysis;
    if (!IsChannel(channel) || !a.outputHandle) {
        return;
    }
    ChannelSettings& ch = g.channels[channel];
    const int32_t input =
        ch.input < kPlanes ? static_cast<int32_t>(ch.input) : int32_t{kPlaneMixed};
    const float* plane = a.spectrumPlanes[input];
    UnalignedFloat* positive = a.trackValues[channel][kStagePositive];
    UnalignedFloat* negative = a.trackValues[channel][kStageNegative];
    if (!plane || !positive || !negative) {
        return;
    }
    const int32_t frames = a.frameCount;

    // Spectrum value to grid rows.
    const float k = g.channelGain[channel] / static_cast<float>(g.spectrumHeight * g.cellHeight);

    // The covered share of each area per frame, and its range.
    CellMeasure cells[kMaxCells];
    int32_t negativeCount = 0;
    const int32_t positiveCount = MeasureCells(ch, cells, negativeCount);
    SumCoveredAreas(plane, frames, k, cells, positiveCount, cells + positiveCount, negativeCount,
                    positive, negative);
    SumRange range = MiddleRange(positive, frames);
    if (ch.smoothing != 0.0f && !ch.impulseMode) {
        range = SmoothPositiveSum(positive, frames, ch.smoothing);
    }
    if (!ch.manualRange) {
        SetAutomaticRange(channel, range);
    }

    ShapeChannel(channel);
    // Both meters show a stage that was just computed, and their handles follow the range's mode.
    InvalidateDialogItem(kItemPositiveMeter);
    InvalidateDialogItem(kItemNegativeMeter);
}

void ShapeChannel(int32_t channel)
{
    GlobalData& g = *gData;
    AnalysisState& a = g.analysis;
    if (!IsChannel(channel) || !a.outputHandle) {
        return;
    }
    ChannelSettings& ch = g.channels[channel];
    const UnalignedFloat* positive = a.trackValues[channel][kStagePositive];
    const UnalignedFloat* negative = a.trackValues[channel][kStageNegative];
    UnalignedFloat* out = a.trackValues[channel][kStageOutput];
    uint8_t* marks = a.impulseMarks[channel];
    if (!positive || !negative || !out || !marks) {
        return;
    }
    const int32_t frames = a.frameCount;
    // The spare entry keeps a fixed 0 for the fall-off's look past the last frame.
    out[frames] = 0.0f;

    const float rise = MapThroughRanges(channel, positive, negative, out, frames);
    ch.speedScale = 1.0f / rise;

    // The marks are found anew and none shows as picked, so the pick is forgotten with them: any
    // mark, the last one picked included, can be picked again.
    std::memset(marks, 0, static_cast<size_t>(frames) + 1);
    g.pickedImpulseFrame[channel] = -1;
    if (ch.impulseMode) {
        MarkImpulses(out, marks, frames, ch.speedScale, g.view.thresholdLevel[channel]);
    }
    // While a threshold line is dragged the impulse channel shows its differentiated signal.
    if (!g.thresholdPreview) {
        KeepImpulsesOnly(ch, out, marks, frames);
    }

    // The fall-off after every peak, then the fade-in ahead of it.
    const bool previewing = ch.impulseMode && g.thresholdPreview;
    const bool fallOffEnabled = g.fallOff.curveEnabled[channel] != 0;
    const bool fallOffRuns = fallOffEnabled && !previewing;
    if (fallOffRuns) {
        ApplyFallOff(out, marks, frames, g.fallOff.curve[channel], g.fallOff.curveLength[channel]);
    }
    if (g.fadeIn.curveEnabled[channel] && !previewing) {
        ApplyFadeIn(out, marks, frames, g.fadeIn.curve[channel], g.fadeIn.curveLength[channel],
                    fallOffEnabled);
    }
    if (fallOffRuns) {
        ClearPeakMarks(marks, frames);
    }

    ComputeKeyframeOutput(true);
}

void SetCurvePointCount(int32_t count, int32_t channel, CurveEditorState& curve)
{
    if (!IsChannel(channel)) {
        return;
    }
    curve.pointCount[channel] = count;
    curve.pointSpacing[channel] = static_cast<float>(curve.curveWidth) / static_cast<float>(count);
}

// The curves below need 2 to 10 control points (the "pts." fields' range); other counts leave the
// curve as it is.
void ResetCurve(int32_t channel, CurveEditorState& curve)
{
    if (!IsChannel(channel)) {
        return;
    }
    const int32_t n = curve.pointCount[channel];
    if (n < kMinControlPoints || n > kMaxControlPoints) {
        return;
    }
    const int32_t step = 100 / n;
    float* values = curve.curve[channel];
    float* level = curve.pointLevel[channel];
    int32_t* y = curve.pointY[channel];
    const float height = static_cast<float>(curve.height);
    for (int32_t k = 0; k < kCurveSteps; ++k) {
        values[k] = static_cast<float>(k) / kCurveEnd;
    }
    for (int32_t i = 1; i <= n; ++i) {
        level[i] = static_cast<float>(i * step) / kCurveEnd;  // reaches 100 / 99 when n divides 100
        y[i] = static_cast<int32_t>(height * level[i] + 0.5f);
    }
    // The two slope handles, slopes times 7.
    level[0] = 7.0f * values[1];
    y[0] = static_cast<int32_t>(height * level[0]);
    level[n + 1] = 1.0f - 7.0f * values[1];
    y[n + 1] = static_cast<int32_t>(height * level[n + 1]);
}

void BuildSmoothCurve(int32_t channel, CurveEditorState& curve)
{
    if (!IsChannel(channel)) {
        return;
    }
    const int32_t n = curve.pointCount[channel];
    if (n < kMinControlPoints || n > kMaxControlPoints) {
        return;
    }
    const float* level = curve.pointLevel[channel];
    float* values = curve.curve[channel];

    // Curve steps per segment and the starting slope.
    const int32_t m = static_cast<int32_t>(100.0f / static_cast<float>(n) + 0.5f);
    const float mf = static_cast<float>(m);
    float d1 = level[0] / 7.0f;
    float y = 0.0f;
    float d2 = 0.0f;
    float d3 = 0.0f;
    int32_t segment = 0;

    // Each segment a cubic by forward differences: it starts with the running slope, aims at
    // its control point and ends with an estimated slope.
    for (int32_t i = 0; i < kCurveSteps; ++i) {
        if (i % m == 0) {
            ++segment;
            float e;
            if (segment == n) {
                e = (1.0f - level[n + 1]) / 7.0f;
            } else {
                e = (level[std::min(segment + 1, kCurvePoints - 1)] - y + d1) / (2.0f * mf);
            }
            const int32_t target = std::min(segment, kCurvePoints - 1);
            d3 = (level[target] - y - 0.5f * mf * e - 0.5f * mf * d1) /
                 (-0.083333336f * (mf * mf * mf));
            d2 = ((e - d1) - 0.5f * d3 * ((mf - 1.0f) * (mf - 1.0f))) / (mf - 1.0f);
        }
        y = y + d1;
        d1 = d1 + d2;
        d2 = d2 + d3;
        values[i] = y;
    }
}
