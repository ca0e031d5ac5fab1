// What the benchmarks that drive the plug-in through its dialog share: a three-minute stereo sound
// written as a WAV file, and the plug-in entered by a test host with its dialog toolkit, the
// sound's layer chosen, loaded and analysed, so that the work layout is open.
#pragma once

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/beat_clip.h"
#include "host/adm/drive.h"
#include "host/adm/toolkit.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "plugin/core/global_data.h"
#include "plugin/session/entry.h"
#include "winlite/winlite.h"

namespace bench {

// A project of one footage item FILE and the composition COMP (30 fps, `seconds` long) holding
// one layer LAYER of it.
inline std::string ClipProject(const std::string& file, const std::string& comp,
                               const std::string& layer, int32_t seconds = kClipSeconds)
{
    return R"({ "format": "tactline-project", "version": 1, "items": [
        { "id": 1, "type": "footage", "name": ")" + file + R"(", "file": ")" + file + R"(" },
        { "id": 2, "type": "composition", "name": ")" + comp + R"(", "width": 64, "height": 36,
          "frameRate": 30, "duration": )" + std::to_string(seconds) + R"(, "layers": [ { "name": ")" + layer +
           R"(", "source": 1 } ] } ] })";
}

// One T at a time, made from a clip length in minutes, for benchmarks run at several lengths: the
// one of another length goes before the next is made. ReleaseHeld lets it go before the host's and
// the toolkit's own statics go (RunBenchmarks does).
template <typename T>
std::unique_ptr<T>& Held()
{
    static std::unique_ptr<T> held;
    return held;
}

template <typename T>
T& HeldForLength(int32_t minutes)
{
    std::unique_ptr<T>& held = Held<T>();
    if (!held || held->minutes != minutes) {
        held.reset();
        held = std::make_unique<T>(minutes);
    }
    return *held;
}

// Google Benchmark's main, letting the held T go before the process's statics.
template <typename T>
int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    Held<T>().reset();
    benchmark::Shutdown();
    return 0;
}

// The plug-in in a test host with the clip's layer loaded and analysed (ready), in a temporary
// folder that goes with it.
struct PluginSession {
    std::filesystem::path folder;
    host::Project project;
    std::unique_ptr<host::aegp::Host> host;
    bool opened = false;
    bool ready = false;

    // Writes the sound FILE into a new folder with writeSound, loads the project (COMP `seconds`
    // long), enters the plug-in, opens its dialog and, unless `load` is false, loads the stereo
    // rendering of LAYER in COMP (answering the question a long load asks).
    template <typename WriteSound>
    PluginSession(const std::string& file, const std::string& comp, const std::string& layer,
                  WriteSound writeSound, int32_t seconds = kClipSeconds, bool load = true)
        : file_(file), comp_(comp), layer_(layer)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plugin-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            return;
        }
        folder = pattern;
        std::string error;
        if (!writeSound(folder / file) ||
            !host::ParseProject(ClipProject(file, comp, layer, seconds), folder / "project.json",
                                project, error)) {
            return;
        }
        winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
        host = std::make_unique<host::aegp::Host>(project);
        for (const host::adm::SuiteName& suite : host::adm::Suites()) {
            host->RegisterSuite(suite.name, suite.version,
                                host::adm::FindSuite(suite.name, suite.version));
        }
        const AEGP_PluginID plugin = host->AddPlugin(TACTLINE_MODULE_PATH);
        AEGP_GlobalRefcon refcon = nullptr;
        GPMain_Beatbind(host->BasicSuite(), 1, 0, TACTLINE_MODULE_PATH, folder.c_str(), plugin,
                        &refcon);
        host->SetGlobalRefcon(plugin, refcon);
        host->UpdateMenus();
        const auto command = host->FindMenuCommand("Velmora Tactline");
        if (!gData || !command || !host->DispatchCommand(*command)) {
            return;
        }
        winlite::PumpMessages();
        opened = true;
        if (load) {
            Choose(true);
            Load();
        }
    }

    // Picks the layer in the source panel with the stereo rendering on, and the mixed one as
    // `mixed` says.
    void Choose(bool mixed)
    {
        ADMItemRef* item = gData->dialogs.item;
        host::adm::Choose(item[kItemCompositionPopup], comp_);
        host::adm::Choose(item[kItemLayerPopup], file_ + " - (" + layer_ + ")");
        host::adm::Check(item[kItemStereoChannel], true);
        host::adm::Check(item[kItemMixedChannel], mixed);
    }

    // Clicks "Tactline": the chosen renderings are loaded and analysed and the work layout opens.
    bool Load()
    {
        winlite::QueueMessageBoxAnswer(IDYES);  // a long load asks first
        host::adm::Click(gData->dialogs.item[kItemLoad]);
        winlite::PumpMessages();
        ready = gData->soundReady == 1;
        return ready;
    }

    ~PluginSession()
    {
        if (host) {
            host->RunDeathHooks();
            host::adm::DestroyAllDialogs();
            host.reset();
        }
        gData = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

private:
    std::string file_;
    std::string comp_;
    std::string layer_;
};

}  // namespace bench
