// Rate conversion with libsoxr. Internal to host_audio.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/sound_status.h"

namespace host::audio::detail {

// Resamples interleaved `in` (channels per frame) from inRate to outRate with libsoxr's
// high-quality recipe (SOXR_HQ: 20-bit precision, linear phase, passband to 91% of the lower
// Nyquist frequency), single-threaded. `out` receives every output frame libsoxr makes, about
// in frames * outRate / inRate; output frame m lies at the time of input frame
// m * inRate / outRate: the filter's delay is compensated and the input is taken as silence before
// its first and after its last frame. (libsoxr's one-shot call stops early when its output buffer
// is smaller than the whole result, so the buffer is always sized for all of it.)
SoundStatus Resample(int64_t inRate, int64_t outRate, int channels, std::span<const float> in,
                     std::vector<float>& out);

// Input frames on each side of a window that the filter needs to settle: well over the length of
// the SOXR_HQ filter's impulse response (about 100 frames at the lower of the two rates).
int64_t ResampleMargin(int64_t inRate, int64_t outRate);

}  // namespace host::audio::detail
