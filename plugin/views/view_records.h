// The views' records: the drawing resources loaded at entry, the waveform view's state, the curve
// editors, the range bars and the level meters. Each record is also its item's user data. The
// analysis, output, keyframe and playback procedures read and write many of these fields directly.
#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/adm.h"
#include "sdk/win32.h"

inline constexpr int32_t kViewChannels = 3;
inline constexpr int32_t kCurvePoints = 12;  // control points 1..10 and the two slope handles
inline constexpr int32_t kCurveSteps = 100;
// The position of a curve's last step: a curve runs over 0 .. kCurveEnd.
inline constexpr float kCurveEnd = static_cast<float>(kCurveSteps - 1);

// The bitmaps of the plug-in file are ids 201 to 214; slot id - kFirstBitmapId holds each loaded
// one (207 and 214 are never loaded and stay null).
inline constexpr int32_t kFirstBitmapId = 201;
inline constexpr int32_t kBitmapSlots = 14;

struct ShortPoint {
    int16_t x;
    int16_t y;
};

struct ViewResources {
    HFONT viewFont;
    HBITMAP bitmaps[kBitmapSlots];
};

struct WaveformViewState {
    // "Channel 1", "Channel 2", "Channel 3" and "Show Keyframe Out".
    ADMItemRef trackBoxes[4];
    int32_t viewStart;     // first sample frame shown
    int32_t viewLength;    // sample frames shown; 0: take the range from the zoom bar
    int16_t* viewSamples;  // first shown sample in the chosen buffer
    int32_t viewBytes;     // viewLength * 2
    // Current point in sample frames, -1 when there is none; written by the playback monitor.
    std::atomic<int32_t> currentPoint;
    int32_t inPoint;      // first sample frame of the in/out range
    int32_t inOutLength;  // sample frames of the in/out range
    uint8_t inOutActive;
    // Mouse state of the view.
    int32_t anchorX;
    int32_t otherX;
    ShortPoint rightPressPoint;
    uint8_t panZoomActive;
    uint8_t selecting;
    int32_t rubberX;
    uint8_t thresholdDragging;
    int32_t thresholdY[kViewChannels];
    float thresholdLevel[kViewChannels];  // the channels' impulse thresholds, 0..1
    uint8_t needsRender;
    HBITMAP picture;
    ShortPoint lastDragPoint;
    uint8_t markerClickPending;
    // Range of the keyframe output before it was normalised for display.
    uint8_t outputRangeValid;
    float outputMin;
    float outputMax;
    int32_t viewWidth;
    WNDPROC previousWindowProc;
};

struct CurveEditorState {
    HBITMAP curvePicture;
    int32_t curveWidth;  // item width - 20: the columns the curve spans
    int32_t height;
    int32_t width;
    // The curve data, per channel.
    int32_t pointCount[kViewChannels];   // n control points, 2..10
    int32_t curveLength[kViewChannels];  // length in frames, 2..100
    float pointSpacing[kViewChannels];   // curveWidth / n
    int32_t pointY[kViewChannels][kCurvePoints];
    float pointLevel[kViewChannels][kCurvePoints];
    float curve[kViewChannels][kCurveSteps];
    uint8_t curveEnabled[kViewChannels];
    uint8_t curveNeedsRender;
    uint8_t isFadeIn;
};

struct RangeBar;
using RangeBarChangeProc = void (*)(RangeBar* bar);

struct RangeBar {
    RangeBarChangeProc changeProc;
    uint8_t liveUpdate;
    uint8_t followsLayer;
    int32_t max;  // bar width - 15
    int32_t low;
    int32_t high;
    int32_t dragMode;  // 0 none, 1 left thumb, 2 right thumb, 3 whole range
    int32_t grabOffset;
    int32_t pressLow;
    int32_t pressHigh;
};

struct LevelRange {
    int32_t handleTop[kViewChannels];
    int32_t handleBottom[kViewChannels];
    int32_t handleMax;  // meter height - 21
    int32_t meterDragMode;
    int32_t meterGrabOffset;
    uint16_t meterStage;  // which stage array the meter shows
    float topLevel[kViewChannels];
    float bottomLevel[kViewChannels];
    float levelSpan[kViewChannels];
    uint8_t rangeNarrowed[kViewChannels];
    HBITMAP meterPicture;
};

static_assert(std::atomic<int32_t>::is_always_lock_free);
