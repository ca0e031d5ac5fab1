// The chosen layer's sound and its place in time, every time rescaled to 44100 units per second so
// that a time value is also a sample index; and the format in which samples are requested.
#pragma once

#include <cstdint>

#include "sdk/aegp.h"

inline constexpr int32_t kSampleRate = 44100;

// The host's sound format record: sample rate 44100.0, encoding 4 (signed PCM), 2 bytes per sample,
// and the channel count of the next request.
using LoadFormat = AEGP_SoundDataFormat;

struct SourceSpan {
    AEGP_LayerH layer;
    A_Time layerIn;   // in point, layer time
    A_Time layerOut;  // layerIn + duration, layer time
    A_Time layerOffset;
    int32_t spanLength;  // samples of the current source span
    int32_t memoryEstimate;
    double compFrameRate;  // frames per second of the parent composition
    AEGP_CompH comp;
    A_Time compIn;   // in point, composition time
    A_Time compOut;  // compIn + duration, composition time
    A_Time itemDuration;
    AEGP_ItemH sourceItem;
    AEGP_ItemType sourceItemType;  // AEGP_ItemType_COMP for a composition
};
