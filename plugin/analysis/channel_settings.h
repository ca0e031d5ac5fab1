// The settings of one processing channel that lie together in the state record. The rest of a
// channel's settings live beside the views that edit them: its band mask with the spectrum display
// fields, its gain and gain position in the last section of GlobalData, its threshold in the
// waveform view's state, its curves and their "Enable" flags in the two CurveEditorState records.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaxCells = 3000;
// The smoother slider's position is the smoothing times this.
inline constexpr float kSmootherScale = 8.75f;

enum ChannelInput : uint8_t { kInputMixed = 0, kInputLeft = 1, kInputRight = 2 };
enum CellGroup : uint8_t { kGroupPositive = 0, kGroupNegative = 1 };

// A vertical run of equal paint in one band of the band mask.
struct ChannelCell {
    uint8_t band;
    uint8_t firstLevel;
    uint8_t run;    // run length - 1
    uint8_t group;  // CellGroup
};

struct ChannelSettings {
    uint8_t input;  // ChannelInput: the spectrum plane read
    ChannelCell cells[kMaxCells];
    int32_t cellCount;
    int32_t areaCount[2];  // painted squares of the positive and of the negative area
    float smoothing;       // smoother slider value / 8.75
    uint8_t impulseMode;
    uint8_t impulseOnly;
    uint8_t impulseMax;
    uint8_t manualRange;  // 0 while the positive range is "Automatic"
    float speedScale;     // 1 / the largest frame-to-frame rise of the channel output
};
