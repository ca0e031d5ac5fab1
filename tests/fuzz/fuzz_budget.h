// The memory budget the sound harnesses render within, shared by them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/audio/sound_budget.h"
#include "host/audio/sound_file.h"

namespace fuzz {

// 64 MiB; giving back more than was taken aborts.
class Budget : public host::audio::SoundBudget {
public:
    bool Reserve(uint64_t bytes) override
    {
        if (bytes > kLimit - used) return false;
        used += bytes;
        return true;
    }
    void Release(uint64_t bytes) override
    {
        if (bytes > used) std::abort();  // more given back than taken
        used -= bytes;
    }
    std::string Describe() const override { return std::to_string(used) + " bytes in use"; }

    static constexpr uint64_t kLimit = uint64_t{64} << 20;
    uint64_t used = 0;
};

// After the renderings: only the decoded samples of `file` stay reserved (at most twice what they
// hold, or the first block of 65536 frames); every other buffer went back. Aborts otherwise.
inline void CheckOnlyDecodedSamplesKept(const host::audio::SoundFile& file, Budget& budget)
{
    std::span<const float> decoded;
    const uint64_t kept = file.Decoded(decoded, &budget).ok() ? decoded.size() * sizeof(float) : 0;
    const uint64_t firstBlock = uint64_t{65536} * static_cast<uint64_t>(std::max(file.channels(), 0)) * sizeof(float);
    if (budget.used > std::max(2 * kept, firstBlock)) std::abort();
}

}  // namespace fuzz
