#include "plugin/analysis/spectrum.h"
#include "plugin/analysis/spectrum_rows.h"
#include "plugin/core/host_errors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "plugin/analysis/channel.h"
#include "plugin/analysis/transform_kernel.h"
#include "plugin/analysis/vector_shuffle.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_ids.h"
#include "plugin/core/progress.h"
#include "sdk/win32.h"

// Eight lanes at a time, for the sample conversion; each lane is exactly the conversion of one
// value.
typedef float Float8 __attribute__((vector_size(32)));
typedef int16_t Short8 __attribute__((vector_size(16)));
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

const char kSpectrumBlockName[] = "Spectrum Data";
const char kOutputBlockName[] = "Output Data";
const char kAnalysisProgressText[] = "Preforming Sound Analysis";
// Shown when the composition's frame rate gives no frame grid: a frame must hold at least one
// sample and fewer than 10^9, at the 44100 Hz the analysis reads.
const char kFrameRateMessage[] =
    "Cannot analyse at %.9g frames per second: the composition's frame rate must lie between "
    "0.0000441 and 44100.";

// Progress updates per analysed channel.
constexpr float kProgressUpdates = 30.0f;
// Rows below this count are analysed on the calling thread alone.
constexpr int32_t kRowsForThreads = 64;
constexpr unsigned kMaxWorkers = 16;
// Rows a worker takes at a time: consecutive rows share most of their samples, so a worker that
// keeps to a long run of them finds the samples in its own cache.
constexpr int32_t kRowsPerClaim = 32;

// Where one analysed channel's samples are and where its rows go.
struct ChannelSource {
    const int16_t* samples;
    ptrdiff_t stride;  // samples per sample frame of the buffer
    ptrdiff_t offset;  // this channel's place within a sample frame
    float* plane;
};

// The frame grid in samples, as the analysis walks it.
struct RowGrid {
    int32_t size;       // N
    int32_t half;       // N / 2
    int32_t halfFrame;  // spf / 2
    int32_t third;      // spf / 3
    int32_t sampleCount;
    float spf;
};

// The buffers of one row's three transforms.
struct RowBuffers {
    TransformScratch scratch;
    alignas(64) float input[kFftSize];
    alignas(64) float largest[kHalfSize];
};

// The first sample of row f's middle window: trunc(1.5 spf + 0.5) - N / 2 for row 1, and
// trunc((f + 1) spf) - N / 2 - trunc(spf / 2) for every later row, so that the windows of row f are
// centred near the middle of frame f.
int32_t RowPosition(const RowGrid& grid, int32_t f)
{
    if (f == 1) {
        return static_cast<int32_t>(grid.spf * 1.5f + 0.5f) - grid.half;
    }
    return static_cast<int32_t>(static_cast<float>(f + 1) * grid.spf) - grid.half - grid.halfFrame;
}

bool RowFits(const RowGrid& grid, int32_t pos)
{
    return static_cast<int64_t>(pos) + grid.size + grid.third < grid.sampleCount;
}

// Eight 16-bit samples of one channel as floats (exact conversions). `frames` points at the first
// sample frame; with two channels per frame, Channel picks the left (0) or the right (1) sample.
template <ptrdiff_t Stride, ptrdiff_t Channel>
[[gnu::always_inline]] inline Float8 EightSamples(const int16_t* frames)
{
    if constexpr (Stride == 1) {
        Short8 s;
        std::memcpy(&s, frames, sizeof s);
        return __builtin_convertvector(s, Float8);
    } else {
        Short8 lo, hi;
        std::memcpy(&lo, frames, sizeof lo);
        std::memcpy(&hi, frames + 8, sizeof hi);
        const Short8 pick = {0 + Channel, 2 + Channel,  4 + Channel,  6 + Channel,
                             8 + Channel, 10 + Channel, 12 + Channel, 14 + Channel};
        return __builtin_convertvector(VECTOR_SHUFFLE(lo, hi, pick), Float8);
    }
}

// N samples of the channel from `start` on, as floats; positions before the first loaded sample
// (windows of row 1 at high frame rates) read as silence. Only whole sample frames of the buffer
// are read.
template <ptrdiff_t Stride, ptrdiff_t Channel>
void FillWindowStrided(const ChannelSource& source, const RowGrid& grid, int32_t start,
                       ptrdiff_t stride, float* input)
{
    const int32_t n = grid.size;
    const ptrdiff_t step = Stride ? Stride : stride;
    int32_t i = 0;
    for (; i < n && start + i < 0; ++i) {
        input[i] = 0.0f;
    }
    const int32_t inside =
        static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(grid.sampleCount) - start));
    // Sample frame start + i of the buffer, for the i inside it.
    auto frame = [&](int32_t i) {
        return source.samples + (static_cast<ptrdiff_t>(start) + i) * step;
    };
    // The vector steps read whole sample frames: both channels of a stereo frame.
    if constexpr (Stride == 1 || Stride == 2) {
        for (; i + 8 <= inside; i += 8) {
            const Float8 v = EightSamples<Stride, Channel>(frame(i));
            std::memcpy(input + i, &v, sizeof v);
        }
    }
    for (; i < inside; ++i) {
        input[i] = static_cast<float>(frame(i)[source.offset]);
    }
    for (; i < n; ++i) {
        input[i] = 0.0f;
    }
}

void FillWindow(const ChannelSource& source, const RowGrid& grid, int32_t start, float* input)
{
    if (source.stride == 1 && source.offset == 0) {
        FillWindowStrided<1, 0>(source, grid, start, 1, input);
    } else if (source.stride == 2 && source.offset == 0) {
        FillWindowStrided<2, 0>(source, grid, start, 2, input);
    } else if (source.stride == 2 && source.offset == 1) {
        FillWindowStrided<2, 1>(source, grid, start, 2, input);
    } else {
        FillWindowStrided<0, 0>(source, grid, start, source.stride, input);
    }
}

// One window's weighted magnitudes, written or merged into `magnitudes`: straight from the
// samples when the window lies inside the clip, else through the filled input buffer.
void TransformRowWindow(const TransformPlan& plan, const RowGrid& grid, const ChannelSource& source,
                        int32_t start, float* magnitudes, MagnitudeStore store, RowBuffers& buffers)
{
    WindowInput input{buffers.input, nullptr, 1, 0};
    if (start >= 0 && static_cast<int64_t>(start) + grid.size <= grid.sampleCount &&
        (source.stride == 1 || source.stride == 2) && source.offset < source.stride) {
        input = {nullptr, source.samples + static_cast<ptrdiff_t>(start) * source.stride,
                 static_cast<int32_t>(source.stride), static_cast<int32_t>(source.offset)};
    } else {
        FillWindow(source, grid, start, buffers.input);
    }
    TransformWindow(plan, input, magnitudes, store, buffers.scratch);
}

// Asks the cache for the samples the next row adds beyond this row's last window, so that they
// arrive while this row is transformed: the transforms read a window in bit-reversed order, which
// the processor's own prefetching does not follow.
void PrefetchNextRow(const ChannelSource& source, const RowGrid& grid, int32_t pos)
{
    const int64_t from = static_cast<int64_t>(pos) + grid.third + grid.size;
    const int64_t to =
        std::min<int64_t>(from + static_cast<int64_t>(grid.spf) + 1, grid.sampleCount);
    if (from < 0 || from >= to) {
        return;
    }
    const char* first = reinterpret_cast<const char*>(source.samples + from * source.stride);
    const char* last = reinterpret_cast<const char*>(source.samples + to * source.stride);
    for (const char* p = first; p < last; p += 64) {
        __builtin_prefetch(p);
        // Without an effect of its own the loop would be dropped, prefetches and all.
        asm volatile("" : : "r"(p));
    }
}

// Computes row f (middle window at `pos`) into the plane and returns its largest band value.
float AnalyseRow(const TransformPlan& plan, const AnalysisState& tables, const RowGrid& grid,
                 const ChannelSource& source, int32_t f, int32_t pos, RowBuffers& buffers)
{
    PrefetchNextRow(source, grid, pos);
    // The largest magnitude of each bin over the three windows.
    float* a = buffers.largest;
    TransformRowWindow(plan, grid, source, pos, a, MagnitudeStore::kReplace, buffers);
    TransformRowWindow(plan, grid, source, pos - grid.third, a, MagnitudeStore::kKeepLargest,
                       buffers);
    TransformRowWindow(plan, grid, source, pos + grid.third, a, MagnitudeStore::kKeepLargest,
                       buffers);

    const int32_t bins = grid.size / 2;

    float* row = source.plane + static_cast<ptrdiff_t>(kBands) * f;
    float peak = 0.0f;
    int32_t bin = 0;
    int32_t band = 0;
    for (int32_t group = 0; group < kBandGroups; ++group) {
        const int32_t width = tables.binsPerBand[group];
        for (int32_t b = 0; b < tables.bandsPerGroup[group]; ++b) {
            if (band >= kBands || width == 0 || bin + width > bins) {
                return peak;
            }
            float value = a[bin];
            for (int32_t j = 1; j < width; ++j) {
                value = std::max(value, a[bin + j]);
            }
            row[band] = value;
            peak = std::max(peak, value);
            bin += width;
            ++band;
        }
    }
    return peak;
}

// After row r the bar moves when (r + 2), the next row counter plus one, is a multiple of the
// progress step, to the end of the next row's last window.
bool ProgressAfterRow(int32_t r, int32_t progressStep)
{
    return (r + 2) % progressStep == 0;
}

float ProgressAt(const RowGrid& grid, int32_t r)
{
    return static_cast<float>(RowPosition(grid, r + 1) + grid.size + grid.third) /
           static_cast<float>(grid.sampleCount);
}

struct RowWork {
    const TransformPlan* plan;
    const AnalysisState* tables;
    const RowGrid* grid;
    const ChannelSource* source;
    int32_t rowEnd;
    std::atomic<int32_t> nextRow;
    std::atomic<int32_t> rowsDone;
    // The progress waits on these rather than on the atomic itself: the C++ library's atomic wait
    // is a futex on Linux but a shared table of its own elsewhere, where a wake-up can be lost
    // (seen under Wine on two processors: the load never ended), and a condition variable whose
    // predicate is checked under its mutex cannot lose one.
    std::mutex doneMutex;
    std::condition_variable doneChanged;
};

void RowWorker(RowWork& work, float& peak)
{
    RowBuffers buffers;
    for (;;) {
        const int32_t first = work.nextRow.fetch_add(kRowsPerClaim);
        if (first >= work.rowEnd) {
            return;
        }
        const int32_t last = std::min(first + kRowsPerClaim, work.rowEnd);
        for (int32_t f = first; f < last; ++f) {
            peak = std::max(peak, AnalyseRow(*work.plan, *work.tables, *work.grid, *work.source, f,
                                             RowPosition(*work.grid, f), buffers));
        }
        {
            const std::lock_guard lock(work.doneMutex);
            work.rowsDone.fetch_add(last - first);
        }
        work.doneChanged.notify_all();
    }
}

// Analyses rows 1 .. rowEnd - 1 of one channel and returns the largest band value. Rows are
// independent, so they are spread over worker threads while this thread moves the progress bar in
// row order; the rows and the progress values are the same whatever the number of workers.
float AnalyseChannelRows(const TransformPlan& plan, const AnalysisState& tables,
                         const RowGrid& grid, const ChannelSource& source, int32_t rowEnd,
                         int32_t progressStep, unsigned workerLimit)
{
    float peak = 0.0f;
    const int32_t rows = rowEnd - 1;
    unsigned workers = workerLimit ? workerLimit : std::thread::hardware_concurrency();
    workers = std::min(workers, kMaxWorkers);
    if (rows < kRowsForThreads) {
        workers = 0;
    }

    RowWork work{&plan, &tables, &grid, &source, rowEnd, {1}, {0}, {}, {}};
    std::thread threads[kMaxWorkers];
    float workerPeaks[kMaxWorkers] = {};
    unsigned started = 0;
    if (workers > 1) {
        for (; started < workers; ++started) {
            // A thread the system cannot start only leaves fewer workers; with none, this
            // thread does the rows itself.
            try {
                threads[started] =
                    std::thread(RowWorker, std::ref(work), std::ref(workerPeaks[started]));
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    if (started == 0) {
        RowBuffers buffers;
        for (int32_t f = 1; f < rowEnd; ++f) {
            peak = std::max(
                peak, AnalyseRow(plan, tables, grid, source, f, RowPosition(grid, f), buffers));
            if (ProgressAfterRow(f, progressStep)) {
                SetProgressValue(ProgressAt(grid, f));
            }
        }
        return peak;
    }

    for (int32_t f = 1; f < rowEnd; ++f) {
        if (!ProgressAfterRow(f, progressStep)) {
            continue;
        }
        {
            std::unique_lock lock(work.doneMutex);
            work.doneChanged.wait(lock, [&] { return work.rowsDone.load() >= f; });
        }
        SetProgressValue(ProgressAt(grid, f));
    }
    for (unsigned i = 0; i < started; ++i) {
        threads[i].join();
        peak = std::max(peak, workerPeaks[i]);
    }
    return peak;
}

const AEGP_MemorySuite1* AcquireMemorySuite()
{
    const AEGP_MemorySuite1* memory = nullptr;
    const A_Err err = gData->basicSuite->AcquireSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1,
                                                      reinterpret_cast<const void**>(&memory));
    if (err != A_Err_NONE || !memory) {
        ReportError(err != A_Err_NONE ? err : A_Err_MISSING_SUITE, nullptr);
        return nullptr;
    }
    return memory;
}

void ReleaseMemorySuite()
{
    gData->basicSuite->ReleaseSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
}

// Allocates a named block and locks it. On failure nothing stays allocated and the host's code is
// returned.
A_Err NewLockedBlock(const AEGP_MemorySuite1& memory, const char* name, uint64_t size,
                     AEGP_MemHandle& handle, void*& address, bool& allocated, A_long flags)
{
    handle = nullptr;
    address = nullptr;
    allocated = false;
    if (size > UINT32_MAX) {
        return A_Err_ALLOC;
    }
    AEGP_MemHandle h = nullptr;
    A_Err err =
        memory.AEGP_NewMemHandle(gData->pluginId, name, static_cast<AEGP_MemSize>(size), flags, &h);
    if (err != A_Err_NONE || !h) {
        return err != A_Err_NONE ? err : A_Err_ALLOC;
    }
    allocated = true;
    void* locked = nullptr;
    err = memory.AEGP_LockMemHandle(h, &locked);
    if (err != A_Err_NONE || !locked) {
        memory.AEGP_FreeMemHandle(h);
        return err != A_Err_NONE ? err : A_Err_ALLOC;
    }
    handle = h;
    address = locked;
    return A_Err_NONE;
}

// Cuts the "Output Data" block into the nine stage arrays (stage by stage, track by track), the
// three impulse mark arrays and the keyframe output, each of F + 1 entries.
void LayOutOutputBlock(uint8_t* block, int32_t frames)
{
    AnalysisState& a = gData->analysis;
    const ptrdiff_t entries = static_cast<ptrdiff_t>(frames) + 1;
    for (int32_t stage = 0; stage < kStages; ++stage) {
        for (int32_t track = 0; track < kChannels; ++track) {
            const ptrdiff_t index = stage * kChannels + track;
            a.trackValues[track][stage] =
                reinterpret_cast<UnalignedFloat*>(block + index * entries * sizeof(float));
        }
    }
    uint8_t* marks = block + kStages * kChannels * entries * sizeof(float);
    for (int32_t c = 0; c < kChannels; ++c) {
        a.impulseMarks[c] = marks + c * entries;
    }
    a.keyframeOutput = reinterpret_cast<UnalignedFloat*>(marks + kChannels * entries);
    for (int32_t stage = 0; stage < kStages; ++stage) {
        a.trackValues[kChannels][stage] = a.keyframeOutput;
    }
}

// The gain that makes the loudest band fill twice the display's height, kept within
// 0.4^7 .. 0.4^0.125, and the gain slider position that stands for it.
void SetAutomaticGain(float analysisPeak)
{
    GlobalData& g = *gData;
    const double h = g.spectrumHeight;
    float gain = static_cast<float>(2.0 * h * h / static_cast<double>(analysisPeak));
    const double highest = std::pow(0.4, 0.125);
    const double lowest = std::pow(0.4, 7.0);
    // A gain that is not a number (a silent clip before the display has a height) counts as too
    // high, like the infinite gain of a silent clip.
    if (!(gain <= highest)) {
        gain = static_cast<float>(highest);
    }
    if (gain < lowest) {
        gain = static_cast<float>(lowest);
    }
    const int32_t position =
        static_cast<int32_t>(57.0 + (-8.0 * std::log(static_cast<double>(gain))) / std::log(0.4));
    for (int32_t c = 0; c < kChannels; ++c) {
        g.channelGain[c] = gain;
        g.gainPosition[c] = position;
    }
    if (g.adm.item) {
        ADMItemRef slider = g.dialogs.item[kItemAmplitudeSlider];
        g.adm.item->SetIntValue(slider, position);
        g.adm.item->Invalidate(slider);
    }
}

}  // namespace

float AnalyseRenderings(int32_t rowEstimate, unsigned workerLimit)
{
    GlobalData& g = *gData;
    AnalysisState& a = g.analysis;
    const float spf = a.samplesPerFrame;
    const int32_t n = a.fftSize;
    const int32_t sampleCount = std::max(g.samples.sampleCount, 0);
    // half = N / 2 + 0.5 truncated, halfFrame = spf / 2 and third = spf / 3, truncated.
    const RowGrid grid{n,
                       static_cast<int32_t>(n / 2 + 0.5),
                       static_cast<int32_t>(spf / 2.0f),
                       static_cast<int32_t>(spf / 3.0f),
                       sampleCount,
                       spf};
    TransformPlan plan;
    BuildTransformPlan(a, plan);

    ChannelSource sources[kPlanes];
    int32_t sourceCount = 0;
    if (g.samples.stereoLoaded) {
        sources[sourceCount++] = {g.samples.stereoSamples, 2, 0, a.spectrumPlanes[kPlaneLeft]};
        sources[sourceCount++] = {g.samples.stereoSamples, 2, 1, a.spectrumPlanes[kPlaneRight]};
    }
    if (g.samples.mixedLoaded) {
        sources[sourceCount++] = {g.samples.mixedSamples, 1, 0, a.spectrumPlanes[kPlaneMixed]};
    }
    float peak = 0.0f;
    for (int32_t i = 0; i < sourceCount; ++i) {
        a.frameCount = 1;
        int32_t progressStep =
            static_cast<int32_t>(static_cast<float>(sampleCount) / spf / kProgressUpdates);
        if (progressStep == 0) {
            progressStep = 1;
        }
        // The rows whose three windows end inside the clip; the row estimate bounds them too.
        int32_t rowEnd = 1;
        while (sources[i].samples && rowEnd < rowEstimate &&
               RowFits(grid, RowPosition(grid, rowEnd))) {
            ++rowEnd;
        }
        peak = std::max(
            peak, AnalyseChannelRows(plan, a, grid, sources[i], rowEnd, progressStep, workerLimit));
        // One more than the last computed row.
        a.frameCount = rowEnd;
    }
    return peak;
}

void PrepareTransform(int32_t size)
{
    AnalysisState& a = gData->analysis;
    // Only powers of two that the tables hold.
    if (size < 2 || size > kFftSize || (size & (size - 1)) != 0) {
        return;
    }
    a.fftSize = size;
    a.fftStages = 0;
    for (int32_t v = size - 1; v > 0; v >>= 1) {
        ++a.fftStages;
    }

    int32_t j = 0;
    for (int32_t i = 0; i < size - 1; ++i) {
        a.bitReverse[i] = j;
        int32_t m = size / 2;
        while (m > 0 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    a.bitReverse[size - 1] = size - 1;

    const float pi = static_cast<float>(2.0 * std::asin(1.0));
    for (int32_t s = 0; s < a.fftStages; ++s) {
        const double span = static_cast<double>(int64_t{1} << (s + 1));
        for (int32_t k = 0; k < size; ++k) {
            const double angle = 2.0 * pi * k / span;
            a.twiddle[s][k].re = static_cast<float>(std::cos(angle));
            a.twiddle[s][k].im = static_cast<float>(-std::sin(angle));
        }
    }

    // The window's lowest point falls on entry 1, one sample later than the usual Hamming window.
    for (int32_t i = 0; i < size; ++i) {
        const double x = static_cast<double>(i - 1) / (size - 1) - 0.5;
        a.window[i] = static_cast<float>(0.54 + 0.46 * std::cos(2.0 * pi * x));
    }

    // Higher bins are weighted up: bin k by ln(k + 2) / ln(N / 2 + 1).
    for (int32_t k = 0; k < size / 2; ++k) {
        a.binWeightLog[k] = std::log(static_cast<double>(k + 2));
    }
    a.weightDivisor = std::log(static_cast<double>(size / 2 + 1));
}

void TransformFrame()
{
    AnalysisState& a = gData->analysis;
    TransformPlan plan;
    TransformScratch scratch;
    BuildTransformPlan(a, plan);
    TransformMagnitudes(plan, a.frameBuffer, a.frameBuffer, scratch);
}

void AnalyseClip()
{
    GlobalData& g = *gData;
    AnalysisState& a = g.analysis;

    SetProgressMessage(kAnalysisProgressText, true);
    OpenProgress();
    ReleaseAnalysis();
    float analysisPeak = 0.0f;
    const int32_t n = a.fftSize;

    // Samples per frame, divided in double precision and rounded to a float once.
    const float spf = static_cast<float>(g.loadFormat.sample_rateF / g.span.compFrameRate);
    a.samplesPerFrame = spf;
    // Without a usable frame rate there is no frame grid to analyse; the user is told why.
    if (!(spf >= 1.0f && spf < 1.0e9f) || n < 2) {
        CloseProgress();
        char text[200];
        std::snprintf(text, sizeof text, kFrameRateMessage, g.span.compFrameRate);
        ShowHostMessage(text);
        return;
    }

    // The row estimate F0; the windows' offsets (half, halfFrame, third) come with the rows.
    const int32_t sampleCount = std::max(g.samples.sampleCount, 0);
    const int32_t rowEstimate = static_cast<int32_t>(static_cast<float>(sampleCount) / spf + 2.0f);
    a.frameCount = rowEstimate;

    const AEGP_MemorySuite1* memory = AcquireMemorySuite();
    if (!memory) {
        return;
    }

    // "Spectrum Data": three planes, plane p at byte p * (4 * 1024 * F0 + 4), all zero. The host
    // clears it as it gives it: most of a long clip's block is never written (only the bands of
    // the rows analysed are), and memory that is zero when given costs nothing until then.
    const uint64_t spectrumSize = uint64_t{12} * 1024 * (static_cast<uint64_t>(rowEstimate) + 2);
    void* spectrumBlock = nullptr;
    bool allocated = false;
    A_Err err = NewLockedBlock(*memory, kSpectrumBlockName, spectrumSize, a.spectrumHandle,
                               spectrumBlock, allocated, AEGP_MemFlag_CLEAR);
    if (Failed(err, kSpectrumMemoryMessage)) {
        ReleaseMemorySuite();
        return;
    }
    const size_t planeStride = size_t{4} * 1024 * static_cast<size_t>(rowEstimate) + 4;
    for (int32_t p = 0; p < kPlanes; ++p) {
        a.spectrumPlanes[p] =
            reinterpret_cast<float*>(static_cast<uint8_t*>(spectrumBlock) + p * planeStride);
    }

    // The rows of every loaded rendering, each into its plane.
    analysisPeak = AnalyseRenderings(rowEstimate, 0);
    const int32_t frames = a.frameCount;

    // "Output Data": 43 bytes per frame row and one spare row.
    const uint64_t outputSize = uint64_t{43} * (static_cast<uint64_t>(frames) + 2);
    void* outputBlock = nullptr;
    err = NewLockedBlock(*memory, kOutputBlockName, outputSize, a.outputHandle, outputBlock,
                         allocated, AEGP_MemFlag_NONE);
    if (err != A_Err_NONE && !allocated) {
        ShowHostMessage(kOutputAllocationMessage);
        ReleaseAnalysis();
        CloseProgress();
        ReleaseMemorySuite();
        return;
    }
    if (Failed(err, kOutputLockMessage)) {
        ReleaseMemorySuite();
        return;
    }
    // Cleared, so that the marks start empty and every spare entry F holds 0.
    std::memset(outputBlock, 0, static_cast<size_t>(outputSize));
    LayOutOutputBlock(static_cast<uint8_t*>(outputBlock), frames);

    SetAutomaticGain(analysisPeak);

    for (int32_t c = 0; c < kChannels; ++c) {
        ComputeChannel(c);
    }

    CloseProgress();
    ReleaseMemorySuite();
}

namespace {

// Unlocks and frees a block, and forgets its handle.
void FreeLockedBlock(const AEGP_MemorySuite1& memory, AEGP_MemHandle& handle)
{
    if (handle) {
        memory.AEGP_UnlockMemHandle(handle);
        memory.AEGP_FreeMemHandle(handle);
        handle = nullptr;
    }
}

}  // namespace

void ReleaseAnalysis()
{
    AnalysisState& a = gData->analysis;
    bool pending = a.spectrumHandle || a.outputHandle;
    for (AEGP_MemHandle handle : a.unreleasedBlocks) {
        pending = pending || handle;
    }
    const AEGP_MemorySuite1* memory = nullptr;
    if (pending &&
        gData->basicSuite->AcquireSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1,
                                        reinterpret_cast<const void**>(&memory)) != A_Err_NONE) {
        memory = nullptr;
    }
    if (memory) {
        for (AEGP_MemHandle* handle : {&a.spectrumHandle, &a.outputHandle}) {
            FreeLockedBlock(*memory, *handle);
        }
        for (AEGP_MemHandle& handle : a.unreleasedBlocks) {
            FreeLockedBlock(*memory, handle);
        }
        gData->basicSuite->ReleaseSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    } else if (pending) {
        // Without the suite the blocks stay allocated and locked: their handles are kept for a
        // later release, and only the addresses into them go.
        for (AEGP_MemHandle* handle : {&a.spectrumHandle, &a.outputHandle}) {
            for (AEGP_MemHandle& slot : a.unreleasedBlocks) {
                if (*handle && !slot) {
                    slot = *handle;
                    *handle = nullptr;
                }
            }
        }
        // Said in a box of its own: a report through ReportError would release again.
        ShowPluginMessageBox(kReleaseMemoryMessage, MB_OK);
    }
    a.spectrumHandle = nullptr;
    a.outputHandle = nullptr;
    // Every address into the two blocks goes with them, not only the stage-0 ones, so that nothing
    // can read a released block.
    for (float*& plane : a.spectrumPlanes) {
        plane = nullptr;
    }
    for (auto& track : a.trackValues) {
        for (UnalignedFloat*& stage : track) {
            stage = nullptr;
        }
    }
    a.keyframeOutput = nullptr;
    for (uint8_t*& marks : a.impulseMarks) {
        marks = nullptr;
    }
}
