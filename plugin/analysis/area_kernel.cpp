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

constexpr int32_t kBandGroups = kBands / kLanes;

// The groups of eight bands that the cells read, one bit per group.
uint32_t BandGroupsRead(const CellMeasure* cells, int32_t count)
{
    uint32_t groups = 0;
    for (int32_t i = 0; i < count; ++i) {
        groups |= uint32_t{1} << (cells[i].band / kLanes);
    }
    return groups;
}

// Eight rows of eight bands turned into eight bands of eight frames (lanes): band i of row j
// lands in lane j of out[i]. Only moves values, so the sums see the same floats as before.
[[gnu::always_inline]] inline void TransposeEight(const float* row0, Float8 (&out)[kLanes])
{
    Float8 r[kLanes];
    for (int32_t j = 0; j < kLanes; ++j) {
        std::memcpy(&r[j], row0 + static_cast<ptrdiff_t>(j) * kBands, sizeof r[j]);
    }
    const Float8 t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t6 = __builtin_shufflevector(r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t7 = __builtin_shufflevector(r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    out[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    out[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    out[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    out[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    out[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    out[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    out[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    out[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// The measuring for eight frames at a time, inlined into each instruction set's form. Only the
// groups of eight bands that some cell reads are taken from the plane, eight rows at once; a
// stroke changes the cells but not the plane, so this keeps a recomputation to the bands painted.
[[gnu::always_inline]] inline void SumCoveredAreasBody(
    const float* plane, int32_t frames, float k, const CellMeasure* positiveCells,
    int32_t positiveCount, const CellMeasure* negativeCells, int32_t negativeCount,
    UnalignedFloat* positive, UnalignedFloat* negative)
{
    alignas(32) float bands[kBands][kLanes];
    const Float8 gain = Splat(k);
    const uint32_t groups =
        BandGroupsRead(positiveCells, positiveCount) | BandGroupsRead(negativeCells, negativeCount);
    for (int32_t f0 = 0; f0 < frames; f0 += kLanes) {
        const int32_t lanes = std::min(kLanes, frames - f0);
        const float* rows = plane + static_cast<ptrdiff_t>(f0) * kBands;
        for (int32_t group = 0; group < kBandGroups; ++group) {
            if (!(groups >> group & 1)) {
                continue;
            }
            const int32_t b0 = group * kLanes;
            if (lanes == kLanes) {
                Float8 columns[kLanes];
                TransposeEight(rows + b0, columns);
                std::memcpy(bands[b0], columns, sizeof columns);
                continue;
            }
            // The last, partial block: the frames past the end read as 0.
            for (int32_t j = 0; j < kLanes; ++j) {
                const float* row = rows + static_cast<ptrdiff_t>(j) * kBands;
                for (int32_t b = b0; b < b0 + kLanes; ++b) {
                    bands[b][j] = j < lanes ? row[b] : 0.0f;
                }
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
