#include "plugin/source/source_time.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/core/item_access.h"
#include "plugin/core/layer_time.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_selection.h"

namespace {

const char kNoTime[] = "--;--;--";
const char kFramePrefix[] = "Frame: ";

// The largest signed 32-bit value, held in 64 bits so that a sum can be compared with it before it
// is narrowed. At 44100 units a second it is reached after about 13.5 hours.
constexpr int64_t kLargestTime = 2147483647;
constexpr double kFramesPerDropBlock = 1800.0;
constexpr int32_t kBlocksPerDropCycle = 10;

// The time scale of everything kept: the load format's sample rate, truncated.
double TimeScale()
{
    const int32_t rate = static_cast<int32_t>(gData->loadFormat.sample_rateF);
    // A rate of zero or below would turn every rescaled time into 0 and spoil the divisions by the
    // scale, so the default rate takes its place.
    return rate > 0 ? static_cast<double>(rate) : static_cast<double>(kSampleRate);
}

ADMItemRef Item(int32_t id)
{
    // Null without the item suite, so a caller that has tested the result may call through
    // gData->adm.item without a test of its own.
    return gData->adm.item ? gData->dialogs.item[id] : nullptr;
}

// A frame number display: its value, and its text as the whole frame number.
void ShowFrameNumber(int32_t id, float frame)
{
    ADMItemRef item = Item(id);
    if (!item) {
        return;
    }
    gData->adm.item->SetFloatValue(item, frame);
    char text[32];
    // lround rounds to the nearest whole number, so 59.94 is written as 60, while the value set
    // above is passed with its fraction.
    std::snprintf(text, sizeof text, "%ld", std::lround(frame));
    gData->adm.item->SetText(item, text);
}

// The end of a span that starts at `start` and lasts `duration`, or false when it passes 32 bits.
bool SpanEnd(const A_Time& start, const A_Time& duration, A_Time& end)
{
    // Both times must already be at one scale, since their values are added as they stand. The
    // scale is written even when the sum is refused; ReadSpanTimes passes local copies, so its
    // span is not touched by that.
    end.scale = start.scale;
    // Added in 64 bits: 2000000000 + 200000000 gives 2200000000 and is refused below, where a
    // 32-bit sum would have overflowed before the test.
    const int64_t sum = static_cast<int64_t>(start.value) + duration.value;
    if (sum > kLargestTime) {
        ShowHostMessage(kSpanTooLargeMessage);
        return false;
    }
    end.value = static_cast<A_long>(sum);
    return true;
}

// The host's text for the composition time of a layer time (samples at the time scale).
bool FormatCompTime(CallbackSuites& suites, int64_t layerTime, char* text)
{
    A_Err err = A_Err_NONE;
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kToCompTimeError)) {
        return false;
    }
    const PF_AdvTimeSuite1* times = UseTimeSuite(suites, err);
    if (Failed(err, kFormatTimeError)) {
        return false;
    }
    const A_Time time = {static_cast<A_long>(layerTime), static_cast<A_u_long>(TimeScale())};
    A_Time compTime = {0, 1};
    if (!LayerToCompTime(*layers, time, compTime)) {
        return false;
    }
    err = times->PF_FormatTimeActiveItem(compTime.value, compTime.scale, false, text);
    return !Failed(err, kFormatTimeError);
}

// Reads the layer's source, composition, frame rate and channel count, sets the channel check
// boxes to suit and writes the load format.
bool ReadSourceFormat(CallbackSuites& suites)
{
    GlobalData& g = *gData;
    SourceSpan& span = g.span;
    A_Err err = A_Err_NONE;
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kSourceItemError)) {
        return false;
    }
    const AEGP_CompSuite7* comps = UseCompSuite(suites, err);
    if (Failed(err, kFrameRateError)) {
        return false;
    }
    const AEGP_ItemSuite4* items = UseItemSuite(suites, err);
    if (Failed(err, kGetItemTypeError)) {
        return false;
    }
    if (Failed(layers->AEGP_GetLayerSourceItem(span.layer, &span.sourceItem), kSourceItemError) ||
        Failed(layers->AEGP_GetLayerParentComp(span.layer, &span.comp), kParentCompError) ||
        Failed(comps->AEGP_GetCompFramerate(span.comp, &span.compFrameRate), kFrameRateError) ||
        Failed(items->AEGP_GetItemType(span.sourceItem, &span.sourceItemType), kGetItemTypeError)) {
        return false;
    }
    // A composition's sound is always rendered as a pair; footage has its own channel count.
    A_long channels = 2;
    if (span.sourceItemType != AEGP_ItemType_COMP) {
        const AEGP_FootageSuite5* footage = UseFootageSuite(suites, err);
        if (Failed(err, kMainFootageError)) {
            return false;
        }
        AEGP_FootageH main = nullptr;
        if (Failed(footage->AEGP_GetMainFootageFromItem(span.sourceItem, &main),
                   kMainFootageError)) {
            return false;
        }
        AEGP_SoundDataFormat format{};
        if (Failed(footage->AEGP_GetFootageSoundDataFormat(main, &format), kSoundFormatError)) {
            return false;
        }
        channels = format.num_channelsL;
    }
    // One channel leaves only the mixed rendering to choose; two offer both.
    ADMItemRef stereo = Item(kItemStereoChannel);
    ADMItemRef mixed = Item(kItemMixedChannel);
    if (stereo && mixed) {
        const ADMItemSuite5* itemSuite = g.adm.item;
        if (channels == 1) {
            itemSuite->Enable(stereo, false);
            itemSuite->SetBooleanValue(stereo, false);
            itemSuite->Enable(mixed, true);
            itemSuite->SetBooleanValue(mixed, true);
        } else if (channels == 2) {
            itemSuite->Enable(stereo, true);
            itemSuite->Enable(mixed, true);
        }
    }
    g.loadFormat.sample_rateF = static_cast<double>(kSampleRate);
    g.loadFormat.encoding = AEGP_SoundEncoding_SIGNED_PCM;
    g.loadFormat.bytes_per_sampleL = 2;
    g.loadFormat.num_channelsL = 2;
    return true;
}

// Reads the item's duration and the layer's times in both time modes, each rescaled to the time
// base. Stops at the first time that does not fit (after its one over-run report) and at a span
// end past 32 bits; the span keeps the times read before.
bool ReadSpanTimes(CallbackSuites& suites)
{
    GlobalData& g = *gData;
    SourceSpan& span = g.span;
    const double scale = TimeScale();
    A_Err err = A_Err_NONE;
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kInPointError)) {
        return false;
    }
    const AEGP_ItemSuite4* items = UseItemSuite(suites, err);
    if (Failed(err, kItemDurationError)) {
        return false;
    }
    A_Time itemDuration = {0, 1};
    if (Failed(items->AEGP_GetItemDuration(span.sourceItem, &itemDuration), kItemDurationError) ||
        !RescaleTime(itemDuration, scale)) {
        return false;
    }
    A_Time inPoint = {0, 1};
    A_Time duration = {0, 1};
    if (Failed(layers->AEGP_GetLayerInPoint(span.layer, AEGP_LTimeMode_LayerTime, &inPoint),
               kInPointError) ||
        Failed(layers->AEGP_GetLayerDuration(span.layer, AEGP_LTimeMode_LayerTime, &duration),
               kDurationError) ||
        !RescaleTime(inPoint, scale) || !RescaleTime(duration, scale)) {
        return false;
    }
    A_Time layerOut = span.layerOut;
    if (!SpanEnd(inPoint, duration, layerOut)) {
        return false;
    }
    A_Time compIn = {0, 1};
    A_Time offset = {0, 1};
    A_Time compDuration = {0, 1};
    if (Failed(layers->AEGP_GetLayerInPoint(span.layer, AEGP_LTimeMode_CompTime, &compIn),
               kInPointError) ||
        Failed(layers->AEGP_GetLayerOffset(span.layer, &offset), kOffsetError) ||
        Failed(layers->AEGP_GetLayerDuration(span.layer, AEGP_LTimeMode_CompTime, &compDuration),
               kDurationError) ||
        !RescaleTime(compIn, scale) || !RescaleTime(offset, scale) ||
        !RescaleTime(compDuration, scale)) {
        return false;
    }
    A_Time compOut = span.compOut;
    if (!SpanEnd(compIn, compDuration, compOut)) {
        return false;
    }
    // Every time fits: the span takes them all at once, so a failure above leaves it whole.
    span.itemDuration = itemDuration;
    span.layerIn = inPoint;
    span.layerOut = layerOut;
    span.compIn = compIn;
    span.layerOffset = offset;
    span.compOut = compOut;
    return true;
}

}  // namespace

bool RescaleTime(A_Time& time, double newScale)
{
    // The product is formed in double and cannot overflow: 1001 at scale 30000 becomes 1001 *
    // 44100 / 30000 = 1471.47 and is stored as 1471 at scale 44100. A zero scale gives an
    // infinity, or NaN for 0 / 0; the negated comparisons below are true for NaN too, so both are
    // refused.
    const double v = static_cast<double>(time.value) * newScale / static_cast<double>(time.scale);
    // A value that would not fit (or a time without a scale) stays as it was.
    if (!(v < 2147483647.0) || !(v + 0.5 > -2147483649.0) || newScale >= 4294967295.0 ||
        !(newScale >= 0.0)) {
        ShowHostMessage(kOverRunMessage);
        return false;
    }
    // The added half cannot leave the 32-bit range: v is below 2147483647 here, so v + 0.5
    // truncates to 2147483647 at most.
    time.value = static_cast<A_long>(std::trunc(v + 0.5));
    time.scale = static_cast<A_u_long>(std::trunc(newScale));
    return true;
}

bool ReadLayerSource()
{
    GlobalData& g = *gData;
    if (!g.adm.item || !g.adm.list || !g.adm.entry || !g.dialogs.mainDialog) {
        return false;
    }
    FillCompositionList();
    ADMItemRef layerPopup = g.dialogs.item[kItemLayerPopup];
    FillLayerList(layerPopup);
    ADMListRef list = layerPopup ? g.adm.item->GetList(layerPopup) : nullptr;
    ADMEntryRef chosen = list ? g.adm.list->GetActiveEntry(list) : nullptr;
    if (!chosen) {
        SetItemEnabled(kItemLoad, false);
        return false;
    }
    g.span.layer = static_cast<AEGP_LayerH>(g.adm.entry->GetUserData(chosen));
    CallbackSuites suites;
    if (!ReadSourceFormat(suites) || !ReadSpanTimes(suites)) {
        // The span no longer belongs to the chosen layer: loading it would render the wrong
        // sound, or (after an over-run) a span in the host's own time units.
        SetItemEnabled(kItemLoad, false);
        return false;
    }
    // After the source format, which checks "Mixed Channel" for a one-channel source.
    SetItemEnabled(kItemLoad, RenderingChosen());
    return true;
}

SpanTimes SourceSpanTimes()
{
    const GlobalData& g = *gData;
    const RangeBar& bar = g.spanBar;
    // The layer's own times are exact, while the thumbs hold whole bar steps and would give a
    // coarser span.
    if (bar.followsLayer) {
        return {g.span.layerIn.value, g.span.layerOut.value};
    }
    // A bar without a range would divide by zero below, so it gives an empty span.
    if (bar.max == 0) {
        return {0, 0};
    }
    const double duration = g.span.itemDuration.value;
    const double max = bar.max;
    // max is a double, so the quotient keeps its fraction: low 125 of max 500 over a duration of
    // 441000 gives 0.25 * 441000 = 110250, 2.5 seconds into the source.
    return {static_cast<int32_t>(std::trunc(bar.low / max * duration)),
            static_cast<int32_t>(std::trunc(bar.high / max * duration))};
}

float DropFrameNumber(float frame)
{
    float x = frame;
    int32_t counter = 0;
    for (;;) {
        x = static_cast<float>(x - kFramesPerDropBlock);
        // Frame numbers up to 1801, negative ones included, leave here on the first pass
        // unchanged.
        if (x <= 1.0f) {
            return frame;
        }
        counter = counter + 1;
        // The tenth block skips nothing and restarts the count, so a whole cycle takes 10 * 1800 -
        // 9 * 2 = 17982 frames and adds 18 to the number.
        if (counter == kBlocksPerDropCycle) {
            counter = 0;
        } else {
            frame = frame + 2.0f;
            // The skipped numbers use up part of the block, which therefore covers 1798 frames.
            // For 4000, x falls to 2200 and frame becomes 4002 with x at 2202; x falls to 402 and
            // frame becomes 4004 with x at 404; the next subtraction goes below 1 and 4004 is
            // returned.
            x = x + 2.0f;
        }
    }
}

void ShowInOutPoints()
{
    GlobalData& g = *gData;
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const PF_AdvTimeSuite1* times = UseTimeSuite(suites, err);
    if (Failed(err, kDisplayPrefError)) {
        return;
    }
    PF_TimeDisplayPref pref{};
    A_long startingFrame = 0;
    if (Failed(times->PF_GetTimeDisplayPref(&pref, &startingFrame), kDisplayPrefError)) {
        return;
    }
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kToCompTimeError)) {
        return;
    }
    const double scale = TimeScale();
    const SpanTimes span = SourceSpanTimes();
    const A_Time start = {span.start, static_cast<A_u_long>(scale)};
    const A_Time end = {span.end, static_cast<A_u_long>(scale)};
    // The span's ends in composition time, at the time base.
    A_Time compStart = {0, 1};
    A_Time compEnd = {0, 1};
    if (!LayerToCompTime(*layers, start, compStart) || !LayerToCompTime(*layers, end, compEnd)) {
        return;
    }
    if (!RescaleTime(compStart, scale) || !RescaleTime(compEnd, scale)) {
        return;
    }
    // Composition frame numbers, divided and multiplied in double precision and rounded to floats once.
    const double rate = g.span.compFrameRate;
    float cIn = static_cast<float>(compStart.value / scale * rate);
    float cOut = static_cast<float>(compEnd.value / scale * rate);
    if (pref.nonDropFrame == 0) {
        cIn = DropFrameNumber(cIn);
        cOut = DropFrameNumber(cOut);
    }
    g.span.spanLength = span.end - span.start;
    ShowFrameNumber(kItemInPointLayer, static_cast<float>(span.start / scale * rate));
    ShowFrameNumber(kItemOutPointLayer, static_cast<float>(span.end / scale * rate));
    ShowFrameNumber(kItemInPointComp, cIn);
    ShowFrameNumber(kItemOutPointComp, cOut);
}

void ResetInOut()
{
    GlobalData& g = *gData;
    RangeBar& bar = g.spanBar;
    const double duration = g.span.itemDuration.value;
    // The reverse of SourceSpanTimes: with max 500 and a duration of 441000, an in point of 110250
    // puts the low thumb at 125. Without a duration there is nothing to divide by, and the thumbs
    // stay put.
    if (duration > 0.0) {
        bar.low = static_cast<int32_t>(std::trunc(g.span.layerIn.value / duration * bar.max));
        bar.high = static_cast<int32_t>(std::trunc(g.span.layerOut.value / duration * bar.max));
    }
    // Set before ShowInOutPoints, which would otherwise get the span from the truncated thumb
    // positions.
    bar.followsLayer = 1;
    if (ADMItemRef item = Item(kItemSpanBar)) {
        g.adm.item->Invalidate(item);
    }
    ShowInOutPoints();
}

void ShowCurrentPointTime()
{
    GlobalData& g = *gData;
    char text[PF_MAX_TIME_LEN + 16] = {};
    std::strcpy(text, kFramePrefix);
    // Read once, so the test against -1 and the sum below work on the same point even if it
    // changes meanwhile.
    const int32_t point = g.view.currentPoint.load();
    if (point == -1) {
        std::strcat(text, kNoTime);
    } else {
        CallbackSuites suites;
        char time[PF_MAX_TIME_LEN + 1] = {};
        // The point counts samples from the start of the loaded clip, and adding clipStart makes
        // it a layer time. On failure the item keeps its old text.
        if (!FormatCompTime(suites, static_cast<int64_t>(g.samples.clipStart) + point, time)) {
            return;
        }
        std::strcat(text, time);
    }
    SetDialogItemText(kItemCurrentPointTime, text);
}

void ShowInOutRangeTime()
{
    GlobalData& g = *gData;
    const WaveformViewState& view = g.view;
    char text[2 * (PF_MAX_TIME_LEN + 1) + 8] = {};
    if (!view.inOutActive) {
        std::snprintf(text, sizeof text, "%s - %s", kNoTime, kNoTime);
    } else {
        CallbackSuites suites;
        char first[PF_MAX_TIME_LEN + 1] = {};
        char last[PF_MAX_TIME_LEN + 1] = {};
        const int64_t in = static_cast<int64_t>(g.samples.clipStart) + view.inPoint;
        // The range is kept as a start and a length. With clipStart 44100, inPoint 22050 and
        // inOutLength 11025, the ends are 66150 and 77175. If either cannot be formatted, the old
        // text stays.
        if (!FormatCompTime(suites, in, first) ||
            !FormatCompTime(suites, in + view.inOutLength, last)) {
            return;
        }
        std::snprintf(text, sizeof text, "%s - %s", first, last);
    }
    SetDialogItemText(kItemInOutTime, text);
}
