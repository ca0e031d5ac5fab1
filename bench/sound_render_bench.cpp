// The host's rendering of a layer's sound as the plug-in asks for it on "Tactline": the span of a
// generated song (bench::WriteBeatClip, 16-bit stereo) of 3, 10, 30 and 60 minutes rendered as
// signed 16-bit PCM at 44100 Hz, mono and stereo, from a file at 44100 Hz (copied) and at 48000 Hz
// (resampled): both in one pass (as the host makes them for a mono request), one after the other,
// and each alone.
//
// Counters: `frames_per_second` of the span rendered (frames of the span, not samples);
// `peak_MiB`, the most resident memory the renderings added to what was resident before them (freed
// heap handed back first), against `output_MiB`, the rendered samples held at the end of an
// iteration, and `peak_over_output`, their ratio.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bench/beat_clip.h"
#include "bench/peak_memory.h"
#include "host/audio/sound_file.h"
#include "host/audio/sound_renderer.h"

namespace {

using namespace host::audio;

constexpr int64_t kRate = 44100;

// The songs of this run, one per length and rate, written on first use and removed at the end.
class Songs {
public:
    ~Songs()
    {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    std::shared_ptr<const SoundFile> Get(int32_t minutes, int32_t rate)
    {
        if (folder_.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "render-bench-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) return nullptr;
            folder_ = pattern;
        }
        const std::pair<int32_t, int32_t> key{minutes, rate};
        auto it = written_.find(key);
        if (it != written_.end()) return it->second;
        const std::filesystem::path path =
            folder_ / ("song-" + std::to_string(minutes) + "-" + std::to_string(rate) + ".wav");
        if (!bench::WriteBeatClip(path, minutes * 60, rate)) return nullptr;
        std::shared_ptr<const SoundFile> file = SoundFile::Open(path.string());
        if (!file->ok()) return nullptr;
        return written_[key] = std::move(file);
    }

private:
    std::filesystem::path folder_;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<const SoundFile>> written_;
};

Songs& TheSongs()
{
    static Songs songs;
    return songs;
}

// The peak resident memory of a benchmark's iterations over what was resident before them.
class PeakMemory {
public:
    PeakMemory()
    {
        ::malloc_trim(0);
        before_ = bench::StatusMiB("VmRSS");
        bench::ResetPeak();
    }
    // Sets the counters, `outputSamples` being the 16-bit samples one iteration renders.
    void Report(benchmark::State& state, int64_t outputSamples) const
    {
        const double peak = bench::StatusMiB("VmHWM") - before_;
        const double output = static_cast<double>(outputSamples) * 2.0 / (1024.0 * 1024.0);
        state.counters["peak_MiB"] = peak;
        state.counters["output_MiB"] = output;
        state.counters["peak_over_output"] = output > 0.0 ? peak / output : 0.0;
    }

private:
    double before_ = 0.0;
};

// The song of the benchmark's arguments (its length in minutes, its file's rate), or none after
// telling the benchmark that it could not be written.
struct Song {
    std::shared_ptr<const SoundFile> file;
    int64_t frames = 0;  // at the rendering's rate
};

Song SongOfArguments(benchmark::State& state)
{
    const int32_t minutes = static_cast<int32_t>(state.range(0));
    const int32_t rate = static_cast<int32_t>(state.range(1));
    Song song{TheSongs().Get(minutes, rate), int64_t{minutes} * 60 * kRate};
    if (!song.file) {
        state.SkipWithError("the song could not be written");
    }
    return song;
}

// The peak memory against `channels` channels of the song's samples, and the frames rendered a
// second.
void ReportRendering(benchmark::State& state, const PeakMemory& memory, const Song& song,
                     int32_t channels)
{
    memory.Report(state, song.frames * channels);
    state.counters["frames_per_second"] = benchmark::Counter(
        static_cast<double>(song.frames), benchmark::Counter::kIsIterationInvariantRate);
}

// Renders the whole song with each channel count in `channels`, one rendering after the other.
void RenderSeparately(benchmark::State& state, std::initializer_list<int32_t> channels)
{
    const Song song = SongOfArguments(state);
    if (!song.file) {
        return;
    }
    const SoundSource source(song.file);
    const SoundTime length{song.frames / kRate, 1};
    // Each rendering is given up before the next one is made.
    int32_t most = 0;
    for (int32_t count : channels) most = std::max(most, count);
    const PeakMemory memory;
    for (auto _ : state) {
        for (int32_t count : channels) {
            std::unique_ptr<SoundData> data;
            const SoundStatus status = RenderSound(
                source, SoundTime{0, 1}, length,
                SoundFormat{static_cast<double>(kRate), SoundEncoding::SignedPcm, 2, count}, data);
            if (!status.ok()) {
                state.SkipWithError(status.message.c_str());
                return;
            }
            benchmark::DoNotOptimize(data->samples().data());
        }
    }
    ReportRendering(state, memory, song, most);
}

// Renders the whole song in mono and stereo in one pass, as the host does for a mono request.
void BM_RenderMonoAndStereoInOnePass(benchmark::State& state)
{
    const Song song = SongOfArguments(state);
    if (!song.file) {
        return;
    }
    const SoundSource source(song.file);
    const SoundTime length{song.frames / kRate, 1};
    const PeakMemory memory;
    for (auto _ : state) {
        std::unique_ptr<SoundData> mono;
        std::unique_ptr<SoundData> stereo;
        const SoundStatus status = RenderMonoAndStereo(
            source, SoundTime{0, 1}, length,
            SoundFormat{static_cast<double>(kRate), SoundEncoding::SignedPcm, 2, 2}, mono, stereo);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(mono->samples().data());
        benchmark::DoNotOptimize(stereo->samples().data());
    }
    ReportRendering(state, memory, song, 3);
}

void BM_RenderMonoThenStereo(benchmark::State& state) { RenderSeparately(state, {1, 2}); }
void BM_RenderStereo(benchmark::State& state) { RenderSeparately(state, {2}); }
void BM_RenderMono(benchmark::State& state) { RenderSeparately(state, {1}); }

void Lengths(benchmark::internal::Benchmark* b)
{
    for (int64_t rate : {44100, 48000}) {
        for (int64_t minutes : {3, 10, 30, 60}) {
            b->Args({minutes, rate});
        }
    }
    b->ArgNames({"minutes", "file_rate"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_RenderMonoAndStereoInOnePass)->Apply(Lengths);
BENCHMARK(BM_RenderMonoThenStereo)->Apply(Lengths);
BENCHMARK(BM_RenderStereo)->Apply(Lengths);
BENCHMARK(BM_RenderMono)->Apply(Lengths);

}  // namespace

BENCHMARK_MAIN();
