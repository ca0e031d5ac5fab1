// The pictures of the plug-in's bitmap resources, as character art: each string is one row, top
// first, each character one pixel of the 16-colour palette below ('.' is the olive key colour that
// the views treat as transparent).
#pragma once

#include <string_view>
#include <vector>

namespace glyphs {

struct Glyph {
    int id;
    std::vector<std::string_view> rows;
};

// Palette characters: index into the classic 16-colour palette.
//   K black   R dark red   g dark green   . olive (key)   B dark blue   p purple   t teal
//   S light grey (192)   G grey (128)   r red   l lime   y yellow   b blue   f fuchsia   a aqua
//   W white
inline constexpr std::string_view kPaletteChars = "KRg.BptSGrlybfaW";

// Slanted range bar thumb, lit from the left (right thumb). 9 x 17.
inline const Glyph kRightThumb{201, {
    "WK.......",
    "WSK......",
    "WSSK.....",
    "WSSSK....",
    "WSSSSK...",
    "WSSSSSK..",
    "WSSSSSSK.",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "WSSSSSSSK",
    "KKKKKKKKK",
}};

// Two-winged level meter handle with a gap in the middle for the bar (bottom handle). 37 x 11.
inline const Glyph kBottomHandle{202, {
    ".....................................",
    "KKKKKKKKKKKKKK.........KKKKKKKKKKKKKK",
    "KWWWWWWWWWWWWK.........KWWWWWWWWWWWWK",
    "KWSSSSSSSSSSGK.........KWSSSSSSSSSSGK",
    "KWSSSSSSSSSSGK.........KWSSSSSSSSSSGK",
    "KWSSSSSSSSSSGK.........KWSSSSSSSSSSGK",
    "KWSSSSSSSSSSGK.........KWSSSSSSSSSSGK",
    "KWSSSSSSSSSSGK.........KWSSSSSSSSSSGK",
    "KWGGGGGGGGGGGK.........KWGGGGGGGGGGGK",
    "KKKKKKKKKKKKKK.........KKKKKKKKKKKKKK",
    ".....................................",
}};

// Black right-pointing triangle. 18 x 21.
inline const Glyph kTriangle{206, {
    "KK................",
    "KKKK..............",
    "KKKKKK............",
    "KKKKKKKK..........",
    "KKKKKKKKKK........",
    "KKKKKKKKKKKK......",
    "KKKKKKKKKKKKKK....",
    "KKKKKKKKKKKKKKKK..",
    "KKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK..",
    "KKKKKKKKKKKKKK....",
    "KKKKKKKKKKKK......",
    "KKKKKKKKKK........",
    "KKKKKKKK..........",
    "KKKKKK............",
    "KKKK..............",
    "KK................",
}};

// Threshold pointer: right-pointing, dark blue body. 9 x 15.
inline const Glyph kPointer{208, {
    "K........",
    "KK.......",
    "KBK......",
    "KBBK.....",
    "KBBBK....",
    "KBBBBK...",
    "KBBBBBK..",
    "KBBBBBBK.",
    "KBBBBBK..",
    "KBBBBK...",
    "KBBBK....",
    "KBBK.....",
    "KBK......",
    "KK.......",
    "K........",
}};

// Impulse mark: a diagonal cross. 15 x 14.
inline const Glyph kCross{209, {
    "KK...........KK",
    "KKK.........KKK",
    ".KKK.......KKK.",
    "..KKK.....KKK..",
    "...KKK...KKK...",
    "....KKK.KKK....",
    ".....KKKKK.....",
    ".....KKKKK.....",
    "....KKK.KKK....",
    "...KKK...KKK...",
    "..KKK.....KKK..",
    ".KKK.......KKK.",
    "KKK.........KKK",
    "KK...........KK",
}};

// Curve editor inner point handle: thin and vertical. 5 x 14.
inline const Glyph kPointHandle{210, {
    "KKKKK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KWSGK",
    "KKKKK",
}};

// Curve editor right-edge handle: small dark red triangle pointing at the curve. 8 x 15.
inline const Glyph kRightEdgeHandle{211, {
    ".......K",
    "......KK",
    ".....KRK",
    "....KRRK",
    "...KRRRK",
    "..KRRRRK",
    ".KRRRRRK",
    "KRRRRRRK",
    ".KRRRRRK",
    "..KRRRRK",
    "...KRRRK",
    "....KRRK",
    ".....KRK",
    "......KK",
    ".......K",
}};

// Picked impulse mark: the cross inside a ring. 15 x 14.
inline const Glyph kRingedCross{213, {
    ".....KKKKK.....",
    "...KK.....KK...",
    "..K.K.....K.K..",
    ".K..KK...KK..K.",
    ".K...KK.KK...K.",
    "K.....KKK.....K",
    "K......K......K",
    "K.....KKK.....K",
    "K....KK.KK....K",
    ".K..KK...KK..K.",
    ".K.KK.....KK.K.",
    "..KK.......KK..",
    "...KK.....KK...",
    ".....KKKKK.....",
}};

// Funnel. 11 x 14.
inline const Glyph kFunnel{214, {
    "KKKKKKKKKKK",
    "KWWWWWWWWGK",
    ".KWSSSSSGK.",
    "..KWSSSGK..",
    "...KWSGK...",
    "....KWK....",
    "....KWK....",
    "....KWK....",
    "....KWK....",
    "....KWK....",
    "....KWK....",
    "....KWK....",
    "....KKK....",
    "...........",
}};

}  // namespace glyphs
