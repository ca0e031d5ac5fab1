// The transform's fingerprint: one 64-bit FNV-1a hash over the bits of the transform tables
// (twiddles, window, frequency weighting: what the mathematics library computes) and of the
// magnitudes the plain transform path gives for fixed frames (an impulse, a full-scale square
// wave, noise), all made of integers so that the inputs are exact on every target; the
// vector paths must give the plain path's bytes. The Linux tests and the Windows tests (under
// Wine) both compare it with kTransformFingerprint, so a target whose tables or transform give
// other bits than the other's (another mathematics library, contraction, a reordered sum) fails
// there.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugin/analysis/spectrum.h"
#include "plugin/analysis/transform_kernel.h"
#include "plugin/core/global_data.h"

namespace transform_fingerprint {

inline constexpr uint64_t kTransformFingerprint = 0x52bc23ee991b638dull;

// An impulse, a square wave, then frames of noise.
inline constexpr int kFrames = 18;

inline void Mix(uint64_t& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
}

struct Fingerprint {
    uint64_t hash;    // of the tables and of the plain path's magnitudes
    bool pathsAgree;  // every other path this processor runs gave the plain path's bytes
    int paths;        // the number of paths run
};

// Prepares gData's transform tables for 2048 points and hashes them with the magnitudes of the
// frames, through every transform path the processor runs. gData must point to a
// zero-filled record.
inline Fingerprint TransformFingerprint()
{
    PrepareTransform(kFftSize);
    const AnalysisState& a = gData->analysis;
    Fingerprint result{14695981039346656037ull, true, 0};
    Mix(result.hash, a.twiddle, sizeof a.twiddle);
    Mix(result.hash, a.window, sizeof a.window);
    Mix(result.hash, a.binWeightLog, sizeof a.binWeightLog);
    Mix(result.hash, &a.weightDivisor, sizeof a.weightDivisor);

    auto plan = std::make_unique<TransformPlan>();
    auto scratch = std::make_unique<TransformScratch>();
    BuildTransformPlan(a, *plan);
    std::vector<float> input(kFftSize);
    std::vector<float> plain(kFftSize / 2);
    std::vector<float> magnitudes(kFftSize / 2);
    uint32_t noise = 12345;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kFftSize; ++i) {
            if (frame == 0) {
                input[i] = i == 700 ? 32767.0f : 0.0f;
            } else if (frame == 1) {
                input[i] = (i / 37) % 2 == 0 ? 32767.0f : -32768.0f;
            } else {
                noise = noise * 1664525u + 1013904223u;
                input[i] = static_cast<float>(static_cast<int32_t>(noise >> 16) - 32768);
            }
        }
        result.paths = 0;
        for (TransformPath path : {TransformPath::kPlain, TransformPath::kAvx2,
                                   TransformPath::kAvx512}) {
            if (!TransformPathSupported(path)) {
                continue;
            }
            plan->path = path;
            TransformMagnitudes(*plan, input.data(), magnitudes.data(), *scratch);
            if (path == TransformPath::kPlain) {
                plain = magnitudes;
                Mix(result.hash, plain.data(), sizeof(float) * plain.size());
            } else if (std::memcmp(magnitudes.data(), plain.data(), sizeof(float) * plain.size())) {
                result.pathsAgree = false;
            }
            ++result.paths;
        }
    }
    return result;
}

}  // namespace transform_fingerprint
