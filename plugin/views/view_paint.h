// Small pieces of painting that the spectrum display, the curve editors and the level meters share:
// the sunken edge, the release of a window surface, the waveform view's redraw after a change, the
// conversion of a float coordinate to a pixel and blocks of pixels set in one call.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/win32.h"

// The sunken edge around a w x h picture: grey at row and column 0, dark grey at row and column 1,
// light grey at row h - 2 and column w - 2, white at row h - 1 and column w - 1.
void DrawSunkenBorder(HDC dc, int32_t w, int32_t h);

// Releases a window surface; a failure is shown as "ERROR: Unable to release device context".
void ReleaseViewSurface(HWND window, HDC dc);

// trunc(x) as a pixel coordinate: values beyond the int32 range stay at its ends and a value that
// is not a number gives 0, so that no pixel loop ever runs away on bad data.
int32_t PixelOf(double x);

// The current channel's track colour column: 1 while "Show Keyframe Out" is checked, else 0.
int32_t TrackColourColumn();

// A COLORREF (0x00BBGGRR) as a 32-bit device-independent bitmap's pixel (0x00RRGGBB).
inline uint32_t DibPixel(COLORREF colour)
{
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Sets the width x height pixels from (x, y), row by row from the top, to `pixels` (DibPixel
// values) in one call to the raster rather than one a pixel.
void SetPixelBlock(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                   const std::vector<uint32_t>& pixels);
