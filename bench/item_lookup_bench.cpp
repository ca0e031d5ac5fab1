// Speed of finding items by their handles in a large project: the plug-in's dialog opened and its
// two popups pressed (the composition popup walks every item of the project, the layer popup the
// chosen composition's layers), as a person starts a session. Every item-suite call finds its item
// by handle, so the whole walk is linear in the number of items only if each lookup takes constant
// time.
//   Items: N solids, then the composition "Comp" with one layer of the first.
//   Folders: the same N items as a chain of N folders, each inside the one before, the solid and
//   the composition in the deepest.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "host/adm/drive.h"
#include "host/adm/toolkit.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "plugin/core/global_data.h"
#include "plugin/session/entry.h"
#include "winlite/winlite.h"

namespace {

std::string ProjectText(int64_t count, bool chain)
{
    std::string items;
    items.reserve(static_cast<size_t>(count) * 100);
    for (int64_t id = 1; id <= count; ++id) {
        if (chain) {
            items += R"({"id": )" + std::to_string(id) + R"(, "type": "folder", "name": "F)" + std::to_string(id) +
                     R"(", "parent": )" + std::to_string(id - 1) + "}, ";
        } else {
            items += R"({"id": )" + std::to_string(id) + R"(, "type": "footage", "name": "S)" + std::to_string(id) +
                     R"(", "width": 4, "height": 4, "color": [1, 1, 1]}, )";
        }
    }
    const std::string parent = chain ? R"(, "parent": )" + std::to_string(count) : "";
    items += R"({"id": )" + std::to_string(count + 1) + R"(, "type": "footage", "name": "Solid", "width": 4, "height": 4, "color": [1, 1, 1])" +
             parent + "}, ";
    items += R"({"id": )" + std::to_string(count + 2) + R"(, "type": "composition", "name": "Comp", "width": 4, "height": 4, "frameRate": 30, "duration": 1, "layers": [{"source": )" +
             std::to_string(count + 1) + "}]" + parent + "}";
    return R"({"format": "tactline-project", "version": 1, "items": [)" + items + "]}";
}

void RunSession(benchmark::State& state, bool chain)
{
    host::Project project;
    std::string error;
    if (!host::ParseProject(ProjectText(state.range(0), chain), "/bench/items.json", project, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        auto host = std::make_unique<host::aegp::Host>(project);
        for (const host::adm::SuiteName& suite : host::adm::Suites()) {
            host->RegisterSuite(suite.name, suite.version, host::adm::FindSuite(suite.name, suite.version));
        }
        const AEGP_PluginID plugin = host->AddPlugin(TACTLINE_MODULE_PATH);
        AEGP_GlobalRefcon refcon = nullptr;
        GPMain_Beatbind(host->BasicSuite(), 1, 0, TACTLINE_MODULE_PATH, "/bench", plugin, &refcon);
        host->SetGlobalRefcon(plugin, refcon);
        host->UpdateMenus();
        const auto command = host->FindMenuCommand("Velmora Tactline");
        if (!gData || !command || !host->DispatchCommand(*command)) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        winlite::PumpMessages();
        host::adm::Click(gData->dialogs.item[kItemCompositionPopup]);
        host::adm::Click(gData->dialogs.item[kItemLayerPopup]);
        winlite::PumpMessages();
        state.PauseTiming();
        host->RunDeathHooks();
        host::adm::DestroyAllDialogs();
        host.reset();
        gData = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Items(benchmark::State& state) { RunSession(state, false); }
void BM_FolderChain(benchmark::State& state) { RunSession(state, true); }

BENCHMARK(BM_Items)->Arg(10000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FolderChain)->Arg(10000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
