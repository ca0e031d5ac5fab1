// AEGP Footage Suite 5 (a footage item's main footage and its sound file's format) and AEGP Sound
// Data Suite 1 (the rendered sound objects that AEGP_RenderNewItemSoundData hands out).
#include "host/aegp/host_state.h"
#include "host/platform/platform.h"
#include "sdk/win32.h"

namespace host::aegp {
namespace {

constexpr char kHostCaption[] = "Tactline Host";

// The handle is made from the item's id. An item that is not live or not footage is refused, and
// the caller's handle is then null.
A_Err AEGP_GetMainFootageFromItem(AEGP_ItemH item, AEGP_FootageH* footage)
{
    return Serve("AEGP_GetMainFootageFromItem", [&](HostState& s) -> A_Err {
        if (!footage) return s.Refuse("AEGP_GetMainFootageFromItem", "no place for the footage");
        *footage = nullptr;
        Item* it = s.FindItem(item);
        if (!it) return s.Refuse("AEGP_GetMainFootageFromItem", "not a live item handle");
        if (!it->AsFootage()) {
            return s.Refuse("AEGP_GetMainFootageFromItem", "\"" + it->name + "\" is not footage");
        }
        *footage = s.FootageHandle(it->id);
        return A_Err_NONE;
    });
}

// The host's own report of footage whose sound file cannot be opened, shown to the person before
// the failing call returns to the plug-in, as a host reports missing footage: which footage, which
// file and why. Shown outside the host's lock, since a live message box runs the message loop.
void ReportMissingFootage(const std::string& text)
{
    platform::ShowMessageBox(nullptr, text, kHostCaption, MB_OK | MB_ICONERROR);
}

A_Err AEGP_GetFootageSoundDataFormat(AEGP_FootageH footage, AEGP_SoundDataFormat* format)
{
    std::string missing;
    const A_Err err = Serve("AEGP_GetFootageSoundDataFormat", [&](HostState& s) -> A_Err {
        if (!format) return s.Refuse("AEGP_GetFootageSoundDataFormat", "no place for the format");
        Item* it = s.FindFootageItem(footage);
        if (!it) return s.Refuse("AEGP_GetFootageSoundDataFormat", "not a live footage handle");
        // Footage without sound has a format of no channels.
        *format = AEGP_SoundDataFormat{0.0, AEGP_SoundEncoding_SIGNED_PCM, 2, 0};
        const std::shared_ptr<const audio::SoundFile> file = s.SoundFileOf(*it->AsFootage());
        if (!file) return A_Err_NONE;
        if (!file->ok()) {
            s.Diagnose("AEGP_GetFootageSoundDataFormat: " + file->status().message);
            missing = "The footage \"" + it->name + "\" is missing its sound file: " + file->status().message;
            return A_Err_GENERIC;
        }
        // The file's own rate and channels; the host hands its sound out as signed 16-bit samples.
        format->sample_rateF = static_cast<A_FpLong>(file->rate());
        format->num_channelsL = file->channels();
        return A_Err_NONE;
    });
    if (!missing.empty()) ReportMissingFootage(missing);
    return err;
}

const AEGP_FootageSuite5 kFootageSuite5 = {AEGP_GetMainFootageFromItem, AEGP_GetFootageSoundDataFormat};

// ---- Sound data ----------------------------------------------------------------------------------

template <class F>
A_Err WithSound(const char* operation, AEGP_SoundDataH handle, F&& body)
{
    // Looks the handle up before the body runs, so the bodies below get a live record and test
    // only their own arguments.
    return Serve(operation, [&](HostState& s) -> A_Err {
        SoundRecord* sound = s.sounds.Find(handle);
        if (!sound) return s.Refuse(operation, "not a live sound data handle");
        return body(s, *sound);
    });
}

A_Err AEGP_DisposeSoundData(AEGP_SoundDataH sound)
{
    return WithSound("AEGP_DisposeSoundData", sound, [&](HostState& s, SoundRecord& r) -> A_Err {
        // AEGP_LockSoundDataSamples has handed out an address inside this data, so the data must
        // outlive each lock.
        if (r.locks > 0) {
            return s.Refuse("AEGP_DisposeSoundData", "the sound data is still locked");
        }
        // The bytes go back to the budget that FitsBudget checks. This must come before Remove,
        // which ends the record that r refers to.
        s.bytesInUse -= r.data->byteCount();
        s.sounds.Remove(sound);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetSoundDataFormat(AEGP_SoundDataH sound, AEGP_SoundDataFormat* format)
{
    return WithSound("AEGP_GetSoundDataFormat", sound, [&](HostState& s, SoundRecord& r) -> A_Err {
        if (!format) return s.Refuse("AEGP_GetSoundDataFormat", "no place for the format");
        // The encoding is cast, not translated, so the values of the audio library's encoding must
        // equal those of AEGP_SoundEncoding.
        const audio::SoundFormat& f = r.data->format();
        *format = AEGP_SoundDataFormat{f.sampleRate, static_cast<AEGP_SoundEncoding>(f.encoding),
                                       f.bytesPerSample, f.channels};
        return A_Err_NONE;
    });
}

// Hands out the address of the host's own samples, not a copy. Locks are counted: after two locks
// it takes two calls of AEGP_UnlockSoundDataSamples before the data can be disposed.
A_Err AEGP_LockSoundDataSamples(AEGP_SoundDataH sound, void** samples)
{
    return WithSound("AEGP_LockSoundDataSamples", sound, [&](HostState& s, SoundRecord& r) -> A_Err {
        if (!samples) return s.Refuse("AEGP_LockSoundDataSamples", "no place for the address");
        ++r.locks;
        *samples = r.data->samples().data();
        return A_Err_NONE;
    });
}

A_Err AEGP_UnlockSoundDataSamples(AEGP_SoundDataH sound)
{
    return WithSound("AEGP_UnlockSoundDataSamples", sound, [&](HostState& s, SoundRecord& r) -> A_Err {
        // Keeps the count from going below zero, which would upset the test in
        // AEGP_DisposeSoundData.
        if (r.locks == 0) return s.Refuse("AEGP_UnlockSoundDataSamples", "the sound data is not locked");
        --r.locks;
        return A_Err_NONE;
    });
}

// Reports the frame count, whereas the memory budget is kept in terms of byteCount.
A_Err AEGP_GetNumSamples(AEGP_SoundDataH sound, A_long* count)
{
    return WithSound("AEGP_GetNumSamples", sound, [&](HostState& s, SoundRecord& r) -> A_Err {
        if (!count) return s.Refuse("AEGP_GetNumSamples", "no place for the count");
        *count = static_cast<A_long>(r.data->frameCount());
        return A_Err_NONE;
    });
}

// The entries are positional and must follow the member order of AEGP_SoundDataSuite1.
const AEGP_SoundDataSuite1 kSoundDataSuite1 = {
    AEGP_DisposeSoundData, AEGP_GetSoundDataFormat, AEGP_LockSoundDataSamples,
    AEGP_UnlockSoundDataSamples, AEGP_GetNumSamples,
};

}  // namespace

// The listed names match the strings the functions pass to Serve, so a failure rule can be checked
// against them through Host::IsKnownFailureName.
SuiteDefinition FootageSuiteDefinition()
{
    return {kAEGPFootageSuite,
            kAEGPFootageSuiteVersion5,
            &kFootageSuite5,
            {"AEGP_GetMainFootageFromItem", "AEGP_GetFootageSoundDataFormat"}};
}

// The functions here reach Serve through WithSound, which passes on the same names as listed.
SuiteDefinition SoundDataSuiteDefinition()
{
    return {kAEGPSoundDataSuite,
            kAEGPSoundDataSuiteVersion1,
            &kSoundDataSuite1,
            {"AEGP_DisposeSoundData", "AEGP_GetSoundDataFormat", "AEGP_LockSoundDataSamples",
             "AEGP_UnlockSoundDataSamples", "AEGP_GetNumSamples"}};
}

}  // namespace host::aegp
