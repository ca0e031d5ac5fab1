#include "plugin/analysis/output.h"

#include <algorithm>
#include <cstdint>

#include "plugin/core/global_data.h"
#include "plugin/core/item_ids.h"

namespace {

constexpr float kNoHigh = -30000000.0f;
constexpr float kNoLow = 30000000.0f;

float FieldValue(int32_t id)
{
    const ADMItemSuite5* items = gData->adm.item;
    return items ? items->GetFloatValue(gData->dialogs.item[id]) : 0.0f;
}

bool BoxChecked(int32_t id)
{
    const ADMItemSuite5* items = gData->adm.item;
    return items && items->GetBooleanValue(gData->dialogs.item[id]) != 0;
}

// The channel chosen in a "Use Channel:" popup, 0..2, or -1 for "Off".
int32_t PopupChannel(int32_t id)
{
    const ToolkitSuites& adm = gData->adm;
    if (!adm.item || !adm.list || !adm.entry) {
        return -1;
    }
    ADMListRef list = adm.item->GetList(gData->dialogs.item[id]);
    ADMEntryRef entry = list ? adm.list->GetActiveEntry(list) : nullptr;
    if (!entry) {
        return -1;
    }
    const intptr_t number = reinterpret_cast<intptr_t>(adm.entry->GetUserData(entry));
    return number >= 1 && number <= kChannels ? static_cast<int32_t>(number - 1) : -1;
}

// C[c]: the stage of channel c that the views show, or null for no channel.
const UnalignedFloat* ChannelValues(int32_t channel)
{
    if (channel < 0 || channel >= kChannels) {
        return nullptr;
    }
    const int32_t stage = gData->stageSelector >= 0 && gData->stageSelector < kStages
                              ? gData->stageSelector
                              : kStageOutput;
    return gData->analysis.trackValues[channel][stage];
}

// The frames whose values set the output range: strictly between `after` and `before`.
struct CountedFrames {
    int32_t after;
    int32_t before;
    bool Holds(int32_t f) const { return f > after && f < before; }
};

struct Range {
    float hi = kNoHigh;
    float lo = kNoLow;
    void Take(float v)
    {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
};

float Limited(float value, float highest, float lowest)
{
    if (value > highest) {
        value = highest;
    }
    if (value < lowest) {
        value = lowest;
    }
    return value;
}

}  // namespace

void ComputeKeyframeOutput(bool normalise)
{
    GlobalData& g = *gData;
    const AnalysisState& a = g.analysis;
    WaveformViewState& view = g.view;
    UnalignedFloat* out = a.keyframeOutput;
    if (!out) {
        return;
    }
    const int32_t frames = a.frameCount;
    const float spf = a.samplesPerFrame;

    view.outputRangeValid = 0;
    Range range;

    // With "Scale" only the frames around the visible range count.
    CountedFrames counted{0, frames};
    if (BoxChecked(kItemScale)) {
        const float start = static_cast<float>(view.viewStart) / spf;
        counted.after = static_cast<int32_t>(start - 2.5f);
        counted.before =
            static_cast<int32_t>((static_cast<float>(view.viewLength) / spf + start) + 2.5f);
    }

    // The frames computed: first .. end - 1.
    int32_t first = 0;
    int32_t end = frames - 2;
    if (view.inOutActive) {
        first = static_cast<int32_t>(static_cast<float>(view.inPoint) / spf);
        end = static_cast<int32_t>(static_cast<float>(view.inOutLength) / spf) - 1 + first;
        for (int32_t f = 0; f <= frames - 3; ++f) {
            out[f] = 0.0f;
        }
    }
    // An in/out range reaching past the clip is computed up to its last frame.
    first = std::max(first, 0);
    end = std::min(end, frames);

    const int32_t mode = g.outputMode;
    if (mode == kModeKeyframe || mode == kModeBasic) {
        // A starting value moved up by one channel and down by another.
        float start, highest, lowest;
        int32_t p, q;
        if (mode == kModeKeyframe) {
            start = FieldValue(kItemValueStart);
            highest = FieldValue(kItemValueMax);
            lowest = FieldValue(kItemValueMin);
            p = PopupChannel(kItemValuePositiveChannel);
            q = PopupChannel(kItemValueNegativeChannel);
        } else {
            start = FieldValue(kItemBasicMin);
            highest = FieldValue(kItemBasicMax);
            lowest = 0.0f;
            p = g.activeChannel;
            q = -1;
        }
        const UnalignedFloat* up = ChannelValues(p);
        const UnalignedFloat* down = ChannelValues(q);
        for (int32_t f = first; f < end; ++f) {
            float value = start;
            if (up) {
                value = (highest - start) * up[f] + value;
            }
            if (down) {
                value = value - (start - lowest) * down[f];
            }
            out[f] = value;
            if (counted.Holds(f)) {
                range.Take(value);
            }
        }
        if (view.inOutActive) {
            const float top = up ? highest : start;
            const float bottom = down ? lowest : start;
            // A range whose counted frames are all equal has nothing to stretch: its frames keep
            // their values.
            if (range.hi != range.lo) {
                const float k = (top - bottom) / (range.hi - range.lo);
                for (int32_t f = first; f < end; ++f) {
                    out[f] = bottom + k * (out[f] - range.lo);
                }
            }
            range.lo = bottom;
            range.hi = top;
        }
        view.outputRangeValid = 1;
    } else if (mode == kModeSpeed) {
        // A position moved each frame by a speed the channels set.
        const float start = FieldValue(kItemSpeedStart);
        const float neutral = FieldValue(kItemSpeedNeutral);
        const float fastest = FieldValue(kItemSpeedMax);
        const float slowest = FieldValue(kItemSpeedMin);
        const float highest = FieldValue(kItemSpeedLimitMax);
        const float lowest = FieldValue(kItemSpeedLimitMin);
        const UnalignedFloat* up = ChannelValues(PopupChannel(kItemSpeedPositiveChannel));
        const UnalignedFloat* down = ChannelValues(PopupChannel(kItemSpeedNegativeChannel));
        if (first < frames) {
            out[first] = start;
        }
        float position = start;
        for (int32_t f = first + 1; f < end; ++f) {
            float speed = neutral;
            if (up) {
                speed = speed + (fastest - neutral) * up[f];
            }
            if (down) {
                speed = speed - (neutral - slowest) * down[f];
            }
            position = position + speed;  // carried on before the limits
            out[f] = Limited(position, highest, lowest);
            if (counted.Holds(f)) {
                range.Take(out[f]);
            }
        }
        view.outputRangeValid = 1;
    } else if (mode == kModeSpeedChange) {
        // A position driven by an acceleration the channels set, with speed and value limits.
        const float start = FieldValue(kItemAccelInitValue);
        const float initialSpeed = FieldValue(kItemAccelInitSpeed);
        const float neutral = FieldValue(kItemAccelNeutral);
        const float strongest = FieldValue(kItemAccelMax);
        const float weakest = FieldValue(kItemAccelMin);
        const float highest = FieldValue(kItemAccelMaxValue);
        const float lowest = FieldValue(kItemAccelMinValue);
        const float fastest = FieldValue(kItemAccelMaxSpeed);
        const float slowest = FieldValue(kItemAccelMinSpeed);
        const UnalignedFloat* up = ChannelValues(PopupChannel(kItemAccelPositiveChannel));
        const UnalignedFloat* down = ChannelValues(PopupChannel(kItemAccelNegativeChannel));
        if (first < frames) {
            out[first] = start;
        }
        float position = start;
        float speed = initialSpeed;
        for (int32_t f = first + 1; f < end; ++f) {
            float acceleration = neutral;
            if (up) {
                acceleration = acceleration + (strongest - neutral) * up[f];
            }
            if (down) {
                acceleration = acceleration - (neutral - weakest) * down[f];
            }
            speed = Limited(speed + acceleration, fastest, slowest);
            position = position + speed;  // carried on before the limits
            out[f] = Limited(position, highest, lowest);
            if (counted.Holds(f)) {
                range.Take(out[f]);
            }
        }
        view.outputRangeValid = 1;
    }
    // Any other mode computes nothing.

    // Outside the in/out range the output rests at the lowest value.
    if (view.inOutActive) {
        for (int32_t f = 0; f < std::min(first, frames - 1); ++f) {
            out[f] = range.lo;
        }
        for (int32_t f = std::max(end, 0); f <= frames - 2; ++f) {
            out[f] = range.lo;
        }
    }

    // An output whose counted frames are all equal is shown at 0.
    if (normalise && view.outputRangeValid) {
        for (int32_t f = 0; f <= frames - 2; ++f) {
            out[f] = range.hi != range.lo ? (out[f] - range.lo) / (range.hi - range.lo) : 0.0f;
        }
    }

    view.outputMax = range.hi;
    view.outputMin = range.lo;
}
