/*
 * Recovers exact decimal fractions from doubles and finds the folder of a project file. Both
 * number conversions go through DecimalParts and then apply their own range. A time keeps the
 * power of ten as its scale, while a ratio is reduced.
 */
#include "host/project/json_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace host::detail {
namespace {

// The smallest power of ten (1 to 10^6) that makes `number` an integer, with that integer; the
// tolerance covers only the error of the binary representation of a decimal.
std::optional<std::pair<double, uint32_t>> DecimalParts(double number)
{
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    uint32_t scale = 1;
    for (int places = 0; places <= 6; ++places, scale *= 10) {
        // For 0.25 the scaled values are 0.25, 2.5 and 25, so the result is 25 with scale 100.
        double scaled = number * scale;
        double whole = std::round(scaled);
        if (std::fabs(scaled - whole) <= 1e-12 * std::max(1.0, std::fabs(whole))) {
            return std::make_pair(whole, scale);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Time> TimeFromSecondsNumber(double seconds)
{
    std::optional<std::pair<double, uint32_t>> parts = DecimalParts(seconds);
    if (!parts || parts->first > std::numeric_limits<int32_t>::max() ||
        parts->first < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    return Time{static_cast<int32_t>(parts->first), parts->second};
}

std::optional<Ratio> RatioFromNumber(double number)
{
    std::optional<std::pair<double, uint32_t>> parts = DecimalParts(number);
    // A numerator below 1 rules out zero and negative numbers. 1.5 arrives as 15 and 10 and leaves
    // as 3/2.
    if (!parts || parts->first < 1.0 || parts->first > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    uint32_t num = static_cast<uint32_t>(parts->first);
    uint32_t g = std::gcd(num, parts->second);
    return Ratio{num / g, parts->second / g};
}

std::filesystem::path ProjectFolder(const std::filesystem::path& file)
{
    // An empty path gets a placeholder file name, so its folder is the current directory.
    std::filesystem::path folder =
        std::filesystem::absolute(file.empty() ? std::filesystem::path("project") : file).parent_path().lexically_normal();
    // Normalising "/a/b/." leaves "/a/b/", which has no file name; its parent is "/a/b". A root
    // keeps its separator.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

}  // namespace host::detail
