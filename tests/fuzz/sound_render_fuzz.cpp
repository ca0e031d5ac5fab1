// Sound files through the host's renderer: any bytes, opened by libsndfile as whatever format they
// claim (WAV, AIFF, FLAC, Ogg Vorbis, ...) or, when it does not recognise them, by FFmpeg's
// libraries (MP4, Matroska, MP3, ...), decoded and rendered within a memory budget, alone and
// nested in a timeline, at the plug-in's rate and at the file's own. A render either gives exactly
// the frames asked for or fails with a message; the budget is given back in full.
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

void Check(const SoundStatus& status, const std::vector<int16_t>& out, int64_t frames, int channels)
{
    if (status.ok() ? out.size() != static_cast<size_t>(frames * channels) : status.message.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MemoryFile input(data, size);
    if (!input.ok()) return 0;
    std::shared_ptr<const SoundFile> file = SoundFile::Open(input.path());
    fuzz::Budget budget;
    const SoundSource alone(file);
    auto timeline = std::make_shared<SoundTimeline>();
    timeline->name = "Fuzz";
    timeline->clips.push_back(SoundClip{alone, SoundTime{1, 100}, SoundTime{0, 1}, SoundTime{1, 2}, SoundRatio{}, true});
    timeline->clips.push_back(SoundClip{alone, SoundTime{0, 1}, SoundTime{1, 10}, SoundTime{1, 4}, SoundRatio{}, true});
    const SoundSource nested(std::shared_ptr<const SoundTimeline>(std::move(timeline)));
    const int64_t ownRate = std::clamp<int64_t>(file->rate(), 1, kMaxSampleRate);
    for (const int64_t rate : {int64_t{44100}, ownRate}) {
        for (const int channels : {1, 2}) {
            std::vector<int16_t> out;
            const int64_t frames = NearestFrame(SoundTime{1, 4}, rate);
            Check(Render(alone, SoundTime{0, 1}, SoundTime{1, 4}, rate, channels, out, &budget), out, frames,
                  channels);
            Check(Render(nested, SoundTime{0, 1}, SoundTime{1, 4}, rate, channels, out, &budget), out, frames,
                  channels);
        }
    }
    fuzz::CheckOnlyDecodedSamplesKept(*file, budget);
    return 0;
}
