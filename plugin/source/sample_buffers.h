// The loaded sound: the host's sound data objects and their locked samples, used in place.
#pragma once

#include <cstdint>

#include "sdk/aegp.h"

struct SampleBuffers {
    AEGP_SoundDataH stereoSound;  // null when none
    AEGP_SoundDataH mixedSound;   // null when none
    int32_t sampleCount;          // sample frames of the loaded clip, the same for both renderings
    int32_t clipStart;            // layer time, in samples, of the clip's first sample
    int16_t* stereoSamples;       // left then right for each sample frame
    int16_t* mixedSamples;        // one sample per sample frame
    uint8_t stereoLoaded;
    uint8_t mixedLoaded;
    // The host's Sound Data Suite, held from LoadClip until UnloadClip, so that the renderings
    // can always be given back: acquiring it anew at that point could fail and leave them behind.
    const AEGP_SoundDataSuite1* soundSuite;
};
