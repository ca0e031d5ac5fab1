// Speed of the analysis core on a three-minute clip loaded as stereo and mixed at 30 frames per
// second:
// - the spectrum analysis of all three channels, against the same analysis on FFTW in the same
//   run; the counter fftw_time_ratio is FFTW's time over the plug-in's (above 1: the plug-in is
//   faster), max_band_difference the largest difference of a band value between the two,
//   relative to the loudest band;
// - a full recomputation of a channel with 3000 cells over every frame, as time per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "bench/fftw_analysis.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "plugin/analysis/channel.h"
#include "plugin/analysis/spectrum.h"
#include "plugin/analysis/spectrum_rows.h"
#include "plugin/core/global_data.h"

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

// Argument: the number of threads the analysis may use, 0 for as many as the processor runs.
void BM_SpectrumAnalysis(benchmark::State& state)
{
    LoadedClip& clip = LoadedClip::Get();
    AnalysisState& a = clip.state->analysis;
    const unsigned workers = static_cast<unsigned>(state.range(0));
    bench::FftwAnalysis fftw(std::span<const float>(a.window, kFftSize));
    const size_t planeFloats = static_cast<size_t>(clip.rowEstimate) * kBands;
    std::vector<float> reference(3 * planeFloats, 0.0f);
    struct Channel {
        const int16_t* samples;
        ptrdiff_t stride, offset;
        int plane;
    };
    const Channel channels[] = {{clip.stereo.data(), 2, 0, kPlaneLeft},
                                {clip.stereo.data(), 2, 1, kPlaneRight},
                                {clip.mixed.data(), 1, 0, kPlaneMixed}};

    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const float peak = AnalyseRenderings(clip.rowEstimate, workers);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(peak);
        for (const Channel& c : channels) {
            const auto r = fftw.AnalyseChannel(c.samples, c.stride, c.offset, kClipSamples,
                                               a.samplesPerFrame,
                                               reference.data() + c.plane * planeFloats,
                                               clip.rowEstimate);
            benchmark::DoNotOptimize(r);
        }
        const auto t2 = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(t1 - t0));
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }

    float peak = 0.0f, difference = 0.0f;
    for (const Channel& c : channels) {
        const float* plane = a.spectrumPlanes[c.plane];
        const float* ref = reference.data() + c.plane * planeFloats;
        for (size_t i = kBands; i < static_cast<size_t>(a.frameCount) * kBands; ++i) {
            peak = std::max(peak, plane[i]);
            difference = std::max(difference, std::abs(plane[i] - ref[i]));
        }
    }
    state.counters["fftw_time_ratio"] = theirs / ours;
    state.counters["max_band_difference"] = peak > 0 ? difference / peak : 0.0;
    state.counters["rows"] = a.frameCount - 1;
}
BENCHMARK(BM_SpectrumAnalysis)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
