// Animatable values: what a stream is (its description) and what it holds (a static value and
// keyframes). Layer streams and effect parameter streams share these records.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/project/time.h"

namespace host {

// The host's stream type codes.
enum class StreamType : int {
    NoData = 0,         // holds no value (group markers of effects)
    ThreeDSpatial = 1,  // x, y, z positions in space
    ThreeD = 2,         // three values that are not a position (scale, orientation)
    TwoDSpatial = 3,    // x, y positions
    TwoD = 4,           // two values that are not a position (scale, audio levels)
    OneD = 5,           // one value
    Color = 6,          // red, green, blue, alpha, each 0 to 1
    Arbitrary = 7,      // data the host does not interpret
    Marker = 8,         // layer markers
    LayerId = 9,        // a reference to a layer (an effect's layer input)
    TextDocument = 10,  // a text layer's text
};

// How many numbers a value of the type holds: 3, 2, 1, 4 for the numeric and colour types, and 1
// for a layer reference; 0 for the others, whose streams carry no value and no keyframes.
int Dimensions(StreamType type);

// How values between two keyframes are found.
enum class Interpolation {
    Linear,  // along the straight line between the keyframes' values
    Hold,    // the earlier keyframe's value until the next one (check boxes, popups, layers)
};

// Up to four numbers; components beyond the stream's dimensions are 0.
using StreamValue = std::array<double, 4>;

// What a stream is, as the host describes it.
struct StreamInfo {
    std::string name;
    std::string units;           // "pixels", "percent", "degrees", "dB", or empty
    std::string group;           // the group shown above the name ("Transform", "Audio", ...)
    StreamType type = StreamType::NoData;
    bool canVary = false;        // whether keyframes are allowed
    std::optional<double> minimum;
    std::optional<double> maximum;
    Interpolation interpolation = Interpolation::Linear;
    StreamValue defaultValue{};

    friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

// A keyframe's time is in the time of the layer that owns the stream.
struct Keyframe {
    Time time;
    StreamValue value{};
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// What a stream holds: its static value, and keyframes sorted by time with no two at the same
// instant. With keyframes the static value is not used.
struct Stream {
    StreamValue value{};
    std::vector<Keyframe> keyframes;
    friend bool operator==(const Stream&, const Stream&) = default;
};

// The value at layer time t: the static value when there are no keyframes; the first keyframe's
// value at or before the first keyframe and the last one's at or after the last; in between,
// interpolated between the two keyframes around t by `interpolation`. The fraction of the way from
// one keyframe to the next is computed exactly from the times and applied in double precision.
StreamValue ValueAt(const Stream& stream, Interpolation interpolation, Time t);

// Adds keyframes in one go, as the host's "add keyframes" service does: each added keyframe whose
// instant equals an existing one (1/2 s and 2/4 s are equal) replaces it, time and value; among the
// added ones, a later one replaces an earlier one at the same instant. The result stays sorted.
// All times must be valid.
void InsertKeyframes(Stream& stream, std::span<const Keyframe> added);

}  // namespace host
