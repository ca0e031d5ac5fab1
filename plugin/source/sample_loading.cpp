#include "plugin/source/sample_loading.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/core/progress.h"
#include "plugin/source/source_time.h"

namespace {

const char kMemoryEstimatePrefix[] = "Estimated Memory Required:";
const char kLoadingClipText[] = "Loading Clip Into Memory... Please Stand By";
const char kLoadingMixedText[] = "Loading Mixed Channel Into Memory...";
const char kLoadingStereoText[] = "Loading Stereo Into Memory...";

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

// One rendering of the span: the sound data object, its length and its locked samples. The new
// object stays in a local handle until its samples are locked, so that a failed count or lock
// gives it straight back: an object that was never locked could not be unlocked by UnloadClip,
// which would then have to drop it undisposed.
A_Err LoadRendering(const AEGP_ItemSuite4& itemSuite, const AEGP_SoundDataSuite1& sounds,
                    const A_Time& start, const A_Time& duration, AEGP_SoundDataH& target,
                    int16_t*& samples)
{
    GlobalData& g = *gData;
    AEGP_SoundDataH sound = nullptr;
    A_Err err = ReportError(itemSuite.AEGP_RenderNewItemSoundData(g.span.sourceItem, &start,
                                                                  &duration, &g.loadFormat, &sound),
                            kRenderError);
    if (err != A_Err_NONE) {
        return err;
    }
    A_long count = 0;
    err = ReportError(sounds.AEGP_GetNumSamples(sound, &count), kNumSamplesError);
    void* locked = nullptr;
    if (err == A_Err_NONE) {
        err = ReportError(sounds.AEGP_LockSoundDataSamples(sound, &locked), kLockError);
    }
    if (err != A_Err_NONE) {
        sounds.AEGP_DisposeSoundData(sound);
        return err;
    }
    target = sound;
    g.samples.sampleCount = count;
    samples = static_cast<int16_t*>(locked);
    return A_Err_NONE;
}

// The Sound Data Suite for the renderings, acquired once and held until ReleaseSoundSuite.
const AEGP_SoundDataSuite1* HoldSoundSuite(A_Err& err)
{
    SampleBuffers& s = gData->samples;
    if (s.soundSuite) {
        return s.soundSuite;
    }
    s.soundSuite = static_cast<const AEGP_SoundDataSuite1*>(
        AcquireSuite(gData->basicSuite, kAEGPSoundDataSuite, kAEGPSoundDataSuiteVersion1, err));
    return s.soundSuite;
}

void ReleaseSoundSuite()
{
    SampleBuffers& s = gData->samples;
    if (s.soundSuite) {
        s.soundSuite = nullptr;
        gData->basicSuite->ReleaseSuite(kAEGPSoundDataSuite, kAEGPSoundDataSuiteVersion1);
    }
}

// Moves a sample position to the nearest frame start, in the float arithmetic of the frame grid.
// The result is 64-bit because a start near the end of the 32-bit range may round past it.
int64_t SnapToFrame(int32_t start, double frameRate)
{
    const float spf = static_cast<float>(kSampleRate / frameRate);
    const int64_t frame = static_cast<int64_t>(std::trunc(static_cast<float>(start) / spf + 0.5f));
    return static_cast<int64_t>(std::trunc(static_cast<float>(frame) * spf + 0.5f));
}

void SetAllInputs(uint8_t input)
{
    for (ChannelSettings& channel : gData->channels) {
        channel.input = input;
    }
}

}  // namespace

A_Err LoadClip()
{
    GlobalData& g = *gData;
    SampleBuffers& s = g.samples;
    SetProgressMessage(kLoadingClipText, false);
    OpenProgress();
    s.stereoLoaded = 0;
    s.mixedLoaded = 0;
    const A_u_long scale = g.span.itemDuration.scale;
    // The request's start and duration, worked in 64 bits: the span's ends fit 32 bits, their difference need not.
    const SpanTimes span = SourceSpanTimes();
    int64_t start = span.start;
    const int64_t duration = static_cast<int64_t>(span.end) - span.start;
    if (!g.spanBar.followsLayer && g.span.compFrameRate > 0.0) {
        start = SnapToFrame(span.start, g.span.compFrameRate);
    }
    if (scale == 0) {
        // No layer's times were ever read: there is nothing to ask for.
        CloseProgress();
        return A_Err_PARAMETER;
    }
    if (duration > INT32_MAX || duration < INT32_MIN || start > INT32_MAX) {
        ShowHostMessage("Internal Error: Time span too large.");
        CloseProgress();
        return A_Err_PARAMETER;
    }
    const A_Time startTime = {static_cast<A_long>(start), scale};
    const A_Time durationTime = {static_cast<A_long>(duration), scale};
    s.clipStart = static_cast<int32_t>(
        std::trunc(static_cast<double>(start) / static_cast<double>(scale) * kSampleRate));

    const bool mixed = BoxChecked(kItemMixedChannel);
    const bool stereo = BoxChecked(kItemStereoChannel);
    if (mixed || stereo) {
        CallbackSuites suites;
        A_Err err = A_Err_NONE;
        const AEGP_ItemSuite4* itemSuite = UseItemSuite(suites, err);
        if (Failed(err, kRenderError)) {
            return err;
        }
        const AEGP_SoundDataSuite1* sounds = HoldSoundSuite(err);
        if (Failed(err, kNumSamplesError)) {
            return err;
        }
        if (mixed) {
            SetProgressMessage(kLoadingMixedText, false);
            OpenProgress();
            g.loadFormat.num_channelsL = 1;
            err = LoadRendering(*itemSuite, *sounds, startTime, durationTime, s.mixedSound,
                                s.mixedSamples);
            if (err != A_Err_NONE) {
                return err;
            }
            s.mixedLoaded = 1;
            SetAllInputs(kInputMixed);
        }
        // The stereo count overwrites the mixed one.
        if (stereo) {
            SetProgressMessage(kLoadingStereoText, false);
            OpenProgress();
            g.loadFormat.num_channelsL = 2;
            err = LoadRendering(*itemSuite, *sounds, startTime, durationTime, s.stereoSound,
                                s.stereoSamples);
            if (err != A_Err_NONE) {
                return err;
            }
            s.stereoLoaded = 1;
            SetAllInputs(kInputLeft);
        }
    }
    // The view shows the whole clip; the source cannot change under the loaded samples.
    g.view.viewStart = 0;
    g.view.viewLength = s.sampleCount;
    EnableItem(kItemLoad, false);
    EnableItem(kItemStopTactline, true);
    EnableItem(kItemCompositionPopup, false);
    EnableItem(kItemLayerPopup, false);
    CloseProgress();
    return A_Err_NONE;
}

A_Err UnloadClip()
{
    GlobalData& g = *gData;
    if (g.dialogs.mainDialog) {
        EnableItem(kItemLoad, RenderingChosen());
        EnableItem(kItemStopTactline, false);
        EnableItem(kItemCompositionPopup, true);
        EnableItem(kItemLayerPopup, true);
    }
    // Each rendering is unlocked, then disposed of unless the unlock failed.
    // The suite is held since the renderings were made; renderings made otherwise get it now.
    // Without it they cannot be given back, and their handles are only dropped, so that nothing
    // uses them again.
    SampleBuffers& s = g.samples;
    A_Err err = A_Err_NONE;
    if ((s.stereoSound || s.mixedSound) && HoldSoundSuite(err)) {
        if (s.stereoSound) {
            err = ReleaseSound(*s.soundSuite, s.stereoSound);
        }
        if (s.mixedSound) {
            err = ReleaseSound(*s.soundSuite, s.mixedSound);
        }
    }
    s.stereoSound = nullptr;
    s.mixedSound = nullptr;
    s.stereoSamples = nullptr;
    s.mixedSamples = nullptr;
    s.stereoLoaded = 0;
    s.mixedLoaded = 0;
    ReleaseSoundSuite();
    return err;
}

bool RenderingChosen()
{
    return BoxChecked(kItemMixedChannel) || BoxChecked(kItemStereoChannel);
}

void UpdateMemoryEstimate()
{
    GlobalData& g = *gData;
    const int64_t n = g.span.spanLength;
    const double rate = g.span.compFrameRate;
    const int64_t k =
        rate > 0.0 ? static_cast<int64_t>(std::trunc(static_cast<double>(n) / rate)) : 0;
    const bool mixed = BoxChecked(kItemMixedChannel);
    const bool stereo = BoxChecked(kItemStereoChannel);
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
    // Kept within the field's range, so that a huge span still reads as huge.
    if (estimate > std::numeric_limits<int32_t>::max()) {
        estimate = std::numeric_limits<int32_t>::max();
    }
    if (estimate < 0) {
        estimate = 0;
    }
    g.span.memoryEstimate = static_cast<int32_t>(estimate);
    char text[64];
    std::snprintf(text, sizeof text, "%s%d K", kMemoryEstimatePrefix,
                  static_cast<int>(g.span.memoryEstimate / 1024));
    if (g.adm.item && g.dialogs.item[kItemMemoryEstimate]) {
        g.adm.item->SetText(g.dialogs.item[kItemMemoryEstimate], text);
    }
}
