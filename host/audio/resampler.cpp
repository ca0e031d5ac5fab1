/*
 * Runs libsoxr in steps of a fixed output size, so that the result does not depend on how the
 * input is cut up. A caller uses Start once, then repeats Wanted, Extend (filling the span it
 * gets) and Step until ended(); Resample is that loop for input already in memory. `input_` holds
 * taken_ consumed frames, then held_ waiting ones, while notGiven_ counts those still to come.
 * When the last two reach zero, further steps flush the filter's tail.
 */
#include "host/audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace host::audio::detail {
namespace {

// What libsoxr allocates for one SOXR_HQ resampler of one channel (its filters' coefficients and
// its stages' buffers), rounded up from glibc's allocator statistics over a resampler's first
// steps into 44100 Hz (libsoxr 0.1.3): 268 KB from 48000 Hz, 165 KB from 22050 Hz, 341 KB from
// 96000 Hz, at most about 700 KB from 1 Hz or from 768000 Hz.
constexpr uint64_t kSoxrStateBytes = 768 << 10;

}  // namespace

ResampleStream::~ResampleStream() { soxr_delete(soxr_); }

// From 48000 Hz to 44100 Hz the quotient is 17832 after truncation, so the result is 17834, one
// above the 17833 frames of the exact ceiling.
int64_t ResampleStream::StepInput(int64_t inRate, int64_t outRate)
{
    // libsoxr takes ceil(kResampleStepFrames * inRate / outRate) frames, worked in double; two
    // frames over the quotient cover that rounding.
    return kResampleStepFrames * inRate / outRate + 2;
}

// Mirrors the buffer sizes Start allocates, including its raising of a small capacity, and must
// change with them. For 48000 Hz to 44100 Hz, stereo, capacity 0: (17834 + 16384) * 2 * 4 = 273744
// bytes, plus 1572864 for libsoxr.
uint64_t ResampleStream::Bytes(int64_t inRate, int64_t outRate, int channels, int64_t capacity)
{
    const uint64_t frames = static_cast<uint64_t>(std::max(capacity, StepInput(inRate, outRate)) +
                                                  kResampleStepFrames);
    return frames * static_cast<uint64_t>(channels) * sizeof(float) +
           kSoxrStateBytes * static_cast<uint64_t>(channels);
}

SoundStatus ResampleStream::Failed(const char* why) const
{
    return SoundStatus::Fail(SoundError::ResampleFailed,
                             "resampling from " + std::to_string(inRate_) + " Hz to " +
                                 std::to_string(outRate_) + " Hz failed: " + why);
}

// Meant for one call per object: held_, taken_ and ended_ are not reset here but keep their
// initial values.
SoundStatus ResampleStream::Start(int64_t inRate, int64_t outRate, int channels, int64_t inFrames,
                                  int64_t capacity)
{
    inRate_ = inRate;
    outRate_ = outRate;
    width_ = static_cast<size_t>(channels);
    stepInput_ = StepInput(inRate, outRate);
    // A smaller buffer could never hold what Wanted asks for, and no Step could run.
    capacity_ = std::max(capacity, stepInput_);
    notGiven_ = inFrames;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(static_cast<double>(inRate), static_cast<double>(outRate),
                        static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
    if (soxr_ == nullptr || error != nullptr) {
        soxr_delete(soxr_);
        // Nulled so that the destructor does not delete it a second time.
        soxr_ = nullptr;
        return Failed(error != nullptr ? error : "no resampler");
    }
    input_.resize(static_cast<size_t>(capacity_) * width_);
    output_.resize(static_cast<size_t>(kResampleStepFrames) * width_);
    return SoundStatus::Ok();
}

// With 5000 frames held, 100000 still to come and a step input of 17834, this gives 12834. Near
// the end the remaining input is the bound, so a last short piece does not block Step.
int64_t ResampleStream::Wanted() const
{
    return std::max<int64_t>(std::min(held_ + notGiven_, stepInput_) - held_, 0);
}

int64_t ResampleStream::Room() const { return std::min(capacity_ - held_, notGiven_); }

std::span<float> ResampleStream::Extend(int64_t frames)
{
    // Moves the waiting frames to the front, overwriting the consumed ones. The buffer is exactly
    // capacity_ frames long, so without this the new span could run past its end.
    if (taken_ > 0) {
        std::memmove(input_.data(), input_.data() + static_cast<size_t>(taken_) * width_,
                     static_cast<size_t>(held_) * width_ * sizeof(float));
        taken_ = 0;
    }
    const std::span<float> place(input_.data() + static_cast<size_t>(held_) * width_,
                                 static_cast<size_t>(frames) * width_);
    // The frames count as held before the caller has written them, so the span must be filled
    // before the next Step.
    held_ += frames;
    notGiven_ -= frames;
    return place;
}

SoundStatus ResampleStream::Step(std::span<const float>& out)
{
    out = {};
    if (ended_) {
        return SoundStatus::Ok();
    }
    // Once all the input is taken, a null input tells libsoxr that it has ended, so it gives out
    // its tail.
    const bool flushing = held_ + notGiven_ == 0;
    size_t inDone = 0;
    size_t outDone = 0;
    const soxr_error_t error = soxr_process(
        soxr_, flushing ? nullptr : input_.data() + static_cast<size_t>(taken_) * width_,
        static_cast<size_t>(held_), &inDone, output_.data(), static_cast<size_t>(kResampleStepFrames), &outDone);
    if (error != nullptr) {
        return Failed(error);
    }
    taken_ += static_cast<int64_t>(inDone);
    held_ -= static_cast<int64_t>(inDone);
    out = std::span<const float>(output_.data(), outDone * width_);
    // The tail may take several steps, so the end is known only when a flushing step makes
    // nothing.
    ended_ = flushing && outDone == 0;
    return SoundStatus::Ok();
}

SoundStatus Resample(int64_t inRate, int64_t outRate, int channels, std::span<const float> in,
                     int64_t skip, int64_t want, std::vector<float>& out)
{
    const size_t width = static_cast<size_t>(channels);
    out.clear();
    out.reserve(static_cast<size_t>(want) * width);
    ResampleStream stream;
    SoundStatus status = stream.Start(inRate, outRate, channels, static_cast<int64_t>(in.size() / width), 0);
    int64_t given = 0;
    int64_t made = 0;
    while (status.ok() && made < skip + want && !stream.ended()) {
        // Giving exactly the wanted frames satisfies Step's precondition and stays within `in`, as
        // Wanted is bounded by the input left.
        if (const int64_t wanted = stream.Wanted(); wanted > 0) {
            std::ranges::copy(in.subspan(static_cast<size_t>(given) * width, static_cast<size_t>(wanted) * width),
                              stream.Extend(wanted).begin());
            given += wanted;
        }
        std::span<const float> block;
        status = stream.Step(block);
        const int64_t frames = static_cast<int64_t>(block.size() / width);
        // Cuts the block, which covers [made, made + frames), to the window. With skip 20000 and
        // want 10000, the first block of 16384 gives nothing, and a second full one gives its
        // frames 3616 to 13615.
        const int64_t first = std::max<int64_t>(made, skip);
        const int64_t last = std::min<int64_t>(made + frames, skip + want);
        if (first < last) {
            out.insert(out.end(), block.begin() + (first - made) * static_cast<int64_t>(width),
                       block.begin() + (last - made) * static_cast<int64_t>(width));
        }
        made += frames;
    }
    return status;
}

// Takes 512 frames at the lower rate and expresses them in input frames, rounded up: 96000 Hz to
// 44100 Hz gives 1115. When the input rate is the lower one, they are input frames already.
int64_t ResampleMargin(int64_t inRate, int64_t outRate)
{
    constexpr int64_t kLowRateFrames = 512;
    if (inRate <= outRate) {
        return kLowRateFrames;
    }
    return (kLowRateFrames * inRate + outRate - 1) / outRate;
}

}  // namespace host::audio::detail
