// Bitmap resources: decoding a device-independent bitmap and LoadBitmapA.

#include "winlite/bmp.h"

#include <cstdlib>

#include "sdk/win32.h"
#include "winlite/internal.h"

namespace winlite::detail {

namespace {

constexpr uint32_t kCompressionRgb = 0;  // BI_RGB
// 2^28 pixels take 1 GiB once decoded to four bytes each. NewBitmapObject applies the same limit,
// so a size that passes here is not refused there.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Reads little-endian and checks no bounds: the caller must already know that at + 1 lies inside
// the span.
uint16_t Get16(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t Get32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(Get16(b, at)) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

// Takes the channels in the order the file stores them and puts red in the lowest byte, as
// COLORREF does. Stored bytes 0, 0, 255 give 0x000000FF, pure red.
uint32_t Colour(uint8_t blue, uint8_t green, uint8_t red)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) |
           (static_cast<uint32_t>(blue) << 16);
}

// The result is false in every case, so a check can record its message and leave DecodeDib in one
// return statement.
bool Refuse(std::string* error, std::string message)
{
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

}  // namespace

bool DecodeDib(std::span<const uint8_t> dib, int& width, int& height,
               std::vector<uint32_t>& pixels, std::string* error)
{
    if (dib.size() < 4) {
        return Refuse(error, "bitmap of " + std::to_string(dib.size()) +
                                 " bytes: truncated before its header size");
    }
    const uint32_t headerSize = Get32(dib, 0);
    // BITMAPINFOHEADER and its successors V2 to V5; the 12-byte BITMAPCOREHEADER is not supported.
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        return Refuse(error, "offset 0: header size " + std::to_string(headerSize) +
                                 ", expected a BITMAPINFOHEADER of 40 bytes (or 52, 56, 108, 124)");
    }
    // Past this check at least 40 bytes exist, which covers all the fixed-offset header reads
    // below; the furthest ends at byte 35.
    if (dib.size() < headerSize) {
        return Refuse(error, "bitmap of " + std::to_string(dib.size()) +
                                 " bytes: truncated inside its " + std::to_string(headerSize) +
                                 "-byte header");
    }
    // Both sizes are read as signed because a negative height is legal and marks rows stored from
    // the top down.
    const auto w = static_cast<int32_t>(Get32(dib, 4));
    const auto h = static_cast<int32_t>(Get32(dib, 8));
    const uint16_t planes = Get16(dib, 12);
    const uint16_t bits = Get16(dib, 14);
    const uint32_t compression = Get32(dib, 16);
    uint32_t colours = Get32(dib, 32);

    if (w <= 0 || h == 0) {
        return Refuse(error, "offset 4: size " + std::to_string(w) + " x " + std::to_string(h) +
                                 " (the width must be positive and the height nonzero)");
    }
    if (planes != 1) {
        return Refuse(error, "offset 12: " + std::to_string(planes) + " planes, expected 1");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return Refuse(error, "offset 14: " + std::to_string(bits) +
                                 " bits per pixel; supported are 1, 4, 8, 24 and 32");
    }
    if (compression != kCompressionRgb) {
        return Refuse(error, "offset 16: compression " + std::to_string(compression) +
                                 "; only uncompressed (BI_RGB) bitmaps are supported");
    }
    // Widened before taking the absolute value, since the magnitude of the lowest 32-bit height
    // does not fit in 32 bits. The product below cannot overflow 64 bits.
    const int64_t rows = std::llabs(static_cast<int64_t>(h));
    if (int64_t{w} * rows > kMaxPixels) {
        return Refuse(error, "offset 4: " + std::to_string(w) + " x " + std::to_string(rows) +
                                 " pixels is too large");
    }
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // A count of zero stands for a full table: 16 entries at 4 bits, 256 at 8.
        if (colours == 0) {
            colours = full;
        } else if (colours > full) {
            return Refuse(error, "offset 32: a colour table of " + std::to_string(colours) +
                                     " entries, more than the " + std::to_string(full) +
                                     " that " + std::to_string(bits) + "-bit pixels can index");
        }
    }
    // Deeper bitmaps may carry a table too (a palette hint); their pixels follow it.
    const uint64_t tableEnd = headerSize + uint64_t{colours} * 4;
    // At 24 and 32 bits the colour count has had no limit so far. This 64-bit comparison bounds it
    // by the data present, before the table is allocated.
    if (tableEnd > dib.size()) {
        return Refuse(error, "bitmap of " + std::to_string(dib.size()) +
                                 " bytes: truncated inside its colour table of " +
                                 std::to_string(colours) + " entries (needs " +
                                 std::to_string(tableEnd) + " bytes)");
    }
    // Rows are padded to a multiple of four bytes. Five pixels at 24 bits are 120 bits: (120 + 31)
    // / 32 = 4 words, so 16 bytes, the last one padding.
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(w)} * bits + 31) / 32 * 4;
    const uint64_t bitsEnd = tableEnd + stride * static_cast<uint64_t>(rows);
    // The last row must be present with its padding too; bytes beyond bitsEnd are ignored.
    if (bitsEnd > dib.size()) {
        return Refuse(error, "bitmap of " + std::to_string(dib.size()) +
                                 " bytes: truncated inside its pixels (" + std::to_string(w) +
                                 " x " + std::to_string(rows) + " at " + std::to_string(bits) +
                                 " bits need " + std::to_string(bitsEnd) + " bytes)");
    }

    std::vector<uint32_t> table(colours);
    for (uint32_t i = 0; i < colours; ++i) {
        const size_t at = headerSize + size_t{i} * 4;
        // Table entries are four bytes long; the fourth is skipped.
        table[i] = Colour(dib[at], dib[at + 1], dib[at + 2]);
    }
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(rows));
    for (int64_t y = 0; y < rows; ++y) {
        // A positive height stores the bottom row first.
        const int64_t sourceRow = h > 0 ? rows - 1 - y : y;
        // With three rows stored bottom-up, output row 0 reads sourceRow 2, which starts at
        // tableEnd + 2 * stride.
        const std::span<const uint8_t> row =
            dib.subspan(static_cast<size_t>(tableEnd + stride * static_cast<uint64_t>(sourceRow)),
                        static_cast<size_t>(stride));
        uint32_t* target = &out[static_cast<size_t>(y) * static_cast<size_t>(w)];
        for (int32_t x = 0; x < w; ++x) {
            const size_t ux = static_cast<size_t>(x);
            if (bits == 24) {
                target[x] = Colour(row[ux * 3], row[ux * 3 + 1], row[ux * 3 + 2]);
                continue;
            }
            if (bits == 32) {
                target[x] = Colour(row[ux * 4], row[ux * 4 + 1], row[ux * 4 + 2]);
                continue;
            }
            // Indexed pixels are packed from the most significant bits of each byte.
            const size_t bit = ux * bits;
            // Depths 1, 4 and 8 divide a byte evenly, so no index straddles two bytes. At 4 bits,
            // x = 2 gives bit 8 and shift 4, the high half of byte 1; x = 3 gives bit 12 and shift
            // 0, the low half.
            const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
            const uint32_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
            // Possible when the table is shorter than the depth allows: index 12 with a 10-entry
            // table rejects the whole bitmap. The y reported counts from the top of the picture,
            // not in stored order.
            if (index >= colours) {
                return Refuse(error, "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") uses colour " + std::to_string(index) +
                                         " of a table of " + std::to_string(colours));
            }
            target[x] = table[index];
        }
    }
    // The outputs are written only after every pixel has decoded, so a refusal leaves the caller's
    // values untouched. The height handed back is positive whichever way the rows were stored.
    width = w;
    height = static_cast<int>(rows);
    pixels = std::move(out);
    return true;
}

}  // namespace winlite::detail

// Finds the resource, decodes it into a pixel vector of its own and registers that as a GDI
// bitmap. The result is not a stock object, so it stays registered until DeleteObject removes it.
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr) {
        return nullptr;  // the system's own bitmaps (OBM_*) do not exist here
    }
    HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (bytes == nullptr) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // No error string is passed, so the reason for a refusal is dropped and the caller sees only a
    // null handle.
    if (!winlite::detail::DecodeDib(std::span(bytes, SizeofResource(instance, resource)), width,
                                    height, pixels)) {
        return nullptr;
    }
    return winlite::detail::NewBitmap(width, height, std::move(pixels));
}
