// How the project file writes times, frame rates and ratios as JSON numbers, shared by the loader
// and the saver so that what one writes the other reads back unchanged. Private to the library.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/project/time.h"

namespace host::detail {

// A number of seconds as a time: an integer at scale 1; otherwise at the smallest scale among
// 10, 100, ..., 1000000 that holds it exactly. Nothing when it needs more than six decimals or does
// not fit in 32 bits.
std::optional<Time> TimeFromSecondsNumber(double seconds);

// A positive number as a ratio: an integer as n/1, otherwise a decimal of up to six places, reduced.
std::optional<Ratio> RatioFromNumber(double number);

// The absolute, lexically normal folder of a project file, without a trailing separator; the
// base for its relative sound file paths.
std::filesystem::path ProjectFolder(const std::filesystem::path& file);

// Whether `text` is valid UTF-8 (no stray, overlong or surrogate sequences), as every text of a
// project file must be.
bool IsValidUtf8(std::string_view text);

// `text` with every byte that is not printable ASCII written as \xHH, for messages.
std::string EscapedBytes(std::string_view text);

}  // namespace host::detail
