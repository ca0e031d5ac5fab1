// Speed of the waveform view on a three-minute stereo clip at 30 fps, loaded and analysed as the
// "Tactline" button does, shown whole in the 384 x 190 view with the waveform, all four tracks
// ("Show Keyframe Out" on) and impulse marks on every channel:
// - BM_RenderPicture: a full redraw of the off-screen picture and its paint (goal: under 16 ms);
// - BM_PaintCurrentPoint: the paint alone, the picture copied and the current-point line drawn, as
//   playback repeats it 50 times a second (goal: under 1 ms).
// Both on the user-interface thread, as the host runs them.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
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
#include "plugin/views/waveform_view.h"
#include "winlite/winlite.h"

namespace {

constexpr int32_t kSeconds = 180;
constexpr int32_t kRate = 44100;

const char kProject[] = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    { "id": 1, "type": "footage", "name": "song.wav", "file": "song.wav" },
    { "id": 2, "type": "composition", "name": "Song", "width": 64, "height": 36,
      "frameRate": 30, "duration": 180, "layers": [ { "name": "Song", "source": 1 } ] }
  ]
})";

// A beat of tone bursts over a melody, different on each side.
void WriteSong(const std::filesystem::path& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<int16_t> samples(static_cast<size_t>(kSeconds) * kRate * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double beat = std::exp(-12.0 * std::fmod(t, 0.5)) * std::sin(2 * M_PI * 60 * t);
        const double melody = 0.3 * std::sin(2 * M_PI * 440 * t);
        samples[2 * i] = static_cast<int16_t>(20000 * (beat + melody));
        samples[2 * i + 1] = static_cast<int16_t>(20000 * (0.7 * beat - melody));
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
}

// The plug-in entered by a host with its toolkit, the song loaded and analysed, and the view set up.
struct LoadedView {
    std::filesystem::path folder;
    host::Project project;
    std::unique_ptr<host::aegp::Host> host;
    ADMItemRef item = nullptr;

    LoadedView()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "waveform-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        WriteSong(folder / "song.wav");
        std::string error;
        host::ParseProject(kProject, folder / "project.json", project, error);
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
        host->DispatchCommand(*host->FindMenuCommand("Velmora Tactline"));
        winlite::PumpMessages();
        GlobalData& g = *gData;
        host::adm::Choose(g.dialogs.item[kItemCompositionPopup], "Song");
        host::adm::Choose(g.dialogs.item[kItemLayerPopup], "song.wav - (Song)");
        host::adm::Check(g.dialogs.item[kItemStereoChannel], true);
        host::adm::Click(g.dialogs.item[kItemLoad]);
        winlite::PumpMessages();
        item = g.dialogs.item[kItemWaveformView];
        for (int32_t id : {kItemTrack1, kItemTrack2, kItemTrack3, kItemShowKeyframeOut, kItemWaveform}) {
            g.adm.item->SetBooleanValue(g.dialogs.item[id], true);
        }
        // Every channel in impulse mode with a mark every 15 frames and a rising output.
        for (int32_t c = 0; c < kChannels; ++c) {
            g.channels[c].impulseMode = 1;
            for (int32_t f = 0; f <= g.analysis.frameCount; ++f) {
                g.analysis.impulseMarks[c][f] = f % 15 == 0 ? 1 : 0;
                g.analysis.trackValues[c][kStageOutput][f] = static_cast<float>(f % 30) / 30.0f;
            }
        }
        g.view.viewStart = 0;
        g.view.viewLength = g.samples.sampleCount;
    }

    ~LoadedView()
    {
        host->RunDeathHooks();
        host::adm::DestroyAllDialogs();
        host.reset();
        gData = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static LoadedView& Get()
    {
        static LoadedView view;
        return view;
    }
};

void BM_RenderPicture(benchmark::State& state)
{
    LoadedView& loaded = LoadedView::Get();
    if (!gData->soundReady) {
        state.SkipWithError("the song did not load");
        return;
    }
    for (auto _ : state) {
        gData->view.needsRender = 1;
        RenderWaveformView(loaded.item, nullptr);
    }
    state.counters["view_seconds"] = static_cast<double>(gData->view.viewLength) / kRate;
}
BENCHMARK(BM_RenderPicture)->Unit(benchmark::kMillisecond);

void BM_PaintCurrentPoint(benchmark::State& state)
{
    LoadedView& loaded = LoadedView::Get();
    if (!gData->soundReady) {
        state.SkipWithError("the song did not load");
        return;
    }
    int32_t point = 0;
    for (auto _ : state) {
        point = (point + 882) % gData->samples.sampleCount;  // 20 ms of playback on
        gData->view.currentPoint.store(point);
        RenderWaveformView(loaded.item, nullptr);
    }
}
BENCHMARK(BM_PaintCurrentPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
