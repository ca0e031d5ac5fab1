// picture_check LINUX_DIR WINDOWS_DIR NAME...
//
// Compares the snapshots of one script as winlite drew them (LINUX_DIR/NAME) and as the system's
// GDI drew them in tactline-host.exe (WINDOWS_DIR/NAME): each pair must have the same size, and at
// most one pixel in a hundred may differ. The two draw text and overlapping frames a little
// differently (docs/windows.md), so the pictures are not the same bytes; a wrong window size, a
// colour scheme, a raster operation or a bitmap drawn differently changes far more than that.
// Prints what it found for each pair; exits 0 when every pair passed, 1 when one did not, 2 when a
// picture cannot be read.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadRgb(const std::string& path, png_image& image, std::vector<png_byte>& pixels)
{
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        std::fprintf(stderr, "picture_check: cannot read %s: %s\n", path.c_str(), image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "picture_check: cannot decode %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: picture_check LINUX_DIR WINDOWS_DIR NAME...\n");
        return 2;
    }
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        png_image linux{}, windows{};
        std::vector<png_byte> a, b;
        if (!ReadRgb(std::string(argv[1]) + "/" + argv[i], linux, a) ||
            !ReadRgb(std::string(argv[2]) + "/" + argv[i], windows, b)) {
            return 2;
        }
        if (linux.width != windows.width || linux.height != windows.height) {
            std::printf("%s: %u x %u drawn by winlite, %u x %u by GDI\n", argv[i], linux.width,
                        linux.height, windows.width, windows.height);
            status = 1;
            continue;
        }
        const size_t count = size_t{linux.width} * linux.height;
        size_t differing = 0;
        for (size_t p = 0; p < count; ++p) {
            if (a[3 * p] != b[3 * p] || a[3 * p + 1] != b[3 * p + 1] || a[3 * p + 2] != b[3 * p + 2]) {
                ++differing;
            }
        }
        const bool close = differing * 100 <= count;
        std::printf("%s: %u x %u, %zu of %zu pixels differ%s\n", argv[i], linux.width, linux.height,
                    differing, count, close ? "" : ": more than one in a hundred");
        if (!close) status = 1;
    }
    return status;
}
