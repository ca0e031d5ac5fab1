// check_keyframe_output PROJECT.json KEYFRAMES COMPONENT OUTPUT.bin
//
// Checks the keyframes that "Create Keyframes" wrote against the "Output Data" block dumped right
// after it, frame by frame. KEYFRAMES is the dotted path of a keyframe list in the saved project
// ("items.2.layers.2.streams.0.keyframes"), COMPONENT the value component the output went to (0
// for x, 1 for y). The block's keyframe output (after the nine stage arrays and the marks) is on
// the view's 0 to 1 scale: (O - lo) / (hi - lo), with lo and hi the least and greatest output over
// the frames 1 .. F - 3. So keyframe k (frame k, every frame but the last two) must hold
// lo + O'[k] x (hi - lo), with lo and hi taken from the keyframes themselves, to within float
// precision; a keyframe that took another frame's value, or a list of another length, fails.
// Exits 0 when every keyframe holds, 1 when one does not, 2 for bad arguments or unreadable files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

constexpr size_t kBytesPerFrame = 43;
constexpr size_t kKeyframeOutputOffset = 39;  // bytes per entry before the keyframe output

bool Walk(const nlohmann::json& root, const std::string& path, const nlohmann::json*& node)
{
    node = &root;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (node->is_array()) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(part.c_str(), &end, 10);
            if (end == part.c_str() || *end != '\0' || index >= node->size()) return false;
            node = &(*node)[index];
        } else if (node->is_object() && node->contains(part)) {
            node = &(*node)[part];
        } else {
            return false;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: check_keyframe_output PROJECT.json KEYFRAMES COMPONENT OUTPUT.bin\n");
        return 2;
    }
    std::ifstream projectFile(argv[1]);
    nlohmann::json project = nlohmann::json::parse(projectFile, nullptr, false);
    const nlohmann::json* keys = nullptr;
    if (project.is_discarded() || !Walk(project, argv[2], keys) || !keys->is_array()) {
        std::fprintf(stderr, "check_keyframe_output: no keyframe list %s in \"%s\"\n", argv[2], argv[1]);
        return 2;
    }
    const int component = std::atoi(argv[3]);
    std::ifstream blockFile(argv[4], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(blockFile)), std::istreambuf_iterator<char>());
    if (bytes.size() < 3 * kBytesPerFrame || bytes.size() % kBytesPerFrame != 0) {
        std::fprintf(stderr, "check_keyframe_output: \"%s\" is not an \"Output Data\" block\n", argv[4]);
        return 2;
    }
    const size_t frames = bytes.size() / kBytesPerFrame - 2;
    const size_t entries = frames + 1;
    std::vector<double> scaled(entries);
    for (size_t f = 0; f < entries; ++f) {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + kKeyframeOutputOffset * entries + f * sizeof(float), sizeof value);
        scaled[f] = value;
    }
    if (keys->size() != frames - 2) {
        std::fprintf(stderr, "check_keyframe_output: %zu keyframes, not one for each of the %zu frames\n",
                     keys->size(), frames - 2);
        return 1;
    }
    std::vector<double> written;
    for (const nlohmann::json& key : *keys) {
        written.push_back(key.at(1).at(component).get<double>());  // [time, value]
    }
    const auto [low, high] = std::minmax_element(written.begin() + 1, written.end());
    const double lo = *low, hi = *high;
    if (!(hi > lo)) {
        std::fprintf(stderr, "check_keyframe_output: the keyframes hold one value, %g: nothing to compare\n", lo);
        return 1;
    }
    const double tolerance = 1e-5 * (std::fabs(lo) + std::fabs(hi) + 1.0);
    int wrong = 0;
    for (size_t k = 0; k < written.size(); ++k) {
        const double expected = lo + scaled[k] * (hi - lo);
        if (std::fabs(written[k] - expected) > tolerance) {
            if (++wrong <= 5) {
                std::fprintf(stderr, "check_keyframe_output: keyframe %zu holds %.9g, frame %zu's output is %.9g\n",
                             k, written[k], k, expected);
            }
        }
    }
    std::printf("%zu keyframes from %g to %g, %d not matching their frame's output\n", written.size(), lo, hi, wrong);
    return wrong == 0 ? 0 : 1;
}
