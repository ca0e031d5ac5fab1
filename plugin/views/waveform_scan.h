// The waveform view's min/max scan: the lowest and the highest sample of each column of the view.
#pragma once

#include <cstdint>

namespace waveform {

// One channel of a loaded rendering: sample frame f is buffer[f * stride + offset], and reads are
// kept on frames 0 to count - 1.
struct ColumnSource {
    const int16_t* buffer;
    int32_t stride;
    int32_t offset;
    int64_t count;
};

// Fills low[x] and high[x] for the `width` columns of the view [viewStart, viewStart + viewLength).
// Every step-th sample frame is read, step being the view's length in millions of frames rounded
// to the nearest whole number (at least 1); the frames a column's count loses to rounding down to the step roll over
// into the next column, and a column whose share of what is left exceeds the mean starts afresh
// from the frame after the read position. Long views are read on up to `workers` threads (0: as
// many as the processor has, at most 8); the columns are the same for every number of threads.
void ScanColumns(const ColumnSource& source, int64_t viewStart, int64_t viewLength, int32_t width,
                 int16_t* low, int16_t* high, unsigned workers);

}  // namespace waveform
