// What the waveform view's drawing and its input handling share: the view's fixed numbers and the
// reads that stay inside the loaded buffers. The main dialog's items are reached through
// plugin/core/item_access.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/item_ids.h"

namespace waveform {

inline constexpr int32_t kMargin = 25;
inline constexpr COLORREF kCurrentPointColour = RGB(221, 0, 0);
inline constexpr COLORREF kThresholdColour = RGB(150, 180, 150);
// The shortest view in samples, as short as the drag zoom goes: "Zoom" and the zoom bar never
// make the view shorter, so that it never shows nothing.
inline constexpr int32_t kShortestViewLength = 3;

// The view's rows for its bounds, the same for the paint and for the input: the plot lies between
// a margin above (the time labels and the impulse marks) and one below (the time axis).
struct PlotRows {
    int32_t margin;
    int32_t plotTop;
    int32_t plotBottom;
    int32_t plotHeight;
};

inline PlotRows ViewLayout(const ADMRect& bounds)
{
    PlotRows rows{};
    rows.margin = kMargin;
    rows.plotHeight = (bounds.bottom - bounds.top) - 2 * kMargin;
    rows.plotBottom = kMargin + rows.plotHeight;
    rows.plotTop = kMargin;
    return rows;
}

// A float truncated toward zero into the 32-bit range (NaN gives 0), so that a wild track value
// or an extreme view cannot overflow a pixel coordinate.
inline int32_t TruncToInt(double value)
{
    if (!(value == value)) {
        return 0;
    }
    constexpr double kLimit = 1.0e9;
    return static_cast<int32_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// A frame index kept on the per-frame arrays, which have frameCount + 1 entries.
inline int32_t ClampFrame(int64_t frame)
{
    const int64_t last = std::max(gData->analysis.frameCount, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(frame, 0, last));
}

}  // namespace waveform
