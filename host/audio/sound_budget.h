// The memory a rendering may use: every sound buffer the renderer makes (decoded files, mixes,
// the resampler's input and output) is reserved here before it is made, so that a host's memory
// limit bounds a rendering however its project is built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/audio/sound_status.h"

namespace host::audio {

class SoundBudget {
public:
    virtual ~SoundBudget() = default;
    // Takes `bytes` from the budget, or returns false when they do not fit (taking nothing).
    virtual bool Reserve(uint64_t bytes) = 0;
    virtual void Release(uint64_t bytes) = 0;
    // What is in use and the limit, for messages: "1000 of 4096 bytes are in use".
    virtual std::string Describe() const = 0;
};

// Bytes held against a budget (none: no limit) until the lease ends, unless kept for good.
class BudgetLease {
public:
    explicit BudgetLease(SoundBudget* budget) : budget_(budget) {}
    BudgetLease(const BudgetLease&) = delete;
    BudgetLease& operator=(const BudgetLease&) = delete;
    ~BudgetLease()
    {
        if (budget_ != nullptr) budget_->Release(bytes_);
    }

    // Reserves `bytes` more for `what` ("'x.ogg': decoded samples"); OutOfMemory when they do not
    // fit, naming `what`, the size and the budget's state.
    SoundStatus Add(uint64_t bytes, const std::string& what)
    {
        if (budget_ != nullptr && !budget_->Reserve(bytes)) {
            return SoundStatus::Fail(SoundError::OutOfMemory,
                                     what + " need " + std::to_string(bytes) +
                                         " more bytes than the memory limit allows (" +
                                         budget_->Describe() + ")");
        }
        bytes_ += bytes;
        return SoundStatus::Ok();
    }
    // Gives back `bytes` of what the lease holds (a buffer that shrank or was replaced).
    void Drop(uint64_t bytes)
    {
        bytes = std::min(bytes, bytes_);
        if (budget_ != nullptr) budget_->Release(bytes);
        bytes_ -= bytes;
    }
    // The bytes stay reserved after the lease ends (for buffers that outlive the rendering).
    void Keep() { bytes_ = 0; }
    uint64_t bytes() const { return bytes_; }

private:
    SoundBudget* budget_;
    uint64_t bytes_ = 0;
};

}  // namespace host::audio
