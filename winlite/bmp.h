// Decoding of device-independent bitmaps: what an RT_BITMAP resource holds (a .bmp file without
// its 14-byte file header).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace winlite::detail {

// Decodes a BITMAPINFOHEADER (40 bytes or one of its longer successors), its colour table and
// its BI_RGB pixels of 1, 4, 8, 24 or 32 bits into 0x00BBGGRR pixels, row by row from the top.
// Fails (false, `error` set when given) on a truncated header, colour table or pixel block, a
// compressed bitmap, an unsupported depth and a colour index beyond the table.
bool DecodeDib(std::span<const uint8_t> dib, int& width, int& height,
               std::vector<uint32_t>& pixels, std::string* error = nullptr);

}  // namespace winlite::detail
