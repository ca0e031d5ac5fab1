// Loading large projects: a deep chain of folders and a stream with many keyframes. Both must grow
// linearly with their size (compare the times of the two sizes of each).
#include <benchmark/benchmark.h>

#include <string>

#include "host/project/project_file.h"

namespace {

// Each folder after the first names the one before it as its parent, so depth 3 gives ids 1, 2 and
// 3 with parents none, 1 and 2.
std::string FolderChain(int depth)
{
    std::string text = R"({"format": "tactline-project", "version": 1, "items": [)";
    for (int id = 1; id <= depth; ++id) {
        text += (id > 1 ? "," : "") + std::string(R"({"id": )") + std::to_string(id) +
                R"(, "type": "folder", "name": "F)" + std::to_string(id) + "\"" +
                (id > 1 ? ", \"parent\": " + std::to_string(id - 1) : std::string()) + "}";
    }
    return text + "]}";
}

// Key i lies at i/30 s, one per composition frame, and x wraps at 640, so key 641 has x = 1. With
// 40000 keys the last is at about 1333 s, inside the 4000 s duration.
std::string Keyframes(int count)
{
    std::string keys;
    for (int i = 0; i < count; ++i) {
        keys += (i > 0 ? "," : "") + std::string(R"({"time": {"value": )") + std::to_string(i) +
                R"(, "scale": 30}, "value": [)" + std::to_string(i % 640) + ", 180]}";
    }
    return R"({"format": "tactline-project", "version": 1, "items": [
      {"id": 1, "type": "footage", "name": "Dot", "width": 20, "height": 20, "color": [1, 1, 1]},
      {"id": 2, "type": "composition", "name": "C", "width": 64, "height": 36, "frameRate": 30,
       "duration": 4000, "layers": [{"name": "Dot", "source": 1,
       "streams": [{"id": 1, "keyframes": [)" + keys + "]}]}]}]}";
}

// The caller builds the text before the loop, so its cost is not timed; constructing and
// destroying the project is, along with the parse.
void Load(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        // A fresh project each pass keeps one parse from adding to the last one's items.
        host::Project project;
        std::string error;
        if (!host::ParseProject(text, "bench.json", project, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(project);
    }
}

void BM_FolderChain(benchmark::State& state) { Load(state, FolderChain(static_cast<int>(state.range(0)))); }
void BM_Keyframes(benchmark::State& state) { Load(state, Keyframes(static_cast<int>(state.range(0)))); }

// Sizes differ fourfold, so linear growth shows as roughly four times the time.
BENCHMARK(BM_FolderChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keyframes)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
