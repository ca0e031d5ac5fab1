// The look of the live session's own windows (the host window, message boxes, menus): the classic
// dialog colours and the dialog font, drawn with winlite's GDI.
#pragma once

#include <string>

#include "sdk/win32.h"

namespace tactline::live {

inline constexpr COLORREF kFace = RGB(212, 208, 200);
inline constexpr COLORREF kShadow = RGB(128, 128, 128);
inline constexpr COLORREF kSelection = RGB(10, 36, 106);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);

// The font of the live windows (Liberation Sans, 12 pixels em), made once.
HFONT LiveFont();

void Fill(HDC dc, const RECT& r, COLORREF colour);
void Frame(HDC dc, const RECT& r, COLORREF colour);
// A raised button with its text centred, grey when disabled.
void DrawButton(HDC dc, const RECT& r, const std::string& text, bool enabled);
// Text in the rectangle with DrawTextA's format, in the colour, with the font (the live font when
// none is given).
void DrawLabel(HDC dc, RECT r, const std::string& text, COLORREF colour, UINT format, HFONT font = nullptr);
// The width and height DrawTextA gives the text within `width` pixels (word-broken), in the font
// (the live font when none is given).
SIZE MeasureText(HWND window, const std::string& text, int width, HFONT font = nullptr);

bool Inside(const RECT& r, int x, int y);
// The client point of a mouse message's lParam.
POINT PointOf(LPARAM lParam);

}  // namespace tactline::live
