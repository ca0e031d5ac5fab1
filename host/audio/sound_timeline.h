// The sound side of a composition: a timeline of clips, each playing a sound file or another
// timeline at its place in time. The host builds these from its project; the renderer only reads
// them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/sound_file.h"
#include "host/audio/sound_time.h"

namespace host::audio {

struct SoundTimeline;

// What a clip plays, or what a rendering is asked for: a sound file or a timeline. Both are shared,
// so that a file used by many layers is decoded once and a composition nested in several places
// is described once.
class SoundSource {
public:
    SoundSource() = default;
    SoundSource(std::shared_ptr<const SoundFile> file) : file_(std::move(file)) {}
    SoundSource(std::shared_ptr<const SoundTimeline> timeline) : timeline_(std::move(timeline)) {}

    const SoundFile* file() const { return file_.get(); }
    const SoundTimeline* timeline() const { return timeline_.get(); }
    bool empty() const { return !file_ && !timeline_; }

private:
    std::shared_ptr<const SoundFile> file_;
    std::shared_ptr<const SoundTimeline> timeline_;
};

// One layer's sound in a timeline. The clip's own time t (layer time) plays at timeline time
// offset + t * stretch; only clip times in [inPoint, inPoint + duration) are heard. The renderer
// plays stretch 1 only and refuses any other with SoundError::Unsupported.
struct SoundClip {
    SoundSource source{};
    SoundTime offset{};
    SoundTime inPoint{};
    SoundTime duration{};
    SoundRatio stretch{};
    bool audible = true;
};

// A composition's sound: the sum of its audible clips. With a duration, timeline times outside
// [0, duration) are silent, as a composition has no sound past its end; without one the timeline
// plays wherever its clips do. `name` appears in error messages.
struct SoundTimeline {
    std::string name{};
    std::vector<SoundClip> clips{};
    std::optional<SoundTime> duration{};
};

}  // namespace host::audio
