// The GDI raster: objects and handles, rectangles, focus rectangles, lines, block transfers on
// memory and window DCs.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/win32.h"
#include "tests/unit/winlite/gdi_test_support.h"

namespace {

using gdi_test::kBlack;
using gdi_test::kWhite;
using gdi_test::MemoryCanvas;

// COLORREF keeps red in the low byte, so kRed is 0x000000FF and kBlue is 0x00FF0000. DIB pixels
// hold the two the other way round, which the SetDIBitsToDevice test depends on.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A colour unique to each pixel of a small picture.
COLORREF Unique(int x, int y) { return RGB(x * 20 + 5, y * 30 + 7, 99); }

// Pixels are set through the canvas DC, so a clip region on it would apply here too. RGB keeps one
// byte per channel: x * 20 + 5 fits up to x = 12 (245) and y * 30 + 7 up to y = 8 (247). Beyond
// that the values wrap and colours can repeat. The fixed blue of 99 keeps the result apart from
// kRed, kBlue, black and white.
void FillUnique(MemoryCanvas& canvas)
{
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            SetPixel(canvas.dc(), x, y, Unique(x, y));
        }
    }
}

// The characters used in the expected pictures. A test that compares pictures should draw in these
// four colours, so that a mismatch shows which colour landed where.
const std::map<COLORREF, char> kLegend = {
    {kWhite, '.'}, {kBlack, '#'}, {kRed, 'R'}, {kBlue, 'B'}};

// ---- Objects and handles -------------------------------------------------------------------------

TEST(GdiObjects, NewDcStartsWithWin32Defaults)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);

    // The default bitmap is 1 x 1 and black.
    BITMAP bm{};
    // GetObjectA answers the number of bytes it wrote. The check is fatal because the size
    // comparisons below would otherwise read the zeros from the initialiser.
    ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    // The bitmap is one pixel wide, so x = 1 is already outside and reads as CLR_INVALID, not as
    // black.
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);

    // Map modes are kept and reported; unknown ones are refused.
    EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), MM_TEXT);
    // The setter answers the previous mode, so this one call shows that MM_LOMETRIC was stored and
    // also puts MM_TEXT back.
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_LOMETRIC);
    // The mode numbers run from 1 to 8, so 0 and 9 lie just off either end. The answer 0 means
    // failure, and the GetMapMode below shows that a refused call leaves the mode as it was.
    EXPECT_EQ(SetMapMode(dc, 0), 0);
    EXPECT_EQ(SetMapMode(dc, 9), 0);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);

    // These setters follow the same pattern: the old value comes back and the getter shows the new
    // one. For SetBkMode a return of 0 is a refusal, since TRANSPARENT is 1 and OPAQUE is 2.
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextColor(dc, kRed), kBlack);
    EXPECT_EQ(SetBkColor(dc, kBlue), kWhite);
    EXPECT_EQ(GetTextColor(dc), kRed);
    EXPECT_EQ(GetBkColor(dc), kBlue);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, StockObjectsAndSystemColours)
{
    struct StockBrush {
        int index;
        COLORREF color;
    };
    const StockBrush brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                                  {LTGRAY_BRUSH, RGB(192, 192, 192)},
                                  {GRAY_BRUSH, RGB(128, 128, 128)},
                                  {DKGRAY_BRUSH, RGB(64, 64, 64)},
                                  {BLACK_BRUSH, RGB(0, 0, 0)}};
    // The canvas starts red, a colour none of the listed brushes has, so a fill that drew nothing
    // could not pass for the first brush.
    MemoryCanvas canvas(4, 4, kRed);
    const RECT all{0, 0, 4, 4};
    for (const StockBrush& b : brushes) {
        LOGBRUSH lb{};
        // A brush handle fills a LOGBRUSH. The loop compares the colour the object reports with
        // the colour it really paints, so the two cannot drift apart.
        ASSERT_EQ(GetObjectA(GetStockObject(b.index), sizeof(lb), &lb), int(sizeof(lb)));
        EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
        EXPECT_EQ(lb.lbColor, b.color) << b.index;
        EXPECT_TRUE(FillRect(canvas.dc(), &all, GetStockObject(b.index)));
        EXPECT_EQ(GetPixel(canvas.dc(), 2, 2), b.color) << b.index;
    }
    // The null brush draws nothing; stock objects survive DeleteObject.
    canvas.Fill(kRed);
    EXPECT_TRUE(FillRect(canvas.dc(), &all, GetStockObject(NULL_BRUSH)));
    // All 16 pixels of the 4 x 4 canvas are still red, although FillRect reported success: drawing
    // nothing with the null brush is not a failure.
    EXPECT_EQ(canvas.Count(kRed), 16);
    // DeleteObject answers TRUE for a stock object but must not free it. The fill that follows
    // uses the same index again to prove it.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(FillRect(canvas.dc(), &all, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Count(kBlack), 16);
    // The stock numbering has a gap at 9, between NULL_PEN (8) and OEM_FIXED_FONT (10), so an
    // index inside the overall range can still be refused.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);

    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
    // A system colour index plus one stands for a brush of that colour, as in window classes.
    EXPECT_TRUE(FillRect(canvas.dc(), &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(212, 208, 200));
}

TEST(GdiObjects, CompatibleBitmapStartsBlackAndDescribesItself)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 37, 11);
    ASSERT_NE(bitmap, nullptr);
    // With no buffer, GetObjectA answers how many bytes the structure needs.
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP bm;
    // The struct is filled with a nonzero pattern first, so a field that GetObjectA left unwritten
    // would show. This matters for bmType and bmBits, whose expected values are zero and null.
    std::memset(&bm, 0x5A, sizeof(bm));
    ASSERT_EQ(GetObjectA(bitmap, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, 37);
    EXPECT_EQ(bm.bmHeight, 11);
    // A row takes 37 * 4 = 148 bytes. Pixels of 32 bits need no padding at the end of a row.
    EXPECT_EQ(bm.bmWidthBytes, 37 * 4);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A bitmap made this way does not expose its pixel memory, so callers must go through a DC to
    // reach it, as the loop below does.
    EXPECT_EQ(bm.bmBits, nullptr);

    // Pixels can be read only while the bitmap is selected into a DC. The previous bitmap is kept
    // because it must go back in before DeleteObject can succeed.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ(GetPixel(dc, x, y), kBlack) << x << "," << y;
        }
    }
    // Valid coordinates are 0 to 36 across and 0 to 10 down. These reads probe one step past the
    // right, bottom and left edges.
    EXPECT_EQ(GetPixel(dc, 37, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 11), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    // SetPixel answers the colour it stored. The last valid pixel (36, 10) succeeds and its
    // right-hand neighbour is refused.
    EXPECT_EQ(SetPixel(dc, 36, 10, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(SetPixel(dc, 37, 10, RGB(1, 2, 3)), CLR_INVALID);
    SelectObject(dc, previous);
    EXPECT_TRUE(DeleteObject(bitmap));

    // Zero and negative sizes come first, then sizes whose pixel count overflows. 65536 x 65536 is
    // 2^32, which is 0 in 32 bits, and INT_MAX x INT_MAX leaves 1, so a count kept in 32 bits
    // would make a huge bitmap look tiny.
    const struct {
        int width;
        int height;
    } refused[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {INT_MAX, INT_MAX}, {1 << 16, 1 << 16}};
    for (const auto& size : refused) {
        EXPECT_EQ(CreateCompatibleBitmap(dc, size.width, size.height), nullptr)
            << size.width << " x " << size.height;
    }
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
    DeleteDC(dc);
}

TEST(GdiObjects, SelectObjectReturnsThePreviousObjectOfItsKind)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(kRed);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 3);
    // The DC's own 1 x 1 bitmap is read before it is replaced, because this handle is needed later
    // to take the test's bitmap out again.
    const HGDIOBJ defaultBitmap = GetCurrentObject(dc, OBJ_BITMAP);

    // SelectObject works out from the handle which slot it fills and answers what that slot held.
    // The brush, pen, font and bitmap slots therefore do not disturb one another, as the reads
    // below confirm.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, bitmap), defaultBitmap);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
    // 99 is not an object type, so there is no slot to report.
    EXPECT_EQ(GetCurrentObject(dc, 99), nullptr);

    // Selected objects cannot be deleted; once put back, they can.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(bitmap));
    // Putting the stock object back answers the test's own handle, which shows that the refused
    // DeleteObject calls left it selected.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, defaultBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, BitmapLivesInOneMemoryDcAtATime)
{
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(first);
    HBITMAP bitmap = CreateCompatibleBitmap(first, 2, 2);
    const HGDIOBJ secondDefault = GetCurrentObject(second, OBJ_BITMAP);
    ASSERT_NE(SelectObject(first, bitmap), nullptr);
    EXPECT_EQ(SelectObject(first, bitmap), bitmap);  // selecting it again where it is
    // A bitmap already selected into another memory DC is refused with null, and the next line
    // shows that the second DC keeps its own default bitmap. Sharing it would let two DCs draw on
    // the same pixels.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_EQ(GetCurrentObject(second, OBJ_BITMAP), secondDefault);

    // Deleting the DC frees the bitmap for the other DC and for deletion.
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_EQ(SelectObject(second, bitmap), secondDefault);
    // The default bitmap goes back in first, since the DeleteObject below would be refused while
    // the second DC still holds the bitmap.
    EXPECT_EQ(SelectObject(second, secondDefault), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(second));
}

// Every call on a DC that is dead or was never a DC is refused without touching anything.
TEST(GdiObjects, DeadAndForeignDcsAreRefused)
{
    HDC deleted = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(deleted));
    HBRUSH brush = CreateSolidBrush(kRed);
    // A valid canvas, white at the start. It is the good half of the BitBlt calls below and also
    // the witness: its 16 pixels must still be white at the end.
    MemoryCanvas good(4, 4);
    // The four ways a DC handle can be wrong: one that was deleted, a number that was never handed
    // out, a live handle of another kind, and null.
    const HDC bad[] = {deleted, reinterpret_cast<HDC>(uintptr_t{0x1234}),
                       reinterpret_cast<HDC>(brush), nullptr};
    RECT r{0, 0, 2, 2};
    SIZE size{};
    for (HDC dc : bad) {
        // Adds the handle value to any failure in this pass, since the checks are otherwise the
        // same for each bad handle.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(dc));
        EXPECT_EQ(SetPixel(dc, 0, 0, kRed), CLR_INVALID);
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(FillRect(dc, &r, brush), 0);
        EXPECT_EQ(FrameRect(dc, &r, brush), 0);
        EXPECT_FALSE(InvertRect(dc, &r));
        EXPECT_FALSE(DrawFocusRect(dc, &r));
        EXPECT_FALSE(Rectangle(dc, 0, 0, 2, 2));
        EXPECT_FALSE(MoveToEx(dc, 1, 1, nullptr));
        EXPECT_FALSE(LineTo(dc, 3, 3));
        EXPECT_FALSE(PatBlt(dc, 0, 0, 2, 2, PATCOPY));
        // The bad DC is tried as the destination and then as the source. A failed source must be
        // noticed before the good destination is written.
        EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, good.dc(), 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(good.dc(), 0, 0, 2, 2, dc, 0, 0, SRCCOPY));
        EXPECT_EQ(SelectObject(dc, brush), nullptr);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), nullptr);
        // Colour calls signal failure with CLR_INVALID, not 0, because 0 is black and a valid
        // answer. The mode calls below can use 0, as no mode has that value.
        EXPECT_EQ(SetTextColor(dc, kRed), CLR_INVALID);
        EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
        EXPECT_EQ(SetBkColor(dc, kRed), CLR_INVALID);
        EXPECT_EQ(GetBkColor(dc), CLR_INVALID);
        EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
        EXPECT_EQ(GetMapMode(dc), 0);
        EXPECT_EQ(SetMapMode(dc, MM_TEXT), 0);
        EXPECT_EQ(DrawTextA(dc, "x", -1, &r, 0), 0);
        EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", 1, &size));
        EXPECT_EQ(CreateCompatibleBitmap(dc, 2, 2), nullptr);
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
        // Null is left out because CreateCompatibleDC(nullptr) is a valid request that makes a DC
        // fitting the screen, as at the top of this test.
        if (dc != nullptr) {
            EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
        }
    }
    EXPECT_EQ(good.Count(kWhite), 16);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, DeadAndForeignObjectsAreRefused)
{
    HBRUSH deleted = CreateSolidBrush(kRed);
    ASSERT_TRUE(DeleteObject(deleted));
    MemoryCanvas canvas(4, 4);
    // The same kinds of wrong handle as for DCs, but with a live DC where an object is expected: a
    // DC is not something that can be selected, painted with or deleted by DeleteObject.
    const HGDIOBJ bad[] = {deleted, reinterpret_cast<HGDIOBJ>(uintptr_t{0x5678}),
                           reinterpret_cast<HGDIOBJ>(canvas.dc()), nullptr};
    const RECT r{0, 0, 4, 4};
    for (HGDIOBJ object : bad) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(object));
        EXPECT_EQ(FillRect(canvas.dc(), &r, object), 0);
        EXPECT_EQ(FrameRect(canvas.dc(), &r, object), 0);
        EXPECT_EQ(SelectObject(canvas.dc(), object), nullptr);
        EXPECT_EQ(GetObjectA(object, 0, nullptr), 0);
        EXPECT_FALSE(DeleteObject(object));
    }
    EXPECT_EQ(canvas.Count(kWhite), 16);
    // The refused SelectObject calls must leave the brush slot as it was, not empty it.
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

// ---- Rectangles ----------------------------------------------------------------------------------

struct FillCase {
    const char* name;
    RECT rect;
    RECT filled;  // what must be coloured on a 16 x 12 surface; empty for nothing
};

// googletest finds this overload through the argument's namespace and uses it to show the
// parameter. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

// Cases sit on the surface, across its edges, off it and around it. The widest one has a width of
// INT_MAX - INT_MIN = 2^32 - 1, which does not fit in an int, so edges must be clipped before they
// are subtracted. Cases that fill nothing use {0, 0, 0, 0}, which must also be what BoundsOf
// answers when the colour is absent.
const FillCase kFillCases[] = {
    {"inside_right_and_bottom_exclusive", {2, 3, 5, 7}, {2, 3, 5, 7}},  // 3 x 4 pixels
    {"over_the_top_left", {-5, -5, 3, 3}, {0, 0, 3, 3}},
    {"over_the_bottom_right", {14, 10, 30, 30}, {14, 10, 16, 12}},
    {"last_row", {0, 11, 16, 12}, {0, 11, 16, 12}},
    {"starting_at_the_right_edge", {16, 0, 20, 12}, {0, 0, 0, 0}},
    {"far_around", {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}, {0, 0, 16, 12}},
    {"widest_possible", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 16, 12}},
    {"far_right", {1 << 30, 0, (1 << 30) + 5, 5}, {0, 0, 0, 0}},
    {"inverted", {5, 5, 2, 2}, {0, 0, 0, 0}},
};

// The fixture holds no state; it exists so that the cases above can be fed in as parameters.
class GdiFillRect : public ::testing::TestWithParam<FillCase> {};

TEST_P(GdiFillRect, ColoursExactlyTheClippedRectangle)
{
    const FillCase& c = GetParam();
    MemoryCanvas canvas(16, 12);
    HBRUSH red = CreateSolidBrush(kRed);
    // TRUE is expected for the inverted and off-surface rectangles as well: having nothing to draw
    // counts as success.
    EXPECT_TRUE(FillRect(canvas.dc(), &c.rect, red));
    const RECT& f = c.filled;
    // For the case over the bottom right the clipped part is {14, 10, 16, 12}, giving 2 * 2 = 4
    // pixels.
    const int area = (f.right - f.left) * (f.bottom - f.top);
    EXPECT_EQ(canvas.Count(kRed), area);
    // The count and the bounds prove the shape together. If the red pixels number exactly the area
    // of their bounding rectangle, there is no hole in it and no stray pixel outside it.
    const RECT bounds = canvas.BoundsOf(kRed);
    EXPECT_EQ(bounds.left, f.left);
    EXPECT_EQ(bounds.top, f.top);
    EXPECT_EQ(bounds.right, f.right);
    EXPECT_EQ(bounds.bottom, f.bottom);

    // InvertRect covers the same pixels.
    canvas.Fill(kWhite);
    // Inverting white gives black, so the covered pixels can be counted in the same way as the red
    // ones.
    EXPECT_TRUE(InvertRect(canvas.dc(), &c.rect));
    EXPECT_EQ(canvas.Count(kBlack), area);
    DeleteObject(red);
}

// The lambda turns each case's name into the last part of the test name. googletest needs these to
// be unique and made of letters, digits and underscores, so a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Clip, GdiFillRect, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GdiRectangles, FrameRectOutlinesInsideAndClips)
{
    MemoryCanvas canvas(7, 5);
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    // The right and bottom edges are exclusive, so the frame runs over columns 1 to 5 and rows 1
    // to 3, one pixel thick and inside the rectangle.
    const RECT r{1, 1, 6, 4};
    EXPECT_TRUE(FrameRect(canvas.dc(), &r, black));
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           ".......",
                                           ".#####.",
                                           ".#...#.",
                                           ".#####.",
                                           ".......",
                                       }));
    canvas.Fill(kWhite);
    // The left and top sides fall at -1, off the canvas, and must vanish. Only the right side in
    // column 3 and the bottom side in row 2 show. Clipping the rectangle before framing it would
    // wrongly draw sides along the canvas edge.
    const RECT outside{-1, -1, 4, 3};
    EXPECT_TRUE(FrameRect(canvas.dc(), &outside, black));
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           "...#...",
                                           "...#...",
                                           "####...",
                                           ".......",
                                           ".......",
                                       }));
}

TEST(GdiRectangles, RectangleFillsWithTheBrushAndOutlinesWithThePen)
{
    MemoryCanvas canvas(7, 5);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(canvas.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);
    // The pen takes columns 1 and 5 and rows 1 and 3, which leaves the brush the three pixels in
    // between.
    EXPECT_TRUE(Rectangle(canvas.dc(), 1, 1, 6, 4));
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           ".......",
                                           ".RRRRR.",
                                           ".RBBBR.",
                                           ".RRRRR.",
                                           ".......",
                                       }));
    // Without a pen the filled area is one pixel narrower and shorter.
    canvas.Fill(kWhite);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    // Sorted, the corners are (1, 1) and (6, 4) as before. The null pen gives up column 5 and row
    // 3, so the brush covers columns 1 to 4 and rows 1 to 2.
    EXPECT_TRUE(Rectangle(canvas.dc(), 6, 4, 1, 1));  // corners in any order
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           ".......",
                                           ".BBBB..",
                                           ".BBBB..",
                                           ".......",
                                           ".......",
                                       }));
    // The old pen and brush go back before the deletes, because DeleteObject refuses an object
    // that is still selected.
    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiRectangles, DrawFocusRectDotsEveryOtherPixelFromTheTopLeft)
{
    MemoryCanvas canvas(8, 6);
    // A border pixel is dotted when its distance from the left plus its distance from the top is
    // even. (1, 1) gives 0 and is drawn; (6, 2) gives 5 + 1 = 6 and is drawn; (6, 1) gives 5 and
    // is not. Of the 16 border pixels 8 are dotted, and the pattern runs unbroken round the
    // corners.
    const RECT r{1, 1, 7, 5};
    EXPECT_TRUE(DrawFocusRect(canvas.dc(), &r));
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           "........",
                                           ".#.#.#..",
                                           "......#.",
                                           ".#......",
                                           "..#.#.#.",
                                           "........",
                                       }));
}

TEST(GdiRectangles, InversionsTwiceRestoreExactly)
{
    // Besides ordinary rectangles there are some one pixel wide or high, where opposite sides
    // coincide, some hanging off the canvas, an empty one, and one whose width of 2^31 does not
    // fit in an int.
    const RECT rects[] = {{1, 1, 7, 5},   {0, 0, 8, 6},   {2, 2, 3, 5}, {2, 2, 6, 3},
                          {-3, -2, 5, 4}, {6, 4, 12, 12}, {3, 3, 3, 3},
                          {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}};
    MemoryCanvas canvas(8, 6);
    // With a different colour in each pixel, a pixel restored from the wrong place would show,
    // which a plain background would hide.
    FillUnique(canvas);
    const std::vector<COLORREF> original = canvas.Pixels();
    for (const RECT& r : rects) {
        SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "," << r.right << ","
                                          << r.bottom);
        // The second call has to find exactly the pixels the first one flipped, so the dots must
        // depend on the rectangle alone and not on the colours already there.
        EXPECT_TRUE(DrawFocusRect(canvas.dc(), &r));
        EXPECT_TRUE(DrawFocusRect(canvas.dc(), &r));
        EXPECT_EQ(canvas.Pixels(), original);
        EXPECT_TRUE(InvertRect(canvas.dc(), &r));
        // Only a rectangle that meets the 8 x 6 canvas must change something. The condition does
        // not test for rectangles wholly to the left or above, so it relies on the listed ones
        // having a positive right and bottom.
        if (r.right > r.left && r.bottom > r.top && r.left < 8 && r.top < 6) {
            EXPECT_NE(canvas.Pixels(), original);
        }
        EXPECT_TRUE(InvertRect(canvas.dc(), &r));
        EXPECT_EQ(canvas.Pixels(), original);
    }
}

// ---- Lines ---------------------------------------------------------------------------------------

TEST(GdiLines, LineToStepsLikeBresenhamAndExcludesTheEnd)
{
    MemoryCanvas canvas(6, 3);
    // Preset to -1 so that the zeros below can only have been written by MoveToEx, which reports
    // the starting position of a new DC.
    POINT previous{-1, -1};
    EXPECT_TRUE(MoveToEx(canvas.dc(), 0, 0, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    // The line climbs 2 rows over 5 columns, 0.4 a step. Columns 0 to 4 give 0, 0.4, 0.8, 1.2 and
    // 1.6, which round to rows 0, 0, 1, 1 and 2. The end pixel (5, 2) is left out.
    EXPECT_TRUE(LineTo(canvas.dc(), 5, 2));
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           "##....",
                                           "..##..",
                                           "....#.",
                                       }));
    // The end becomes the current position; the next line starts there.
    canvas.Fill(kWhite);
    // The line starts at (5, 2), which the previous one left undrawn, and runs left over columns 5
    // to 2. Column 1 is the excluded end.
    EXPECT_TRUE(LineTo(canvas.dc(), 1, 2));
    EXPECT_EQ(canvas.Picture(kLegend), (std::vector<std::string>{
                                           "......",
                                           "......",
                                           "..####",
                                       }));
    EXPECT_TRUE(MoveToEx(canvas.dc(), 2, 0, &previous));
    EXPECT_EQ(previous.x, 1);
    EXPECT_EQ(previous.y, 2);
}

TEST(GdiLines, FarEndPointsAreClippedWithoutOverflow)
{
    MemoryCanvas canvas(8, 8);
    // The two ends are 2^31 apart on both axes, one more than an int can hold. The exact diagonal
    // must still pass through (0, 0) to (7, 7), so clipping may not shift the line by even one
    // pixel.
    EXPECT_TRUE(MoveToEx(canvas.dc(), -(1 << 30), -(1 << 30), nullptr));
    EXPECT_TRUE(LineTo(canvas.dc(), 1 << 30, 1 << 30));
    EXPECT_EQ(canvas.Count(kBlack), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(GetPixel(canvas.dc(), i, i), kBlack) << i;
    }
    canvas.Fill(kWhite);
    // Here the ends are 2^32 - 1 apart. Stepping over every pixel of that distance to find the 8
    // visible ones would also make the test hopelessly slow.
    EXPECT_TRUE(MoveToEx(canvas.dc(), INT_MIN, 3, nullptr));
    EXPECT_TRUE(LineTo(canvas.dc(), INT_MAX, 3));
    EXPECT_EQ(canvas.Count(kBlack), 8);
    EXPECT_EQ(canvas.BoundsOf(kBlack).top, 3);
}

TEST(GdiLines, WidePenDrawsSquaresAndNullPenDrawsNothing)
{
    MemoryCanvas canvas(8, 6);
    HPEN wide = CreatePen(PS_SOLID, 3, kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), wide);
    MoveToEx(canvas.dc(), 1, 3, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc(), 5, 3));
    // The centres run from x = 1 to 4, as the end at 5 is excluded, and a pen of width 3 adds one
    // pixel on each side. That covers columns 0 to 5 and rows 2 to 4, so 6 * 3 pixels.
    EXPECT_EQ(canvas.Count(kRed), 6 * 3);
    const RECT b = canvas.BoundsOf(kRed);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.right, 6);
    EXPECT_EQ(b.bottom, 5);

    canvas.Fill(kWhite);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    // LineTo succeeds without drawing, so all 8 * 6 = 48 pixels stay white.
    EXPECT_TRUE(LineTo(canvas.dc(), 0, 0));
    EXPECT_EQ(canvas.Count(kWhite), 48);
    POINT at{};
    MoveToEx(canvas.dc(), 0, 0, &at);
    EXPECT_EQ(at.x, 0);  // the position moved all the same
    SelectObject(canvas.dc(), old);
    DeleteObject(wide);
}

// ---- Block transfers -----------------------------------------------------------------------------

struct RopCase {
    const char* name;
    DWORD rop;
    COLORREF expected;  // for source S, destination D and brush P below
};

// The colours are chosen for their bits: the top bytes F0 and AA alone bring together the four
// possible pairs of a source and a destination bit. Two operations that treat one pair differently
// therefore give different results.
constexpr COLORREF kS = 0x00F0CC33;
constexpr COLORREF kD = 0x00AA5599;
constexpr COLORREF kP = 0x00808080;
// Inverting a COLORREF also sets its unused top byte, which a pixel never reports. ~kS is
// 0xFF0F33CC and has to be cut to 0x000F33CC before it is compared.
constexpr COLORREF kMask = 0x00FFFFFF;

// The third byte of a code is the operation's truth table: the formula applied to P = F0, S = CC
// and D = AA. For MERGEPAINT, ~CC | AA is 33 | AA = BB, as in 0x00BB0226. A new row can be checked
// in the same way.
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, kS},
    {"SRCPAINT", SRCPAINT, kS | kD},
    {"SRCAND", SRCAND, kS & kD},
    {"SRCINVERT", SRCINVERT, kS ^ kD},
    {"NOTSRCCOPY", NOTSRCCOPY, ~kS & kMask},
    {"MERGECOPY", MERGECOPY, kP & kS},
    {"PATCOPY", PATCOPY, kP},
    {"PATINVERT", PATINVERT, kP ^ kD},
    {"DSTINVERT", DSTINVERT, ~kD & kMask},
    {"BLACKNESS", BLACKNESS, 0},
    {"WHITENESS", WHITENESS, kMask},
    {"MERGEPAINT", 0x00BB0226, (~kS | kD) & kMask},
    {"SRCERASE", 0x00440328, kS & ~kD & kMask},
    {"NOTSRCERASE", 0x001100A6, ~(kS | kD) & kMask},
    {"PATPAINT", 0x00FB0A09, (kP | ~kS | kD) & kMask},
};

TEST(GdiBlit, RasterOperationsCombineSourceDestinationAndBrush)
{
    MemoryCanvas source(4, 3, kS);
    MemoryCanvas dest(4, 3, kD);
    HBRUSH brush = CreateSolidBrush(kP);
    // The pattern comes from the brush of the destination DC; the one in the source DC plays no
    // part.
    HGDIOBJ old = SelectObject(dest.dc(), brush);
    for (const RopCase& c : kRops) {
        // Many of the operations read the destination, so each one must start from kD and not from
        // the previous result.
        dest.Fill(kD);
        EXPECT_TRUE(BitBlt(dest.dc(), 1, 1, 2, 2, source.dc(), 0, 0, c.rop)) << c.name;
        EXPECT_EQ(GetPixel(dest.dc(), 1, 1), c.expected) << c.name;
        // Four pixels of the 2 x 2 block have the result and the rest keep kD. If an operation
        // yielded kD itself, the whole 4 x 3 surface would match, hence the 12.
        EXPECT_EQ(dest.Count(c.expected), c.expected == kD ? 12 : 4) << c.name;
    }
    // Operations without a source work with PatBlt as well; those with one are refused there.
    for (const RopCase& c : kRops) {
        const uint8_t code = (c.rop >> 16) & 0xFF;
        // In the truth table, bits that differ by 2 in position differ only in the source.
        // Shifting by 2 lines up such pairs and 0x33 keeps one of each. SRCCOPY has CC: 33 ^ CC =
        // FF, and with 33 that is not zero, so it uses the source. PATCOPY has F0: 3C ^ F0 = CC,
        // and with 33 that is 0, so it does not.
        const bool usesSource = (((code >> 2) ^ code) & 0x33) != 0;
        dest.Fill(kD);
        // Negative sizes extend to the left and up from the given point: columns 1 to 2 and row 1,
        // so two pixels. PatBlt has no source to read, which is why it must refuse the operations
        // that need one.
        EXPECT_EQ(PatBlt(dest.dc(), 3, 2, -2, -1, c.rop), usesSource ? FALSE : TRUE) << c.name;
        if (!usesSource) {
            EXPECT_EQ(GetPixel(dest.dc(), 1, 1), c.expected) << c.name;
            EXPECT_EQ(dest.Count(c.expected), 2) << c.name;
        }
    }
    SelectObject(dest.dc(), old);
    DeleteObject(brush);
}

TEST(GdiBlit, MergeCopyCopiesWithAWhiteBrushAndAndsWithAGreyOne)
{
    MemoryCanvas source(3, 2);
    FillUnique(source);
    MemoryCanvas dest(3, 2, kRed);
    // MERGECOPY ands the source with the brush. A new DC holds the white brush, whose bits are all
    // ones, so the source arrives unchanged.
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 2, source.dc(), 0, 0, MERGECOPY));
    EXPECT_EQ(dest.Pixels(), source.Pixels());
    SelectObject(dest.dc(), GetStockObject(GRAY_BRUSH));
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 2, source.dc(), 0, 0, MERGECOPY));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The grey brush keeps only the top bit of a channel. The largest channel value in
            // this 3 x 2 picture is 99, below 128, so the expected colour works out as black.
            EXPECT_EQ(GetPixel(dest.dc(), x, y), Unique(x, y) & RGB(128, 128, 128));
        }
    }
    // With the null brush nothing that needs a pattern is drawn.
    dest.Fill(kRed);
    SelectObject(dest.dc(), GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 2, source.dc(), 0, 0, MERGECOPY));
    // The call reports success but leaves all six pixels red: without a pattern the operation has
    // no result to write.
    EXPECT_EQ(dest.Count(kRed), 6);
}

TEST(GdiBlit, ClipsAtBothEndsAndLeavesUnreadablePixelsAlone)
{
    MemoryCanvas source(4, 3);
    FillUnique(source);
    MemoryCanvas dest(6, 4, kRed);
    // Destination clipped on the right and bottom, source on the right.
    EXPECT_TRUE(BitBlt(dest.dc(), 3, 2, 4, 3, source.dc(), 1, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool copied = x >= 3 && y >= 2;  // source columns 1..3, rows 0..1
            EXPECT_EQ(GetPixel(dest.dc(), x, y), copied ? Unique(x - 2, y - 2) : kRed)
                << x << "," << y;
        }
    }
    // A source rectangle starting outside the source: those destination pixels stay.
    dest.Fill(kRed);
    // Column 0 and row 0 would come from source position -1. They must stay red and the rest must
    // not slide into their place: destination (1, 1) receives source (0, 0).
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 3, source.dc(), -1, -1, SRCCOPY));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool copied = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(GetPixel(dest.dc(), x, y), copied ? Unique(x - 1, y - 1) : kRed)
                << x << "," << y;
        }
    }
    // Far offsets on either side copy nothing and do not overflow.
    dest.Fill(kRed);
    // The right edge of this block, INT_MAX - 1 + 4, does not fit in an int. The next call does
    // the same with the source offsets.
    EXPECT_TRUE(BitBlt(dest.dc(), INT_MAX - 1, 0, 4, 3, source.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 3, source.dc(), INT_MIN, INT_MAX, SRCCOPY));
    // Both blocks start at -(2^30), so destination x reads source x once the part off the surfaces
    // is cut away. The 4 x 3 source then lands at the origin and covers 12 of the 24 red pixels.
    EXPECT_TRUE(BitBlt(dest.dc(), -(1 << 30), 0, INT_MAX, 3, source.dc(), -(1 << 30), 0,
                       SRCCOPY));
    EXPECT_EQ(dest.Count(kRed), 24 - 12);  // only the last one lands: 4 x 3 pixels
}

// A 3 x 2 bitmap of 32-bit pixels 0x00RRGGBB, given top-down and bottom-up, placed so that its
// right column falls off the canvas; each shows the same picture with red and blue in place.
TEST(GdiDib, SetDIBitsToDevicePlacesRowsAsShownAndClips)
{
    // These words hold red in the high byte, while COLORREF holds it in the low one, so the
    // channels must be swapped on the way. 0x00FF0000 has to arrive as kRed, and 0x00112233 as
    // RGB(0x11, 0x22, 0x33).
    const uint32_t topRow[] = {0x00FF0000, 0x000000FF, 0x00010203};
    const uint32_t bottomRow[] = {0x00112233, 0x00445566, 0x00778899};
    for (const bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        MemoryCanvas canvas(4, 3);
        std::vector<uint32_t> bits;
        // Puts the rows in memory order; a bottom-up bitmap stores its lowest row first. The
        // braces matter: they make a vector of two row pointers, whereas parentheses would take
        // the pair as the two ends of an iterator range.
        for (const uint32_t* row : topDown ? std::vector{topRow, bottomRow} : std::vector{bottomRow, topRow}) {
            bits.insert(bits.end(), row, row + 3);
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 3;
        // A negative height marks the bitmap as top-down. This sign is what tells the call which
        // way round the rows lie.
        info.bmiHeader.biHeight = topDown ? -2 : 2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // The block is placed at (2, 1) on a 4 x 3 canvas, so its third column would be column 4
        // and is lost. The answer counts scan lines, not pixels, and is 2 in spite of the
        // clipping.
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 2, 1, 3, 2, 0, 0, 0, 2, bits.data(), &info,
                                    DIB_RGB_COLORS),
                  2);
        const std::vector<COLORREF> expected = {
            kWhite, kWhite, kWhite,            kWhite,
            kWhite, kWhite, kRed,              kBlue,
            kWhite, kWhite, RGB(0x11, 0x22, 0x33), RGB(0x44, 0x55, 0x66)};
        EXPECT_EQ(canvas.Pixels(), expected);

        // Only whole 32-bit bitmaps are taken.
        info.bmiHeader.biBitCount = 24;
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 3, 2, 0, 0, 0, 2, bits.data(), &info,
                                    DIB_RGB_COLORS),
                  0);
        // The depth is put back first, so that the next refusal can only be due to the line count:
        // 1 line is offered of a bitmap that has 2.
        info.bmiHeader.biBitCount = 32;
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 3, 2, 0, 0, 0, 1, bits.data(), &info,
                                    DIB_RGB_COLORS),
                  0);
        // The refused calls aimed at (0, 0), where the canvas is white, so even a partial write
        // would show.
        EXPECT_EQ(canvas.Pixels(), expected);
    }
}

TEST(GdiBlit, OverlappingCopyWithinOneDcBehavesLikeMemmove)
{
    struct Shift {
        int x, y, sourceX, sourceY;
    };
    // The shifts move the block right and down, left and up, and along one axis at a time. No
    // single scan order suits them all: copying left to right with a shift of one to the right
    // would read columns already overwritten and smear the first column over the row.
    const Shift shifts[] = {{2, 1, 0, 0}, {0, 0, 2, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
    for (const Shift& s : shifts) {
        SCOPED_TRACE(::testing::Message() << s.x << "," << s.y << " <- " << s.sourceX << ","
                                          << s.sourceY);
        MemoryCanvas canvas(8, 6);
        FillUnique(canvas);
        // Expected colours come from this snapshot, because the canvas is both source and
        // destination and its old pixels are gone after the copy.
        const std::vector<COLORREF> before = canvas.Pixels();
        EXPECT_TRUE(BitBlt(canvas.dc(), s.x, s.y, 6, 5, canvas.dc(), s.sourceX, s.sourceY,
                           SRCCOPY));
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Maps a destination pixel back to where it came from. With the shift from (0, 0)
                // to (2, 1), pixel (5, 3) came from (3, 2).
                const int fromX = x - s.x + s.sourceX;
                const int fromY = y - s.y + s.sourceY;
                const bool inBlock = x >= s.x && x < s.x + 6 && y >= s.y && y < s.y + 5 &&
                                     fromX < 8 && fromY < 6;
                // The snapshot runs row by row, 8 pixels to a row, so (3, 2) is at index 2 * 8 + 3
                // = 19. Pixels outside the block must keep their own colour.
                const COLORREF expected = inBlock ? before[size_t(fromY * 8 + fromX)]
                                                  : before[size_t(y * 8 + x)];
                ASSERT_EQ(GetPixel(canvas.dc(), x, y), expected) << x << "," << y;
            }
        }
    }
}

// ---- Clip regions --------------------------------------------------------------------------------

// Two overlapping rectangles are excluded from an 8 x 5 memory DC, and each drawing call that would
// cover the whole DC in black leaves exactly them alone.
TEST(GdiClip, ExcludedRectanglesAreLeftAloneByEveryDrawingCall)
{
    // The excluded rectangles take columns 2 to 4 of rows 1 to 2 and columns 4 to 6 of rows 2 to
    // 3. They share the pixel (4, 2), so 6 + 6 - 1 = 11 pixels stay white.
    const std::vector<std::string> expected{
        "########",
        "##...###",
        "##.....#",
        "####...#",
        "########",
    };
    MemoryCanvas black(8, 5, kBlack);
    // One zero word for each of the 8 * 5 pixels, a black picture in the 32-bit format the call
    // accepts.
    std::vector<uint32_t> blackBits(40, 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -5;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const RECT all{0, 0, 8, 5};
    // A named way of blackening the DC it is given. The lambdas that capture do so by reference,
    // so the black canvas, the bits and the header above must outlive the loop.
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
    };
    const Case cases[] = {
        {"FillRect", [&](HDC dc) { FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }},
        {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 8, 5, BLACKNESS); }},
        {"InvertRect", [&](HDC dc) { InvertRect(dc, &all); }},
        {"BitBlt", [&](HDC dc) { BitBlt(dc, 0, 0, 8, 5, black.dc(), 0, 0, SRCCOPY); }},
        {"SetDIBitsToDevice",
         [&](HDC dc) { SetDIBitsToDevice(dc, 0, 0, 8, 5, 0, 0, 0, 5, blackBits.data(), &info, DIB_RGB_COLORS); }},
        {"Rectangle",
         [](HDC dc) {
             // The default pen is black already, so with a black brush both the outline and the
             // inside turn black.
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             Rectangle(dc, 0, 0, 8, 5);
         }},
        {"LineTo",
         [](HDC dc) {
             for (int y = 0; y < 5; ++y) {
                 MoveToEx(dc, 0, y, nullptr);
                 // The line goes on to x = 8, one past the last column, because the end point
                 // itself is not drawn.
                 LineTo(dc, 8, y);
             }
         }},
        {"SetPixel",
         [](HDC dc) {
             for (int y = 0; y < 5; ++y) {
                 for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, kBlack);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new canvas, since exclusions add up in a DC and would carry over. The
        // white background also lets InvertRect share the expected picture with the calls that
        // paint black.
        MemoryCanvas canvas(8, 5);
        EXPECT_EQ(ExcludeClipRect(canvas.dc(), 2, 1, 5, 3), COMPLEXREGION);
        // Sorted, this is the rectangle from (4, 2) to (7, 4). It is cut from what the first call
        // left, not from the whole surface.
        EXPECT_EQ(ExcludeClipRect(canvas.dc(), 7, 4, 4, 2), COMPLEXREGION) << "corners in any order";
        c.draw(canvas.dc());
        EXPECT_EQ(canvas.Picture(kLegend), expected);
        EXPECT_EQ(GetPixel(canvas.dc(), 3, 1), kWhite) << "an excluded pixel still reads";
    }
}

TEST(GdiClip, ExcludeClipRectAnswersWhatIsLeft)
{
    // The calls below work on one DC, and each answer describes what is left after the ones before
    // it, so their order matters.
    MemoryCanvas canvas(8, 5);
    EXPECT_EQ(ExcludeClipRect(canvas.dc(), 3, 3, 3, 9), SIMPLEREGION) << "an empty rectangle";
    // The part off the canvas counts for nothing. Columns 0 to 3 go and a single 4 x 5 rectangle
    // remains, hence SIMPLEREGION.
    EXPECT_EQ(ExcludeClipRect(canvas.dc(), -5, -5, 4, 9), SIMPLEREGION) << "the left half";
    // A hole of one pixel at (5, 1) means that what is left can no longer be described by one
    // rectangle.
    EXPECT_EQ(ExcludeClipRect(canvas.dc(), 5, 1, 6, 2), COMPLEXREGION);
    // Takes the whole right half, including the area around the hole, so nothing remains. The fill
    // below must then leave all 40 pixels white.
    EXPECT_EQ(ExcludeClipRect(canvas.dc(), 4, 0, 8, 5), NULLREGION);
    const RECT all{0, 0, 8, 5};
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Count(kWhite), 40) << "nothing is left to draw on";
    EXPECT_EQ(ExcludeClipRect(reinterpret_cast<HDC>(uintptr_t{0x1234}), 0, 0, 1, 1), ERROR);
}

// ---- Window DCs ----------------------------------------------------------------------------------

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message goes to the default handling, so the window procedure itself draws nothing
    // while a test reads pixels.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A visible 40 x 30 top-level window with a 12 x 8 child at (10, 5).
class GdiWindow : public ::testing::Test {
protected:
    static constexpr const char* kClass = "GdiTestWindow";

    void SetUp() override
    {
        // A class name can be registered only once in a process, while SetUp runs before each
        // test. The static keeps the first result for the later ones, and the assertion below then
        // fails each test if registration failed.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = PlainWindowProc;
            wc.lpszClassName = kClass;
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // A popup without border or caption has a client area as large as the window, so DC
        // coordinates run from (0, 0) to (39, 29).
        top_ = CreateWindowExA(0, kClass, "top", WS_POPUP | WS_VISIBLE, 100, 100, 40, 30, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(top_, nullptr);
        // For a child window the menu parameter carries its identifier, here 1.
        child_ = CreateWindowExA(0, kClass, "child", WS_CHILD | WS_VISIBLE, 10, 5, 12, 8, top_,
                                 reinterpret_cast<HMENU>(uintptr_t{1}), nullptr, nullptr);
        ASSERT_NE(child_, nullptr);
    }
    // googletest calls this even when an assertion in SetUp failed, so the handle may still be
    // null. Destroying the top-level window takes its children with it, and child_ is left alone
    // because one test destroys it itself.
    void TearDown() override
    {
        if (top_ != nullptr) {
            DestroyWindow(top_);
        }
    }

    HWND top_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(GdiWindow, MemoryToWindowAtAnOffsetIsClippedToTheChild)
{
    MemoryCanvas picture(6, 4);
    FillUnique(picture);
    HDC child = GetDC(child_);
    HDC top = GetDC(top_);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(GetCurrentObject(child, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(child, picture.bitmap()), nullptr);  // no bitmap in a window DC

    // The same pixels are read back through both DCs. Child position (3, 2) is (13, 7) in the
    // parent, as the child's origin is at (10, 5).
    EXPECT_TRUE(BitBlt(child, 3, 2, 6, 4, picture.dc(), 0, 0, SRCCOPY));
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(GetPixel(child, 3 + i, 2 + j), Unique(i, j));
            EXPECT_EQ(GetPixel(top, 13 + i, 7 + j), Unique(i, j));  // child origin (10, 5)
        }
    }
    // Only the part inside the child's rectangle lands.
    EXPECT_TRUE(BitBlt(child, 8, 6, 6, 4, picture.dc(), 0, 0, SRCCOPY));
    // At (8, 6) the 12 x 8 child has room for only 4 columns and 2 rows. Its last pixel (11, 7)
    // therefore shows picture pixel (3, 1).
    EXPECT_EQ(GetPixel(child, 11, 7), Unique(3, 1));
    EXPECT_EQ(GetPixel(child, 12, 6), CLR_INVALID);
    // In child coordinates these two are (12, 6), just past the right edge, and (10, 8), just
    // below the bottom. What was cut off must not spill into the parent.
    EXPECT_EQ(GetPixel(top, 22, 11), kWhite);
    EXPECT_EQ(GetPixel(top, 20, 13), kWhite);

    // In the parent the child spans (10, 5) to (22, 13), exclusive, so its corner pixels are (10,
    // 5) and (21, 12). The checks look at those two and at neighbours just outside.
    RECT everything{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    EXPECT_TRUE(FillRect(child, &everything, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(top, 10, 5), kBlack);
    EXPECT_EQ(GetPixel(top, 21, 12), kBlack);
    EXPECT_EQ(GetPixel(top, 9, 5), kWhite);
    EXPECT_EQ(GetPixel(top, 22, 12), kWhite);
    EXPECT_EQ(GetPixel(top, 21, 13), kWhite);

    EXPECT_EQ(ReleaseDC(top_, child), 0);  // not a DC of that window
    EXPECT_EQ(ReleaseDC(child_, child), 1);
    EXPECT_EQ(ReleaseDC(child_, child), 0);  // already released
    EXPECT_EQ(ReleaseDC(top_, top), 1);
    EXPECT_EQ(ReleaseDC(nullptr, picture.dc()), 0);  // a memory DC is not released
}

TEST_F(GdiWindow, WindowToMemoryReadsTheFramebufferAtOffsets)
{
    HDC top = GetDC(top_);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The remainders keep the channels within a byte: x % 12 gives at most 11 * 20 + 5 =
            // 225. The top-level window has no WS_CLIPCHILDREN, so this also writes the pixels
            // under the child, which the copy below reads.
            SetPixel(top, x, y, Unique(x % 12, y % 8));
        }
    }
    HDC child = GetDC(child_);
    MemoryCanvas copy(8, 6, kRed);
    EXPECT_TRUE(BitBlt(copy.dc(), 1, 1, 5, 3, child, 2, 1, SRCCOPY));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool copied = x >= 1 && x < 6 && y >= 1 && y < 4;
            // child (2 + i, 1 + j) is top-level (12 + i, 6 + j)
            const COLORREF expected = copied ? Unique((11 + x) % 12, (5 + y) % 8) : kRed;
            EXPECT_EQ(GetPixel(copy.dc(), x, y), expected) << x << "," << y;
        }
    }
    // A window-to-window copy within the same framebuffer reads before it writes.
    EXPECT_TRUE(BitBlt(top, 1, 0, 39, 30, top, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(top, 1, 0), Unique(0, 0));
    // The pixel comes from (38, 29), so from Unique(2, 5). A copy that ran left to right without
    // care for the overlap would have carried column 0 all the way, giving Unique(0, 5).
    EXPECT_EQ(GetPixel(top, 39, 29), Unique(38 % 12, 29 % 8));
    ReleaseDC(child_, child);
    ReleaseDC(top_, top);
}

TEST_F(GdiWindow, MergeCopyOntoTheWindowsWhiteBrushIsACopy)
{
    MemoryCanvas picture(4, 3);
    FillUnique(picture);
    HDC child = GetDC(child_);
    // A new window DC holds the white brush too, so anding with it leaves the picture as it is.
    EXPECT_TRUE(BitBlt(child, 0, 0, 4, 3, picture.dc(), 0, 0, MERGECOPY));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(GetPixel(child, x, y), Unique(x, y));
        }
    }
    SelectObject(child, GetStockObject(GRAY_BRUSH));
    EXPECT_TRUE(BitBlt(child, 0, 0, 4, 3, picture.dc(), 0, 0, MERGECOPY));
    EXPECT_EQ(GetPixel(child, 3, 2), Unique(3, 2) & RGB(128, 128, 128));
    ReleaseDC(child_, child);
}

TEST_F(GdiWindow, DcsOfHiddenAndDestroyedWindowsDrawNothing)
{
    // A null window gets no DC here, whereas Windows itself would hand out one for the whole
    // screen.
    EXPECT_EQ(GetDC(nullptr), nullptr);
    HDC top = GetDC(top_);
    const RECT all{0, 0, 12, 8};

    ShowWindow(child_, SW_HIDE);
    HDC hidden = GetDC(child_);
    ASSERT_NE(hidden, nullptr);
    // The DC of a hidden window is valid but has nothing visible to draw on. The fill succeeds
    // without effect, and reading a pixel fails as if it were outside.
    EXPECT_TRUE(FillRect(hidden, &all, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(hidden, 1, 1), CLR_INVALID);
    EXPECT_EQ(GetPixel(top, 11, 6), kWhite);
    ShowWindow(child_, SW_SHOW);
    EXPECT_EQ(SetPixel(hidden, 1, 1, kRed), kRed);  // the clip is asked again at every call
    EXPECT_EQ(GetPixel(top, 11, 6), kRed);

    // A second DC of the child, taken while the window is still alive. It shows what happens to a
    // DC that outlives its window.
    HDC held = GetDC(child_);
    ASSERT_TRUE(DestroyWindow(child_));
    EXPECT_EQ(SetPixel(held, 1, 1, kBlue), CLR_INVALID);
    // The DC is still accepted after its window has gone, so this answers TRUE, but nothing
    // reaches the parent's pixels.
    EXPECT_TRUE(FillRect(held, &all, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(top, 10, 5), kWhite);
    // The window no longer exists, so the release answers 0, and yet it ends the DC: the same fill
    // that was accepted above is refused below.
    EXPECT_EQ(ReleaseDC(child_, held), 0);
    EXPECT_EQ(FillRect(held, &all, GetStockObject(BLACK_BRUSH)), 0);  // now gone for good
    EXPECT_EQ(ReleaseDC(child_, hidden), 0);
    EXPECT_EQ(GetDC(child_), nullptr);
    ReleaseDC(top_, top);
}

// A WS_CLIPSIBLINGS window draws nowhere a visible sibling above it lies, nor do the windows inside
// it; a window without the style draws over its siblings; a hidden sibling takes nothing away. A
// window's DC is a fresh one each time, without the ExcludeClipRect of an earlier one.
TEST_F(GdiWindow, ClipSiblingsKeepsAWindowOffTheSiblingsAboveIt)
{
    // top (40 x 30) holds the child (10,5)-(22,13), then `lower` (6,3)-(26,15) below it, which
    // holds `inner` at (0,0)-(20,12), then `hidden` (0,0)-(40,30) below both.
    HWND lower = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 6, 3, 20, 12,
                                 top_, nullptr, nullptr, nullptr);
    // Covers the whole of `lower` and does not have WS_CLIPSIBLINGS itself, so whatever is cut out
    // of its drawing must come from its parent.
    HWND inner = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 12, lower, nullptr,
                                 nullptr, nullptr);
    HWND hidden = CreateWindowExA(0, kClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 40, 30, top_,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(hidden, nullptr);
    const RECT all{0, 0, 40, 30};
    // Takes a new DC for each fill, so no clip is carried from one step to the next. The rectangle
    // is as large as the top-level window, and the clip of the window painted cuts it down.
    const auto paint = [&](HWND hwnd, HGDIOBJ brush) {
        HDC dc = GetDC(hwnd);
        FillRect(dc, &all, static_cast<HBRUSH>(brush));
        ReleaseDC(hwnd, dc);
    };
    // The window's rows 2 to 16, columns 4 to 28 of the top-level window.
    const auto picture = [&] {
        HDC dc = GetDC(top_);
        std::vector<std::string> rows;
        for (int y = 2; y < 16; ++y) {
            std::string row;
            for (int x = 4; x < 28; ++x) {
                const auto it = kLegend.find(GetPixel(dc, x, y));
                // A colour outside the legend shows as '?', so it turns up in the compared picture
                // instead of dereferencing the end iterator.
                row += it == kLegend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        ReleaseDC(top_, dc);
        return rows;
    };
    // The picture starts at column 4 and row 2. `lower` therefore fills columns 2 to 21 and rows 1
    // to 12 of it, and the hole for the child is at columns 6 to 17 and rows 3 to 10.
    const std::vector<std::string> around{
        "........................",
        "..####################..",
        "..####################..",
        "..####............####..",
        "..####............####..",
        "..####............####..",
        "..####............####..",
        "..####............####..",
        "..####............####..",
        "..####............####..",
        "..####............####..",
        "..####################..",
        "..####################..",
        "........................",
    };
    paint(lower, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(picture(), around);
    // Wipes the area between steps. The top-level window does not clip its children, so the white
    // covers them as well and black left from an earlier step cannot pass for a new result.
    paint(top_, GetStockObject(WHITE_BRUSH));
    paint(inner, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(picture(), around) << "inside a WS_CLIPSIBLINGS window";

    paint(child_, GetStockObject(BLACK_BRUSH));
    std::vector<std::string> filled(around);
    // The rows of `lower` are now solid, because the child's black fills exactly the hole that
    // painting `inner` left.
    for (int y = 1; y < 13; ++y) filled[y] = "..####################..";
    EXPECT_EQ(picture(), filled) << "the child, above, has no WS_CLIPSIBLINGS";

    paint(top_, GetStockObject(WHITE_BRUSH));
    // SetWindowLongA replaces the whole style word, so WS_CHILD and WS_VISIBLE are given again and
    // only WS_CLIPSIBLINGS is dropped.
    SetWindowLongA(lower, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    paint(lower, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(picture(), filled) << "without the style it draws over the child";

    // The child shows no more and the style is back: nothing is cut out.
    paint(top_, GetStockObject(WHITE_BRUSH));
    SetWindowLongA(lower, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    ShowWindow(child_, SW_HIDE);
    paint(lower, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(picture(), filled);

    HDC dc = GetDC(lower);
    // Excludes the whole 20 x 12 area of the window, the strongest case: if the exclusion outlived
    // this DC, the paint below would leave no black.
    EXPECT_EQ(ExcludeClipRect(dc, 0, 0, 20, 12), NULLREGION);
    ReleaseDC(lower, dc);
    paint(top_, GetStockObject(WHITE_BRUSH));
    paint(lower, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(picture(), filled) << "a new DC of the window draws everywhere again";
}

// ---- Threads -------------------------------------------------------------------------------------

// Objects are created, selected, drawn with and deleted on several threads at once, sharing the
// stock objects and the system font.
TEST(GdiThreads, ObjectsFromSeveralThreadsStayConsistent)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    // The threads only count what went wrong. The count is checked once, after they have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while threads run. The
        // counter is captured by reference, which holds because the joins below come before it
        // goes out of scope.
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                MemoryCanvas canvas(8, 8, kBlack);
                // Differs for each thread and round, so a brush mixed up with another thread's
                // shows as a wrong colour. The values fit in a byte: t * 40 reaches 200 and round
                // reaches 39.
                const COLORREF color = RGB(t * 40, round, 200);
                HBRUSH brush = CreateSolidBrush(color);
                const RECT r{1, 1, 5, 5};
                HGDIOBJ old = SelectObject(canvas.dc(), brush);
                // The 4 x 4 block starts at (1, 1), so (4, 4) is its last pixel and (5, 5) the
                // first one diagonally beyond it, which must still be black.
                if (!PatBlt(canvas.dc(), r.left, r.top, 4, 4, PATCOPY) ||
                    GetPixel(canvas.dc(), 4, 4) != color || GetPixel(canvas.dc(), 5, 5) != kBlack) {
                    ++failures;
                }
                SIZE size{};
                if (!GetTextExtentPoint32A(canvas.dc(), "Tactline", 8, &size) || size.cx <= 0) {
                    ++failures;
                }
                RECT text{0, 0, 8, 8};
                // Drawn after the pixel checks, since the text may cover the pixels they read. The
                // result is not examined; the call is there to use the shared font from several
                // threads at once.
                DrawTextA(canvas.dc(), "Wg", -1, &text, DT_NOCLIP);
                // The old brush goes back first, otherwise DeleteObject would refuse and count as
                // a failure.
                SelectObject(canvas.dc(), old);
                if (!DeleteObject(brush)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // Each thread must be joined before the vector is destroyed, because destroying a joinable
        // std::thread ends the program.
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
