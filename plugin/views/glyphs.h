// The keyed glyph copy the views draw their thumbs, handles and marks with.
#pragma once

#include <cstdint>

#include "sdk/win32.h"

// Glyph modes: 0 to 3 recolour black to that track's colour, 4 copies, 5 turns black white.
inline constexpr int32_t kGlyphCopy = 4;
inline constexpr int32_t kGlyphDisabled = 5;

// The olive background of the small bitmaps, never drawn.
inline constexpr COLORREF kGlyphKeyColour = RGB(128, 128, 0);

// Copies a bitmap onto a surface with its top-left corner at (x, y), pixel by pixel (columns
// outer, rows inner), skipping the key colour. Mode 4 copies every other pixel unchanged; mode 5
// draws black pixels white; modes 0 to 3 draw black pixels in that track's colour, in the column
// "Show Keyframe Out" chooses. Any other mode draws nothing.
void DrawGlyph(HBITMAP bitmap, HDC surface, int32_t x, int32_t y, int32_t mode);
