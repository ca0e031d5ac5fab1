/*
 * Mixes interleaved audio of any channel count down to stereo or mono. StereoWeights first turns
 * the channel positions into a left and a right gain per source channel; MapChannels then applies
 * them frame by frame and takes the source channel count from their length. Mono and stereo
 * sources go through shortcuts that don't read the gains.
 */
#include "host/audio/channel_map.h"

#include <sndfile.h>

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::audio::detail {
namespace {

// This is 1/√2: a channel sent to both sides at this gain keeps its power, as 0.7071² + 0.7071² =
// 1.
constexpr float kMinus3dB = 0.70710678f;

struct Share {
    float left;
    float right;
};

Share ShareOf(int position)
{
    switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
        return {1.0f, 0.0f};
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
        return {0.0f, 1.0f};
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return {kMinus3dB, 0.0f};
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return {0.0f, kMinus3dB};
    case SF_CHANNEL_MAP_LFE:
        // The low-frequency channel is left out of the mix.
        return {0.0f, 0.0f};
    default:  // centres, mono, ambisonic and unknown positions
        return {kMinus3dB, kMinus3dB};
    }
}

// The usual WAV channel order for files without a channel map.
std::vector<int> DefaultPositions(int channels)
{
    constexpr int L = SF_CHANNEL_MAP_FRONT_LEFT, R = SF_CHANNEL_MAP_FRONT_RIGHT,
                  C = SF_CHANNEL_MAP_FRONT_CENTER, LFE = SF_CHANNEL_MAP_LFE,
                  Cs = SF_CHANNEL_MAP_REAR_CENTER, Ls = SF_CHANNEL_MAP_REAR_LEFT,
                  Rs = SF_CHANNEL_MAP_REAR_RIGHT, Lside = SF_CHANNEL_MAP_SIDE_LEFT,
                  Rside = SF_CHANNEL_MAP_SIDE_RIGHT;
    std::vector<int> order;
    switch (channels) {
    case 1: order = {SF_CHANNEL_MAP_MONO}; break;
    case 2: order = {L, R}; break;
    case 3: order = {L, R, C}; break;
    case 4: order = {L, R, Ls, Rs}; break;
    case 5: order = {L, R, C, Ls, Rs}; break;
    case 6: order = {L, R, C, LFE, Ls, Rs}; break;
    case 7: order = {L, R, C, LFE, Cs, Ls, Rs}; break;
    default: order = {L, R, C, LFE, Ls, Rs, Lside, Rside}; break;
    }
    // Fits the order to the exact count: 10 channels get the eight known positions and two invalid
    // ones, which ShareOf sends to both sides.
    order.resize(static_cast<size_t>(channels), SF_CHANNEL_MAP_INVALID);
    return order;
}

}  // namespace

// Six channels without a map give left {1, 0, 0.7071, 0, 0.7071, 0} and right {0, 1, 0.7071, 0, 0,
// 0.7071}.
void StereoWeights(int channels, std::span<const int> positions, std::vector<float>& left,
                   std::vector<float>& right)
{
    left.assign(static_cast<size_t>(channels), 0.0f);
    right.assign(static_cast<size_t>(channels), 0.0f);
    if (channels == 1) {
        // Mono goes to both sides at full gain, not at the 0.7071 ShareOf would give.
        left[0] = right[0] = 1.0f;
        return;
    }
    if (channels == 2) {
        // A stereo file is played as it is, whatever its map says.
        left[0] = right[1] = 1.0f;
        return;
    }
    // A map whose length differs from the channel count, an empty one included, is passed over for
    // the default order.
    std::vector<int> order = positions.size() == static_cast<size_t>(channels)
                                 ? std::vector<int>(positions.begin(), positions.end())
                                 : DefaultPositions(channels);
    for (int c = 0; c < channels; ++c) {
        const Share share = ShareOf(order[static_cast<size_t>(c)]);
        left[static_cast<size_t>(c)] = share.left;
        right[static_cast<size_t>(c)] = share.right;
    }
}

// Nothing here checks sizes: `in` must hold frames × source channels samples and `out` frames ×
// outChannels. Sources other than mono expect outChannels to be 1 or 2.
void MapChannels(std::span<const float> in, int64_t frames, std::span<const float> left,
                 std::span<const float> right, int outChannels, std::span<float> out)
{
    const size_t inChannels = left.size();
    const size_t n = static_cast<size_t>(frames);
    if (inChannels == 1) {
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < outChannels; ++c) {
                out[i * static_cast<size_t>(outChannels) + static_cast<size_t>(c)] = in[i];
            }
        }
        return;
    }
    if (inChannels == 2 && outChannels == 2) {
        std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(2 * n), out.begin());
        return;
    }
    if (inChannels == 2) {
        size_t i = 0;
#if defined(__SSE2__)
        // Four frames at a time: the lefts and the rights gathered, then the same sum and halving.
        const __m128 two = _mm_set1_ps(2.0f);
        // With 10 frames this loop takes 8 and leaves 2 to the scalar loop below, which does the
        // whole job where SSE2 is absent.
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_loadu_ps(in.data() + 2 * i);
            const __m128 b = _mm_loadu_ps(in.data() + 2 * i + 4);
            // From a = L0 R0 L1 R1 and b = L2 R2 L3 R3 this picks L0 L1 L2 L3; the next shuffle
            // picks the rights.
            const __m128 lefts = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 rights = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            _mm_storeu_ps(out.data() + i, _mm_div_ps(_mm_add_ps(lefts, rights), two));
        }
#endif
        for (; i < n; ++i) {
            out[i] = (in[2 * i] + in[2 * i + 1]) / 2.0f;
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const float* frame = in.data() + i * inChannels;
        float l = 0.0f;
        float r = 0.0f;
        // The sums are not scaled back: left, centre and rear left at 1.0 add up to about 2.414.
        for (size_t c = 0; c < inChannels; ++c) {
            l += left[c] * frame[c];
            r += right[c] * frame[c];
        }
        if (outChannels == 2) {
            out[2 * i] = l;
            out[2 * i + 1] = r;
        } else {
            // Mono is the mean of the stereo mix, so a front left sample of 1.0 alone gives 0.5.
            out[i] = (l + r) / 2.0f;
        }
    }
}

}  // namespace host::audio::detail
