// Speed of the waveform view on a stereo clip of 3, 10, 30 and 60 minutes (the argument) at 30 fps, loaded and analysed as the
// "Tactline" button does, shown whole in the 384 x 190 view with the waveform, all four tracks
// ("Show Keyframe Out" on) and impulse marks on every channel:
// - BM_RenderPicture: a full redraw of the off-screen picture and its paint, the samples scanned
//   again (goal: under 16 ms);
// - BM_RenderPictureTracksChanged: the redraw a band paint asks for, the tracks drawn anew and the
//   waveform from the columns the last picture scanned;
// - BM_PaintCurrentPoint: the paint alone, the picture copied and the current-point line drawn, as
//   playback repeats it 50 times a second (goal: under 1 ms).
// Both on the user-interface thread, as the host runs them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/plugin_session.h"
#include "plugin/core/global_data.h"
#include "plugin/views/waveform_view.h"

namespace {

// A beat of tone bursts over a melody, different on each side, `minutes` long.
bool WriteSong(const std::filesystem::path& path, int32_t minutes)
{
    return bench::WriteStereoClip(
        path,
        [](size_t i, int16_t& left, int16_t& right) {
            const double t = static_cast<double>(i) / bench::kClipRate;
            const double beat = std::exp(-12.0 * std::fmod(t, 0.5)) * std::sin(2 * M_PI * 60 * t);
            const double melody = 0.3 * std::sin(2 * M_PI * 440 * t);
            left = static_cast<int16_t>(20000 * (beat + melody));
            right = static_cast<int16_t>(20000 * (0.7 * beat - melody));
        },
        minutes * 60);
}

// The plug-in entered by a host with its toolkit, the song loaded and analysed, and the view set up.
struct LoadedView {
    int32_t minutes;
    bench::PluginSession session;
    ADMItemRef item = nullptr;

    explicit LoadedView(int32_t length)
        : minutes(length),
          session("song.wav", "Song", "Song",
                  [length](const std::filesystem::path& path) { return WriteSong(path, length); },
                  length * 60)
    {
        if (!session.ready) {
            return;
        }
        GlobalData& g = *gData;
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

    static LoadedView& Get(int32_t minutes) { return bench::HeldForLength<LoadedView>(minutes); }
};

void BM_RenderPicture(benchmark::State& state)
{
    LoadedView& loaded = LoadedView::Get(static_cast<int32_t>(state.range(0)));
    if (!loaded.session.ready) {
        state.SkipWithError("the song did not load");
        return;
    }
    for (auto _ : state) {
        gData->view.needsRender = 1;
        RenderWaveformView(loaded.item, nullptr);
    }
    state.counters["view_seconds"] = static_cast<double>(gData->view.viewLength) / bench::kClipRate;
}
BENCHMARK(BM_RenderPicture)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_RenderPictureTracksChanged(benchmark::State& state)
{
    LoadedView& loaded = LoadedView::Get(static_cast<int32_t>(state.range(0)));
    if (!loaded.session.ready) {
        state.SkipWithError("the song did not load");
        return;
    }
    for (auto _ : state) {
        KeepWaveformColumns();
        gData->view.needsRender = 1;
        RenderWaveformView(loaded.item, nullptr);
    }
}
BENCHMARK(BM_RenderPictureTracksChanged)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_PaintCurrentPoint(benchmark::State& state)
{
    LoadedView& loaded = LoadedView::Get(static_cast<int32_t>(state.range(0)));
    if (!loaded.session.ready) {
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
BENCHMARK(BM_PaintCurrentPoint)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks<LoadedView>(argc, argv); }
