#include "plugin/views/waveform_scan.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "plugin/views/waveform_view_internal.h"

namespace waveform {
namespace {

// Below this many reads a view is scanned on the calling thread: its reads are near each other and
// take well under a millisecond, less than starting threads costs (far more under a sanitizer).
constexpr int64_t kReadsForThreads = 1 << 19;
constexpr unsigned kMaxWorkers = 8;
// How far ahead of the read position a worker asks for the cache line it will need: the reads of a
// long view are a cache line apart or more, so the scan waits on memory unless several are
// fetched at once.
constexpr int64_t kPrefetchReads = 64;

// The scan's bookkeeping, in the single-precision arithmetic that decides where each column's
// reads start and how many there are.
struct Scan {
    int64_t position;  // sample frame of the read position
    float remaining;
    float columnsLeft;
    float samplesPerColumn;
    int32_t step;
};

Scan StartScan(int64_t viewStart, int64_t viewLength, int32_t width)
{
    Scan scan{};
    scan.position = viewStart;
    scan.remaining = static_cast<float>(viewLength);
    scan.columnsLeft = static_cast<float>(width - 1);
    scan.samplesPerColumn = static_cast<float>(viewLength) / static_cast<float>(width);
    scan.step = std::max(1, TruncToInt(viewLength / 1000000.0 + 0.5));
    return scan;
}

// One column's part of the scan: whether it starts afresh (from the frame after `restart`) and
// the `reads` frames it reads after `first`, step apart.
struct ColumnPlan {
    bool fresh;
    int64_t restart;
    int64_t first;
    int64_t reads;
};

// Advances the bookkeeping over one column without reading a sample.
ColumnPlan PlanColumn(Scan& scan)
{
    ColumnPlan plan{};
    plan.fresh = scan.remaining / scan.columnsLeft > scan.samplesPerColumn;
    plan.restart = scan.position + 1;
    int32_t n = TruncToInt(scan.remaining - scan.samplesPerColumn * scan.columnsLeft);
    if (n > 0) {
        n -= n % scan.step;
        scan.remaining -= static_cast<float>(n);
    }
    plan.first = scan.position;
    plan.reads = n > 0 ? n / scan.step : 0;
    scan.position += plan.reads * scan.step;
    scan.columnsLeft -= 1.0f;
    return plan;
}

// Where frame f's sample is, the frame kept on the clip.
const int16_t* SampleAt(const ColumnSource& source, int64_t frame)
{
    const int64_t clamped = std::clamp<int64_t>(frame, 0, source.count - 1);
    return source.buffer + clamped * source.stride + source.offset;
}

int16_t Read(const ColumnSource& source, int64_t frame)
{
    return *SampleAt(source, frame);
}

// The minimum and maximum of a column's own reads (none: the largest and the smallest value, which
// leave whatever they are joined with unchanged).
struct Extent {
    int16_t low = std::numeric_limits<int16_t>::max();
    int16_t high = std::numeric_limits<int16_t>::min();
};

Extent ReadColumn(const ColumnSource& source, const ColumnPlan& plan, int64_t step)
{
    Extent extent;
    int64_t position = plan.first;
    for (int64_t i = 0; i < plan.reads; ++i) {
        position += step;
        __builtin_prefetch(SampleAt(source, position + kPrefetchReads * step));
        const int16_t sample = Read(source, position);
        extent.low = std::min(extent.low, sample);
        extent.high = std::max(extent.high, sample);
    }
    return extent;
}

// Columns [begin, end) of the plans read into their extents.
void ReadColumns(const ColumnSource& source, const std::vector<ColumnPlan>& plans, int64_t step,
                 size_t begin, size_t end, std::vector<Extent>& extents)
{
    for (size_t x = begin; x < end; ++x) {
        extents[x] = ReadColumn(source, plans[x], step);
    }
}

// The plans' reads spread over the workers in runs of columns with about equal numbers of reads.
void ReadInParallel(const ColumnSource& source, const std::vector<ColumnPlan>& plans, int64_t step,
                    int64_t totalReads, unsigned workers, std::vector<Extent>& extents)
{
    std::thread threads[kMaxWorkers];
    unsigned started = 0;
    size_t begin = 0;
    int64_t readsBefore = 0;
    // The calling thread reads the last run itself.
    for (unsigned w = 0; w + 1 < workers && begin < plans.size(); ++w) {
        // Each run ends where the reads so far reach its share of the whole.
        const int64_t target = totalReads * (w + 1) / workers;
        size_t end = begin;
        while (end < plans.size() && (readsBefore < target || end == begin)) {
            readsBefore += plans[end].reads;
            ++end;
        }
        try {
            threads[started] = std::thread(ReadColumns, std::cref(source), std::cref(plans), step,
                                           begin, end, std::ref(extents));
            ++started;
        } catch (const std::system_error&) {
            // A thread the system cannot start leaves its run to this thread.
            ReadColumns(source, plans, step, begin, end, extents);
        }
        begin = end;
    }
    ReadColumns(source, plans, step, begin, plans.size(), extents);
    for (unsigned i = 0; i < started; ++i) {
        threads[i].join();
    }
}

// The scan one column after the other on the calling thread, reading as it goes.
void ScanInSequence(const ColumnSource& source, Scan scan, int32_t width, int16_t* low,
                    int16_t* high)
{
    int16_t lowest = 0;
    int16_t highest = 0;
    for (int32_t x = 0; x < width; ++x) {
        const ColumnPlan plan = PlanColumn(scan);
        if (plan.fresh) {
            lowest = highest = Read(source, plan.restart);
        }
        const Extent extent = ReadColumn(source, plan, scan.step);
        lowest = std::min(lowest, extent.low);
        highest = std::max(highest, extent.high);
        low[x] = lowest;
        high[x] = highest;
    }
}

}  // namespace

void ScanColumns(const ColumnSource& source, int64_t viewStart, int64_t viewLength, int32_t width,
                 int16_t* low, int16_t* high, unsigned workers)
{
    if (width <= 0) {
        return;
    }
    const Scan start = StartScan(viewStart, viewLength, width);
    workers = std::min(workers ? workers : std::thread::hardware_concurrency(), kMaxWorkers);
    const double reads = static_cast<double>(viewLength) / start.step;
    if (workers <= 1 || reads < kReadsForThreads) {
        ScanInSequence(source, start, width, low, high);
        return;
    }
    // Where each column reads depends only on the bookkeeping, so the columns are planned first,
    // read on the workers, then joined in order: a column that does not start afresh carries the
    // extent of the one before it.
    Scan scan = start;
    std::vector<ColumnPlan> plans(static_cast<size_t>(width));
    int64_t totalReads = 0;
    for (ColumnPlan& plan : plans) {
        plan = PlanColumn(scan);
        totalReads += plan.reads;
    }
    std::vector<Extent> extents(plans.size());
    ReadInParallel(source, plans, start.step, totalReads, workers, extents);
    int16_t lowest = 0;
    int16_t highest = 0;
    for (size_t x = 0; x < plans.size(); ++x) {
        if (plans[x].fresh) {
            lowest = highest = Read(source, plans[x].restart);
        }
        lowest = std::min(lowest, extents[x].low);
        highest = std::max(highest, extents[x].high);
        low[x] = lowest;
        high[x] = highest;
    }
}

}  // namespace waveform
