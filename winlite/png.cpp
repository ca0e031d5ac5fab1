// PNG snapshots of windows and images: encoded by common/png.h, written to a temporary file beside
// the target and renamed over it, so that a reader never sees a half-written picture.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/png.h"
#include "winlite/winlite.h"

namespace winlite {

// Both functions end in one path: the picture is converted to RGB in memory, encoded into a new
// temporary file and then renamed onto the target. A window is first captured into an image and
// then takes the same path. Failures return false, and those after the temporary exists unlink it
// first.
bool SaveImagePng(const Image& image, const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "cannot write PNG: no path given";
        return false;
    }
    std::vector<unsigned char> rgb;
    if (!common::ImageToRgb(image, path, rgb, error)) {
        return false;
    }

    // The process id keeps processes apart and the counter keeps calls apart, so two saves to
    // a.png at once use names such as a.png.812-0.png.tmp and a.png.812-1.png.tmp.
    static std::atomic<unsigned> serial{0};
    const std::string temporary = path + "." + std::to_string(getpid()) + "-" +
                                  std::to_string(serial.fetch_add(1)) + ".png.tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = common::PngFailure(path, std::strerror(errno));
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = common::PngFailure(path, std::strerror(errno));
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    std::string cause;
    const bool written = common::WriteRgbPng(file, image.width, image.height, rgb.data(), cause);
    // fclose writes out what stdio still holds, so a full disk may show only here; it also closes
    // fd.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = common::PngFailure(path, written ? std::strerror(errno) : cause);
        unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = common::PngFailure(path, std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool SaveWindowPng(HWND hwnd, const std::string& path, std::string& error)
{
    Image image;
    if (!CaptureWindow(hwnd, image)) {
        error = common::PngFailure(path, "the window handle is not a window");
        return false;
    }
    return SaveImagePng(image, path, error);
}

}  // namespace winlite
