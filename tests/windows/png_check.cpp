// png_check: common/png.h on 32-bit Windows (run under Wine by the windows preset) writes the
// bytes the Linux build writes for the same picture (tests/support/png_bytes.h). Prints what it
// wrote and exits with 1 when it differs.
#include <cstdio>
#include <string>

#include "tests/support/png_bytes.h"

int main()
{
    std::string bytes;
    std::string error;
    if (!common::EncodeImagePng(png_bytes::Picture(), "picture.png", bytes, error)) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    const std::string hex = png_bytes::Hex(bytes);
    const bool same = hex == png_bytes::kPictureHex;
    std::printf("%s: the picture's PNG is %s\n", same ? "ok" : "FAIL", hex.c_str());
    if (!same) std::printf("      the Linux build's is %s\n", png_bytes::kPictureHex);
    return same ? 0 : 1;
}
