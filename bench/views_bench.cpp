// Speed of the spectrum display on a clip of 3, 10, 30 and 60 minutes (the argument) loaded mixed
// and stereo at 30 frames per second, driven as a person drives it, through the plug-in's dialog in the test host:
// - painting a rectangle of 40 x 20 cells and everything the next paint does for it: the cell
//   list, the channel, its shaping and the keyframe output, the display's picture;
// - a repaint of the display while playing (the picture copied, the bars and peaks inverted);
// - a repaint that redraws the picture from the band mask, with the recomputation it carries.
// The goal for each is under 16 ms on one thread, so that painting never stutters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/plugin_session.h"
#include "host/adm/drive.h"
#include "plugin/core/global_data.h"
#include "winlite/winlite.h"

namespace {

// The plug-in in the test host with the clip loaded, analysed and its work layout open.
struct LoadedDialog {
    int32_t minutes;
    bench::PluginSession session;

    explicit LoadedDialog(int32_t length)
        : minutes(length),
          session("beat.wav", "Beat Comp", "Beat",
                  [length](const std::filesystem::path& path) {
                      return bench::WriteBeatClip(path, length * 60);
                  },
                  length * 60)
    {
    }

    static LoadedDialog& Get(int32_t minutes) { return bench::HeldForLength<LoadedDialog>(minutes); }

    static ADMItemRef Display() { return gData->dialogs.item[kItemSpectrum]; }
};

// Alternately paints and clears the same 40 x 20 cells (columns 10 to 49, rows 10 to 29), so that
// every stroke changes the band mask, then delivers the paints the stroke caused.
void BM_PaintRectangle(benchmark::State& state)
{
    LoadedDialog& dialog = LoadedDialog::Get(static_cast<int32_t>(state.range(0)));
    if (!dialog.session.ready) {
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
BENCHMARK(BM_PaintRectangle)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

// A playing display's paint as the playback monitor asks for it every 20 ms.
void BM_RepaintWhilePlaying(benchmark::State& state)
{
    LoadedDialog& dialog = LoadedDialog::Get(static_cast<int32_t>(state.range(0)));
    if (!dialog.session.ready) {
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
BENCHMARK(BM_RepaintWhilePlaying)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

// A paint with the picture due: cells, channel, shaping, keyframe output and the picture.
void BM_RepaintWithNewPicture(benchmark::State& state)
{
    LoadedDialog& dialog = LoadedDialog::Get(static_cast<int32_t>(state.range(0)));
    if (!dialog.session.ready) {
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
BENCHMARK(BM_RepaintWithNewPicture)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks<LoadedDialog>(argc, argv); }
