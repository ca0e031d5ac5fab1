/*
 * Turns decimal numbers into exact integer fractions, finds the folder a project file lies in, and
 * checks or escapes text bytes. Both number conversions first look for the fewest decimal places
 * that give a whole number, then apply their own range limits. The functions share no state, and
 * the conversions report failure by an empty optional.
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
    // The first scale that fits wins: 29.97 fails at 1 and 10, then gives 2997 at 100. A number
    // needing a seventh decimal place, such as 0.1234567, is refused, not rounded.
    for (int places = 0; places <= 6; ++places, scale *= 10) {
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
    // Checked before the cast, which is undefined for a double out of range. The limit applies to
    // the scaled value: 40000.123456 needs 40000123456 at scale 1000000 and is refused.
    if (!parts || parts->first > std::numeric_limits<int32_t>::max() ||
        parts->first < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    return Time{static_cast<int32_t>(parts->first), parts->second};
}

std::optional<Ratio> RatioFromNumber(double number)
{
    std::optional<std::pair<double, uint32_t>> parts = DecimalParts(number);
    // Zero and negative numbers stop here, so the numerator is at least 1.
    if (!parts || parts->first < 1.0 || parts->first > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    uint32_t num = static_cast<uint32_t>(parts->first);
    // 1.5 arrives as 15 over 10; dividing both by 5 gives 3 over 2.
    uint32_t g = std::gcd(num, parts->second);
    return Ratio{num / g, parts->second / g};
}

std::filesystem::path ProjectFolder(const std::filesystem::path& file)
{
    // An empty path gets a placeholder file name, so its folder is the current directory.
    std::filesystem::path folder =
        std::filesystem::absolute(file.empty() ? std::filesystem::path("project") : file).parent_path().lexically_normal();
    // Normalising can leave a trailing separator: the parent of /a/b/../p.json becomes /a/,
    // trimmed here to /a. The root keeps its separator.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte (which rules out overlong
        // forms, surrogates and code points past U+10FFFF).
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            low = byte == 0xE0 ? 0xA0 : 0x80;
            high = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            low = byte == 0xF0 ? 0x90 : 0x80;
            high = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Only the second byte has the narrowed range: ED A0 80, a surrogate, fails because A0
            // is above 9F.
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string EscapedBytes(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal \x41 in the text cannot be mistaken for an
        // escaped byte.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace host::detail
