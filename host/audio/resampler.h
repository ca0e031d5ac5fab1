// Rate conversion with libsoxr. Internal to host_audio.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/sound_status.h"

namespace host::audio::detail {

// Resamples interleaved `in` (channels per frame) from inRate to outRate with libsoxr's
// high-quality recipe (SOXR_HQ: 20-bit precision, linear phase, passband to 91% of the lower
// Nyquist frequency), single-threaded, and gives the output frames [skip, skip + want) in `out`
// (fewer when the output ends before). Output frame m lies at the time of input frame
// m * inRate / outRate: the filter's delay is compensated and the input is taken as silence before
// its first and after its last frame. The output is made a block at a time and the frames before
// `skip` dropped as they come, so that a low input rate (a 1 Hz file rendered at 44100 Hz, whose
// margins alone are millions of output frames) needs no more memory than the frames wanted.
SoundStatus Resample(int64_t inRate, int64_t outRate, int channels, std::span<const float> in,
                     int64_t skip, int64_t want, std::vector<float>& out);

// Input frames on each side of a window that the filter needs to settle: well over the length of
// the SOXR_HQ filter's impulse response (about 100 frames at the lower of the two rates).
int64_t ResampleMargin(int64_t inRate, int64_t outRate);

}  // namespace host::audio::detail
