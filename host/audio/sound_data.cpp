#include "host/audio/sound_data.h"

#include <algorithm>

namespace host::audio {

SoundData::SoundData(const SoundFormat& format, int64_t frames)
    : format_(format),
      frames_(frames),
      // At least one element, so that even an empty rendering has a valid address to lock.
      samples_(std::make_unique<int16_t[]>(std::max<size_t>(sampleCount(), 1)))
{
}

}  // namespace host::audio
