#include "plugin/source/sample_loading.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "plugin/core/global_data.h"
#include "plugin/core/host_suites.h"

namespace {

const char kMemoryEstimatePrefix[] = "Estimated Memory Required:";

void EnableItem(int32_t id, bool enable)
{
    GlobalData& g = *gData;
    if (g.adm.item && g.dialogs.item[id]) {
        g.adm.item->Enable(g.dialogs.item[id], enable);
    }
}

bool BoxChecked(int32_t id)
{
    GlobalData& g = *gData;
    return g.adm.item && g.dialogs.item[id] && g.adm.item->GetBooleanValue(g.dialogs.item[id]);
}

// Unlocks and disposes of one rendering; the handle is cleared either way.
A_Err ReleaseSound(const AEGP_SoundDataSuite1& sounds, AEGP_SoundDataH& sound)
{
    A_Err err = sounds.AEGP_UnlockSoundDataSamples(sound);
    if (err == A_Err_NONE) {
        err = sounds.AEGP_DisposeSoundData(sound);
    }
    sound = nullptr;
    return err;
}

}  // namespace

A_Err UnloadClip()
{
    GlobalData& g = *gData;
    // 1.
    if (g.dialogs.mainDialog) {
        EnableItem(kItemLoad, true);
        EnableItem(kItemStopTactline, false);
        EnableItem(kItemCompositionPopup, true);
        EnableItem(kItemLayerPopup, true);
    }
    // 2.
    SampleBuffers& s = g.samples;
    A_Err err = A_Err_NONE;
    if (!s.stereoSound && !s.mixedSound) {
        return err;
    }
    CallbackSuites suites;
    const AEGP_SoundDataSuite1* sounds = UseSoundDataSuite(suites, err);
    if (!sounds) {
        // Without the suite the objects cannot be given back; the handles are dropped so that
        // nothing uses them again.
        s.stereoSound = nullptr;
        s.mixedSound = nullptr;
        return err;
    }
    if (s.stereoSound) {
        err = ReleaseSound(*sounds, s.stereoSound);
    }
    if (s.mixedSound) {
        err = ReleaseSound(*sounds, s.mixedSound);
    }
    // 3.
    return err;
}

void UpdateMemoryEstimate()
{
    GlobalData& g = *gData;
    const int64_t n = g.span.spanLength;
    const double rate = g.span.compFrameRate;
    const int64_t k = rate > 0.0 ? static_cast<int64_t>(std::trunc(static_cast<double>(n) / rate)) : 0;
    const bool mixed = BoxChecked(kItemMixedChannel);
    const bool stereo = BoxChecked(kItemStereoChannel);
    // 1. to 3.
    int64_t estimate = 0;
    if (mixed) {
        estimate += 2 * n;
        estimate += 4 * k;
        estimate += 12 * k;
    }
    if (stereo) {
        estimate += 4 * n;
        estimate += 8 * k;
        if (!mixed) {
            estimate += 12 * k;
        }
    }
    // 4. Kept within the field's range, so that a huge span still reads as huge.
    if (estimate > std::numeric_limits<int32_t>::max()) {
        estimate = std::numeric_limits<int32_t>::max();
    }
    if (estimate < 0) {
        estimate = 0;
    }
    g.span.memoryEstimate = static_cast<int32_t>(estimate);
    // 5.
    char text[64];
    std::snprintf(text, sizeof text, "%s%d K", kMemoryEstimatePrefix,
                  static_cast<int>(g.span.memoryEstimate / 1024));
    if (g.adm.item && g.dialogs.item[kItemMemoryEstimate]) {
        g.adm.item->SetText(g.dialogs.item[kItemMemoryEstimate], text);
    }
}
