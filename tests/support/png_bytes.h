// A small picture and the PNG bytes common/png.h makes of it, in hex. The Linux tests and the
// Windows tests (under Wine, with the cross-built libpng and zlib) both encode the picture and
// compare, so a target whose encoding differs (other settings, another library version) fails.
#pragma once

#include <string>

#include "common/png.h"

namespace png_bytes {

inline common::Image Picture()
{
    return common::Image{3, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x030201, 0x000000, 0xFFFFFF}};
}

inline constexpr const char* kPictureHex =
    "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001849444154089963f8"
    "cfc0c000c18c4ccc0c0c0cffffff0700330f0601f9d643b60000000049454e44ae426082";

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

}  // namespace png_bytes
