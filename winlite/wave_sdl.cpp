// The `sdl` backend's sound output on SDL2's audio. Every call here is made under wave-out's own
// lock, so SDL's audio functions are never entered from two threads at once; Fill runs on SDL's
// audio thread under SDL's lock of the device and takes no lock of winlite's.

#include "winlite/wave_sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace winlite {

namespace {

// Sample frames per transfer to the device: about 12 ms at 44100 Hz, so that the position moves
// in small steps.
constexpr Uint16 kFramesPerTransfer = 512;

// The caller learns only MMSYSERR_NODRIVER; the person learns SDL's own reason on standard error.
void ReportSdlFailure(const char* step)
{
    std::fprintf(stderr, "winlite: cannot %s through SDL: %s\n", step, SDL_GetError());
}

}  // namespace

std::unique_ptr<SdlOutput> SdlOutput::Open(const WAVEFORMATEX& format, MMRESULT& result)
{
    result = MMSYSERR_NODRIVER;
    // SDL's audio alone needs no signal handlers; the host keeps its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportSdlFailure("start the sound output");
        return nullptr;
    }
    std::unique_ptr<SdlOutput> output(new SdlOutput());
    SDL_AudioSpec& spec = output->spec_;
    spec.freq = static_cast<int>(format.nSamplesPerSec);
    spec.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    spec.channels = static_cast<Uint8>(format.nChannels);
    spec.samples = kFramesPerTransfer;
    spec.callback = &SdlOutput::Fill;
    spec.userdata = output.get();
    // A machine without a sound device fails here, at once, rather than at the first write.
    if (!output->OpenDevice()) {
        return nullptr;  // the destructor gives SDL's audio back
    }
    output->Stop();
    result = MMSYSERR_NOERROR;
    return output;
}

SdlOutput::~SdlOutput()
{
    Stop();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::OpenDevice()
{
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to whatever the device really plays.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &spec_, &obtained, 0);
    if (device_ == 0) {
        ReportSdlFailure("open the sound device");
        return false;
    }
    silence_ = obtained.silence;
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

MMRESULT SdlOutput::Queue(const char* data, uint32_t bytes)
{
    const uint32_t frameBytes = spec_.channels * (SDL_AUDIO_BITSIZE(spec_.format) / 8u);
    bytes -= bytes % frameBytes;
    if (bytes == 0) {
        return MMSYSERR_NOERROR;
    }
    if (device_ == 0 && !OpenDevice()) {
        return MMSYSERR_NODRIVER;
    }
    SDL_LockAudioDevice(device_);
    chunks_.push_back({reinterpret_cast<const uint8_t*>(data), bytes});
    SDL_UnlockAudioDevice(device_);
    return MMSYSERR_NOERROR;
}

void SdlOutput::Stop()
{
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
        chunks_.clear();
        offset_ = 0;
        SDL_UnlockAudioDevice(device_);
        SDL_CloseAudioDevice(device_);  // waits for SDL's audio thread to end
        device_ = 0;
    }
    consumed_ = 0;
}

void SdlOutput::Pause(bool paused)
{
    paused_ = paused;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

void SdlOutput::Fill(void* self, Uint8* out, int length)
{
    auto& output = *static_cast<SdlOutput*>(self);
    auto left = static_cast<uint32_t>(std::max(length, 0));
    uint64_t handed = 0;
    while (left > 0 && !output.chunks_.empty()) {
        const Chunk& chunk = output.chunks_.front();
        const uint32_t take = std::min(left, chunk.bytes - output.offset_);
        std::memcpy(out, chunk.data + output.offset_, take);
        out += take;
        left -= take;
        handed += take;
        output.offset_ += take;
        if (output.offset_ == chunk.bytes) {
            output.chunks_.pop_front();
            output.offset_ = 0;
        }
    }
    std::memset(out, output.silence_, left);
    output.consumed_ += handed;
}

}  // namespace winlite
