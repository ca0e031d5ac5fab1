// Times of the sound renderer: exact rationals, and their placement on a sample grid.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/sound_status.h"

namespace host::audio {

// A time in seconds as value / scale, as the host's A_Time keeps it, widened to 64 bits so that
// sums of times never wrap. The scale must be positive and at most kMaxScale.
struct SoundTime {
    int64_t value = 0;
    int64_t scale = 1;
};

// A positive ratio, used for a clip's time stretch.
struct SoundRatio {
    int64_t num = 1;
    int64_t den = 1;
};

// Rates the renderer accepts: whole numbers of frames per second in [1, kMaxSampleRate].
inline constexpr int64_t kMaxSampleRate = 768000;
// The largest scale, that of the host's unsigned 32-bit A_Time scale.
inline constexpr int64_t kMaxScale = 4294967295;
// Times whose magnitude exceeds this many seconds are refused, which keeps every sample index
// (and every sum of them through nested timelines) far inside 64 bits.
inline constexpr int64_t kMaxSeconds = int64_t{1} << 31;

// Checks that `t` has a scale in [1, kMaxScale] and lies within kMaxSeconds; `what` names the time in the
// message ("span start", "clip 2 offset").
SoundStatus CheckTime(SoundTime t, const std::string& what);

// Index of the frame of a `rate` grid nearest to `t` (frame j lies at time j / rate); halves go
// up, so 1.5 frames gives 2 and -1.5 gives -1. Computed exactly in integers.
int64_t NearestFrame(SoundTime t, int64_t rate);

// Index of the first frame of a `rate` grid at or after `t`: ceil(t * rate), exactly.
int64_t FirstFrameAtOrAfter(SoundTime t, int64_t rate);
// The same for the time a + b, summed exactly.
int64_t FirstFrameAtOrAfter(SoundTime a, SoundTime b, int64_t rate);

// Index of the last frame of a `rate` grid at or before `t`: floor(t * rate), exactly.
int64_t LastFrameAtOrBefore(SoundTime t, int64_t rate);

// t as "value/scale" for messages.
std::string FormatTime(SoundTime t);

}  // namespace host::audio
