// The result of every sound operation: a code a caller can branch on and a message a person can read.
#pragma once

#include <string>
#include <utility>

namespace host::audio {

enum class SoundError : int {
    None = 0,
    BadRequest,         // a span, rate, channel count or clip field that makes no sense
    UnsupportedFormat,  // a sample format the renderer does not produce
    OpenFailed,         // a sound file that is missing or not decodable
    DecodeFailed,       // a sound file that opened but could not be read to its end
    Unsupported,        // a clip the renderer cannot play (a time stretch other than 1)
    NestingTooDeep,     // timelines nested deeper than the limit, most likely a cycle
    OutOfMemory,
    ResampleFailed,
};

struct SoundStatus {
    SoundError code = SoundError::None;
    std::string message;

    bool ok() const { return code == SoundError::None; }

    static SoundStatus Ok() { return {}; }
    static SoundStatus Fail(SoundError code, std::string message)
    {
        return SoundStatus{code, std::move(message)};
    }
};

}  // namespace host::audio
