// PNG snapshots of windows and images: 8-bit RGB, written to a temporary file beside the target
// and renamed over it, so that a reader never sees a half-written picture.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "winlite/winlite.h"

namespace winlite {
namespace {

// Carries libpng's error text out of the callback: WriteRgbRows hands its address to libpng,
// OnPngError fills it, and the caller reads it after a false return. It starts as an empty string.
struct PngFailure {
    char message[256] = {};
};

// libpng requires that an error handler does not return, so this one copies the text and jumps to
// the setjmp in WriteRgbRows. Text over 255 characters is cut by snprintf, which still ends it
// with a NUL.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors, since libpng reports errors by longjmp.
bool WriteRgbRows(FILE* file, int width, int height, const unsigned char* rgb, PngFailure& failure)
{
    // The address of `failure` becomes the error pointer that OnPngError gets back, so `failure`
    // must outlive the write struct.
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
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
    // Reached a second time, with a nonzero value, when OnPngError jumps. `png` and `info` are set
    // before this point and not changed between here and a jump, so both still hold their values
    // for the cleanup. The caller's `file` stays open either way.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // The casts make the product 64 bits wide where size_t is: at 50000 x 50000 pixels the
        // last rows start more than 7 billion bytes in, which an int cannot hold.
        png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string Failure(const std::string& path, const std::string& cause)
{
    return "cannot write PNG \"" + path + "\": " + cause;
}

// The image's pixels as RGB bytes, after checking that it is a picture PNG can hold.
bool ToRgb(const Image& image, const std::string& path, std::vector<unsigned char>& rgb,
           std::string& error)
{
    // Both sides must be at least 1. The upper limit of 8388607 keeps a row of 3-byte pixels at
    // 25165821 bytes or less, and it is checked before the sides are multiplied.
    if (image.width <= 0 || image.height <= 0 || image.width > 0x7FFFFF ||
        image.height > 0x7FFFFF) {
        error = Failure(path, "the image is " + std::to_string(image.width) + " x " +
                                  std::to_string(image.height) + " pixels");
        return false;
    }
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // The loop below and the row pointers in WriteRgbRows rely on exactly width x height pixels
    // being there.
    if (image.pixels.size() != count) {
        error = Failure(path, "the image holds " + std::to_string(image.pixels.size()) +
                                  " pixels instead of " + std::to_string(count));
        return false;
    }
    rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = image.pixels[i];  // 0x00BBGGRR
        // Red sits in the lowest byte, so 0x00332211 becomes the bytes 11 22 33. The top byte is
        // dropped.
        rgb[i * 3 + 0] = static_cast<unsigned char>(p & 0xFF);
        rgb[i * 3 + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
        rgb[i * 3 + 2] = static_cast<unsigned char>((p >> 16) & 0xFF);
    }
    return true;
}

}  // namespace

// Encodes into memory and creates no file; `path` only appears in error messages. `bytes` is
// replaced on success and left as it was on failure.
bool EncodeImagePng(const Image& image, const std::string& path, std::string& bytes,
                    std::string& error)
{
    std::vector<unsigned char> rgb;
    if (!ToRgb(image, path, rgb, error)) {
        return false;
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    if (!file) {
        error = Failure(path, std::strerror(errno));
        return false;
    }
    PngFailure failure;
    const bool written = WriteRgbRows(file, image.width, image.height, rgb.data(), failure);
    // The memory stream brings `buffer` and `size` up to date when it is flushed or closed, so
    // they may be read only after this call.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) {
        bytes.assign(buffer, size);
    } else {
        error = Failure(path, written ? std::strerror(errno) : failure.message);
    }
    // The stream's buffer belongs to the caller, so it is released on success and on failure
    // alike.
    std::free(buffer);
    return written && closed;
}

bool SaveImagePng(const Image& image, const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "cannot write PNG: no path given";
        return false;
    }
    std::vector<unsigned char> rgb;
    if (!ToRgb(image, path, rgb, error)) {
        return false;
    }

    // Together with the process id, the counter gives each call its own temporary name, also
    // across threads: the first save of "a.png" in process 4711 uses "a.png.4711-0.png.tmp".
    static std::atomic<unsigned> serial{0};
    const std::string temporary = path + "." + std::to_string(getpid()) + "-" +
                                  std::to_string(serial.fetch_add(1)) + ".png.tmp";
    // O_EXCL makes the call fail on an existing name rather than write into a file that something
    // else created.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = Failure(path, std::strerror(errno));
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        // The message is built before close and unlink, since both may change errno. Until fdopen
        // succeeds the descriptor must be closed here; afterwards fclose does it.
        error = Failure(path, std::strerror(errno));
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    PngFailure failure;
    // Cleared so that a nonzero value after the write hints at a system error behind libpng's
    // message. It is saved before fclose, which can overwrite it.
    errno = 0;
    const bool written = WriteRgbRows(file, image.width, image.height, rgb.data(), failure);
    const int writeErrno = errno;
    // Buffered bytes may reach the disk only now, so a full disk can show up here although every
    // row was accepted.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::string cause = written ? std::strerror(errno) : failure.message;
        if (!written && writeErrno != 0) cause += std::string(" (") + std::strerror(writeErrno) + ")";
        error = Failure(path, cause);
        unlink(temporary.c_str());
        return false;
    }
    // The temporary file lies in the target's folder, which lets rename replace an existing target
    // in one step. It comes after fclose so that the new name stands for complete contents.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Failure(path, std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// A false return from CaptureWindow is reported as a bad handle. An empty path is noticed only
// after the capture, by SaveImagePng.
bool SaveWindowPng(HWND hwnd, const std::string& path, std::string& error)
{
    Image image;
    if (!CaptureWindow(hwnd, image)) {
        error = Failure(path, "the window handle is not a window");
        return false;
    }
    return SaveImagePng(image, path, error);
}

}  // namespace winlite
