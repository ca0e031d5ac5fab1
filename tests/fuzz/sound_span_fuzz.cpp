// Sound files rendered over a fuzzed span: the input's last bytes choose the rendering (the span's
// start and duration with their scales, the rate, one or two channels, and a timeline that nests
// the file in one clip of a fuzzed offset, in point, duration and speed, with or without a
// duration of its own); the bytes before them are the sound file, opened by libsndfile as whatever
// format they claim. A render either gives exactly round(duration * rate) frames or fails with a
// message, and gives back its budget in full but for the decoded samples.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/sound_file.h"
#include "host/audio/sound_renderer.h"
#include "host/audio/sound_timeline.h"
#include "tests/fuzz/fuzz_budget.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace host::audio;

// A time of a fuzzed scale, from `low` to `high` seconds.
SoundTime TimeBetween(FuzzedDataProvider& in, int64_t low, int64_t high)
{
    const int64_t scale = in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(1, 1000)
                                           : in.ConsumeIntegralInRange<int64_t>(1, kMaxScale);
    const int64_t value = in.ConsumeIntegralInRange<int64_t>(std::max<int64_t>(low * scale, INT32_MIN),
                                                             std::min<int64_t>(high * scale, INT32_MAX));
    return SoundTime{value, scale};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const SoundTime start = TimeBetween(in, -20, 20);
    const SoundTime duration = TimeBetween(in, 0, 2);
    const int64_t rate = in.ConsumeBool() ? in.PickValueInArray({int64_t{44100}, int64_t{48000}, int64_t{8000}})
                                          : in.ConsumeIntegralInRange<int64_t>(1, kMaxSampleRate);
    const int channels = in.ConsumeBool() ? 2 : 1;
    SoundClip clip;
    clip.offset = TimeBetween(in, -20, 20);
    clip.inPoint = TimeBetween(in, -5, 20);
    clip.duration = TimeBetween(in, 0, 20);
    clip.stretch = in.ConsumeBool() ? SoundRatio{} : SoundRatio{in.ConsumeIntegralInRange<int64_t>(1, 4),
                                                                in.ConsumeIntegralInRange<int64_t>(1, 4)};
    clip.audible = in.ConsumeIntegralInRange<int>(0, 7) != 0;
    const bool nested = in.ConsumeBool();
    const bool timed = in.ConsumeBool();
    const SoundTime timelineDuration = TimeBetween(in, 0, 20);
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

    fuzz::MemoryFile input(bytes.data(), bytes.size());
    if (!input.ok()) return 0;
    std::shared_ptr<const SoundFile> file = SoundFile::Open(input.path());
    fuzz::Budget budget;
    SoundSource source(file);
    if (nested) {
        auto timeline = std::make_shared<SoundTimeline>();
        timeline->name = "Fuzz";
        clip.source = source;
        timeline->clips.push_back(clip);
        if (timed) timeline->duration = timelineDuration;
        source = SoundSource(std::shared_ptr<const SoundTimeline>(std::move(timeline)));
    }
    std::vector<int16_t> out;
    const SoundStatus status = Render(source, start, duration, rate, channels, out, &budget);
    if (status.ok() ? out.size() != static_cast<size_t>(NearestFrame(duration, rate) * channels)
                    : status.message.empty() || !out.empty()) {
        std::abort();
    }
    fuzz::CheckOnlyDecodedSamplesKept(*file, budget);
    return 0;
}
