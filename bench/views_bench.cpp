// Speed of the spectrum display on a three-minute clip loaded mixed and stereo at 30 frames per
// second, driven as a person drives it, through the plug-in's dialog in the test host:
// - painting a rectangle of 40 x 20 cells and everything the next paint does for it: the cell
//   list, the channel, its shaping and the keyframe output, the display's picture;
// - a repaint of the display while playing (the picture copied, the bars and peaks inverted);
// - a repaint that redraws the picture from the band mask, with the recomputation it carries.
// The goal for each is under 16 ms on one thread, so that painting never stutters.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/adm/drive.h"
#include "host/adm/toolkit.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "plugin/core/entry.h"
#include "plugin/core/global_data.h"
#include "plugin/dialog/tactline_load.h"
#include "winlite/winlite.h"

namespace {

constexpr int kSeconds = 180;
constexpr int kRate = 44100;

const char kProject[] = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    { "id": 1, "type": "footage", "name": "beat.wav", "file": "beat.wav" },
    { "id": 2, "type": "composition", "name": "Beat Comp", "width": 64, "height": 36,
      "frameRate": 30, "duration": 180, "layers": [ { "name": "Beat", "source": 1 } ] }
  ]
})";

// A kick every half second over a tone and noise, different on each side.
void WriteBeat(const std::filesystem::path& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<int16_t> samples(2 * static_cast<size_t>(kSeconds) * kRate);
    uint32_t seed = 7;
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / kRate;
        const double kick = std::exp(-12.0 * std::fmod(t, 0.5)) * std::sin(2 * M_PI * 60 * t);
        const double tone = 0.3 * std::sin(2 * M_PI * 440 * t);
        const double noise = static_cast<int16_t>(seed >> 16) / 32768.0 * 0.05;
        samples[2 * i] = static_cast<int16_t>(20000 * (kick + tone + noise));
        samples[2 * i + 1] = static_cast<int16_t>(20000 * (0.7 * kick + noise - tone));
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file) {
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
        sf_close(file);
    }
}

// The plug-in in the test host with the clip loaded, analysed and its work layout open.
struct LoadedDialog {
    std::filesystem::path folder;
    host::Project project;
    std::unique_ptr<host::aegp::Host> host;
    bool ready = false;

    LoadedDialog()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "views-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            return;
        }
        folder = pattern;
        WriteBeat(folder / "beat.wav");
        std::string error;
        if (!host::ParseProject(kProject, folder / "project.json", project, error)) {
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
        ADMItemRef* item = gData->dialogs.item;
        host::adm::Choose(item[kItemCompositionPopup], "Beat Comp");
        host::adm::Choose(item[kItemLayerPopup], "beat.wav - (Beat)");
        host::adm::Check(item[kItemStereoChannel], true);
        winlite::QueueMessageBoxAnswer(IDYES);  // a three-minute load asks first
        LoadAndAnalyse();
        winlite::PumpMessages();
        ready = gData->soundReady == 1;
    }

    ~LoadedDialog()
    {
        if (host) {
            host->RunDeathHooks();
            host::adm::DestroyAllDialogs();
            host.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static LoadedDialog& Get()
    {
        static LoadedDialog dialog;
        return dialog;
    }

    static ADMItemRef Display() { return gData->dialogs.item[kItemSpectrum]; }
};

// Alternately paints and clears the same 40 x 20 cells (columns 10 to 49, rows 10 to 29), so that
// every stroke changes the band mask, then delivers the paints the stroke caused.
void BM_PaintRectangle(benchmark::State& state)
{
    LoadedDialog& dialog = LoadedDialog::Get();
    if (!dialog.ready) {
        state.SkipWithError("the clip did not load");
        return;
    }
    bool positive = true;
    for (auto _ : state) {
        host::adm::Drag(LoadedDialog::Display(), {31, 31}, {148, 88}, 8,
                        positive ? host::adm::Button::Left : host::adm::Button::Right);
        winlite::PumpMessages();
        positive = !positive;
    }
    state.counters["frames"] = gData->analysis.frameCount;
}
BENCHMARK(BM_PaintRectangle)->Unit(benchmark::kMillisecond);

// A playing display's paint as the playback monitor asks for it every 20 ms.
void BM_RepaintWhilePlaying(benchmark::State& state)
{
    LoadedDialog& dialog = LoadedDialog::Get();
    if (!dialog.ready) {
        state.SkipWithError("the clip did not load");
        return;
    }
    GlobalData& g = *gData;
    g.transportState.store(kTransportPlaying);
    int32_t frame = 0;
    for (auto _ : state) {
        g.currentFrame.store(frame);
        frame = (frame + 1) % g.analysis.frameCount;
        g.adm.item->Invalidate(LoadedDialog::Display());
        winlite::PumpMessages();
    }
    g.transportState.store(kTransportStopped);
}
BENCHMARK(BM_RepaintWhilePlaying)->Unit(benchmark::kMillisecond);

// A paint with the picture due: cells, channel, shaping, keyframe output and the picture.
void BM_RepaintWithNewPicture(benchmark::State& state)
{
    LoadedDialog& dialog = LoadedDialog::Get();
    if (!dialog.ready) {
        state.SkipWithError("the clip did not load");
        return;
    }
    GlobalData& g = *gData;
    for (auto _ : state) {
        g.spectrumNeedsRender = 1;
        g.adm.item->Invalidate(LoadedDialog::Display());
        winlite::PumpMessages();
    }
}
BENCHMARK(BM_RepaintWithNewPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
