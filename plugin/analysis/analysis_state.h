// The analysis working set: the transform's buffers and tables, the band tables, the spectrum
// planes and the frame grid, the two host memory blocks and the per-frame arrays cut from them.
#pragma once

#include <cstdint>

#include "sdk/aegp.h"

inline constexpr int32_t kFftSize = 2048;   // samples per transform
inline constexpr int32_t kFftStages = 11;   // log2 of kFftSize
inline constexpr int32_t kHalfSize = 1024;  // magnitudes kept per transform
inline constexpr int32_t kBands = 128;      // bands per spectrum row
inline constexpr int32_t kLevels = 50;      // rows of the band mask grid
inline constexpr int32_t kBandGroups = 8;
inline constexpr int32_t kChannels = 3;  // processing channels
inline constexpr int32_t kTracks = 4;    // channels 1..3 and the keyframe output
inline constexpr int32_t kStages = 3;    // positive sum, negative sum, channel output
inline constexpr int32_t kPlanes = 3;    // mixed, left, right

// The codes of a frame's impulse mark: none, an impulse found at a peak, an impulse the user
// picked in the view's mark strip. While the fall-off runs it marks each peak it starts from by
// adding kMarkPeakOffset; a code above kMarkPeakLimit carries that addition, which is taken off
// again before the marks are shown.
inline constexpr uint8_t kMarkNone = 0;
inline constexpr uint8_t kMarkImpulse = 1;
inline constexpr uint8_t kMarkPicked = 2;
inline constexpr uint8_t kMarkPeakOffset = 10;
inline constexpr uint8_t kMarkPeakLimit = 5;

enum SpectrumPlane : int32_t { kPlaneMixed = 0, kPlaneLeft = 1, kPlaneRight = 2 };
enum ChannelStage : int32_t { kStagePositive = 0, kStageNegative = 1, kStageOutput = 2 };

// The keyframe output starts right after the three byte arrays of the "Output Data" block, so it is
// not 4-byte aligned in general. Every per-frame float array is reached through this type, which
// makes the compiler use unaligned accesses instead of assuming an alignment the layout does not
// give.
typedef float UnalignedFloat __attribute__((aligned(1)));

struct Complex32 {
    float re;
    float im;
};

struct AnalysisState {
    // Input of the transform; after it, entries 0..1023 hold the weighted magnitudes.
    float frameBuffer[kFftSize];
    // Position of each input sample in the transform array.
    int32_t bitReverse[kFftSize];
    // Stage s, entry k: cos(2 pi k / 2^(s+1)), -sin(2 pi k / 2^(s+1)).
    Complex32 twiddle[kFftStages][kFftSize];
    float window[kFftSize];
    // Frequency weighting of the magnitudes: bin k is multiplied by binWeightLog[k] = ln(k + 2) and
    // divided by weightDivisor = ln(N / 2 + 1), kept apart so that the order of the two operations
    // stays what it is without tables.
    double binWeightLog[kHalfSize];
    double weightDivisor;
    uint16_t binsPerBand[kBandGroups];
    uint16_t bandsPerGroup[kBandGroups];
    int32_t fftSize;
    int32_t fftStages;
    float* spectrumPlanes[kPlanes];  // rows of kBands floats, row f at float kBands * f
    float samplesPerFrame;
    int32_t frameCount;             // F, the number of frame rows
    AEGP_MemHandle spectrumHandle;  // "Spectrum Data"
    AEGP_MemHandle outputHandle;    // "Output Data"; set while analysis data is present
    // Blocks of earlier analyses that could not be given back because the memory suite could not
    // be acquired; the next release that gets the suite frees them (the death hook's at the latest).
    AEGP_MemHandle unreleasedBlocks[8];
    // [track][stage], F + 1 entries each; track 3's three stages all point to keyframeOutput.
    UnalignedFloat* trackValues[kTracks][kStages];
    UnalignedFloat* keyframeOutput;
    uint8_t* impulseMarks[kChannels];  // per channel, one byte per frame
};
