// What a user waits for after clicking "Tactline": the host renders the layer's sound (mixed and
// stereo, or stereo alone), the plug-in analyses it and the work layout opens. Timed on a
// generated song (bench::WriteBeatClip: a kick every half second over a tone and noise, different
// on each side, 16-bit stereo at 44100 Hz, and for the mixed and stereo load also at 48000 Hz, which
// the host resamples to the plug-in's 44100 Hz) of 3, 10, 30 and 60 minutes, from the click to the
// open layout, with the process's peak memory during the click.
//
// Counters:
// - `peak_MiB`: the process's peak resident memory during the click (the peak is reset just before
//   it), and `before_MiB` what was resident before (freed heap handed back first);
// - `minimum_MiB`: what the plug-in asks for and holds afterwards: the renderings' samples and the
//   analysis blocks, at their full size;
// - `peak_over_minimum`: (peak - before) / minimum, the goal being at most 1.3;
// - `pauses_s`: the pauses the progress window keeps (200 ms at each of its three closes: after the
//   renderings, after the analysis and as the layout opens), included in the time.
//
// The songs are written once per run into a temporary folder and removed at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/plugin_session.h"
#include "plugin/core/global_data.h"

namespace {

// The songs of this run, one per length and rate, written on first use.
class Songs {
public:
    ~Songs()
    {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path Get(int32_t minutes, int32_t rate)
    {
        if (folder_.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "load-bench-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) return {};
            folder_ = pattern;
        }
        const std::pair<int32_t, int32_t> key{minutes, rate};
        auto it = written_.find(key);
        if (it != written_.end()) return it->second;
        const std::filesystem::path path =
            folder_ / ("song-" + std::to_string(minutes) + "-" + std::to_string(rate) + ".wav");
        if (!bench::WriteBeatClip(path, minutes * 60, rate)) return {};
        return written_[key] = path;
    }

private:
    std::filesystem::path folder_;
    std::map<std::pair<int32_t, int32_t>, std::filesystem::path> written_;
};

Songs& TheSongs()
{
    static Songs songs;
    return songs;
}

// What the plug-in holds once loaded: the renderings' samples and the analysis blocks.
double MinimumMiB(bool mixed)
{
    const GlobalData& g = *gData;
    const double samples = static_cast<double>(g.samples.sampleCount) * 2.0 * (mixed ? 3 : 2);
    const double rows = static_cast<double>(g.analysis.frameCount) + 2.0;
    const double blocks = 12.0 * 1024.0 * rows + 43.0 * rows;
    return (samples + blocks) / (1024.0 * 1024.0);
}

void ClickToLayout(benchmark::State& state, bool mixed)
{
    const int32_t minutes = static_cast<int32_t>(state.range(0));
    const int32_t rate = static_cast<int32_t>(state.range(1));
    const std::filesystem::path song = TheSongs().Get(minutes, rate);
    if (song.empty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    double peak = 0.0;
    double before = 0.0;
    double minimum = 0.0;
    for (auto _ : state) {
        bench::PluginSession session(
            "song.wav", "Song Comp", "Song",
            [&](const std::filesystem::path& path) {
                std::error_code error;
                std::filesystem::create_symlink(song, path, error);
                return !error;
            },
            minutes * 60, false);
        if (!session.opened) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        session.Choose(mixed);
        // Freed heap memory the allocator still holds goes back first, so that `before` is what
        // the process really uses.
        ::malloc_trim(0);
        before = bench::StatusMiB("VmRSS");
        bench::ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        const bool ready = session.Load();
        const auto end = std::chrono::steady_clock::now();
        peak = bench::StatusMiB("VmHWM");
        if (!ready) {
            state.SkipWithError("the clip did not load");
            return;
        }
        minimum = MinimumMiB(mixed);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["before_MiB"] = before;
    state.counters["peak_MiB"] = peak;
    state.counters["minimum_MiB"] = minimum;
    state.counters["peak_over_minimum"] = minimum > 0.0 ? (peak - before) / minimum : 0.0;
    state.counters["pauses_s"] = 0.6;
}

void BM_ClickToLayoutStereoAndMixed(benchmark::State& state) { ClickToLayout(state, true); }
void BM_ClickToLayoutStereo(benchmark::State& state) { ClickToLayout(state, false); }

// The lengths, each from a song at `rates`.
void Lengths(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> rates)
{
    for (int64_t rate : rates) {
        for (int64_t minutes : {3, 10, 30, 60}) {
            b->Args({minutes, rate});
        }
    }
    b->ArgNames({"minutes", "file_rate"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ClickToLayoutStereoAndMixed)->Apply([](benchmark::internal::Benchmark* b) {
    Lengths(b, {44100, 48000});
});
BENCHMARK(BM_ClickToLayoutStereo)->Apply([](benchmark::internal::Benchmark* b) { Lengths(b, {44100}); });

}  // namespace

BENCHMARK_MAIN();
