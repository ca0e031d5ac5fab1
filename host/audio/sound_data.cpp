#include "host/audio/sound_data.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace host::audio {

SoundData::SoundData(const SoundFormat& format, int64_t frames)
    : format_(format),
      frames_(frames),
      // At least one element, so that even an empty rendering has a valid address to lock.
      // calloc gives a long rendering pages that are zero without being written, so the
      // renderer's one pass over them is all the writing they get.
      samples_(static_cast<int16_t*>(std::calloc(std::max<size_t>(sampleCount(), 1), sizeof(int16_t))))
{
    if (!samples_) {
        throw std::bad_alloc();
    }
#if defined(MADV_HUGEPAGE)
    // A long rendering is written once from end to end: huge pages take one fault for every
    // 2 MiB instead of one for every 4 KiB. The advice covers the whole pages inside the block.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(samples_.get()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(samples_.get() + sampleCount())) & ~(kPage - 1);
    if (end > begin + (uintptr_t{2} << 20)) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
}

void SoundData::Free::operator()(int16_t* samples) const { std::free(samples); }

}  // namespace host::audio
