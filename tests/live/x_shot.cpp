// x-shot FILE.png [WIDTH HEIGHT [X Y]]: writes the X screen (the root window), or its WIDTH x HEIGHT
// pixels from the top left corner (or from X, Y), as an 8-bit RGB PNG: the desktop as a person sees
// it, for the live tests' step pictures and for their waits on a part of the screen to change.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: x-shot FILE.png [WIDTH HEIGHT [X Y]]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x-shot: cannot open the display named by DISPLAY\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    int left = 0;
    int top = 0;
    if (argc == 6) {
        left = std::clamp(std::atoi(argv[4]), 0, attributes.width - 1);
        top = std::clamp(std::atoi(argv[5]), 0, attributes.height - 1);
    }
    if (argc >= 4) {
        attributes.width = std::clamp(std::atoi(argv[2]), 1, attributes.width - left);
        attributes.height = std::clamp(std::atoi(argv[3]), 1, attributes.height - top);
    }
    XImage* image = XGetImage(display, root, left, top, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "x-shot: cannot read the screen\n");
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "x-shot: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "x-shot: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, attributes.width, attributes.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(attributes.width) * 3);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[x * 3 + 0] = static_cast<png_byte>((pixel & image->red_mask) >> 16);
            row[x * 3 + 1] = static_cast<png_byte>((pixel & image->green_mask) >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(pixel & image->blue_mask);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
