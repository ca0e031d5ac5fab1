/*
 * Copies a small bitmap onto a device context pixel by pixel, leaving out the key colour and
 * replacing black with a colour chosen by the mode.
 */
#include "plugin/views/glyphs.h"

#include "plugin/core/global_data.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int32_t kColouredTracks = 4;

// The colour column of the track colours: the second while "Show Keyframe Out" is checked.
int32_t ColourColumn()
{
    const GlobalData& g = *gData;
    ADMItemRef box = g.dialogs.item[kItemShowKeyframeOut];
    return g.adm.item && box && g.adm.item->GetBooleanValue(box) ? 1 : 0;
}

}  // namespace

void DrawGlyph(HBITMAP bitmap, HDC surface, int32_t x, int32_t y, int32_t mode)
{
    if (mode < 0 || mode > kGlyphDisabled || !bitmap || !surface) {
        return;
    }
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info)) {
        return;
    }
    HDC scratch = CreateCompatibleDC(surface);
    if (!scratch) {
        return;
    }
    HGDIOBJ previous = SelectObject(scratch, bitmap);
    SetMapMode(scratch, GetMapMode(surface));
    COLORREF blackBecomes = kBlack;
    if (mode == kGlyphDisabled) {
        blackBecomes = kWhite;
    } else if (mode < kColouredTracks) {
        // Each track has two neighbouring colours: mode 2 reads entry 4, or entry 5 while the box
        // is checked. Modes from kColouredTracks up, apart from kGlyphDisabled, keep black as it
        // is.
        blackBecomes = gData->trackColours[mode * 2 + ColourColumn()];
    }
    for (int32_t column = 0; column < info.bmWidth; ++column) {
        for (int32_t row = 0; row < info.bmHeight; ++row) {
            const COLORREF pixel = GetPixel(scratch, column, row);
            if (pixel == kGlyphKeyColour) {
                continue;
            }
            SetPixel(surface, x + column, y + row, pixel == kBlack ? blackBecomes : pixel);
        }
    }
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // the next call.
    SelectObject(scratch, previous);
    DeleteDC(scratch);
}
