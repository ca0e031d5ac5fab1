// Rendering a sound source over a span of its time, as the host does for a plug-in.
//
// Positions are exact. A rendering at `rate` of the span (start, duration) has
// N = round(duration * rate) frames, and its frame k is the sound at source time
// start + k / rate. Every time is placed on the rate's frame grid with exact integer arithmetic
// on value / scale, never with a float: the span's start and each clip's offset go to the nearest
// frame (halves up), the ends of windows (a clip's in and out points, a file's end, a timeline's
// duration) to the first frame at or after them. Sound outside a file, outside a clip's window or
// outside a timeline's duration is silence; the output always has exactly N frames.
//
// A file at the requested rate is copied, so its samples come out bit-exact; a file at another rate
// is resampled (see resampler.h) over the part the span needs plus a margin on each side, so the
// filter has settled at the span's edges and a span rendered in pieces matches one rendered whole.
// Each channel is resampled on its own, the channels of a long block at once on threads of their
// own; that gives the samples of one resampler for all channels.
// Channels are mapped as channel_map.h describes. A timeline sums its audible clips in float,
// nested timelines included (at most kMaxNesting deep, which also stops a timeline that contains
// itself). A timeline that several clips play (a composition nested in several places) is rendered
// once for each span it is asked for, and one rendering plays at most 100000 clips, so that a
// composition shared at many levels neither multiplies the work nor runs without end. A rendering
// is mixed and converted a block at a time (the bounds then hold for each block). A resampled file
// is resampled over all its clip plays in the whole span, its resamplers carried from one block to
// the next and fed the file a piece at a time, so its samples are those of one resampling of the
// whole span while only a block of them is held. Long files are read span by span (see
// sound_file.h). Every buffer (the kept decoded files, the readers' blocks, the mix's block, the
// resamplers' pieces of input and output, the shared renderings, the rendered samples) is reserved
// from `budget` first, when one is given; a buffer that does not fit fails the rendering with
// SoundError::OutOfMemory. The sum is converted once at the end: s = round(x * 32768), halves away from zero,
// clipped to [-32768, 32767]. That is the inverse of libsndfile's reading of 16-bit PCM as
// s / 32768, so a 16-bit file rendered at its own rate gives back its own samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/audio/sound_budget.h"
#include "host/audio/sound_data.h"
#include "host/audio/sound_status.h"
#include "host/audio/sound_time.h"
#include "host/audio/sound_timeline.h"

namespace host::audio {

inline constexpr int kMaxNesting = 32;
// Frames mixed and converted at a time when nothing is resampled: small enough that a block of
// every rendering of a pass and the file frames read for it stay in a core's cache.
inline constexpr int64_t kMixBlockFrames = 16384;
// Frames mixed and converted at a time when a file is resampled: long enough that its resamplers
// (each channel of each rendering on a thread of its own) run a good while between two blocks.
inline constexpr int64_t kResampledMixBlockFrames = 131072;

// The longest rendering, in frames: what a 32-bit sample count can hold.
inline constexpr int64_t kMaxRenderFrames = 2147483647;

// Renders `source` over (start, duration) at `rate` frames per second with 1 or 2 channels into
// `out` (N * channels samples, interleaved). On failure `out` is empty and the status says why,
// naming the file or clip at fault.
SoundStatus Render(const SoundSource& source, SoundTime start, SoundTime duration, int64_t rate,
                   int channels, std::vector<int16_t>& out, SoundBudget* budget = nullptr);

// The same into a new sound data object in `format`, which must be signed 16-bit PCM with 1 or 2
// channels at a whole number of frames per second. On failure `out` is null.
SoundStatus RenderSound(const SoundSource& source, SoundTime start, SoundTime duration,
                        const SoundFormat& format, std::unique_ptr<SoundData>& out,
                        SoundBudget* budget = nullptr);

// The span in mono and in stereo at once, in `format` (its channel count aside), from one pass
// over the sources: each file is read and decoded once for both, and each rendering has exactly
// the samples RenderSound gives it alone. Every buffer of both is reserved from `budget` together.
// On failure both are null.
SoundStatus RenderMonoAndStereo(const SoundSource& source, SoundTime start, SoundTime duration,
                                const SoundFormat& format, std::unique_ptr<SoundData>& mono,
                                std::unique_ptr<SoundData>& stereo, SoundBudget* budget = nullptr);

}  // namespace host::audio
