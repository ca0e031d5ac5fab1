// PNG encoding over libpng, into a file or into memory.
#include "common/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace common {
namespace {

struct Failure {
    // Filled before the jump out of libpng and owned by the caller of WriteRgbRows, so the text
    // outlives the PNG structures; longer messages are cut to 255 characters.
    char message[256] = {};
};

// libpng requires that an error handler not return, so this one keeps the message and then jumps
// to the setjmp in WriteRgbRows.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A null flush function would make libpng fall back on its own, which treats the io pointer as a
// FILE*; here it is a std::string.
void FlushNothing(png_structp) {}

// Writes through `write` to `io`, or, without `write`, with libpng's own writing to the FILE* `io`.
// Kept free of objects with destructors, since libpng reports errors by longjmp.
bool WriteRgbRows(void* io, png_rw_ptr write, int width, int height, const unsigned char* rgb,
                  Failure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    // Zero on the first pass; any later libpng error comes back here with nonzero. Both pointers
    // are set before this point and stay unchanged until destroyed, so they are still valid after
    // the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (write) {
        png_set_write_fn(png, io, write, FlushNothing);
    } else {
        png_init_io(png, static_cast<FILE*>(io));
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying: row 10000 of an image 100000 wide starts at byte
        // 3,000,000,000, beyond a 32-bit int.
        png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string PngFailure(const std::string& path, const std::string& cause)
{
    return "cannot write PNG \"" + path + "\": " + cause;
}

bool ImageToRgb(const Image& image, const std::string& path, std::vector<unsigned char>& rgb,
                std::string& error)
{
    if (image.width <= 0 || image.height <= 0 || image.width > 0x7FFFFF || image.height > 0x7FFFFF) {
        error = PngFailure(path, "the image is " + std::to_string(image.width) + " x " +
                                     std::to_string(image.height) + " pixels");
        return false;
    }
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // The loop below reads `count` pixels, so a shorter vector would be read past its end.
    if (image.pixels.size() != count) {
        error = PngFailure(path, "the image holds " + std::to_string(image.pixels.size()) +
                                     " pixels instead of " + std::to_string(count));
        return false;
    }
    rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // Red is the lowest byte: 0x00336699 gives 0x99, 0x66, 0x33, and the top byte is dropped.
        const uint32_t p = image.pixels[i];  // 0x00BBGGRR
        rgb[i * 3 + 0] = static_cast<unsigned char>(p & 0xFF);
        rgb[i * 3 + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
        rgb[i * 3 + 2] = static_cast<unsigned char>((p >> 16) & 0xFF);
    }
    return true;
}

bool WriteRgbPng(FILE* file, int width, int height, const unsigned char* rgb, std::string& cause)
{
    Failure failure;
    // Cleared so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    if (WriteRgbRows(file, nullptr, width, height, rgb, failure)) return true;
    // Saved at once, since the string work below may change errno.
    const int writeErrno = errno;
    cause = failure.message;
    if (writeErrno != 0) cause += std::string(" (") + std::strerror(writeErrno) + ")";
    return false;
}

bool EncodeImagePng(const Image& image, const std::string& path, std::string& bytes, std::string& error)
{
    std::vector<unsigned char> rgb;
    if (!ImageToRgb(image, path, rgb, error)) return false;
    // Encoded into a local string, so `bytes` keeps its old content when encoding fails partway.
    std::string out;
    Failure failure;
    if (!WriteRgbRows(&out, AppendPngBytes, image.width, image.height, rgb.data(), failure)) {
        error = PngFailure(path, failure.message);
        return false;
    }
    bytes = std::move(out);
    return true;
}

}  // namespace common
