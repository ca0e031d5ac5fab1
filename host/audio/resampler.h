// Rate conversion with libsoxr. Internal to host_audio.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/sound_status.h"

struct soxr;

namespace host::audio::detail {

// One resampling with libsoxr's high-quality recipe (SOXR_HQ: 20-bit precision, linear phase,
// passband to 91% of the lower Nyquist frequency), single-threaded, of a known number of input
// frames given to it a piece at a time. Output frame m lies at the time of input frame
// m * inRate / outRate: the filter's delay is compensated and the input is taken as silence before
// its first and after its last frame.
//
// Each Step makes up to kResampleStepFrames output frames from what it holds, libsoxr taking at
// most the input those frames need; once every input frame is taken, the next steps flush the
// filter's tail. A Step runs only once it holds the input libsoxr takes in that step (Wanted()
// says how much more), so the steps libsoxr sees are the same however the input is handed over:
// a stream fed a block at a time gives exactly, bit for bit, the frames of one given all of its
// input at once.
class ResampleStream {
public:
    ResampleStream() = default;
    ResampleStream(const ResampleStream&) = delete;
    ResampleStream& operator=(const ResampleStream&) = delete;
    ~ResampleStream();

    // Output frames one step makes at most.
    static constexpr int64_t kResampleStepFrames = 16384;

    // The input frames a step needs at most (what libsoxr takes for kResampleStepFrames output
    // frames, rounded up).
    static int64_t StepInput(int64_t inRate, int64_t outRate);
    // The memory a stream holding `capacity` input frames of `channels` channels uses: its
    // buffers and an allowance for libsoxr's own state.
    static uint64_t Bytes(int64_t inRate, int64_t outRate, int channels, int64_t capacity);

    // Starts the resampling of `inFrames` frames of `channels` channels, holding up to `capacity`
    // input frames at a time (at least StepInput).
    SoundStatus Start(int64_t inRate, int64_t outRate, int channels, int64_t inFrames, int64_t capacity);

    // The input frames to give before the next Step can run (0: it can run).
    int64_t Wanted() const;
    // The input frames that can be given now, within the capacity and the input's length.
    int64_t Room() const;
    // Appends `frames` input frames (at most Room()) and gives their place to be filled,
    // interleaved.
    std::span<float> Extend(int64_t frames);

    // Runs libsoxr once (Wanted() must be 0): `out` gets the output frames made (interleaved,
    // valid until the next Step), none once the output has ended.
    SoundStatus Step(std::span<const float>& out);
    // Whether every output frame has been made.
    bool ended() const { return ended_; }

private:
    SoundStatus Failed(const char* why) const;

    soxr* soxr_ = nullptr;
    int64_t inRate_ = 0;
    int64_t outRate_ = 0;
    size_t width_ = 1;
    int64_t stepInput_ = 0;
    int64_t capacity_ = 0;
    int64_t notGiven_ = 0;  // input frames not given yet
    int64_t held_ = 0;      // input frames given and not yet taken by libsoxr
    int64_t taken_ = 0;     // frames at the front of `input_` libsoxr has taken
    bool ended_ = false;
    std::vector<float> input_;
    std::vector<float> output_;
};

// Resamples interleaved `in` (channels per frame) from inRate to outRate as ResampleStream does,
// and gives the output frames [skip, skip + want) in `out` (fewer when the output ends before).
// The input is given a step's worth at a time and the frames before `skip` dropped as they come,
// so that a low input rate (a 1 Hz file rendered at 44100 Hz, whose margins alone are millions of
// output frames) needs no more memory than the frames wanted.
SoundStatus Resample(int64_t inRate, int64_t outRate, int channels, std::span<const float> in,
                     int64_t skip, int64_t want, std::vector<float>& out);

// Input frames on each side of a window that the filter needs to settle: well over the length of
// the SOXR_HQ filter's impulse response (about 100 frames at the lower of the two rates).
int64_t ResampleMargin(int64_t inRate, int64_t outRate);

}  // namespace host::audio::detail
