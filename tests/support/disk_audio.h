// SDL's file-writing ("disk") audio driver for tests of the `sdl` wave-out backend: every byte the
// sound device plays goes to a file, silence included, at a pace set by a delay per transfer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace disk_audio {

// Makes the next SDL audio device write to `file`, waiting `delayMs` after each transfer of 512
// sample frames (11.6 ms of sound at 44100 Hz). Call while no other thread runs SDL's audio.
inline void UseDiskDriver(const std::filesystem::path& file, int delayMs)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
}

inline void ForgetDriver()
{
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
}

inline std::vector<char> ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the device played exactly `expected`: the file holds silence (zero bytes of 16-bit
// sound), then `expected`, then silence. The silence before comes from the moment between the
// device's opening and its first transfer, the silence after from the time until it was closed.
inline testing::AssertionResult PlayedExactly(const std::vector<char>& played,
                                              const std::vector<char>& expected)
{
    auto firstSound = [](const std::vector<char>& bytes) {
        size_t i = 0;
        while (i < bytes.size() && bytes[i] == 0) {
            ++i;
        }
        return i;
    };
    const size_t soundInExpected = firstSound(expected);
    if (soundInExpected == expected.size()) {
        if (firstSound(played) != played.size()) {
            return testing::AssertionFailure() << "only silence was to play, but the device played "
                                                  "sound at byte " << firstSound(played);
        }
        return testing::AssertionSuccess();
    }
    const size_t soundInPlayed = firstSound(played);
    if (soundInPlayed < soundInExpected || soundInPlayed == played.size()) {
        return testing::AssertionFailure()
               << "the " << played.size() << " bytes played do not hold the expected sound";
    }
    const size_t start = soundInPlayed - soundInExpected;
    if (played.size() - start < expected.size()) {
        return testing::AssertionFailure()
               << "the device played " << played.size() - start << " bytes from byte " << start
               << ", fewer than the " << expected.size() << " expected";
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (played[start + i] != expected[i]) {
            return testing::AssertionFailure() << "byte " << i << " of the sound differs (played "
                                               << int{played[start + i]} << ", expected "
                                               << int{expected[i]} << ")";
        }
    }
    for (size_t i = start + expected.size(); i < played.size(); ++i) {
        if (played[i] != 0) {
            return testing::AssertionFailure()
                   << "the device went on playing sound at byte " << i - start << " of "
                   << expected.size();
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace disk_audio
