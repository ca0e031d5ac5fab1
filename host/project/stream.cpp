/*
 * Evaluates a stream at a given time and adds keyframes to it. Both depend on the keyframes being
 * sorted with no two at the same instant: ValueAt needs that for its end checks and its binary
 * search, and InsertKeyframes keeps it true. Times are compared as fractions, not as rounded
 * seconds.
 */
#include "host/project/stream.h"

#include <algorithm>

#include "host/project/exact.h"

namespace host {

int Dimensions(StreamType type)
{
    switch (type) {
    case StreamType::ThreeDSpatial:
    case StreamType::ThreeD:
        return 3;
    case StreamType::TwoDSpatial:
    case StreamType::TwoD:
        return 2;
    case StreamType::OneD:
    case StreamType::LayerId:
        return 1;
    case StreamType::Color:
        return 4;
    case StreamType::NoData:
    case StreamType::Arbitrary:
    case StreamType::Marker:
    case StreamType::TextDocument:
        return 0;
    }
    return 0;
}

namespace {

// A strict order: two keys at the same instant are not earlier than each other, which the search
// and the sort below require.
bool Earlier(const Keyframe& a, const Keyframe& b)
{
    return Compare(a.time, b.time) < 0;
}

}  // namespace

StreamValue ValueAt(const Stream& stream, Interpolation interpolation, Time t)
{
    const std::vector<Keyframe>& keys = stream.keyframes;
    if (keys.empty()) {
        return stream.value;
    }
    if (Compare(t, keys.front().time) <= 0) {
        return keys.front().value;
    }
    // Past this check t lies strictly between the first and last keyframes, so the search finds
    // neither the beginning nor the end, and both neighbours exist.
    if (Compare(t, keys.back().time) >= 0) {
        return keys.back().value;
    }
    // The first keyframe after t; the one before it is at or before t.
    auto next = std::upper_bound(keys.begin(), keys.end(), Keyframe{t, {}}, Earlier);
    const Keyframe& after = *next;
    const Keyframe& before = *(next - 1);
    if (interpolation == Interpolation::Hold || SameInstant(t, before.time)) {
        return before.value;
    }
    // (t - before) / (after - before), exact, then as a double.
    detail::Exact from = detail::ExactOf(before.time);
    std::optional<detail::Exact> done = detail::Subtract(detail::ExactOf(t), from);
    std::optional<detail::Exact> span = detail::Subtract(detail::ExactOf(after.time), from);
    double fraction = 0.0;
    // If either exact difference cannot be formed, the fraction comes from seconds in double
    // precision. With keys at 1 s and 3 s and t at 1.5 s it is 0.5 / 2 = 0.25, so values 10 and 50
    // give 20.
    if (done && span) {
        fraction = detail::ToDouble(*done) / detail::ToDouble(*span);
    } else {
        fraction = (ToSeconds(t) - ToSeconds(before.time)) /
                   (ToSeconds(after.time) - ToSeconds(before.time));
    }
    StreamValue value{};
    for (size_t i = 0; i < value.size(); ++i) {
        value[i] = before.value[i] + (after.value[i] - before.value[i]) * fraction;
    }
    return value;
}

void InsertKeyframes(Stream& stream, std::span<const Keyframe> added)
{
    if (added.empty()) {
        return;
    }
    // Keys added in time order after every key there is (as a plug-in writes a whole run) are
    // appended as they are.
    if (std::adjacent_find(added.begin(), added.end(),
                           [](const Keyframe& a, const Keyframe& b) { return !Earlier(a, b); }) == added.end() &&
        (stream.keyframes.empty() || Earlier(stream.keyframes.back(), added.front()))) {
        // The test above demands strictly rising times, so a run that repeats an instant takes the
        // longer way below.
        stream.keyframes.insert(stream.keyframes.end(), added.begin(), added.end());
        return;
    }
    // Sort the added keys stably and keep the last of each instant.
    std::vector<Keyframe> batch(added.begin(), added.end());
    // Stability keeps keys of one instant in the order given, so the last one given is the one
    // that stays.
    std::stable_sort(batch.begin(), batch.end(), Earlier);
    std::vector<Keyframe> unique;
    unique.reserve(batch.size());
    for (const Keyframe& key : batch) {
        if (!unique.empty() && SameInstant(unique.back().time, key.time)) {
            unique.back() = key;
        } else {
            unique.push_back(key);
        }
    }
    // Merge with the existing keys; on a tie the added key wins.
    std::vector<Keyframe> merged;
    merged.reserve(stream.keyframes.size() + unique.size());
    auto old = stream.keyframes.begin();
    auto add = unique.begin();
    while (old != stream.keyframes.end() || add != unique.end()) {
        if (add == unique.end()) {
            merged.push_back(*old++);
        } else if (old == stream.keyframes.end()) {
            merged.push_back(*add++);
        } else {
            int order = Compare(old->time, add->time);
            if (order < 0) {
                merged.push_back(*old++);
            } else {
                // On a tie the old key is skipped and the added one taken: old keys at 0, 1, 2 and
                // added ones at 1, 3 give 0, the added 1, 2, 3.
                if (order == 0) {
                    ++old;
                }
                merged.push_back(*add++);
            }
        }
    }
    stream.keyframes = std::move(merged);
}

}  // namespace host
