/*
 * Paints rectangles, labels and buttons for the live windows, and measures and hit-tests what they
 * show. The drawing calls delete the brushes they make and put back the font they replaced, so a
 * caller has nothing to release, but the text colour and background mode stay changed.
 */
#include "app/live/look.h"

namespace tactline::live {

HFONT LiveFont()
{
    // One font shared by every caller, so none of them may delete it.
    static HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    return font;
}

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Frame(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void DrawLabel(HDC dc, RECT r, const std::string& text, COLORREF colour, UINT format, HFONT font)
{
    HGDIOBJ old = SelectObject(dc, font ? font : LiveFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
    SelectObject(dc, old);
}

void DrawButton(HDC dc, const RECT& r, const std::string& text, bool enabled)
{
    Fill(dc, r, kFace);
    Frame(dc, r, kShadow);
    Fill(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.top + 2}, kWhite);
    Fill(dc, RECT{r.left + 1, r.top + 1, r.left + 2, r.bottom - 1}, kWhite);
    DrawLabel(dc, r, text, enabled ? kBlack : kShadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

SIZE MeasureText(HWND window, const std::string& text, int width, HFONT font)
{
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, font ? font : LiveFont());
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
    return size;
}

// The right and bottom edges count as outside, so a point where two rows meet belongs to the lower
// one only.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

POINT PointOf(LPARAM lParam)
{
    // The casts keep the sign: a low word of 0xFFFB gives -5, left of the window, not 65531.
    return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

}  // namespace tactline::live
