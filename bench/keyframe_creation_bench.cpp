// Speed of "Create Keyframes" through the host's real suites and dialog toolkit: a three-minute
// clip at 30 frames per second written onto three streams (position, rotation, opacity) of one
// layer and of nine extra layers laid out like it, 162,000 keyframes in all.
//
// Counters: keyframes_per_second over the whole run, and keyframes_per_second_working with the
// progress window's closing waits taken out (200 ms for each of the 30 streams, which the progress
// window spends whatever the work).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "host/adm/drive.h"
#include "host/adm/toolkit.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "plugin/analysis/output.h"
#include "plugin/core/global_data.h"
#include "plugin/keyframes/keyframe_creation.h"
#include "plugin/keyframes/stream_window.h"
#include "plugin/session/entry.h"
#include "winlite/winlite.h"

namespace {

constexpr int32_t kLayers = 10;
constexpr int32_t kSeconds = 180;
constexpr int32_t kFramesPerSecond = 30;
constexpr int32_t kFrameRows = kSeconds * kFramesPerSecond + 2;  // every frame but the last two
constexpr int32_t kStreamsPerLayer = 3;
constexpr double kCloseWaitSeconds = 0.2;

std::string ProjectText()
{
    std::string layers;
    for (int32_t i = 0; i < kLayers; ++i) {
        layers += std::string(i ? "," : "") + R"({ "name": "L)" + std::to_string(i) +
                  R"(", "source": 1 })";
    }
    return R"({ "format": "tactline-project", "version": 1, "items": [
        { "id": 1, "type": "footage", "name": "Solid", "width": 64, "height": 36, "color": [0, 0, 0] },
        { "id": 2, "type": "composition", "name": "Comp", "width": 64, "height": 36,
          "frameRate": 30, "duration": 200, "layers": [ )" +
           layers + " ] } ] }";
}

// The plug-in entered into a host, its dialog built, the targets picked in the stream tree, and a
// loaded clip stood in for by its frame grid and an output buffer ("Basic" writes its minimum).
struct KeyframeRun {
    host::Project project;
    std::unique_ptr<host::aegp::Host> host;
    std::vector<float> output;

    KeyframeRun()
    {
        std::string error;
        if (!host::ParseProject(ProjectText(), "bench.json", project, error)) {
            throw std::runtime_error(error);
        }
        host = std::make_unique<host::aegp::Host>(project);
        for (const host::adm::SuiteName& suite : host::adm::Suites()) {
            host->RegisterSuite(suite.name, suite.version,
                                host::adm::FindSuite(suite.name, suite.version));
        }
        const AEGP_PluginID plugin = host->AddPlugin("keyframes-bench");
        AEGP_GlobalRefcon refcon = nullptr;
        GPMain_Beatbind(host->BasicSuite(), 1, 0, "keyframes-bench", ".", plugin, &refcon);
        host->SetGlobalRefcon(plugin, refcon);
        host->UpdateMenus();
        host->DispatchCommand(*host->FindMenuCommand("Velmora Tactline"));
        winlite::PumpMessages();
        GlobalData& g = *gData;
        host::adm::Choose(g.dialogs.item[kItemCompositionPopup], "Comp");

        output.assign(kFrameRows + 1, 0.0f);
        g.analysis.frameCount = kFrameRows;
        g.analysis.samplesPerFrame = 44100.0f / kFramesPerSecond;
        g.analysis.keyframeOutput = static_cast<UnalignedFloat*>(output.data());
        g.samples.clipStart = 0;
        g.loadFormat.sample_rateF = 44100.0;

        OpenStreamSelection();
        ADMItemRef tree = g.streams.streamTreeItem;
        const std::string first = "Solid - (L0)";
        for (const char* stream : {"Position (pixels) - X & Y", "Rotation (degrees)", "Opacity (percent)"}) {
            const std::vector<std::string> path = {first, "Properties", stream};
            host::adm::SelectTreeEntry(tree, path, kADMControlModifier);
        }
        for (int32_t i = 1; i < kLayers; ++i) {
            const std::vector<std::string> path = {"Solid - (L" + std::to_string(i) + ")"};
            host::adm::SelectTreeEntry(tree, path, kADMControlModifier);
        }
        // The source layer and its composition, as a load leaves them.
        g.span.layer = SourceLayer();
        g.span.comp = Composition();
        g.soundReady = 1;
    }

    static AEGP_LayerH SourceLayer()
    {
        const AEGP_LayerSuite8* layers = nullptr;
        const AEGP_CompSuite7* comps = nullptr;
        SPBasicSuite* basic = gData->basicSuite;
        basic->AcquireSuite(kAEGPLayerSuite, kAEGPLayerSuiteVersion8,
                            reinterpret_cast<const void**>(&layers));
        basic->AcquireSuite(kAEGPCompSuite, kAEGPCompSuiteVersion7,
                            reinterpret_cast<const void**>(&comps));
        AEGP_LayerH layer = nullptr;
        layers->AEGP_GetCompLayerByIndex(Composition(), 0, &layer);
        basic->ReleaseSuite(kAEGPCompSuite, kAEGPCompSuiteVersion7);
        basic->ReleaseSuite(kAEGPLayerSuite, kAEGPLayerSuiteVersion8);
        return layer;
    }

    static AEGP_CompH Composition()
    {
        const AEGP_CompSuite7* comps = nullptr;
        const AEGP_ItemSuite4* items = nullptr;
        SPBasicSuite* basic = gData->basicSuite;
        basic->AcquireSuite(kAEGPCompSuite, kAEGPCompSuiteVersion7,
                            reinterpret_cast<const void**>(&comps));
        basic->AcquireSuite(kAEGPItemSuite, kAEGPItemSuiteVersion4,
                            reinterpret_cast<const void**>(&items));
        AEGP_ItemH item = nullptr;
        AEGP_ItemType type = AEGP_ItemType_NONE;
        items->AEGP_GetNextItem(nullptr, &item);
        while (item && (items->AEGP_GetItemType(item, &type), type != AEGP_ItemType_COMP)) {
            items->AEGP_GetNextItem(item, &item);
        }
        AEGP_CompH comp = nullptr;
        comps->AEGP_GetCompFromItem(item, &comp);
        basic->ReleaseSuite(kAEGPItemSuite, kAEGPItemSuiteVersion4);
        basic->ReleaseSuite(kAEGPCompSuite, kAEGPCompSuiteVersion7);
        return comp;
    }

    ~KeyframeRun()
    {
        // The stood-in output is not the host's block: the analysis must not give it back.
        gData->analysis.keyframeOutput = nullptr;
        gData->soundReady = 0;
        host->RunDeathHooks();
        host::adm::DestroyAllDialogs();
        host.reset();
        gData = nullptr;
    }
};

void BM_CreateKeyframes(benchmark::State& state)
{
    KeyframeRun run;
    GlobalData& g = *gData;
    if (g.streams.targetCount != kStreamsPerLayer || g.streams.extraLayerCount != kLayers - 1) {
        state.SkipWithError("the targets were not picked");
        return;
    }
    const int64_t perRun = static_cast<int64_t>(kLayers) * kStreamsPerLayer * (kFrameRows - 2);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // As the "Create Keyframes" button does it.
        ComputeKeyframeOutput(false);
        CreateKeyframes();
        ComputeKeyframeOutput(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    {
        auto lock = run.host->Lock();
        const host::Layer& last = run.project.items.back().AsComposition()->layers.back();
        if (static_cast<int32_t>(last.FindStream(host::kStreamOpacity)->keyframes.size()) !=
            kFrameRows - 2) {
            state.SkipWithError("the keyframes were not written");
            return;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    const double waits = runs * kLayers * kStreamsPerLayer * kCloseWaitSeconds;
    state.SetItemsProcessed(perRun * state.iterations());
    state.counters["keyframes_per_second"] = perRun * runs / seconds;
    state.counters["keyframes_per_second_working"] = perRun * runs / (seconds - waits);
    state.counters["keyframes"] = static_cast<double>(perRun);
}
BENCHMARK(BM_CreateKeyframes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
