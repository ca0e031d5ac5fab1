// Pictures as PNG files: 8-bit RGB, no interlacing, libpng's default compression and filters, so
// that the same pixels give the same bytes on every target.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace common {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00BBGGRR, row by row from the top
};

// The error of a picture that cannot be written: "cannot write PNG "PATH": CAUSE".
std::string PngFailure(const std::string& path, const std::string& cause);

// The image's pixels as RGB bytes, after checking that it is a picture PNG can hold; otherwise
// false with `error` naming `path`.
bool ImageToRgb(const Image& image, const std::string& path, std::vector<unsigned char>& rgb,
                std::string& error);

// Writes the PNG of `width` x `height` RGB bytes to `file`. On failure false, with libpng's
// message in `cause` and, after it in parentheses, the system's word for a failed write; the caller
// still owns and closes the file.
bool WriteRgbPng(FILE* file, int width, int height, const unsigned char* rgb, std::string& cause);

// The PNG file of the image, in memory; `path` only names the picture in the error.
bool EncodeImagePng(const Image& image, const std::string& path, std::string& bytes,
                    std::string& error);

}  // namespace common
