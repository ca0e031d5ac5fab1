#include "plugin/analysis/area_kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "plugin/analysis/transform_kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#define AREA_KERNEL_X86 1
#endif

// The vector helpers are always inlined and never cross a call boundary, so the note on how
// 32-byte vectors are passed between functions does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef float Float8 __attribute__((vector_size(32)));

namespace {

constexpr int32_t kLanes = 8;

[[gnu::always_inline]] inline Float8 Splat(float x)
{
    return Float8{x, x, x, x, x, x, x, x};
}

typedef int32_t Int8 __attribute__((vector_size(32)));

// The shares of one area's cells summed in cell order, eight frames (lanes) at a time. A cell
// the band does not reach adds +0, which leaves a sum of non-negative shares exactly as it is.
[[gnu::always_inline]] inline Float8 SumArea(const float (&bands)[kBands][kLanes],
                                             const Float8& gain, const CellMeasure* cells,
                                             int32_t count)
{
    const Float8 zero = Splat(0.0f);
    Float8 sum = zero;
    for (int32_t i = 0; i < count; ++i) {
        const CellMeasure& cell = cells[i];
        Float8 x;
        std::memcpy(&x, bands[cell.band], sizeof x);
        // The band's height in grid rows.
        const Float8 v = gain * x;
        const Float8 first = Splat(cell.first);
        const Int8 below = v < first;
        const Int8 above = v > Splat(cell.top);
        const Float8 partial = (v - first) / Splat(cell.area);
        const Float8 share = below ? zero : (above ? Splat(cell.full) : partial);
        sum += share;
    }
    return sum;
}

// The measuring for eight frames at a time, inlined into each instruction set's form.
[[gnu::always_inline]] inline void SumCoveredAreasBody(
    const float* plane, int32_t frames, float k, const CellMeasure* positiveCells,
    int32_t positiveCount, const CellMeasure* negativeCells, int32_t negativeCount,
    UnalignedFloat* positive, UnalignedFloat* negative)
{
    alignas(32) float bands[kBands][kLanes];
    const Float8 gain = Splat(k);
    for (int32_t f0 = 0; f0 < frames; f0 += kLanes) {
        const int32_t lanes = std::min(kLanes, frames - f0);
        for (int32_t j = 0; j < kLanes; ++j) {
            const float* row = plane + static_cast<ptrdiff_t>(f0 + j) * kBands;
            for (int32_t b = 0; b < kBands; ++b) {
                bands[b][j] = j < lanes ? row[b] : 0.0f;
            }
        }
        const Float8 sum0 = SumArea(bands, gain, positiveCells, positiveCount);
        const Float8 sum1 = SumArea(bands, gain, negativeCells, negativeCount);
        for (int32_t j = 0; j < lanes; ++j) {
            positive[f0 + j] = sum0[j];
            negative[f0 + j] = sum1[j];
        }
    }
}

#if defined(AREA_KERNEL_X86)
__attribute__((target("avx2"))) void SumCoveredAreasWide(
    const float* plane, int32_t frames, float k, const CellMeasure* positiveCells,
    int32_t positiveCount, const CellMeasure* negativeCells, int32_t negativeCount,
    UnalignedFloat* positive, UnalignedFloat* negative)
{
    SumCoveredAreasBody(plane, frames, k, positiveCells, positiveCount, negativeCells,
                        negativeCount, positive, negative);
}
#endif

void SumCoveredAreasBaseline(const float* plane, int32_t frames, float k,
                             const CellMeasure* positiveCells, int32_t positiveCount,
                             const CellMeasure* negativeCells, int32_t negativeCount,
                             UnalignedFloat* positive, UnalignedFloat* negative)
{
    SumCoveredAreasBody(plane, frames, k, positiveCells, positiveCount, negativeCells,
                        negativeCount, positive, negative);
}

}  // namespace

void SumCoveredAreas(const float* plane, int32_t frames, float k, const CellMeasure* positiveCells,
                     int32_t positiveCount, const CellMeasure* negativeCells, int32_t negativeCount,
                     UnalignedFloat* positive, UnalignedFloat* negative)
{
#if defined(AREA_KERNEL_X86)
    if (TransformPathSupported(TransformPath::kAvx2)) {
        SumCoveredAreasWide(plane, frames, k, positiveCells, positiveCount, negativeCells,
                            negativeCount, positive, negative);
        return;
    }
#endif
    SumCoveredAreasBaseline(plane, frames, k, positiveCells, positiveCount, negativeCells,
                            negativeCount, positive, negative);
}
