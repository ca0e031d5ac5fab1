// Text: CreateFontA, DrawTextA and GetTextExtentPoint32A over the monochrome glyphs of FontFace.
//
// A line is one cell high (the font's ascent + descent); its baseline lies `ascent` below its top.
// Text is ANSI (Windows-1252). Control characters have no width and no ink, except that a tab
// advances to the next multiple of eight average character widths under DT_EXPANDTABS. Without
// DT_SINGLELINE, "\r\n", "\n" and "\r" end a line; a line break at the very end adds no empty
// line. DT_WORDBREAK breaks at spaces (the spaces at a break are dropped) and, for a word longer
// than the line, between the characters that fit and the rest; a line always keeps at least one
// character. Unless DT_NOPREFIX, "&&" draws "&" and "&x" draws an underlined "x". Empty text (count
// 0) draws nothing and returns 0. Font underline, strike-out, escapement and orientation are not
// drawn.
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "winlite/gdi_internal.h"
#include "winlite/winlite.h"

namespace winlite::detail {
namespace {

// One laid-out line as a half-open range [begin, end) of indices into PreparedText::chars, not
// into the caller's text, with its width in pixels. Characters dropped at a break belong to no
// line, so neither the width nor the background covers them.
struct TextLine {
    size_t begin = 0;
    size_t end = 0;
    int64_t width = 0;
};

// The characters that are drawn after prefix processing, each with its underline mark.
struct PreparedText {
    // Both members grow together, so underlined[i] always belongs to chars[i]. Drawing indexes
    // them with the same i.
    std::string chars;
    std::vector<uint8_t> underlined;
};

// Strips the prefixes before anything is measured, so that line breaking and widths see only
// characters that are drawn. "A&&B &C" becomes "A&B C" with only the last mark set. With prefixes
// off, each '&' is copied like any other character.
PreparedText Prepare(std::string_view text, bool prefixes)
{
    PreparedText out;
    bool underlineNext = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (prefixes && c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out.chars += '&';
                out.underlined.push_back(underlineNext ? 1 : 0);
                underlineNext = false;
                ++i;
            } else {
                // The mark waits for the next character copied, whatever that is.
                underlineNext = true;  // a lone '&' at the end simply disappears
            }
            continue;
        }
        out.chars += c;
        out.underlined.push_back(underlineNext ? 1 : 0);
        underlineNext = false;
    }
    return out;
}

// Gives character advances to both layout and drawing, so that the pen ends exactly where the
// measured width says. The font is borrowed and must outlive the Measurer.
class Measurer {
public:
    Measurer(FontFace& font, bool expandTabs) : font_(font), expandTabs_(expandTabs) {}

    // The advance of `c` drawn at `x` pixels from the start of its line.
    int64_t Advance(unsigned char c, int64_t x) const
    {
        if (c == '\t' && expandTabs_) {
            const int64_t stop = 8 * int64_t{font_.AverageWidth()};
            // With an average width of 7 the stops lie 56 pixels apart: a tab at x = 60 advances
            // 52, to 112, and one exactly on a stop at 56 advances the full 56. The double
            // remainder keeps the result positive for a negative x too.
            return stop - (x % stop + stop) % stop;
        }
        return font_.GlyphOf(c).advance;
    }

    // The running x is passed to each Advance because a tab's width depends on where it starts.
    // For the same reason a part of a line can't be measured by subtracting widths: `begin` has to
    // be the start of the line.
    int64_t Width(std::string_view chars, size_t begin, size_t end) const
    {
        int64_t x = 0;
        for (size_t i = begin; i < end; ++i) {
            x += Advance(static_cast<unsigned char>(chars[i]), x);
        }
        return x;
    }

private:
    FontFace& font_;
    bool expandTabs_;
};

// Appends the lines of chars[begin, end), a stretch without line breaks. An empty stretch still
// adds one empty line, which is how blank lines in the middle of a text keep their height. When
// wrapping, it scans greedily and breaks at the first character that is not a space and passes
// maxWidth.
void BreakParagraph(const Measurer& measure, std::string_view chars, size_t begin, size_t end,
                    bool wrap, int64_t maxWidth, std::vector<TextLine>& lines)
{
    if (!wrap) {
        lines.push_back({begin, end, measure.Width(chars, begin, end)});
        return;
    }
    constexpr size_t kNone = std::string_view::npos;
    size_t pos = begin;
    for (;;) {
        const size_t lineStart = pos;
        size_t spacesFrom = kNone;  // the latest run of spaces: where a break can drop it
        size_t spacesTo = kNone;
        int64_t x = 0;
        size_t i = lineStart;
        bool broken = false;
        while (i < end) {
            const auto c = static_cast<unsigned char>(chars[i]);
            const int64_t advance = measure.Advance(c, x);
            // A space never causes a break, even past maxWidth. At 10 pixels a character and a
            // maxWidth of 50, "ab cd efg" runs on over the second space, breaks at 'e' and gives
            // "ab cd" and "efg".
            if (c == ' ') {
                if (i == lineStart || chars[i - 1] != ' ') {
                    spacesFrom = i;
                }
                // A run of several spaces keeps its first start while its end moves on, so a break
                // drops the whole run.
                spacesTo = i + 1;
            } else if (x + advance > maxWidth && i > lineStart) {
                size_t lineEnd = i;  // a word longer than the line breaks where it must
                size_t next = i;
                // A run that begins the line is no place to break, since it would leave an empty
                // line. The line then breaks in front of the character that did not fit.
                if (spacesFrom != kNone && spacesFrom > lineStart) {
                    lineEnd = spacesFrom;
                    next = spacesTo;
                }
                // The width is measured again because x already includes the dropped spaces and
                // any part of the word that moves to the next line.
                lines.push_back({lineStart, lineEnd, measure.Width(chars, lineStart, lineEnd)});
                pos = next;
                while (pos < end && chars[pos] == ' ') {
                    ++pos;
                }
                broken = true;
                break;
            }
            x += advance;
            ++i;
        }
        if (!broken) {
            // The rest fits. Spaces at its end are kept and count in the width, unlike those at a
            // break.
            lines.push_back({lineStart, end, measure.Width(chars, lineStart, end)});
            return;
        }
        if (pos >= end) {
            return;
        }
    }
}

// Splits at the line breaks and hands each stretch to BreakParagraph. With DT_SINGLELINE the whole
// text is one line, and DT_WORDBREAK has no effect.
std::vector<TextLine> BreakLines(const Measurer& measure, std::string_view chars, UINT format,
                                 int64_t maxWidth)
{
    std::vector<TextLine> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back({0, chars.size(), measure.Width(chars, 0, chars.size())});
        return lines;
    }
    const bool wrap = (format & DT_WORDBREAK) != 0;
    size_t start = 0;
    size_t i = 0;
    while (i < chars.size()) {
        if (chars[i] == '\r' || chars[i] == '\n') {
            BreakParagraph(measure, chars, start, i, wrap, maxWidth, lines);
            // "\r\n" counts as one break, but "\n\r" as two.
            i += (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // "a\r\nb\r\n" ends with start at the size, so it stays at two lines. The test for no lines
    // covers a text that prefix processing left empty, such as "&": it still gets one line, so
    // callers always have at least one.
    if (start < chars.size() || lines.empty()) {
        BreakParagraph(measure, chars, start, chars.size(), wrap, maxWidth, lines);
    }
    return lines;
}

// Draws the set pixels of one glyph and leaves the others as they are. `clip` is in DC
// coordinates, like penX and baseline, and is applied on top of the canvas's own clip.
void BlitGlyph(const Canvas& canvas, const Box& clip, const Glyph& glyph, int64_t penX,
               int64_t baseline, COLORREF color)
{
    if (glyph.ink.empty()) {
        return;
    }
    // glyph.top counts upwards from the baseline to the first row. With a baseline of 30, a top of
    // 9 and 9 rows, the glyph covers rows 21 to 29.
    const Box at{penX + glyph.left, baseline - glyph.top, penX + glyph.left + glyph.width,
                 baseline - glyph.top + glyph.rows};
    const Box s = canvas.ToSurface(at.Intersect(clip));
    // The glyph's unclipped corner on the surface. The ink is indexed from here and not from s, so
    // a glyph cut off at the left or top still shows the right part.
    const int64_t left = at.left + canvas.originX;
    const int64_t top = at.top + canvas.originY;
    for (int64_t y = s.top; y < s.bottom; ++y) {
        const uint8_t* ink = &glyph.ink[static_cast<size_t>((y - top) * glyph.width)];
        for (int64_t x = s.left; x < s.right; ++x) {
            if (ink[x - left] != 0) {
                canvas.At(x, y) = color & 0x00FFFFFF;
            }
        }
    }
}

// Layout adds up in 64 bits, and a result too large for a LONG sticks at the limit instead of
// wrapping.
LONG ClampToLong(int64_t v)
{
    return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace
}  // namespace winlite::detail

// Returns an empty string when the handle finds no object, or one that is not a font or has no
// face. `object` must stay in scope while `data` is used, since `data` points into it.
std::string winlite::FontFilePath(HFONT font)
{
    const std::shared_ptr<detail::GdiObject> object = detail::FindObject(font);
    const auto* data = object ? std::get_if<detail::FontData>(&object->data) : nullptr;
    return data != nullptr && data->face ? data->face->FilePath() : std::string();
}

extern "C" {

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName)
{
    winlite::detail::FontRequest request;
    request.height = height;
    // INT_MIN has no positive counterpart in an int, so negating it would overflow.
    request.width = width == INT_MIN ? INT_MAX : (width < 0 ? -width : width);
    request.weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
    request.italic = italic != 0;
    if (faceName != nullptr) {
        // strnlen stops after 31 characters, so a longer name is cut without looking for its end.
        request.faceName.assign(faceName, strnlen(faceName, 31));  // Win32 keeps 31 characters
    }
    std::string error;
    std::shared_ptr<winlite::detail::FontFace> face =
        winlite::detail::FontFace::Open(request, error);
    // The error text is dropped: the caller learns of the failure only through the null handle.
    if (!face) {
        return nullptr;
    }
    return winlite::detail::AddObject(winlite::detail::FontData{std::move(face)});
}

// Measures the text as a single line: '&' counts as a character, tabs are not expanded and line
// breaks do not add height. A null text is accepted when count is 0, and the height is then still
// one line.
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    winlite::detail::Canvas canvas;
    if (size == nullptr || count < 0 || (text == nullptr && count > 0) ||
        !winlite::detail::ResolveCanvas(hdc, canvas)) {
        return FALSE;
    }
    if (!canvas.font) {
        size->cx = size->cy = 0;
        return TRUE;
    }
    const winlite::detail::Measurer measure(*canvas.font, false);
    const std::string_view chars(text != nullptr ? text : "", static_cast<size_t>(count));
    size->cx = winlite::detail::ClampToLong(measure.Width(chars, 0, chars.size()));
    size->cy = canvas.font->Height();
    return TRUE;
}

// Prepares, breaks and measures the text once, then either reports the size (DT_CALCRECT) or
// draws. The layout is finished before the clip boxes are visited, so every box shows the same
// lines.
int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    using winlite::detail::Box;
    winlite::detail::Canvas canvas;
    if (text == nullptr || rect == nullptr || !winlite::detail::ResolveCanvas(hdc, canvas)) {
        return 0;
    }
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    if (length == 0 || !canvas.font) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    winlite::detail::FontFace& font = *canvas.font;
    const winlite::detail::PreparedText prepared =
        winlite::detail::Prepare(std::string_view(text, length), (format & DT_NOPREFIX) == 0);
    const winlite::detail::Measurer measure(font, (format & DT_EXPANDTABS) != 0);
    const Box area = winlite::detail::BoxOf(*rect);
    const std::vector<winlite::detail::TextLine> lines =
        winlite::detail::BreakLines(measure, prepared.chars, format, area.right - area.left);

    const int64_t lineHeight = font.Height();
    const int64_t total = lineHeight * static_cast<int64_t>(lines.size());
    // Only right and bottom change, and nothing is drawn. The rectangle's width on entry has
    // already served as the wrapping limit, so a caller has to set it before asking for the size.
    if (format & DT_CALCRECT) {
        int64_t widest = 0;
        for (const auto& line : lines) {
            widest = std::max(widest, line.width);
        }
        rect->right = winlite::detail::ClampToLong(area.left + widest);
        rect->bottom = winlite::detail::ClampToLong(area.top + total);
        return static_cast<int>(std::min<int64_t>(total, INT_MAX));
    }

    int64_t top = area.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            // In a rectangle 50 high, a line of 16 starts 17 below the top. A line taller than the
            // rectangle gets a negative offset and sticks out at both ends. DT_VCENTER wins when
            // DT_BOTTOM is set as well.
            top = area.top + (area.bottom - area.top - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            top = area.bottom - lineHeight;
        }
    }
    // Larger than any 32-bit coordinate, so it cuts nothing off, yet small enough that adding an
    // origin can't overflow 64 bits.
    constexpr int64_t kFar = int64_t{1} << 40;
    const Box clip = (format & DT_NOCLIP) ? Box{-kFar, -kFar, kFar, kFar} : area;
    winlite::detail::ForEachClipBox(canvas, [&] {
        for (size_t k = 0; k < lines.size(); ++k) {
            const winlite::detail::TextLine& line = lines[k];
            const int64_t lineTop = top + lineHeight * static_cast<int64_t>(k);
            int64_t left = area.left;
            if (format & DT_CENTER) {
                left = area.left + (area.right - area.left - line.width) / 2;
            } else if (format & DT_RIGHT) {
                left = area.right - line.width;
            }
            // The background has to go down before the line's glyphs, or it would cover them. It
            // spans the line's own width, not the whole rectangle.
            if (canvas.bkMode == OPAQUE) {
                winlite::detail::FillBox(
                    canvas, Box{left, lineTop, left + line.width, lineTop + lineHeight}.Intersect(clip),
                    canvas.bkColor);
            }
            const int64_t baseline = lineTop + font.Ascent();
            int64_t pen = left;
            for (size_t i = line.begin; i < line.end; ++i) {
                const auto c = static_cast<unsigned char>(prepared.chars[i]);
                // The position is taken from the line's start, as in Measurer::Width, so tabs in
                // centred or right-aligned lines get the widths they were measured with.
                const int64_t advance = measure.Advance(c, pen - left);
                winlite::detail::BlitGlyph(canvas, clip, font.GlyphOf(c), pen, baseline,
                                           canvas.textColor);
                // The underline is one pixel high, in the second row below the baseline edge, and
                // spans the character's whole advance, so it also shows under a character without
                // ink.
                if (prepared.underlined[i] != 0) {
                    winlite::detail::FillBox(
                        canvas, Box{pen, baseline + 1, pen + advance, baseline + 2}.Intersect(clip),
                        canvas.textColor);
                }
                pen += advance;
            }
        }
    });
    // The distance from the rectangle's top to the bottom of the last line, so the vertical offset
    // counts: the line of 16 centred in a height of 50 returns 33.
    const int64_t drawnBottom = top - area.top + total;
    return static_cast<int>(std::clamp<int64_t>(drawnBottom, INT_MIN, INT_MAX));
}

}  // extern "C"
