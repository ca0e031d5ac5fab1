// Speed of writing keyframes through the host's real suites, call for call as keyframe creation
// makes them: a three-minute clip at 30 frames per second (5400 frames) written onto three targets
// (a position's x, an opacity and an effect slider) on each of ten layers shifted in time, 162,000
// keyframes in all. Per keyframe: the source frame's time converted to composition time and to the
// target layer's time, the stream's current value read and disposed of, a keyframe added and its
// value set. The counter keyframes_per_second is the figure to watch (goal: 100,000 or more).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"

namespace {

constexpr int kLayers = 10;
constexpr int kFrames = 180 * 30;
constexpr double kSamplesPerFrame = 44100.0 / 30.0;
constexpr int32_t kClipStart = 44100;  // the clip starts one second into the source layer

// A sound layer (layer 0) and ten solids with a slider each, every solid shifted by 0.1 s more.
std::string ProjectText()
{
    std::string layers = R"({"name": "Sound", "source": 1, "offset": 0.5})";
    for (int l = 0; l < kLayers; ++l) {
        layers += R"(, {"name": "Target )" + std::to_string(l) + R"(", "source": 2, "offset": )" +
                  std::to_string(l / 10.0) + R"(, "effects": [{"effect": "HOST Slider Control"}]})";
    }
    return R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "footage", "name": "beat.wav", "file": "beat.wav", "duration": 200},
        {"id": 2, "type": "footage", "name": "Dot", "width": 20, "height": 20, "color": [1, 1, 1]},
        {"id": 3, "type": "composition", "name": "Comp", "width": 640, "height": 360, "frameRate": 30,
         "duration": 200, "layers": [)" + layers + "]}]}";
}

template <class Suite>
const Suite* Acquire(SPBasicSuite* basic, const char* name, A_long version)
{
    const void* suite = nullptr;
    basic->AcquireSuite(name, version, &suite);
    return static_cast<const Suite*>(suite);
}

struct Suites {
    explicit Suites(SPBasicSuite* basic)
        : item(Acquire<AEGP_ItemSuite4>(basic, kAEGPItemSuite, kAEGPItemSuiteVersion4)),
          comp(Acquire<AEGP_CompSuite7>(basic, kAEGPCompSuite, kAEGPCompSuiteVersion7)),
          layer(Acquire<AEGP_LayerSuite8>(basic, kAEGPLayerSuite, kAEGPLayerSuiteVersion8)),
          stream(Acquire<AEGP_StreamSuite4>(basic, kAEGPStreamSuite, kAEGPStreamSuiteVersion4)),
          effect(Acquire<AEGP_EffectSuite1>(basic, kAEGPEffectSuite, kAEGPEffectSuiteVersion1)),
          keyframe(Acquire<AEGP_KeyframeSuite2>(basic, kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion2))
    {
    }
    const AEGP_ItemSuite4* item;
    const AEGP_CompSuite7* comp;
    const AEGP_LayerSuite8* layer;
    const AEGP_StreamSuite4* stream;
    const AEGP_EffectSuite1* effect;
    const AEGP_KeyframeSuite2* keyframe;
};

// Writes one keyframe per frame onto `stream` of `target`, x (or the single value) carrying a
// made-up output and the other components the stream's own value. Returns the keyframes written.
int64_t WriteStream(const Suites& s, AEGP_PluginID plugin, AEGP_LayerH source, AEGP_LayerH target,
                    AEGP_StreamRefH stream)
{
    AEGP_StreamFlags flags = 0;
    A_FpLong minimum = 0;
    A_FpLong maximum = 0;
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    s.stream->AEGP_GetStreamProperties(stream, &flags, &minimum, &maximum);
    s.stream->AEGP_GetStreamType(stream, &type);
    AEGP_AddKeyframesInfoH batch = nullptr;
    if (s.keyframe->AEGP_StartAddKeyframes(stream, &batch) != A_Err_NONE) return 0;
    int64_t written = 0;
    for (int f = 0; f < kFrames; ++f) {
        const A_Time frameTime{static_cast<A_long>(std::trunc(f * kSamplesPerFrame)) + kClipStart, 44100};
        A_Time compTime{};
        A_Time layerTime{};
        s.layer->AEGP_ConvertLayerToCompTime(source, &frameTime, &compTime);
        s.layer->AEGP_ConvertCompToLayerTime(target, &compTime, &layerTime);
        AEGP_StreamValue current{};
        s.stream->AEGP_GetNewStreamValue(plugin, stream, AEGP_LTimeMode_LayerTime, &layerTime, 0, &current);
        AEGP_StreamValue value = current;
        s.stream->AEGP_DisposeStreamValue(&current);
        double v = 50.0 + 40.0 * std::sin(f * 0.1);
        if ((flags & AEGP_StreamFlag_HAS_MIN) && v < minimum) v = minimum;
        if ((flags & AEGP_StreamFlag_HAS_MAX) && v > maximum) v = maximum;
        if (type == AEGP_StreamType_OneD) {
            value.val.one_d = v;
        } else {
            value.val.two_d.x = v;
        }
        AEGP_KeyframeIndex index = 0;
        if (s.keyframe->AEGP_AddKeyframes(batch, AEGP_LTimeMode_LayerTime, &layerTime, &index) == A_Err_NONE &&
            s.keyframe->AEGP_SetAddKeyframeValue(batch, index, &value) == A_Err_NONE) {
            ++written;
        }
    }
    return s.keyframe->AEGP_EndAddKeyframes(1, batch) == A_Err_NONE ? written : 0;
}

void BM_WriteKeyframes(benchmark::State& state)
{
    host::Project project;
    std::string error;
    if (!host::ParseProject(ProjectText(), "/bench/keyframes.json", project, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    host::aegp::Host host(project);
    const AEGP_PluginID plugin = host.AddPlugin("keyframe-bench");
    const Suites s(host.BasicSuite());

    int64_t keyframes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (host::Layer& layer : project.items.back().AsComposition()->layers) {
            for (host::LayerStream& entry : layer.streams) entry.stream.keyframes.clear();
            for (host::Effect& effect : layer.effects) {
                for (host::Stream& param : effect.params) param.keyframes.clear();
            }
        }
        state.ResumeTiming();

        AEGP_ItemH item = nullptr;
        AEGP_CompH comp = nullptr;
        s.item->AEGP_GetActiveItem(&item);
        s.comp->AEGP_GetCompFromItem(item, &comp);
        AEGP_LayerH source = nullptr;
        s.layer->AEGP_GetCompLayerByIndex(comp, 0, &source);
        for (A_long l = 1; l <= kLayers; ++l) {
            AEGP_LayerH target = nullptr;
            s.layer->AEGP_GetCompLayerByIndex(comp, l, &target);
            for (AEGP_LayerStream which : {AEGP_LayerStream{1}, AEGP_LayerStream{4}}) {
                AEGP_StreamRefH stream = nullptr;
                s.stream->AEGP_GetNewLayerStream(plugin, target, which, &stream);
                keyframes += WriteStream(s, plugin, source, target, stream);
                s.stream->AEGP_DisposeStream(stream);
            }
            AEGP_EffectRefH effect = nullptr;
            AEGP_StreamRefH slider = nullptr;
            s.effect->AEGP_GetLayerEffectByIndex(plugin, target, 0, &effect);
            s.stream->AEGP_GetNewEffectStreamByIndex(plugin, effect, 1, &slider);
            keyframes += WriteStream(s, plugin, source, target, slider);
            s.stream->AEGP_DisposeStream(slider);
            s.effect->AEGP_DisposeEffect(effect);
        }
    }
    // Every keyframe was written and committed: each target holds one per frame.
    const host::Layer& last = project.items.back().AsComposition()->layers.back();
    if (keyframes != static_cast<int64_t>(state.iterations()) * kLayers * 3 * kFrames ||
        last.effects[0].params[1].keyframes.size() != static_cast<size_t>(kFrames)) {
        state.SkipWithError("not every keyframe was written");
    }
    state.counters["keyframes_per_second"] =
        benchmark::Counter(static_cast<double>(keyframes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteKeyframes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
