// Bitmap decoding (DecodeDib) and LoadBitmapA on the test library's bitmap resources.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/win32.h"
#include "tests/fixtures/winlite/fixture_images.h"
#include "winlite/bmp.h"
#include "winlite/resources.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

constexpr uint32_t kOlive = 0x00008080;  // RGB(128, 128, 0)

// Describes a bitmap to be encoded, broken ones included: the header fields are independent of
// palette and rows, so a test can make them disagree. The defaults give a plain uncompressed
// 24-bit header.
struct Dib {
    int32_t width = 0;
    int32_t height = 0;  // positive: stored bottom row first
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint16_t planes = 1;
    uint32_t headerSize = 40;
    Pixels palette;                   // 0x00BBGGRR
    std::vector<Pixels> rows;         // the top row first: indexes, or 0x00BBGGRR when deeper
};

// Appends the low `size` bytes of v, lowest byte first, as bitmap headers store their numbers.
void Put(Bytes& b, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Builds the bytes a bitmap resource holds: header, colour table, then padded rows. It does not
// check its input, because the refusal tests need malformed data.
Bytes Encode(const Dib& d)
{
    Bytes b;
    Put(b, d.headerSize, 4);
    Put(b, static_cast<uint32_t>(d.width), 4);
    Put(b, static_cast<uint32_t>(d.height), 4);
    Put(b, d.planes, 2);
    Put(b, d.bits, 2);
    Put(b, d.compression, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, d.colorsUsed, 4);
    Put(b, 0, 4);
    // A header size above 40 is filled up with zeros. A smaller one, such as 12, changes only the
    // size field: the 40 bytes already written stay.
    b.resize(std::max<size_t>(b.size(), d.headerSize), 0);
    for (uint32_t c : d.palette) {
        // The table stores blue, green, red and an unused byte, the reverse of the order in which
        // a 0x00BBGGRR value names its parts from the low end.
        b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
    // Rows are padded to a multiple of 4 bytes. Three pixels of 24 bits take 72 bits, so (72 + 31)
    // / 32 * 4 = 12 bytes, 3 of them padding. A negative width counts as 0, which keeps the
    // conversion to size_t from giving a huge stride.
    const size_t stride = (static_cast<size_t>(std::max(d.width, 0)) * d.bits + 31) / 32 * 4;
    for (size_t i = 0; i < d.rows.size(); ++i) {
        // With a positive height the last picture row is written first; otherwise the rows go out
        // as they are listed.
        const Pixels& row = d.rows[d.height > 0 ? d.rows.size() - 1 - i : i];
        Bytes packed(stride, 0);
        // The second condition drops pixels that do not fit in the stride, so rows longer than the
        // declared width, as with width 0, cannot write past `packed`.
        for (size_t x = 0; x < row.size() && (x + 1) * d.bits <= stride * 8; ++x) {
            const uint32_t v = row[x];
            if (d.bits == 24 || d.bits == 32) {
                const size_t at = x * (d.bits / 8);
                packed[at] = GetBValue(v);
                packed[at + 1] = GetGValue(v);
                packed[at + 2] = GetRValue(v);
                if (d.bits == 32) {
                    packed[at + 3] = 0xA5;  // the fourth byte carries nothing
                }
            } else if (d.bits <= 8) {
                const size_t bit = x * d.bits;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 into the
                // high half of the byte and x = 1 shifts by 0 into the low half. An index wider
                // than the depth would spill into its neighbour.
                packed[bit / 8] |= static_cast<uint8_t>(v << (8 - d.bits - bit % 8));
            }
        }
        b.insert(b.end(), packed.begin(), packed.end());
    }
    return b;
}

// The pixels a correct decoder gives for `d`, row by row from the top.
Pixels Expect(const Dib& d)
{
    Pixels out;
    for (const Pixels& row : d.rows) {
        for (uint32_t v : row) {
            // at() throws on an index outside the palette, so a wrongly built picture cannot pass
            // unnoticed.
            out.push_back(d.bits <= 8 ? d.palette.at(v) : v);
        }
    }
    return out;
}

// Builds the 4-bit glyph from the fixture's text rows. `sign` sets only the sign of the height:
// the rows stay listed from the top, so Expect gives the same pixels for both storage orders.
Dib Glyph(int32_t sign)
{
    using namespace winres_fixture;
    Dib d;
    d.width = kGlyphWidth;
    d.height = sign * kGlyphHeight;
    d.bits = 4;
    for (const Rgb& c : kPalette16) {
        d.palette.push_back(ToColorRef(c));
    }
    for (const char* text : kGlyphRows) {
        Pixels row;
        for (int x = 0; x < kGlyphWidth; ++x) {
            row.push_back(static_cast<uint32_t>(GlyphIndex(text[x])));
        }
        d.rows.push_back(row);
    }
    return d;
}

// A picture of `width` x `height` pixels whose values run through `range`, from `seed`.
std::vector<Pixels> Rows(int width, int height, uint32_t range, uint32_t seed)
{
    std::vector<Pixels> rows(static_cast<size_t>(height));
    for (auto& row : rows) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential step, so one seed gives the same picture on every run. Its
            // lowest bits repeat after few steps, hence the shift by 8, which still leaves 24
            // bits, enough for a range of 0x1000000.
            seed = seed * 1103515245u + 12345u;
            row.push_back((seed >> 8) % range);
        }
    }
    return rows;
}

TEST(DecodeDib, FourBitKeyColourBothRowOrders)
{
    for (int32_t sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "bottom-up" : "top-down");
        const Dib d = Glyph(sign);
        int w = 0, h = 0;
        Pixels px;
        std::string error;
        ASSERT_TRUE(winlite::detail::DecodeDib(Encode(d), w, h, px, &error)) << error;
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 5);
        EXPECT_EQ(px, Expect(d));
        EXPECT_EQ(px[0], kOlive);         // top-left
        EXPECT_EQ(px[3], 0u);             // the black stroke
        // Colours are 0x00BBGGRR, so pure red is 0xFF. A swap of red and blue would show here.
        EXPECT_EQ(px[1 * 7 + 3], 0xFFu);  // red in the middle of the second row
        EXPECT_EQ(px[4 * 7 + 0], 0x00FFFFFFu);
    }
}

TEST(DecodeDib, EveryDepthWithRowPadding)
{
    struct Case {
        uint16_t bits;
        int width;
        uint32_t colorsUsed;  // 0: the full table
        size_t tableSize;
    };
    // The widths vary the padding: 24-bit rows of 1, 2, 3 and 5 pixels need 1, 2, 3 and 1 bytes,
    // while 32 pixels of 1 bit fill their 4 bytes exactly. Some rows have a shortened colour
    // table. The 24-bit row with two colours carries a table its pixels do not use, which the
    // decoder has to step over.
    const Case cases[] = {
        {1, 9, 0, 2},  {1, 32, 0, 2}, {4, 3, 0, 16}, {4, 1, 5, 5},  {8, 5, 0, 256},
        {8, 3, 3, 3},  {24, 1, 0, 0}, {24, 2, 0, 0}, {24, 3, 0, 0}, {24, 5, 0, 0},
        {24, 3, 2, 2}, {32, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width << ", "
                                        << c.tableSize << " colours");
        Dib d;
        d.width = c.width;
        d.height = 3;
        d.bits = c.bits;
        d.colorsUsed = c.colorsUsed;
        for (size_t i = 0; i < c.tableSize; ++i) {
            // The multiplier is odd, so the entries remain distinct under the 24-bit mask, and a
            // wrong index shows up as a wrong colour.
            d.palette.push_back(static_cast<uint32_t>(i * 0x010305u + 0x102030u) & 0xFFFFFFu);
        }
        // For indexed depths the range is the table size, so no pixel points past a shortened
        // table.
        d.rows = Rows(c.width, 3, c.bits <= 8 ? static_cast<uint32_t>(c.tableSize) : 0x1000000u,
                      c.bits * 31u + static_cast<uint32_t>(c.width));
        int w = 0, h = 0;
        Pixels px;
        std::string error;
        ASSERT_TRUE(winlite::detail::DecodeDib(Encode(d), w, h, px, &error)) << error;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(px, Expect(d));
    }
}

TEST(DecodeDib, RefusesTruncatedBitmaps)
{
    Dib d;
    d.width = 5;
    d.height = 2;
    d.bits = 8;
    d.colorsUsed = 3;
    d.palette = {1, 2, 3};
    d.rows = Rows(5, 2, 3, 7);
    const Bytes whole = Encode(d);  // 40 + 12 + 2 rows of 8
    ASSERT_EQ(whole.size(), 68u);
    struct Case {
        size_t size;
        const char* problem;
    };
    // Sizes sit on both sides of each boundary: the header ends at 40, the table of three 4-byte
    // entries at 52 and the pixels at 68. Size 67 lacks only one byte of row padding and must
    // still be refused.
    const Case cases[] = {
        {0, "truncated before its header size"},
        {3, "truncated before its header size"},
        {39, "truncated inside its 40-byte header"},
        {40, "truncated inside its colour table"},
        {51, "truncated inside its colour table"},
        {52, "truncated inside its pixels"},
        {67, "truncated inside its pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        int w = 0, h = 0;
        Pixels px;
        std::string error;
        EXPECT_FALSE(winlite::detail::DecodeDib(std::span(whole).first(c.size), w, h, px, &error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST(DecodeDib, RefusesWhatItDoesNotSupport)
{
    struct Case {
        const char* what;
        void (*change)(Dib&);
        const char* problem;
    };
    // Each change spoils one property of a good 4 x 2 bitmap, and the error text must name that
    // property, so a refusal for another reason does not pass.
    const Case cases[] = {
        {"16 bits", [](Dib& d) { d.bits = 16; }, "16 bits per pixel"},
        {"RLE8", [](Dib& d) { d.bits = 8, d.compression = 1; }, "compression 1"},
        {"RLE4", [](Dib& d) { d.bits = 4, d.compression = 2; }, "compression 2"},
        {"bit fields", [](Dib& d) { d.bits = 32, d.compression = 3; }, "compression 3"},
        {"two planes", [](Dib& d) { d.planes = 2; }, "2 planes"},
        {"no width", [](Dib& d) { d.width = 0; }, "the width must be positive"},
        {"negative width", [](Dib& d) { d.width = -4; }, "the width must be positive"},
        {"no height", [](Dib& d) { d.height = 0; }, "height nonzero"},
        {"core header", [](Dib& d) { d.headerSize = 12; }, "header size 12"},
        {"table too large", [](Dib& d) { d.bits = 4, d.colorsUsed = 17; }, "17 entries"},
        {"index beyond the table",
         [](Dib& d) {
             d.bits = 8, d.colorsUsed = 2, d.palette = {1, 2};
             // A table of two colours has indexes 0 and 1, so 2 is the first bad one. Rows count
             // from the top, so the message must say (2, 1) although this row is stored first.
             d.rows[1][2] = 2;
         },
         "pixel (2, 1) uses colour 2 of a table of 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d;
        d.width = 4;
        d.height = 2;
        d.bits = 24;
        // Values are only 0 or 1, so they remain valid indexes when a change switches to an
        // indexed depth.
        d.rows = Rows(4, 2, 2, 1);
        c.change(d);
        // Runs after the change so the table matches the new depth or colour count: 256 entries
        // for RLE8, 17 for the oversized table. Otherwise the data would be too short and could be
        // refused as truncated instead.
        if (d.bits <= 8 && d.palette.empty()) {
            d.palette.assign(d.colorsUsed != 0 ? d.colorsUsed : 1u << d.bits, 0);
        }
        int w = 0, h = 0;
        Pixels px;
        std::string error;
        EXPECT_FALSE(winlite::detail::DecodeDib(Encode(d), w, h, px, &error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

// ---- LoadBitmapA ---------------------------------------------------------------------------------

class LoadBitmapTest : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA(WINRES_FIXTURE_MODULE);
        ASSERT_NE(module_, nullptr) << winlite::LastModuleError();
    }
    void TearDown() override { EXPECT_TRUE(FreeLibrary(module_)); }

    // Loads bitmap `id` and compares its size and every pixel with `expected`.
    void ExpectBitmap(int id, int width, int height, const Pixels& expected)
    {
        HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCE(id));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        // GetObjectA returns the number of bytes it wrote, so anything but the full structure size
        // means that `info` cannot be relied on.
        ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, width);
        EXPECT_EQ(info.bmHeight, height);
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        ASSERT_NE(previous, nullptr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // `expected` runs row by row from the top, as GetPixel counts y, so pixel (x, y)
                // is at y * width + x.
                EXPECT_EQ(GetPixel(dc, x, y), expected[static_cast<size_t>(y * width + x)])
                    << "at (" << x << ", " << y << ")";
            }
        }
        // A bitmap must not be deleted while it is selected into a device context, so the earlier
        // object goes back first, then the context and the bitmap are deleted.
        SelectObject(dc, previous);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_TRUE(DeleteObject(bitmap));
    }

    HMODULE module_ = nullptr;
};

TEST_F(LoadBitmapTest, FourBitGlyphOnOlive)
{
    // The positive sign does not affect the expected pixels, since Expect reads the rows from the
    // top either way.
    ExpectBitmap(201, winres_fixture::kGlyphWidth, winres_fixture::kGlyphHeight,
                 Expect(Glyph(1)));
}

TEST_F(LoadBitmapTest, TwentyFourBitPicture)
{
    using namespace winres_fixture;
    Pixels expected;
    for (const auto& row : kPhoto) {
        for (const Rgb& c : row) {
            expected.push_back(ToColorRef(c));
        }
    }
    ExpectBitmap(202, kPhotoWidth, kPhotoHeight, expected);
}

TEST_F(LoadBitmapTest, FailsCleanly)
{
    EXPECT_EQ(LoadBitmapA(module_, MAKEINTRESOURCE(203)), nullptr);    // pixels cut short
    EXPECT_EQ(LoadBitmapA(module_, MAKEINTRESOURCE(16000)), nullptr);  // not a bitmap
    // A text name takes the place of a numeric id here, and the lookup must fail just as plainly.
    EXPECT_EQ(LoadBitmapA(module_, "GREETING"), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(201)), nullptr);
    // A nonzero value that did not come from LoadLibraryA must give null too, like the null module
    // above.
    EXPECT_EQ(LoadBitmapA(reinterpret_cast<HINSTANCE>(uintptr_t{0x4321}), MAKEINTRESOURCE(201)),
              nullptr);
}

}  // namespace
