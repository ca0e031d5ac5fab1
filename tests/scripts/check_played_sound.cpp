// check_played_sound PLAYED.raw SOUND.wav FIRST FRAMES
//
// Checks what a sound device on SDL's file-writing driver played (PLAYED.raw, raw 16-bit PCM with
// silence before and after) against the sample frames FIRST .. FIRST + FRAMES - 1 of a 16-bit WAV
// file written by render-sound: the device must have played exactly those frames, with silence
// around them. Exits 0 when it did, 1 when it did not, 2 for bad arguments or files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/disk_audio.h"

namespace {

uint32_t Le32(const std::vector<char>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// The sample bytes of a 16-bit PCM WAV file and its bytes per sample frame; false when the file
// is not such a file.
bool ReadWave(const std::vector<char>& file, std::vector<char>& data, uint32_t& frameBytes)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    frameBytes = 0;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Le32(file, at + 4);
        const size_t body = at + 8;
        if (body + size > file.size()) {
            return false;
        }
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
            const uint32_t channels = static_cast<uint8_t>(file[body + 2]);
            const uint32_t bits = static_cast<uint8_t>(file[body + 14]);
            frameBytes = bits == 16 ? channels * 2 : 0;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            data.assign(file.begin() + static_cast<ptrdiff_t>(body),
                        file.begin() + static_cast<ptrdiff_t>(body + size));
            return frameBytes != 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: check_played_sound PLAYED.raw SOUND.wav FIRST FRAMES\n");
        return 2;
    }
    const long first = std::strtol(argv[3], nullptr, 10);
    const long frames = std::strtol(argv[4], nullptr, 10);
    std::vector<char> sound;
    uint32_t frameBytes = 0;
    if (!ReadWave(disk_audio::ReadFile(argv[2]), sound, frameBytes)) {
        std::fprintf(stderr, "check_played_sound: \"%s\" is no 16-bit PCM WAV file\n", argv[2]);
        return 2;
    }
    const size_t begin = static_cast<size_t>(first) * frameBytes;
    const size_t end = begin + static_cast<size_t>(frames) * frameBytes;
    if (first < 0 || frames < 0 || end > sound.size()) {
        std::fprintf(stderr, "check_played_sound: frames %ld to %ld are not all in \"%s\" (%zu frames)\n",
                     first, first + frames, argv[2], sound.size() / frameBytes);
        return 2;
    }
    const std::vector<char> played = disk_audio::ReadFile(argv[1]);
    const std::vector<char> expected(sound.begin() + static_cast<ptrdiff_t>(begin),
                                     sound.begin() + static_cast<ptrdiff_t>(end));
    const testing::AssertionResult result = disk_audio::PlayedExactly(played, expected);
    std::printf("check_played_sound: %zu bytes played, %zu expected: %s\n", played.size(),
                expected.size(), result ? "the same sound" : result.message());
    return result ? 0 : 1;
}
