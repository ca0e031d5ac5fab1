// Bitmap resources: any bytes as a device-independent bitmap either decode into width x height
// pixels or fail.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "winlite/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    if (winlite::detail::DecodeDib(std::span<const uint8_t>(data, size), width, height, pixels, &error)) {
        if (width < 0 || height < 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
            std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
