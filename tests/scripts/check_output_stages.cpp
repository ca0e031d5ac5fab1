// check_output_stages OUTPUT.bin CHANNEL STAGE PERIOD ON OFF RATIO
// check_output_stages --compare BEFORE.bin AFTER.bin CHANNEL STAGE PERIOD ON higher|lower
//
// Reads "Output Data" blocks written by dump-memory (nine stage arrays of F + 1 floats, stage by
// stage and channel by channel, then the marks and the keyframe output: 43 x (F + 2) bytes).
//
// The first form checks that the stage of the channel (both counted from 0) rises on the frames ON
// modulo PERIOD and not on the frames OFF modulo PERIOD: the mean of the first set must be above 0
// and at least RATIO times the mean of the second. The second form checks that an edit made
// between the two blocks raised (or lowered) the stage's mean on the frames ON modulo PERIOD by at
// least 0.01. Each prints the means; exits 0 when the check holds, 1 when it does not, 2 for bad
// arguments or a file that is not such a block.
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

constexpr double kLeastChange = 0.01;

bool ReadBlock(const char* path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "check_output_stages: cannot read \"%s\"\n", path);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < 3 * kBytesPerFrame || bytes.size() % kBytesPerFrame != 0) {
        std::fprintf(stderr, "check_output_stages: \"%s\" has %zu bytes, not 43 x (F + 2) for some F > 0\n",
                     path, bytes.size());
        return false;
    }
    return true;
}

// The mean of the stage of the channel on the frames PHASE modulo PERIOD.
double PhaseMean(const std::vector<char>& bytes, long channel, long stage, long period, long phase)
{
    const size_t frames = bytes.size() / kBytesPerFrame - 2;
    const size_t entries = frames + 1;
    const size_t first = (static_cast<size_t>(stage) * kChannels + static_cast<size_t>(channel)) * entries;
    double sum = 0.0;
    int count = 0;
    for (size_t f = static_cast<size_t>(phase); f < frames; f += static_cast<size_t>(period)) {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + (first + f) * sizeof(float), sizeof value);
        sum += value;
        ++count;
    }
    return count ? sum / count : 0.0;
}

bool ParseStage(char** argv, long& channel, long& stage, long& period, long& on)
{
    return ParseInt(argv[0], 0, kChannels - 1, channel) && ParseInt(argv[1], 0, kStages - 1, stage) &&
           ParseInt(argv[2], 1, 100000, period) && ParseInt(argv[3], 0, period - 1, on);
}

int Compare(char** argv)
{
    long channel = 0, stage = 0, period = 0, on = 0;
    const std::string direction = argv[6];
    if (!ParseStage(argv + 2, channel, stage, period, on) ||
        (direction != "higher" && direction != "lower")) {
        std::fprintf(stderr, "check_output_stages: CHANNEL and STAGE must be 0..2, ON 0..PERIOD-1, "
                             "the direction higher or lower\n");
        return 2;
    }
    std::vector<char> before, after;
    if (!ReadBlock(argv[0], before) || !ReadBlock(argv[1], after)) {
        return 2;
    }
    const double meanBefore = PhaseMean(before, channel, stage, period, on);
    const double meanAfter = PhaseMean(after, channel, stage, period, on);
    std::printf("channel %ld stage %ld on frames %ld mod %ld: mean %.4f before, %.4f after\n",
                channel + 1, stage, on, period, meanBefore, meanAfter);
    const double change = meanAfter - meanBefore;
    if (direction == "higher" ? change < kLeastChange : change > -kLeastChange) {
        std::printf("check_output_stages: the stage did not get %s\n", direction.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 9 && std::string(argv[1]) == "--compare") {
        return Compare(argv + 2);
    }
    if (argc != 8) {
        std::fprintf(stderr, "usage: check_output_stages OUTPUT.bin CHANNEL STAGE PERIOD ON OFF RATIO\n"
                             "       check_output_stages --compare BEFORE.bin AFTER.bin CHANNEL STAGE PERIOD ON higher|lower\n");
        return 2;
    }
    long channel = 0, stage = 0, period = 0, on = 0, off = 0;
    const double ratio = std::strtod(argv[7], nullptr);
    if (!ParseStage(argv + 2, channel, stage, period, on) || !ParseInt(argv[6], 0, period - 1, off) ||
        !(ratio > 0.0)) {
        std::fprintf(stderr, "check_output_stages: CHANNEL and STAGE must be 0..2, ON and OFF 0..PERIOD-1, RATIO above 0\n");
        return 2;
    }
    std::vector<char> bytes;
    if (!ReadBlock(argv[1], bytes)) {
        return 2;
    }
    const size_t frames = bytes.size() / kBytesPerFrame - 2;
    const double meanOn = PhaseMean(bytes, channel, stage, period, on);
    const double meanOff = PhaseMean(bytes, channel, stage, period, off);
    std::printf("channel %ld stage %ld: mean %.4f on frames %ld mod %ld, %.4f on frames %ld mod %ld (%zu frames)\n",
                channel + 1, stage, meanOn, on, period, meanOff, off, period, frames);
    if (!(meanOn > 0.0) || meanOn < ratio * meanOff) {
        std::printf("check_output_stages: the stage does not rise %g times higher on the first frames\n", ratio);
        return 1;
    }
    return 0;
}
