// check_output_stages OUTPUT.bin CHANNEL STAGE PERIOD ON OFF RATIO
//
// Reads an "Output Data" block written by dump-memory (nine stage arrays of F + 1 floats, stage by
// stage and channel by channel, then the marks and the keyframe output: 43 x (F + 2) bytes) and
// checks that the stage of the channel (both counted from 0) rises on the frames ON modulo PERIOD
// and not on the frames OFF modulo PERIOD: the mean of the first set must be above 0 and at least
// RATIO times the mean of the second. Prints both means; exits 0 when the check holds, 1 when it
// does not, 2 for bad arguments or a file that is not such a block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kBytesPerFrame = 43;
constexpr int kChannels = 3;
constexpr int kStages = 3;

bool ParseInt(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: check_output_stages OUTPUT.bin CHANNEL STAGE PERIOD ON OFF RATIO\n");
        return 2;
    }
    long channel = 0, stage = 0, period = 0, on = 0, off = 0;
    const double ratio = std::strtod(argv[7], nullptr);
    if (!ParseInt(argv[2], 0, kChannels - 1, channel) || !ParseInt(argv[3], 0, kStages - 1, stage) ||
        !ParseInt(argv[4], 1, 100000, period) || !ParseInt(argv[5], 0, period - 1, on) ||
        !ParseInt(argv[6], 0, period - 1, off) || !(ratio > 0.0)) {
        std::fprintf(stderr, "check_output_stages: CHANNEL and STAGE must be 0..2, ON and OFF 0..PERIOD-1, RATIO above 0\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "check_output_stages: cannot read \"%s\"\n", argv[1]);
        return 2;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 3 * kBytesPerFrame || bytes.size() % kBytesPerFrame != 0) {
        std::fprintf(stderr, "check_output_stages: \"%s\" has %zu bytes, not 43 x (F + 2) for some F > 0\n",
                     argv[1], bytes.size());
        return 2;
    }
    const size_t frames = bytes.size() / kBytesPerFrame - 2;
    const size_t entries = frames + 1;
    const size_t first = (static_cast<size_t>(stage) * kChannels + static_cast<size_t>(channel)) * entries;
    double sums[2] = {0.0, 0.0};
    int counts[2] = {0, 0};
    for (size_t f = 0; f < frames; ++f) {
        const long phase = static_cast<long>(f % static_cast<size_t>(period));
        if (phase != on && phase != off) {
            continue;
        }
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + (first + f) * sizeof(float), sizeof value);
        const int set = phase == on ? 0 : 1;
        sums[set] += value;
        ++counts[set];
    }
    const double meanOn = counts[0] ? sums[0] / counts[0] : 0.0;
    const double meanOff = counts[1] ? sums[1] / counts[1] : 0.0;
    std::printf("channel %ld stage %ld: mean %.4f on frames %ld mod %ld, %.4f on frames %ld mod %ld (%zu frames)\n",
                channel + 1, stage, meanOn, on, period, meanOff, off, period, frames);
    if (!(meanOn > 0.0) || meanOn < ratio * meanOff) {
        std::printf("check_output_stages: the stage does not rise %g times higher on the first frames\n", ratio);
        return 1;
    }
    return 0;
}
