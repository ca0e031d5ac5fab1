// The spectrum transform as the analysis runs it: the tables of AnalysisState rearranged for vector
// arithmetic, and a transform that works on caller-owned buffers, so that several rows can be
// transformed at once on different threads. It reads a window as floats or straight from the
// 16-bit samples, and writes its weighted magnitudes or merges them into the largest so far. Its
// results are bit for bit those of the plain transform (stage by stage, one butterfly at a time)
// on every instruction set: the same operations on the same 32-bit floats, only several
// independent butterflies at a time, and none of the operations whose operand is an exact zero
// or one (transform_kernel.inc says which and why the bits stay the same).
#pragma once

#include <cstdint>

#include "plugin/analysis/analysis_state.h"

// The instruction sets the transform is compiled for. Every path gives the same bits; the widest
// one the processor runs is the fastest.
enum class TransformPath : int32_t {
    kPlain,   // what every processor of the architecture runs
    kAvx2,    // eight lanes
    kAvx512,  // sixteen lanes
};

// Whether this processor runs `path`.
bool TransformPathSupported(TransformPath path);

struct TransformPlan {
    TransformPath path;  // BuildTransformPlan picks the widest supported one
    int32_t size;
    int32_t stages;
    alignas(64) float window[kFftSize];
    alignas(64) int32_t bitReverse[kFftSize];
    // The same placement read the other way: work array entry j takes input sourceOf[j], weighted
    // by windowAt[j] = window[sourceOf[j]]; used when the bit-reversal table is a permutation.
    bool gathers;
    alignas(64) int32_t sourceOf[kFftSize];
    alignas(64) float windowAt[kFftSize];
    // When the table is the usual bit reversal (and N >= 64) and the first twiddle of the first
    // three stages is (1, 0): seen as 8 rows of N / 8, the work
    // array's row u, column v takes input 8 * sourceRow[v] + rev3(u), so it is filled by 8 x 8
    // transposes of contiguous input.
    bool transposes;
    alignas(64) int32_t sourceRow[kFftSize / 8];
    // The twiddles of stage s are entries k = 0 .. 2^s - 1 of the state's table, stored from offset
    // 2^s - 1, real and imaginary parts apart.
    alignas(64) float twiddleRe[kFftSize];
    alignas(64) float twiddleIm[kFftSize];
    alignas(64) double weightLog[kHalfSize];
    double weightDivisor;
};

// The transform's work array, local to one transform at a time.
struct TransformScratch {
    alignas(64) float re[kFftSize];
    alignas(64) float im[kFftSize];
};

// Takes the tables that PrepareTransform built.
void BuildTransformPlan(const AnalysisState& tables, TransformPlan& plan);

// The values of one window: plan.size floats, or, when `values` is null, plan.size samples of one
// channel of a buffer of 16-bit sample frames: value i is frames[i * channels + channel], with
// channels 1 or 2 (only whole sample frames are read).
struct WindowInput {
    const float* values;
    const int16_t* frames;
    int32_t channels;
    int32_t channel;
};

// How the magnitudes are written: over what the array holds, or as the larger of the new value and
// the one already there (the largest of several windows, bin by bin).
enum class MagnitudeStore : int32_t { kReplace, kKeepLargest };

// Transforms a window and writes or merges its plan.size / 2 weighted magnitudes.
void TransformWindow(const TransformPlan& plan, const WindowInput& input, float* magnitudes,
                     MagnitudeStore store, TransformScratch& scratch);

// Transforms plan.size input values and writes the plan.size / 2 weighted magnitudes; the output
// may be the input.
void TransformMagnitudes(const TransformPlan& plan, const float* input, float* magnitudes,
                         TransformScratch& scratch);
