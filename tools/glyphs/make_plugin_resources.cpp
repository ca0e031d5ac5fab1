// Writes the plug-in's resource files into a folder: the plug-in property list (pipl.bin) and the
// bitmaps 201 to 214 (bitmap201.bmp ...). The small bitmaps are 4-bit images drawn from the
// character art of glyphs.h on the olive key colour; 203 is a 24-bit logo made from gradients.
//   make_plugin_resources OUTDIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/glyphs/glyphs.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The classic 16-colour palette, in the order of glyphs::kPaletteChars.
const Rgb kPalette[16] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
// The index of '.' in kPaletteChars, which is how FromArt arrives at key pixels. The character
// order, kPalette and this constant must change together.
constexpr uint8_t kKey = 3;

// A picture as palette indexes, row by row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    // Holds width * height entries, each an index from 0 to 15 into kPalette. Code that builds a
    // Picture has to size it first, since at() does no bounds check.
    std::vector<uint8_t> index;
    uint8_t& at(int x, int y) { return index[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
};

// Turns each art character into its position in kPaletteChars, so "WK." becomes 15, 0, 3. The
// first row sets the width, so the glyph needs at least one row. A row of another length or an
// unknown character ends the program, because a bad glyph is an error in the art itself.
Picture FromArt(const glyphs::Glyph& glyph)
{
    Picture p;
    p.height = static_cast<int>(glyph.rows.size());
    p.width = static_cast<int>(glyph.rows.front().size());
    p.index.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        if (static_cast<int>(glyph.rows[y].size()) != p.width) {
            std::fprintf(stderr, "bitmap %d: row %d has %zu pixels, not %d\n", glyph.id, y,
                         glyph.rows[y].size(), p.width);
            std::exit(1);
        }
        for (int x = 0; x < p.width; ++x) {
            size_t i = glyphs::kPaletteChars.find(glyph.rows[y][x]);
            if (i == std::string_view::npos) {
                std::fprintf(stderr, "bitmap %d: row %d: '%c' is not a palette character\n",
                             glyph.id, y, glyph.rows[y][x]);
                std::exit(1);
            }
            p.at(x, y) = static_cast<uint8_t>(i);
        }
    }
    return p;
}

// Reads from the untouched source and writes to a copy. Swapping within one buffer this way would
// read pixels that had already been overwritten once x passed the middle.
Picture Mirrored(const Picture& source)
{
    Picture p = source;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) p.at(x, y) = source.at(p.width - 1 - x, y);
    }
    return p;
}

Picture UpsideDown(const Picture& source)
{
    Picture p = source;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) p.at(x, y) = source.at(x, p.height - 1 - y);
    }
    return p;
}

// A raised grey panel: light edge top and left, dark edge bottom and right.
Picture GreyPanel(int width, int height)
{
    Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 8)};
    for (int x = 0; x < width; ++x) {
        p.at(x, 0) = 15;
        p.at(x, height - 1) = 0;
    }
    // Runs after the row loop and so decides the shared corners: bottom left ends up light (15)
    // and top right ends up black (0).
    for (int y = 0; y < height; ++y) {
        p.at(0, y) = 15;
        p.at(width - 1, y) = 0;
    }
    return p;
}

// Writes the low byte first whatever the host's byte order, as BMP fields require. Put32 does the
// same, so 0x00030000 comes out as the bytes 00 00 03 00.
void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// BITMAPFILEHEADER + BITMAPINFOHEADER for a bottom-up BI_RGB image.
std::string BmpHeaders(int width, int height, int bits, uint32_t paletteEntries, uint32_t imageSize)
{
    // Pixels start right after the two headers and the colour table: 14 + 40 + 16 * 4 = 118 for
    // the 4-bit images, 54 for the logo, which has no table.
    uint32_t offset = 14 + 40 + paletteEntries * 4;
    std::string out;
    out += "BM";
    Put32(out, offset + imageSize);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height means the bottom row is stored first, so both callers append their rows
    // from y = height - 1 down to 0.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageSize);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, paletteEntries);
    Put32(out, 0);
    return out;
}

std::string FourBitBmp(const Picture& p)
{
    // BMP rows are padded to whole 32-bit units. The 9-pixel thumb needs 36 bits, which rounds up
    // to 64 bits or 8 bytes; the 37-pixel handle needs 148 bits and takes 20 bytes.
    const int stride = ((p.width * 4 + 31) / 32) * 4;
    std::string out = BmpHeaders(p.width, p.height, 4, 16, static_cast<uint32_t>(stride * p.height));
    for (const Rgb& c : kPalette) {
        // Colour table entries are stored blue, green, red and a zero byte, the reverse of the
        // order in Rgb.
        out += static_cast<char>(c.b);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.r);
        out += '\0';
    }
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < p.width; ++x) {
            uint8_t v = p.at(x, y) & 0x0F;
            // Two pixels share a byte, the left one in the high half. A row starting "WS" gives 15
            // and 7, so its first byte is 0xF7. With an odd width the last low half stays 0.
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? v << 4 : v));
        }
        out += row;
    }
    return out;
}

// The product logo: a deep blue to teal gradient with a band of bars like a spectrum.
std::string LogoBmp(int width, int height)
{
    const int stride = ((width * 24 + 31) / 32) * 4;
    std::string out = BmpHeaders(width, height, 24, 0, static_cast<uint32_t>(stride * height));
    for (int y = height - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < width; ++x) {
            // Integer scaling keeps the channels within a byte: over the 300 x 100 logo red runs
            // from 16 to 47, green from 32 to 127 and blue from 96 to 223.
            int r = 16 + x * 32 / width;
            int g = 32 + y * 96 / height;
            int b = 96 + x * 128 / width;
            // Each bar covers 4 of 6 columns, and multiplying by 37 modulo 50 scatters the heights
            // without a random source, so each run draws the same logo. For x = 18 to 21, x / 6 is
            // 3, 111 % 50 is 11 and bar is 31; at height 100 that lights rows 55 to 87.
            int bar = 20 + ((x / 6) * 37 % 50);
            bool inBar = (x % 6) < 4 && y > height - 15 - bar && y < height - 12 && x > 12 &&
                         x < width - 12;
            if (inBar) {
                r = 235;
                g = 251;
                b = 30;
            }
            row[x * 3] = static_cast<char>(b);
            row[x * 3 + 1] = static_cast<char>(g);
            row[x * 3 + 2] = static_cast<char>(r);
        }
        out += row;
    }
    return out;
}

// A property of the plug-in property list: vendor and key stored with their bytes reversed, id 0,
// the data padded with zeros to a multiple of 4 (the length counts the padding).
void PutProperty(std::string& out, std::string_view vendor, std::string_view key,
                 std::string data)
{
    out.append(vendor.rbegin(), vendor.rend());
    out.append(key.rbegin(), key.rend());
    Put32(out, 0);
    while (data.size() % 4 != 0) data += '\0';
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

// Puts the length in a single byte before the text, so the text may have at most 255 characters.
// "Beatbind10" becomes 11 bytes, which PutProperty then pads to 12.
std::string Pascal(std::string_view text)
{
    std::string s(1, static_cast<char>(text.size()));
    s += text;
    return s;
}

std::string PluginPropertyList()
{
    std::string out;
    Put16(out, 1);
    Put32(out, 0);
    // The number of properties that follow; it has to match the PutProperty calls below.
    Put32(out, 5);
    std::string_view kind = "AEgx";
    PutProperty(out, "8BIM", "kind", std::string(kind.rbegin(), kind.rend()));
    PutProperty(out, "8BIM", "name", Pascal("Beatbind10"));
    PutProperty(out, "8BIM", "catg", Pascal("General Plugin"));
    std::string version;
    Put32(version, 0x00030000);
    PutProperty(out, "8BIM", "vers", version);
    // The terminating zero is added by hand because PutProperty pads only when the size is not a
    // multiple of 4. A name of exactly 16 characters would otherwise get no terminator.
    PutProperty(out, "8BIM", "wx86", std::string("GPMain_Beatbind") + '\0');
    return out;
}

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the test below also catches a failure that shows up
    // only then, such as a full disk.
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_plugin_resources: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_plugin_resources OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // The error code overload keeps this from throwing. If the folder could not be made, the
    // writes below fail and print the paths.
    std::filesystem::create_directories(dir, ec);

    const Picture thumb = FromArt(glyphs::kRightThumb);
    const Picture handle = FromArt(glyphs::kBottomHandle);
    const Picture edge = FromArt(glyphs::kRightEdgeHandle);
    struct Out {
        int id;
        std::string bytes;
    };
    // All images are built in memory before the first write, so a mistake in the character art
    // ends the program with no output file touched.
    const Out outputs[] = {
        {201, FourBitBmp(thumb)},
        {202, FourBitBmp(handle)},
        {203, LogoBmp(300, 100)},
        {204, FourBitBmp(Mirrored(thumb))},
        {205, FourBitBmp(UpsideDown(handle))},
        {206, FourBitBmp(FromArt(glyphs::kTriangle))},
        {207, FourBitBmp(GreyPanel(35, 33))},
        {208, FourBitBmp(FromArt(glyphs::kPointer))},
        {209, FourBitBmp(FromArt(glyphs::kCross))},
        {210, FourBitBmp(FromArt(glyphs::kPointHandle))},
        {211, FourBitBmp(edge)},
        {212, FourBitBmp(Mirrored(edge))},
        {213, FourBitBmp(FromArt(glyphs::kRingedCross))},
        {214, FourBitBmp(FromArt(glyphs::kFunnel))},
    };
    static_assert(kKey == 3, "the key colour is palette entry 3, olive");
    bool ok = Write(dir / "pipl.bin", PluginPropertyList());
    for (const Out& o : outputs) {
        // Write stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, one failed file would stop the rest from being written.
        ok = Write(dir / ("bitmap" + std::to_string(o.id) + ".bmp"), o.bytes) && ok;
    }
    return ok ? 0 : 1;
}
