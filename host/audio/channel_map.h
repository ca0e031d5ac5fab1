// Channel mapping of decoded sound to the one or two channels a rendering asks for. Internal to
// host_audio.
//
// Mono to stereo copies the channel to both sides; stereo to mono averages, (L + R) / 2 in float.
// A file with more channels is first folded to stereo by the position of each channel: front left
// and front right go fully to their side; the centre, the rear centre and the top centres go to both
// sides at 0.7071 (-3 dB); every other left channel (surround, side, rear, left-of-centre, top left)
// goes to the left at 0.7071 and its right counterpart to the right; the LFE channel is dropped, and
// a channel of unknown position goes to both sides at 0.7071. Nothing is normalised, so a loud
// multichannel mix may clip at the final conversion, as it would on a stereo bus. Mono from such a
// file is the average of that stereo fold.
//
// Positions come from the file's channel map when it has one. Otherwise they follow the usual WAV
// order for the channel count: 3 = L R C, 4 = L R Ls Rs, 5 = L R C Ls Rs, 6 = L R C LFE Ls Rs,
// 7 = L R C LFE Cs Ls Rs, 8 = L R C LFE Ls Rs Lside Rside; channels past the eighth are of unknown
// position.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host::audio::detail {

// Fills `left` and `right` with the share of each of `channels` channels in a stereo fold.
// `positions` holds libsndfile channel map codes, or is empty when the file has no map.
void StereoWeights(int channels, std::span<const int> positions, std::vector<float>& left,
                   std::vector<float>& right);

// Maps `frames` frames of `in` (interleaved, left.size() channels) to `outChannels` (1 or 2)
// channels in `out` (frames * outChannels floats).
void MapChannels(std::span<const float> in, int64_t frames, std::span<const float> left,
                 std::span<const float> right, int outChannels, std::span<float> out);

}  // namespace host::audio::detail
