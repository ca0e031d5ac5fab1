// Speed of the analysis core on a three-minute clip loaded as stereo and mixed at 30 frames per
// second (48,582 transforms):
// - one transform with its magnitudes on each instruction set the processor has, from floats and
//   from the clip's samples, and FFTW's bare 2048-point real-input transform;
// - the spectrum analysis of all three channels on 1, 2, 4 and all cores; on one thread the same
//   analysis on FFTW (tuned: see fftw_analysis.h) runs in the same iterations, alternating with
//   ours. Counters: us_per_transform, ours; fftw_us_per_transform and time_ratio (ours over
//   FFTW's, at most 1 when ours is as fast), max_band_difference (the largest difference of a band
//   value between the two, relative to the loudest band) and bit_identical (1 when sampled rows of
//   every channel have the bits of the plain order, one butterfly at a time);
// - a full recomputation of a channel with 3000 cells over every frame, as time per frame.
// After the runs it prints the one-thread comparison and the scaling table (medians of the
// repetitions). Built as analysis_bench it runs against Debian's FFTW; built as
// analysis_bench_native, against FFTW 3.3.10 built for this processor (bench/native-fftw.sh). For
// steady figures pin the run to cores that are otherwise idle, for example
//   taskset -c 2-9 build/default/bench/analysis_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "bench/fftw_analysis.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "plugin/analysis/channel.h"
#include "plugin/analysis/spectrum.h"
#include "plugin/analysis/spectrum_rows.h"
#include "plugin/analysis/transform_kernel.h"
#include "plugin/core/global_data.h"
#include "tests/unit/analysis/analysis_support.h"

namespace {

constexpr double kFramesPerSecond = 30.0;
constexpr int32_t kClipSamples = 180 * 44100;
constexpr uint16_t kBinsPerBand[kBandGroups] = {1, 6, 8, 16, 32, 64, 128, 128};
constexpr uint16_t kBandsPerGroup[kBandGroups] = {64, 32, 16, 8, 4, 2, 1, 1};

// One loaded and analysed clip for every benchmark of the run.
struct LoadedClip {
    host::Project project;
    host::aegp::Host host{project};
    std::unique_ptr<GlobalData> state = std::make_unique<GlobalData>();
    std::vector<int16_t> mixed;
    std::vector<int16_t> stereo;
    int32_t rowEstimate = 0;
    std::unique_ptr<bench::FftwAnalysis> fftw;

    LoadedClip()
    {
        gData = state.get();
        GlobalData& g = *state;
        g.pluginId = host.AddPlugin("analysis-bench");
        g.basicSuite = host.BasicSuite();
        std::memcpy(g.analysis.binsPerBand, kBinsPerBand, sizeof kBinsPerBand);
        std::memcpy(g.analysis.bandsPerGroup, kBandsPerGroup, sizeof kBandsPerGroup);
        PrepareTransform(kFftSize);
        g.spectrumHeight = 150;
        g.cellHeight = 3;
        g.stageSelector = kStageOutput;
        g.negativeWeight = 1.0f;
        g.loadFormat.sample_rateF = 44100.0;
        g.span.compFrameRate = kFramesPerSecond;
        g.positiveMeter.handleMax = g.negativeMeter.handleMax = 123;
        for (int c = 0; c < kChannels; ++c) {
            g.negativeMeter.topLevel[c] = g.negativeMeter.levelSpan[c] = 1.0f;
            g.fallOff.curveLength[c] = g.fadeIn.curveLength[c] = 20;
            g.view.thresholdLevel[c] = 0.5f;
        }

        // A beat of tone bursts over a melody and noise, different on each side.
        mixed.resize(kClipSamples);
        stereo.resize(2 * static_cast<size_t>(kClipSamples));
        uint32_t seed = 7;
        for (int32_t i = 0; i < kClipSamples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double t = i / 44100.0;
            const double beat = std::exp(-12.0 * std::fmod(t, 0.5)) * std::sin(2 * M_PI * 60 * t);
            const double melody = 0.3 * std::sin(2 * M_PI * (440 + 110 * std::sin(t)) * t);
            const double noise = static_cast<int16_t>(seed >> 16) / 32768.0 * 0.05;
            stereo[2 * i] = static_cast<int16_t>(20000 * (beat + melody + noise));
            stereo[2 * i + 1] = static_cast<int16_t>(20000 * (0.7 * beat + noise - melody));
            mixed[i] = static_cast<int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
        }
        g.samples.sampleCount = kClipSamples;
        g.samples.mixedSamples = mixed.data();
        g.samples.stereoSamples = stereo.data();
        g.samples.mixedLoaded = g.samples.stereoLoaded = 1;

        AnalyseClip();
        const float spf = g.analysis.samplesPerFrame;
        rowEstimate = static_cast<int32_t>(static_cast<float>(kClipSamples) / spf + 2.0f);
    }

    ~LoadedClip()
    {
        ReleaseAnalysis();
        gData = nullptr;
    }

    // The FFTW reference, planned once for the whole run.
    bench::FftwAnalysis& Fftw()
    {
        if (!fftw) {
            fftw = std::make_unique<bench::FftwAnalysis>(
                std::span<const float>(state->analysis.window, kFftSize));
        }
        return *fftw;
    }

    static LoadedClip& Get()
    {
        static LoadedClip clip;
        return clip;
    }
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Per-iteration times in seconds, kept for the summary after the runs.
std::map<unsigned, std::vector<double>> gAnalysisSeconds;  // by thread count, 0: all cores
std::vector<double> gFftwSeconds;
int64_t gTransforms = 0;
bool gBitIdentical = true;
double gBandDifference = 0.0;

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* PathName(TransformPath path)
{
    switch (path) {
    case TransformPath::kPlain: return "plain";
    case TransformPath::kAvx2: return "avx2";
    case TransformPath::kAvx512: return "avx512";
    }
    return "?";
}

// A window of the clip's mixed channel, as the analysis fills it.
std::vector<float> ClipWindow(const LoadedClip& clip, int32_t start)
{
    return std::vector<float>(clip.mixed.begin() + start, clip.mixed.begin() + start + kFftSize);
}

// Argument: the instruction set.
void BM_Transform(benchmark::State& state)
{
    LoadedClip& clip = LoadedClip::Get();
    const auto path = static_cast<TransformPath>(state.range(0));
    if (!TransformPathSupported(path)) {
        state.SkipWithError("the processor does not run this instruction set");
        return;
    }
    auto plan = std::make_unique<TransformPlan>();
    BuildTransformPlan(clip.state->analysis, *plan);
    plan->path = path;
    auto scratch = std::make_unique<TransformScratch>();
    const std::vector<float> input = ClipWindow(clip, 44100);
    std::vector<float> magnitudes(kHalfSize);
    for (auto _ : state) {
        TransformMagnitudes(*plan, input.data(), magnitudes.data(), *scratch);
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(PathName(path));
}
BENCHMARK(BM_Transform)
    ->Arg(static_cast<int>(TransformPath::kPlain))
    ->Arg(static_cast<int>(TransformPath::kAvx2))
    ->Arg(static_cast<int>(TransformPath::kAvx512))
    ->Unit(benchmark::kMicrosecond);

// One transform on the processor's widest instruction set with the magnitudes merged into the
// largest so far, as the analysis runs its second and third window of a row. Argument: 0 the same
// float window every time; 1 the left channel's 16-bit samples, a third of a frame further each
// time, without prefetching (what the samples cost when they come from memory); 2 the left
// channel's samples of one window every time.
void BM_TransformWindow(benchmark::State& state)
{
    LoadedClip& clip = LoadedClip::Get();
    auto plan = std::make_unique<TransformPlan>();
    BuildTransformPlan(clip.state->analysis, *plan);
    auto scratch = std::make_unique<TransformScratch>();
    std::vector<float> magnitudes(kHalfSize);
    const int64_t mode = state.range(0);
    const std::vector<float> input = ClipWindow(clip, 44100);
    int32_t start = 44100;
    for (auto _ : state) {
        if (mode == 1) {
            start += 490;
            if (start + kFftSize >= kClipSamples) start = 0;
        }
        const WindowInput in = mode == 0
                                   ? WindowInput{input.data(), nullptr, 1, 0}
                                   : WindowInput{nullptr, clip.stereo.data() + 2 * start, 2, 0};
        TransformWindow(*plan, in, magnitudes.data(), MagnitudeStore::kKeepLargest, *scratch);
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformWindow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// FFTW's own transform alone, planned with FFTW_MEASURE, on a window of the clip.
void BM_FftwBareTransform(benchmark::State& state)
{
    LoadedClip& clip = LoadedClip::Get();
    bench::FftwAnalysis& fftw = clip.Fftw();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fftw.TransformOnly());
    }
}
BENCHMARK(BM_FftwBareTransform)->Unit(benchmark::kMicrosecond);

struct Channel {
    const int16_t* samples;
    ptrdiff_t stride, offset;
    int plane;
};

// Whether every 50th row of each channel has the bits of the plain order.
bool RowsHavePlainBits(LoadedClip& clip, std::span<const Channel> channels)
{
    const AnalysisState& a = clip.state->analysis;
    const float spf = a.samplesPerFrame;
    const int32_t third = static_cast<int32_t>(spf / 3.0f);
    const int32_t halfFrame = static_cast<int32_t>(spf / 2.0f);
    std::vector<float> input(kFftSize), m(kHalfSize), largest(kHalfSize);
    for (const Channel& c : channels) {
        for (int32_t f = 2; f < a.frameCount; f += 50) {
            const int32_t pos = static_cast<int32_t>(static_cast<float>(f + 1) * spf) - kHalfSize -
                                halfFrame;
            std::fill(largest.begin(), largest.end(), 0.0f);
            for (const int32_t start : {pos, pos - third, pos + third}) {
                for (int32_t i = 0; i < kFftSize; ++i) {
                    input[i] = c.samples[(static_cast<ptrdiff_t>(start) + i) * c.stride + c.offset];
                }
                analysis_test::PlainTransform(input.data(), m.data());
                for (int32_t k = 0; k < kHalfSize; ++k) largest[k] = std::max(largest[k], m[k]);
            }
            const float* row = a.spectrumPlanes[c.plane] + static_cast<ptrdiff_t>(f) * kBands;
            int32_t bin = 0;
            for (int32_t group = 0, band = 0; group < kBandGroups; ++group) {
                for (int32_t b = 0; b < kBandsPerGroup[group]; ++b, ++band) {
                    const int32_t width = kBinsPerBand[group];
                    const float expected = *std::max_element(&largest[bin], &largest[bin] + width);
                    if (!analysis_test::SameBits(row[band], expected)) return false;
                    bin += width;
                }
            }
        }
    }
    return true;
}

// Argument: the number of threads the analysis may use, 0 for as many as the processor runs. On
// one thread the FFTW analysis runs in the same iterations, alternating with ours.
void BM_SpectrumAnalysis(benchmark::State& state)
{
    LoadedClip& clip = LoadedClip::Get();
    AnalysisState& a = clip.state->analysis;
    const unsigned workers = static_cast<unsigned>(state.range(0));
    const bool compare = workers == 1;
    bench::FftwAnalysis& fftw = clip.Fftw();
    const size_t planeFloats = static_cast<size_t>(clip.rowEstimate) * kBands;
    std::vector<float> reference(3 * planeFloats, 0.0f);
    const Channel channels[] = {{clip.stereo.data(), 2, 0, kPlaneLeft},
                                {clip.stereo.data(), 2, 1, kPlaneRight},
                                {clip.mixed.data(), 1, 0, kPlaneMixed}};
    const int64_t transforms = int64_t{3} * 3 * (a.frameCount - 1);

    std::vector<double>& ours = gAnalysisSeconds[workers];
    double oursTotal = 0.0, theirsTotal = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const float peak = AnalyseRenderings(clip.rowEstimate, workers);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(peak);
        state.SetIterationTime(Seconds(t1 - t0));
        ours.push_back(Seconds(t1 - t0));
        oursTotal += Seconds(t1 - t0);
        if (compare) {
            for (const Channel& c : channels) {
                const auto r = fftw.AnalyseChannel(c.samples, c.stride, c.offset, kClipSamples,
                                                   a.samplesPerFrame,
                                                   reference.data() + c.plane * planeFloats,
                                                   clip.rowEstimate);
                benchmark::DoNotOptimize(r);
            }
            const auto t2 = std::chrono::steady_clock::now();
            gFftwSeconds.push_back(Seconds(t2 - t1));
            theirsTotal += Seconds(t2 - t1);
        }
    }
    gTransforms = transforms;
    state.counters["us_per_transform"] = oursTotal / state.iterations() / transforms * 1e6;
    state.counters["rows"] = a.frameCount - 1;
    if (!compare) return;

    float peak = 0.0f, difference = 0.0f;
    for (const Channel& c : channels) {
        const float* plane = a.spectrumPlanes[c.plane];
        const float* ref = reference.data() + c.plane * planeFloats;
        for (size_t i = kBands; i < static_cast<size_t>(a.frameCount) * kBands; ++i) {
            peak = std::max(peak, plane[i]);
            difference = std::max(difference, std::abs(plane[i] - ref[i]));
        }
    }
    gBandDifference = peak > 0 ? difference / peak : 0.0;
    gBitIdentical = RowsHavePlainBits(clip, channels);
    state.counters["fftw_us_per_transform"] = theirsTotal / state.iterations() / transforms * 1e6;
    state.counters["time_ratio"] = oursTotal / theirsTotal;
    state.counters["max_band_difference"] = gBandDifference;
    state.counters["bit_identical"] = gBitIdentical ? 1 : 0;
}
BENCHMARK(BM_SpectrumAnalysis)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#if defined(TACTLINE_FFTW_NATIVE)
constexpr char kFftwBuild[] = "built for this processor";
#else
constexpr char kFftwBuild[] = "Debian's";
#endif

// The one-thread comparison and the scaling table, from the medians of all iterations.
void PrintSummary()
{
    if (gAnalysisSeconds.empty() || gTransforms == 0) return;
    const double perTransform = 1e6 / static_cast<double>(gTransforms);
    const double one = Median(gAnalysisSeconds[1]);
    auto plan = std::make_unique<TransformPlan>();
    BuildTransformPlan(LoadedClip::Get().state->analysis, *plan);
    std::printf("\nSpectrum analysis, %lld transforms, kernel path %s\n",
                static_cast<long long>(gTransforms), PathName(plan->path));
    if (!gFftwSeconds.empty() && one > 0) {
        const double fftw = Median(gFftwSeconds);
        std::printf(
            "  one thread: ours %.3f us per transform, tuned FFTW (%s) %.3f us, ratio %.3f (%s)\n",
            one * perTransform, kFftwBuild, fftw * perTransform, one / fftw,
            one <= fftw ? "at or below 1" : "above 1");
        std::printf(
            "  bit identity with the plain order: %s; largest band difference to FFTW %.3g\n",
            gBitIdentical ? "passed" : "FAILED", gBandDifference);
    }
    std::printf("  %-10s %12s %18s %9s\n", "threads", "ms per run", "us per transform", "speed-up");
    for (const unsigned threads : {1u, 2u, 4u, 0u}) {
        const auto it = gAnalysisSeconds.find(threads);
        if (it == gAnalysisSeconds.end() || it->second.empty()) continue;
        const double t = Median(it->second);
        char name[32];
        if (threads) {
            std::snprintf(name, sizeof name, "%u", threads);
        } else {
            std::snprintf(name, sizeof name, "all (%u)", std::thread::hardware_concurrency());
        }
        std::printf("  %-10s %12.2f %18.3f %9.2f\n", name, t * 1e3, t * perTransform,
                    one > 0 ? one / t : 0.0);
    }
}

// A band mask of alternating paint in the lowest 60 bands: exactly 3000 cells.
void BM_RecomputeChannel(benchmark::State& state)
{
    LoadedClip& clip = LoadedClip::Get();
    GlobalData& g = *clip.state;
    g.activeChannel = 0;
    g.channels[0].input = kInputMixed;
    g.channelGain[0] = 0.05f;
    for (int b = 0; b < kBands; ++b) {
        for (int j = 0; j < kLevels; ++j) g.bandMask[0][b][j] = b < 60 ? (j % 2 ? 2 : 1) : 0;
    }
    BuildCellList();
    if (g.channels[0].cellCount != kMaxCells) {
        state.SkipWithError("the mask does not make 3000 cells");
    }
    const int32_t frames = g.analysis.frameCount;
    for (auto _ : state) {
        ComputeChannel(0);
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = g.channels[0].cellCount;
    state.counters["time_per_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecomputeChannel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
