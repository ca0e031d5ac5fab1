// Fonts of the GDI raster: a face name resolved through fontconfig, loaded with FreeType, sized the
// way CreateFontA sizes a TrueType font, and rendered in monochrome so that text is pixel-exact and
// the same on every run whatever quality a caller asks for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/win32.h"

struct FT_FaceRec_;  // FreeType's face record; only font_face.cpp sees FreeType's headers

namespace winlite::detail {

// Holds a process-wide T that is never destroyed, so that threads and static destructors of other
// parts that still draw while the process exits find it intact.
template <class T>
union NeverDestroyed {
    T value;
    NeverDestroyed() : value() {}
    ~NeverDestroyed() {}
};

// What CreateFontA asks for. Escapement, orientation, character set, precisions, quality and pitch
// do not change what is drawn.
struct FontRequest {
    int height = 0;  // > 0 cell height (ascent + descent), < 0 em height, 0 a 16-pixel cell
    int width = 0;   // > 0 average character width, 0 keeps the face's own proportions
    int weight = FW_NORMAL;
    bool italic = false;
    std::string faceName;  // empty asks for fontconfig's default sans
};

// One rendered character: a 1-bit mask placed relative to the pen position on the baseline.
struct Glyph {
    int left = 0;  // mask column 0 lies at pen x + left
    int top = 0;   // mask row 0 lies at baseline - top
    int width = 0;
    int rows = 0;
    int advance = 0;           // pixels to the next pen position
    std::vector<uint8_t> ink;  // width * rows, 1 where the glyph is inked
};

// A loaded, sized face with its glyph cache. Safe to share between threads: the FreeType face is
// only touched under the face's own mutex, and a cached glyph never changes once made.
class FontFace {
public:
    // Resolves the request through fontconfig, loads the matched file and sizes it. Null when
    // fontconfig finds no file or FreeType cannot load it; `error` then says which and why.
    static std::shared_ptr<FontFace> Open(const FontRequest& request, std::string& error);

    struct Key {  // only Open makes faces
    private:
        friend class FontFace;
        Key() = default;
    };
    explicit FontFace(Key) {}
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& FilePath() const { return filePath_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int Height() const { return ascent_ + descent_; }  // the line and cell height
    int AverageWidth() const { return averageWidth_; }

    // The glyph of a byte of ANSI (Windows-1252) text, rendered on first use. Control characters
    // (below 0x20) have no ink and no advance.
    const Glyph& GlyphOf(unsigned char ansi);

private:
    struct FaceCloser {
        void operator()(::FT_FaceRec_* face) const;
    };
    std::unique_ptr<Glyph> Render(unsigned char ansi);

    std::mutex mutex_;
    std::unique_ptr<::FT_FaceRec_, FaceCloser> face_;
    std::array<std::unique_ptr<Glyph>, 256> glyphs_;
    std::string filePath_;
    int ascent_ = 0;
    int descent_ = 0;
    int averageWidth_ = 0;
};

}  // namespace winlite::detail
