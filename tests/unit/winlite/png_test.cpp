// PNG snapshots: what is written reads back as the same pixels, and failures name the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <png.h>
#include <string>

#include "winlite/internal.h"
#include "tests/unit/winlite/window_test_support.h"

namespace {

namespace fs = std::filesystem;

// Reads an 8-bit RGB PNG back into 0x00BBGGRR pixels with libpng's simplified interface.
bool ReadPng(const std::string& path, winlite::Image& out)
{
    // libpng's simplified interface expects the structure zeroed with only the version filled in;
    // without the version the read is refused.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set between the two read calls: the first one fills in the file's own format, and
    // PNG_IMAGE_SIZE computes from whatever format stands here. With three bytes per pixel, a 3 x
    // 2 picture needs 18 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so the loop below can walk the buffer without
    // skipping padding.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.clear();
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.pixels.push_back(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    return true;
}

// Gives each test an empty directory of its own on top of the window fixture, named after the test
// so that two tests never share files.
class PngTest : public winlite_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        dir = fs::path(::testing::TempDir()) /
              ("winlite_png_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, which Entries() would otherwise
        // report.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        WindowFixture::TearDown();
    }

    // Everything in the directory, to see that no temporary file is left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        // Names only, without the directory. The iteration order is unspecified, hence the sort
        // before comparing.
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

TEST_F(PngTest, AnImageReadsBackPixelForPixel)
{
    winlite::Image image;
    image.width = 3;
    image.height = 2;
    // Rows run from the top, left to right. Pure red, green and blue expose swapped channels, and
    // RGB(1, 2, 3), stored as 0x00030201, exposes a wrong byte order.
    image.pixels = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                    RGB(1, 2, 3),   RGB(0, 0, 0),   RGB(255, 255, 255)};
    const std::string path = (dir / "picture.png").string();
    std::string error;
    ASSERT_TRUE(winlite::SaveImagePng(image, path, error)) << error;

    winlite::Image back;
    ASSERT_TRUE(ReadPng(path, back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(Entries(), std::vector<std::string>{"picture.png"});

    // Saving again replaces the file whole.
    image.pixels.assign(6, RGB(9, 8, 7));
    ASSERT_TRUE(winlite::SaveImagePng(image, path, error)) << error;
    // The same Image can be reused, as ReadPng clears its pixels before filling them.
    ASSERT_TRUE(ReadPng(path, back));
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST_F(PngTest, AWindowSnapshotIsWhatItsFramebufferHolds)
{
    HWND top = MakeQuiet(nullptr, {50, 50, 58, 56});
    // The child is 4 wide (6 - 2) and 3 high (4 - 1), the size the snapshot must have, not the 8 x
    // 6 of its parent.
    HWND child = MakeQuiet(top, {2, 1, 6, 4});
    winlite::detail::Surface surface;
    POINT origin;
    RECT clip;
    ASSERT_TRUE(winlite::detail::WindowDrawTarget(child, surface, origin, clip));
    // The surface can be larger than the child, so the child's top left pixel is found through
    // origin and the surface's own width.
    surface.pixels[origin.y * surface.width + origin.x] = RGB(10, 20, 30);

    const std::string path = (dir / "child.png").string();
    std::string error;
    ASSERT_TRUE(winlite::SaveWindowPng(child, path, error)) << error;
    winlite::Image back;
    ASSERT_TRUE(ReadPng(path, back));
    ASSERT_EQ(back.width, 4);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels[0], RGB(10, 20, 30));
    // The neighbour was not touched. Together with pixel 0 it shows that the snapshot starts
    // exactly at the child's corner.
    EXPECT_EQ(back.pixels[1], RGB(255, 255, 255));
}

TEST_F(PngTest, FailuresNameThePathAndTheCause)
{
    winlite::Image image;
    image.width = 1;
    image.height = 1;
    image.pixels = {0};

    struct Case {
        std::string path;
        const winlite::Image* image;
        std::string cause;
    };
    // Claims 2 x 2, thus 4 pixels, but holds one.
    winlite::Image mismatched;
    mismatched.width = 2;
    mismatched.height = 2;
    mismatched.pixels = {0};
    const winlite::Image empty;
    // The first case uses a valid image, so only the missing parent folder can make it fail. The
    // other two have a writable path and fail because of the image.
    const Case cases[] = {
        {(dir / "missing" / "shot.png").string(), &image, "No such file or directory"},
        {(dir / "odd.png").string(), &mismatched, "holds 1 pixels instead of 4"},
        {(dir / "empty.png").string(), &empty, "0 x 0 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(winlite::SaveImagePng(*c.image, c.path, error));
        EXPECT_NE(error.find("\"" + c.path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    }
    EXPECT_TRUE(Entries().empty()) << "nothing is left behind";

    std::string error;
    EXPECT_FALSE(winlite::SaveWindowPng(reinterpret_cast<HWND>(0x5555), (dir / "w.png").string(),
                                        error));
    EXPECT_NE(error.find("not a window"), std::string::npos) << error;
}

}  // namespace
