// The measuring step of the channel computation as a vector kernel beside the transform's: the
// covered share of each painted area, summed cell by cell for eight frames at a time. Each lane
// adds its frame's cell shares in cell order, exactly as one frame at a time would, so every
// instruction set gives the same bits; the kernel is chosen as the transform's is.
#pragma once

#include <cstdint>

#include "plugin/analysis/analysis_state.h"

// A cell with its comparison levels and shares as floats, taken once per recomputation.
struct CellMeasure {
    float first;  // first level
    float top;    // first level + run + 1
    float full;   // (run + 1) / area count: the share of a fully covered cell
    float area;   // area count of the cell's group
    int32_t band;
};

// The covered shares of the positive and the negative area for every frame of a spectrum plane
// (frames rows of kBands values, scaled by k into grid rows). The two areas' cells come in two
// lists, each in cell order, since each sum takes only its own cells. Runs the AVX2 form when
// TransformPathSupported(TransformPath::kAvx2), the plain one otherwise.
void SumCoveredAreas(const float* plane, int32_t frames, float k, const CellMeasure* positiveCells,
                     int32_t positiveCount, const CellMeasure* negativeCells, int32_t negativeCount,
                     UnalignedFloat* positive, UnalignedFloat* negative);
