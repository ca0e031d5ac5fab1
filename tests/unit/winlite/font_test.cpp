// Fonts and text: face resolution, sizes, DrawTextA's layout, clipping and modes, determinism.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/win32.h"
#include "tests/unit/winlite/gdi_test_support.h"
#include "winlite/winlite.h"

namespace {

using gdi_test::kBlack;
using gdi_test::kWhite;
using gdi_test::MemoryCanvas;

// Red and green differ from the black ink and the white canvas, so untouched canvas, filled
// background and ink can be counted apart.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Hands height and width straight to CreateFontA: a positive height asks for the cell, a negative
// one for the em and 0 for the default; width 0 keeps the face's own proportions. The caller owns
// the handle and must take it out of every DC before deleting it.
HFONT MakeFont(int height, int width, int weight, const char* face, DWORD italic = 0,
               DWORD quality = PROOF_QUALITY)
{
    // Escapement and orientation are 0, so text runs level. Underline and strikeout are 0 too, so
    // an underline in a picture can only come from an ampersand prefix.
    return CreateFontA(height, width, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEVICE_PRECIS,
                       CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, face);
}

// The views' font: "Arial", cell height 10, average width 5, weight 450.
HFONT ViewFont() { return MakeFont(10, 5, 450, "Arial"); }

// Keeps what follows the last slash, so expectations name a font file and not its directory: in
// "fonts/A.ttf" the slash is at 5 and substr(6) gives "A.ttf". A path without a slash comes back
// whole.
std::string FileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Measures with the font selected in the DC at that moment, so a result is valid for that font
// only.
SIZE Extent(HDC dc, const char* text)
{
    SIZE size{};
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size));
    return size;
}

// A white canvas with the view font selected, black text, opaque white background.
class GdiText : public ::testing::Test {
protected:
    // Two tests depend on this size: the prefix test splits a pixel index with 120, and the opaque
    // test counts 120 * 40 pixels.
    GdiText() : canvas_(120, 40)
    {
        font_ = ViewFont();
        previous_ = SelectObject(canvas_.dc(), font_);
    }
    ~GdiText() override
    {
        // The order matters: a selected font refuses deletion, so the original goes back first.
        // canvas_ is destroyed after this body, so its DC is still alive here.
        SelectObject(canvas_.dc(), previous_);
        DeleteObject(font_);
    }

    HDC dc() const { return canvas_.dc(); }
    // rect is a copy, so whatever DT_CALCRECT writes into it is lost. Tests that read the measured
    // rectangle call DrawTextA themselves.
    int Draw(const char* text, RECT rect, UINT format)
    {
        return DrawTextA(dc(), text, -1, &rect, format);
    }

    MemoryCanvas canvas_;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// ---- Resolution and sizes ------------------------------------------------------------------------

TEST(GdiFontResolution, FaceNamesResolveThroughFontconfig)
{
    struct Case {
        const char* face;
        int weight;
        DWORD italic;
        const char* file;
    };
    // Weights 400 and 450 share the regular file, and 600 and 700 share the bold one. Italic is
    // chosen independently of weight, which the last row checks by asking for both.
    const Case cases[] = {
        {"Arial", 450, 0, "LiberationSans-Regular.ttf"},
        {"Arial", FW_NORMAL, 0, "LiberationSans-Regular.ttf"},
        {"Arial", FW_SEMIBOLD, 0, "LiberationSans-Bold.ttf"},  // bold from 600 up
        {"Arial", FW_BOLD, 0, "LiberationSans-Bold.ttf"},
        {"Arial", FW_NORMAL, 1, "LiberationSans-Italic.ttf"},
        {"Liberation Sans", FW_BOLD, 1, "LiberationSans-BoldItalic.ttf"},
    };
    for (const Case& c : cases) {
        HFONT font = MakeFont(10, 5, c.weight, c.face, c.italic);
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_EQ(FileName(winlite::FontFilePath(font)), c.file) << c.face << " " << c.weight;
        EXPECT_TRUE(DeleteObject(font));
        // font still holds the old handle value here. A deleted font must be answered like
        // something that is not a font, with an empty path.
        EXPECT_EQ(winlite::FontFilePath(font), "");
    }

    // Unknown and missing names fall back to fontconfig's default sans.
    HFONT sans = MakeFont(0, 0, FW_NORMAL, "sans-serif");
    HFONT unknown = MakeFont(0, 0, FW_NORMAL, "No Such Face Anywhere");
    HFONT unnamed = MakeFont(0, 0, FW_NORMAL, nullptr);
    ASSERT_NE(unknown, nullptr);
    ASSERT_NE(unnamed, nullptr);
    // Without this check, empty paths would compare equal below and the fallback would seem to
    // work.
    EXPECT_FALSE(winlite::FontFilePath(sans).empty());
    // Comparing with the path of "sans-serif" keeps the test independent of the default font
    // chosen on the machine.
    EXPECT_EQ(winlite::FontFilePath(unknown), winlite::FontFilePath(sans));
    EXPECT_EQ(winlite::FontFilePath(unnamed), winlite::FontFilePath(sans));
    DeleteObject(sans);
    DeleteObject(unknown);
    DeleteObject(unnamed);

    // The system font is Liberation Sans; anything that is not a font has no file.
    EXPECT_EQ(FileName(winlite::FontFilePath(GetStockObject(SYSTEM_FONT))),
              "LiberationSans-Regular.ttf");
    EXPECT_EQ(winlite::FontFilePath(GetStockObject(WHITE_BRUSH)), "");
    EXPECT_EQ(winlite::FontFilePath(nullptr), "");
}

TEST(GdiFontSize, HeightIsTheCellAndWidthScalesHorizontally)
{
    MemoryCanvas canvas(4, 4);
    HGDIOBJ original = GetCurrentObject(canvas.dc(), OBJ_FONT);
    const auto measure = [&](int height, int width, const char* text) {
        HFONT font = MakeFont(height, width, FW_NORMAL, "Arial");
        SelectObject(canvas.dc(), font);
        const SIZE size = Extent(canvas.dc(), text);
        SelectObject(canvas.dc(), original);
        DeleteObject(font);
        return size;
    };
    // A positive height picks the whole em whose cell comes nearest without exceeding it by a
    // rounding, and the cell is that em's rounded ascent plus rounded descent: the cells Wine gives
    // Liberation Sans (8 and 13 are a 7- and a 12-pixel em, whose cells are 7 and 14).
    const struct {
        int height;
        LONG cell;
    } cells[] = {{8, 7}, {10, 10}, {13, 14}, {20, 20}, {32, 32}, {-20, 22}, {-11, 12}, {0, 16}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(measure(c.height, 0, "Wg").cy, c.cell);
        EXPECT_EQ(measure(c.height, 7, "Wg").cy, c.cell);  // the width leaves the height alone
    }
    EXPECT_EQ(measure(0, 0, "Wg").cx, measure(16, 0, "Wg").cx);  // 0 is a 16-pixel cell

    // The average width of lowercase text follows the requested width.
    const char* lower = "the quick brown fox jumps over the lazy dog";
    const LONG w5 = measure(10, 5, lower).cx;
    const LONG w10 = measure(10, 10, lower).cx;
    const LONG natural = measure(10, 0, lower).cx;
    const double perChar5 = double(w5) / double(std::strlen(lower));
    EXPECT_GT(perChar5, 4.0);
    EXPECT_LT(perChar5, 6.0);
    EXPECT_GT(w10, w5 * 17 / 10);
    EXPECT_LT(w10, w5 * 23 / 10);
    EXPECT_LT(natural, w5);  // a 10-pixel cell is narrower than 5 on average by itself

    // The extent of a string is the sum of its parts.
    HFONT view = ViewFont();
    SelectObject(canvas.dc(), view);
    EXPECT_EQ(Extent(canvas.dc(), "Tact").cx + Extent(canvas.dc(), "line").cx,
              Extent(canvas.dc(), "Tactline").cx);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc(), "Tactline", 4, &size));
    EXPECT_EQ(size.cx, Extent(canvas.dc(), "Tact").cx);
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc(), "", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc(), "x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc(), "x", 1, nullptr));
    SelectObject(canvas.dc(), original);
    DeleteObject(view);
}

TEST(GdiFontObjects, SelectedFontCannotBeDeleted)
{
    MemoryCanvas canvas(4, 4);
    HFONT font = ViewFont();
    HGDIOBJ previous = SelectObject(canvas.dc(), font);
    // A new memory DC holds the system font, so the first selection hands that back.
    EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);
    // The refused deletion must leave the font intact: the DC still returns it on the next line,
    // and only then can it be deleted.
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(canvas.dc(), previous), font);
    EXPECT_TRUE(DeleteObject(font));
    // From here on the handle is dead, so selecting it gives null and asking for its size gives 0.
    EXPECT_EQ(SelectObject(canvas.dc(), font), nullptr);
    EXPECT_EQ(GetObjectA(font, 0, nullptr), 0);
}

// ---- DrawTextA -----------------------------------------------------------------------------------

struct AlignCase {
    // Also becomes the test's name once its blanks are replaced, so it must be unique and hold
    // only letters, digits and blanks.
    const char* name;
    UINT format;
    // Where the ink must lie in the rectangle (10, 4, 110, 36), which is 100 x 32.
    enum { Left, Centre, Right } horizontal;
    // Both enums state the expected result and not the request: the last case asks for DT_BOTTOM
    // and expects Top.
    enum { Top, Middle, Bottom } vertical;
};

// GoogleTest finds this overload by argument type and prints the name instead of the bytes of the
// struct.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

// DT_LEFT and DT_TOP are zero, so a row that names no vertical flag still asks for the top, and
// one without a horizontal flag for the left.
const AlignCase kAlignments[] = {
    {"left top", DT_LEFT | DT_TOP | DT_SINGLELINE, AlignCase::Left, AlignCase::Top},
    {"centre top", DT_CENTER | DT_SINGLELINE, AlignCase::Centre, AlignCase::Top},
    {"right top", DT_RIGHT | DT_SINGLELINE, AlignCase::Right, AlignCase::Top},
    {"left middle", DT_VCENTER | DT_SINGLELINE, AlignCase::Left, AlignCase::Middle},
    {"centre middle", DT_CENTER | DT_VCENTER | DT_SINGLELINE, AlignCase::Centre,
     AlignCase::Middle},
    {"right bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, AlignCase::Right, AlignCase::Bottom},
    // Vertical placement needs DT_SINGLELINE.
    {"bottom without single line", DT_BOTTOM, AlignCase::Left, AlignCase::Top},
};

// GdiText already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GdiDrawTextAlign : public GdiText, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(GdiDrawTextAlign, PutsTheInkWhereTheFormatSays)
{
    const AlignCase& c = GetParam();
    const RECT area{10, 4, 110, 36};
    const int returned = Draw("Tactline", area, c.format);
    const RECT ink = canvas_.BoundsOf(kBlack);
    // The bounds of a colour that does not occur are empty, and the edge checks below would then
    // mean nothing.
    ASSERT_LT(ink.left, ink.right) << "nothing was drawn";
    const LONG width = Extent(dc(), "Tactline").cx;

    switch (c.horizontal) {
    case AlignCase::Left:
        EXPECT_GE(ink.left, 10);
        EXPECT_LE(ink.left, 12);
        break;
    case AlignCase::Centre:
        // The middle of 10 and 110 is 60. The ink may miss it by 2 pixels, since side bearings and
        // rounding shift it within the text box.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 60.0, 2.0);
        break;
    case AlignCase::Right:
        EXPECT_LE(ink.right, 110);
        EXPECT_GE(ink.right, 108);
        break;
    }
    EXPECT_LE(ink.right - ink.left, width + 1);
    // Top of the 10-pixel text box in an area from 4 to 36: the middle case gives 4 + 22 / 2 = 15,
    // the bottom case 36 - 10 = 26.
    int boxTop = 4;
    switch (c.vertical) {
    case AlignCase::Top: boxTop = 4; break;
    case AlignCase::Middle: boxTop = 4 + (32 - 10) / 2; break;
    case AlignCase::Bottom: boxTop = 36 - 10; break;
    }
    EXPECT_GE(ink.top, boxTop);
    EXPECT_LE(ink.bottom, boxTop + 10);
    // Top returns 10, middle 15 - 4 + 10 = 21 and bottom 26 - 4 + 10 = 32, the full height of the
    // area.
    EXPECT_EQ(returned, boxTop - 4 + 10);  // the offset from the top to the bottom of the text
}

INSTANTIATE_TEST_SUITE_P(Formats, GdiDrawTextAlign, ::testing::ValuesIn(kAlignments),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "left top" becomes "left_top".
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

TEST_F(GdiText, WordBreakPutsTheNextWordsOnLinesBelow)
{
    const LONG whole = Extent(dc(), "alpha beta").cx;
    const LONG first = Extent(dc(), "alpha").cx;
    // One pixel too narrow for both words: "beta" goes to the second line.
    RECT measured{5, 2, 5 + whole - 1, 2};
    EXPECT_EQ(DrawTextA(dc(), "alpha beta", -1, &measured, DT_WORDBREAK | DT_CALCRECT), 20);
    // The right edge shrinks to the widest line, "alpha", without the blank at the break. The
    // bottom is the top plus two lines: 2 + 20 = 22.
    EXPECT_EQ(measured.right, 5 + first);
    EXPECT_EQ(measured.bottom, 22);
    // One pixel more is enough for both words, so text exactly as wide as the rectangle does not
    // break.
    RECT wide{5, 2, 5 + whole, 2};
    EXPECT_EQ(DrawTextA(dc(), "alpha beta", -1, &wide, DT_WORDBREAK | DT_CALCRECT), 10);

    EXPECT_EQ(Draw("alpha beta", RECT{5, 2, 5 + whole - 1, 40}, DT_WORDBREAK), 20);
    const RECT ink = canvas_.BoundsOf(kBlack);
    EXPECT_GE(ink.top, 2);
    EXPECT_GT(ink.bottom, 12);  // the second line's ink lies below the first line's box
    EXPECT_LE(ink.bottom, 22);
    EXPECT_LE(ink.right, 5 + first + 1);

    // Without DT_WORDBREAK the text stays on one line and is clipped.
    canvas_.Fill(kWhite);
    EXPECT_EQ(Draw("alpha beta", RECT{5, 2, 5 + whole - 1, 40}, 0), 10);
    EXPECT_LE(canvas_.BoundsOf(kBlack).bottom, 12);

    // Line breaks in the text start new lines with or without DT_WORDBREAK; a final one does
    // not add a line.
    RECT lines{0, 0, 100, 0};
    // "\n", "\r\n" and a lone "\r" each count as one break, so three lines make 30. Taking "\r\n"
    // as two would give 40.
    EXPECT_EQ(DrawTextA(dc(), "one\ntwo\r\nthree\r", -1, &lines, DT_CALCRECT), 30);
    EXPECT_EQ(lines.right, Extent(dc(), "three").cx);
    RECT blank{0, 0, 100, 0};
    // The empty line between two breaks keeps its full height, so this is three lines as well.
    EXPECT_EQ(DrawTextA(dc(), "one\n\ntwo", -1, &blank, DT_CALCRECT), 30);
}

TEST_F(GdiText, AWordLongerThanTheLineBreaksWhereItMust)
{
    const char* word = "abcdefghijklmnopqrstuvwxyz";
    RECT measured{0, 0, 30, 0};
    const int height = DrawTextA(dc(), word, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
    // At about 5 pixels a letter, 26 letters take some 130 pixels and need more than four lines of
    // 30. The exact breaks depend on the glyphs, so only four lines are demanded.
    EXPECT_GE(height, 40);
    EXPECT_LE(measured.right, 30);
    // Broken, not clipped: even without clipping nothing passes the right edge.
    EXPECT_EQ(Draw(word, RECT{0, 0, 30, 40}, DT_WORDBREAK | DT_NOCLIP), height);
    EXPECT_LE(canvas_.BoundsOf(kBlack).right, 31);
    // A line keeps at least one character even when none fits.
    RECT narrow{0, 0, 1, 0};
    // No letter fits into 1 pixel, so each gets its own line: 3 * 10 = 30. Without this rule a
    // line could take nothing and the breaking would never advance.
    EXPECT_EQ(DrawTextA(dc(), "abc", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 30);
}

TEST_F(GdiText, ClipsToTheRectangleUnlessNoClip)
{
    // 20 pixels wide and 6 high, less than the text's width and its 10-pixel cell, so both the
    // right and the bottom edge must clip.
    const RECT small{20, 10, 40, 16};
    Draw("Tactline Tactline", small, DT_SINGLELINE);
    const RECT clipped = canvas_.BoundsOf(kBlack);
    EXPECT_GE(clipped.left, 20);
    EXPECT_GE(clipped.top, 10);
    EXPECT_LE(clipped.right, 40);
    EXPECT_LE(clipped.bottom, 16);
    EXPECT_GT(canvas_.Count(kBlack), 0);

    canvas_.Fill(kWhite);
    Draw("Tactline Tactline", small, DT_SINGLELINE | DT_NOCLIP);
    const RECT free = canvas_.BoundsOf(kBlack);
    EXPECT_GT(free.right, 60);
    EXPECT_GT(free.bottom, 16);
}

TEST_F(GdiText, CalcRectMeasuresAndDrawsNothing)
{
    const std::vector<COLORREF> before = canvas_.Pixels();
    // Only left and top matter as input. The 1 x 1 size is overwritten with the measured one, so
    // the bottom becomes 3 + 10 = 13, and DT_CENTER does not move the left edge.
    RECT r{7, 3, 8, 4};
    EXPECT_EQ(DrawTextA(dc(), "Tactline", -1, &r, DT_CALCRECT | DT_CENTER | DT_SINGLELINE), 10);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 7 + Extent(dc(), "Tactline").cx);
    EXPECT_EQ(r.bottom, 13);
    EXPECT_EQ(canvas_.Pixels(), before);

    // Tabs are stops of eight average widths (5 pixels here) with DT_EXPANDTABS, else nothing.
    RECT tabbed{0, 0, 100, 0};
    DrawTextA(dc(), "a\tb", -1, &tabbed, DT_CALCRECT | DT_EXPANDTABS);
    // "a" ends before the first stop at 8 * 5 = 40, so "b" starts exactly there.
    EXPECT_EQ(tabbed.right, 40 + Extent(dc(), "b").cx);
    RECT untabbed{0, 0, 100, 0};
    DrawTextA(dc(), "a\tb", -1, &untabbed, DT_CALCRECT);
    EXPECT_EQ(untabbed.right, Extent(dc(), "ab").cx);

    // Empty text collapses the rectangle onto its top left corner.
    RECT empty{7, 3, 50, 50};
    EXPECT_EQ(DrawTextA(dc(), "", -1, &empty, DT_CALCRECT), 0);
    EXPECT_EQ(empty.right, 7);
    EXPECT_EQ(empty.bottom, 3);
    EXPECT_EQ(DrawTextA(dc(), nullptr, 3, &empty, 0), 0);
    EXPECT_EQ(DrawTextA(dc(), "x", 1, nullptr, 0), 0);
}

TEST_F(GdiText, CountLimitsTheTextAndMinusOneMeansTerminated)
{
    RECT a{0, 0, 120, 40};
    RECT b{0, 0, 120, 40};
    RECT c{0, 0, 120, 40};
    DrawTextA(dc(), "Hello", 2, &a, DT_CALCRECT);
    DrawTextA(dc(), "He", -1, &b, DT_CALCRECT);
    DrawTextA(dc(), "Hello", -1, &c, DT_CALCRECT);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(c.right, Extent(dc(), "Hello").cx);

    // The measuring call above shrank a to the box of "He", while Draw below gets the whole
    // canvas. The pictures agree only if no ink leaves that box.
    DrawTextA(dc(), "Hello", 2, &a, 0);
    const std::vector<COLORREF> partial = canvas_.Pixels();
    canvas_.Fill(kWhite);
    Draw("He", RECT{0, 0, 120, 40}, 0);
    EXPECT_EQ(canvas_.Pixels(), partial);
}

TEST_F(GdiText, PrefixesDrawOneAmpersandAndUnderlineTheNextCharacter)
{
    // The rectangle starts at 0, so its measured right edge is the width itself.
    const auto width = [&](const char* text, UINT format) {
        RECT r{0, 0, 200, 0};
        DrawTextA(dc(), text, -1, &r, format | DT_CALCRECT | DT_SINGLELINE);
        return r.right;
    };
    EXPECT_EQ(width("&File", 0), Extent(dc(), "File").cx);
    EXPECT_EQ(width("a&&b", 0), Extent(dc(), "a&b").cx);
    EXPECT_EQ(width("&File", DT_NOPREFIX), Extent(dc(), "&File").cx);
    // A trailing ampersand has no character to underline and simply disappears.
    EXPECT_EQ(width("File&", 0), Extent(dc(), "File").cx);

    // "&File" draws "File" with one underlined character: the pictures differ in one row only,
    // below the "F", where the prefixed one has more ink.
    Draw("File", RECT{2, 2, 100, 20}, DT_SINGLELINE | DT_NOPREFIX);
    const std::vector<COLORREF> plain = canvas_.Pixels();
    canvas_.Fill(kWhite);
    Draw("&File", RECT{2, 2, 100, 20}, DT_SINGLELINE);
    const std::vector<COLORREF> prefixed = canvas_.Pixels();
    int differing = 0;
    int row = -1;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != prefixed[i]) {
            ++differing;
            EXPECT_EQ(prefixed[i], kBlack);
            // Pixels are stored row by row, 120 to a row: index 1450 is row 12, column 10.
            const int y = static_cast<int>(i / 120);
            const int x = static_cast<int>(i % 120);
            EXPECT_LT(x, 2 + Extent(dc(), "F").cx);
            // row is -1 until the first difference; after that every other one must lie in the
            // same row.
            EXPECT_TRUE(row == -1 || row == y);
            row = y;
        }
    }
    EXPECT_GT(differing, 0);
}

TEST_F(GdiText, OpaqueFillsTheTextBoxAndTransparentDoesNot)
{
    canvas_.Fill(kRed);
    SetBkColor(dc(), kGreen);
    Draw("Tactline", RECT{5, 5, 115, 35}, DT_SINGLELINE);
    const LONG width = Extent(dc(), "Tactline").cx;
    const RECT box = canvas_.BoundsOf(kGreen);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 5 + width);
    EXPECT_EQ(box.bottom, 15);
    // The box holds only background and ink, width times the 10-pixel cell. Blended shades at
    // glyph edges would make the sum too small.
    EXPECT_EQ(canvas_.Count(kGreen) + canvas_.Count(kBlack), width * 10);

    canvas_.Fill(kRed);
    SetBkMode(dc(), TRANSPARENT);
    Draw("Tactline", RECT{5, 5, 115, 35}, DT_SINGLELINE);
    // Green is still the background colour; transparent mode just does not use it.
    EXPECT_EQ(canvas_.Count(kGreen), 0);
    EXPECT_GT(canvas_.Count(kBlack), 0);
    EXPECT_EQ(canvas_.Count(kRed) + canvas_.Count(kBlack), 120 * 40);
}

// Monochrome glyphs: the same text gives the same pixels every time, in the text colour only,
// whatever quality the font asks for.
TEST(GdiTextRendering, IsMonochromeAndDeterministic)
{
    for (DWORD quality : {DWORD{PROOF_QUALITY}, DWORD{ANTIALIASED_QUALITY}, DWORD{DEFAULT_QUALITY}}) {
        std::vector<COLORREF> pictures[2];
        // Both pictures get a fresh canvas and a fresh font, so equality cannot come from state
        // left in a DC.
        for (auto& picture : pictures) {
            MemoryCanvas canvas(120, 20);
            HFONT font = MakeFont(10, 5, 450, "Arial", 0, quality);
            HGDIOBJ previous = SelectObject(canvas.dc(), font);
            SetTextColor(canvas.dc(), kRed);
            RECT r{1, 1, 119, 19};
            DrawTextA(canvas.dc(), "Velmora 0.123456 Wg", -1, &r, DT_SINGLELINE | DT_VCENTER);
            picture = canvas.Pixels();
            // An antialiased glyph would leave shades between red and white, and the sum would
            // fall short of 2400.
            EXPECT_EQ(canvas.Count(kRed) + canvas.Count(kWhite), 120 * 20) << quality;
            // Keeps two nearly blank pictures from passing as equal.
            EXPECT_GT(canvas.Count(kRed), 50) << quality;
            SelectObject(canvas.dc(), previous);
            DeleteObject(font);
        }
        EXPECT_EQ(pictures[0], pictures[1]) << quality;
    }
}

}  // namespace
