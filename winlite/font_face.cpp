// Font resolution (fontconfig), loading and sizing (FreeType) and monochrome glyph rendering.
//
// Sizing follows what CreateFontA does with a TrueType font:
// - height > 0 asks for a cell height: the em is the whole number of pixels nearest to the one at
//   which the Windows ascent plus descent of the face (OS/2 usWinAscent + usWinDescent) spans
//   `height` pixels, one less when that em's cell would round to more than `height` (as Wine's
//   engine picks it: a 13-pixel cell of Liberation Sans Narrow is an 11-pixel em with a 12-pixel cell);
// - height < 0 asks for an em of -height pixels; 0 is a cell of 16 pixels;
// - width > 0 asks for an average character width: the face's average width is scaled to `width`
//   pixels, stretching or narrowing the glyphs horizontally; width 0 keeps the face's proportions.
//   The average width is the weighted average advance of 'a' to 'z' and the space, with the
//   letter frequencies that define xAvgCharWidth in OS/2 tables up to version 2. Windows matches
//   lfWidth against that figure, and for Arial it is 904 units of 2048; Liberation Sans, with
//   Arial's advances, gives the same. It is computed from the face's own advances rather than read
//   from its OS/2 table, because newer tables (Liberation's among them) average over all glyphs,
//   which would draw the same request noticeably narrower than Windows does.
// The em is limited to 1..1000 pixels either way. FreeType may round the em to whole pixels for
// hinting; ascent, descent and the average width are read from the scale it finally uses, the
// ascent and the descent each rounded to whole pixels.
#include "winlite/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace winlite::detail {
namespace {

constexpr double kMaxEm = 1000.0;

// FreeType and fontconfig, initialised once. One FT_Library serves all faces; FreeType wants
// creating and destroying faces serialised, and the same mutex keeps fontconfig queries in order.
struct FontLibrary {
    std::mutex mutex;
    FT_Library freetype = nullptr;
    bool fontconfigReady = false;  // queries use fontconfig's current configuration

    FontLibrary()
    {
        if (FT_Init_FreeType(&freetype) != 0) {
            freetype = nullptr;
        }
        fontconfigReady = FcInit() == FcTrue;
    }
};

FontLibrary& Library()
{
    static NeverDestroyed<FontLibrary> library;
    return library.value;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Windows-1252 positions 0x80..0x9F; zero where the code page leaves a position unassigned.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodepointOf(unsigned char ansi)
{
    if (ansi >= 0x80 && ansi < 0xA0) {
        const uint16_t cp = kCp1252High[ansi - 0x80];
        return cp != 0 ? cp : 0xFFFD;
    }
    return ansi;  // ASCII and Latin-1 agree with Unicode
}

// Finds the file fontconfig chooses for the request: its family (metric aliases make "Arial"
// Liberation Sans), bold from weight 600 up, roman or italic. An unknown family falls back to
// fontconfig's default sans through its default substitutions.
bool MatchFile(FontLibrary& lib, const FontRequest& request, std::string& path, int& index,
               std::string& error)
{
    if (!lib.fontconfigReady) {
        error = "fontconfig could not load its configuration";
        return false;
    }
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        error = "fontconfig could not create a pattern";
        return false;
    }
    const std::string family = request.faceName.empty() ? "sans-serif" : request.faceName;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        request.weight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) {
        error = "fontconfig could not substitute the pattern";
        return false;
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
        error = "fontconfig found no font for \"" + family + "\"";
        return false;
    }
    path = reinterpret_cast<const char*>(file);
    index = 0;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    return true;
}

// The weighted average advance of the lowercase letters and the space in font units (see the top
// of this file). Letters the face lacks are left out of the average.
double AverageCharWidthUnits(FT_Face face)
{
    constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                  56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2, 166};
    double sum = 0;
    double weights = 0;
    for (int k = 0; k < 27; ++k) {
        const FT_ULong c = k < 26 ? static_cast<FT_ULong>('a' + k) : ' ';
        if (FT_Get_Char_Index(face, c) != 0 && FT_Load_Char(face, c, FT_LOAD_NO_SCALE) == 0) {
            sum += kWeights[k] * static_cast<double>(face->glyph->advance.x);
            weights += kWeights[k];
        }
    }
    return weights > 0 && sum > 0 ? sum / weights : face->units_per_EM / 2.0;
}

}  // namespace

void FontFace::FaceCloser::operator()(FT_FaceRec_* face) const
{
    FontLibrary& lib = Library();
    std::lock_guard lock(lib.mutex);
    FT_Done_Face(face);
}

FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::Open(const FontRequest& request, std::string& error)
{
    FontLibrary& lib = Library();
    auto font = std::make_shared<FontFace>(Key{});
    {
        std::lock_guard lock(lib.mutex);
        if (lib.freetype == nullptr) {
            error = "FreeType could not be initialised";
            return nullptr;
        }
        int index = 0;
        if (!MatchFile(lib, request, font->filePath_, index, error)) {
            return nullptr;
        }
        FT_Face face = nullptr;
        const FT_Error failed = FT_New_Face(lib.freetype, font->filePath_.c_str(), index, &face);
        if (failed != 0 || face == nullptr) {
            error = "FreeType cannot load " + font->filePath_ + " (error " +
                    std::to_string(failed) + ")";
            return nullptr;
        }
        font->face_.reset(face);
    }

    FT_Face face = font->face_.get();
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        error = font->filePath_ + " is not a scalable font";
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    const double units = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double winAscent = face->ascender;
    double winDescent = -static_cast<double>(face->descender);
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) {
        winAscent = units * 0.8;
        winDescent = units * 0.2;
    }
    const double averageUnits = AverageCharWidthUnits(face);

    double wantedEm = 0;
    // A height of 0 is a 16-pixel cell, as Wine's engine takes it.
    const int height = request.height == 0 ? 16 : request.height;
    if (height > 0) {
        // A whole em, the nearest to the one whose cell is `height`, one less when that rounds to
        // a cell taller than asked for.
        const double cellUnits = winAscent + winDescent;
        double ppem = std::round(height * units / cellUnits);
        if (ppem > 1 && std::round(cellUnits * ppem / units) > height) ppem -= 1;
        wantedEm = ppem;
    } else {
        wantedEm = -static_cast<double>(height);
    }
    const double em = std::clamp(wantedEm, 1.0, kMaxEm);
    double xEm = em;
    if (request.width > 0) {
        xEm = std::clamp(request.width * units / averageUnits, 1.0, kMaxEm);
    }
    if (FT_Set_Char_Size(face, std::lround(xEm * 64), std::lround(em * 64), 72, 72) != 0) {
        error = "FreeType cannot size " + font->filePath_;
        return nullptr;
    }

    // The ascent and the descent each scaled on their own at the scale FreeType settled on and
    // rounded to whole pixels, as Wine's font engine does; the cell is their sum.
    const FT_Fixed yScale = face->size->metrics.y_scale;
    const auto scaleY = [yScale](double fontUnits) {
        return static_cast<int>((FT_MulFix(static_cast<FT_Long>(fontUnits), yScale) + 32) >> 6);
    };
    const double xScale = static_cast<double>(face->size->metrics.x_scale) / 65536.0 / 64.0;
    font->ascent_ = scaleY(winAscent);
    font->descent_ = scaleY(winDescent);
    font->averageWidth_ = std::max(1, static_cast<int>(std::lround(averageUnits * xScale)));
    return font;
}

const Glyph& FontFace::GlyphOf(unsigned char ansi)
{
    std::lock_guard lock(mutex_);
    std::unique_ptr<Glyph>& slot = glyphs_[ansi];
    if (!slot) {
        slot = Render(ansi);
    }
    return *slot;
}

std::unique_ptr<Glyph> FontFace::Render(unsigned char ansi)
{
    auto glyph = std::make_unique<Glyph>();
    if (ansi < 0x20) {
        return glyph;
    }
    FT_Face face = face_.get();
    const FT_UInt index = FT_Get_Char_Index(face, CodepointOf(ansi));
    // Monochrome target and renderer: hinted for black-and-white pixels, no grey levels at all.
    constexpr FT_Int32 kFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (FT_Load_Glyph(face, index, kFlags) != 0 && FT_Load_Glyph(face, 0, kFlags) != 0) {
        return glyph;
    }
    const FT_GlyphSlot slot = face->glyph;
    glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.buffer == nullptr) {
        return glyph;
    }
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rows = static_cast<int>(bitmap.rows);
    glyph->ink.assign(static_cast<size_t>(glyph->width) * glyph->rows, 0);
    const int pitch = std::abs(bitmap.pitch);
    for (int row = 0; row < glyph->rows; ++row) {
        // A negative pitch stores the rows bottom-up.
        const int stored = bitmap.pitch >= 0 ? row : glyph->rows - 1 - row;
        const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(stored) * pitch;
        for (int col = 0; col < glyph->width; ++col) {
            glyph->ink[static_cast<size_t>(row) * glyph->width + col] =
                static_cast<uint8_t>((bits[col >> 3] >> (7 - (col & 7))) & 1);
        }
    }
    return glyph;
}

}  // namespace winlite::detail
