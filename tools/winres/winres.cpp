// winres: compiles a resource manifest into the archive that a plug-in file carries in its
// `.winres` section (docs/resources.md).
//
//   winres [--depfile DEPFILE] OUT MANIFEST
//
// Each manifest line is `TYPE NAME FILE [LANGUAGE]`; blank lines and lines starting with `#` are
// skipped. A field holding spaces is written in double quotes (\" and \\ inside). FILE is relative
// to the manifest's folder. The archive is written to a temporary file beside OUT and renamed.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "winlite/resources.h"

namespace {

namespace fs = std::filesystem;

// Selects more than the stored number: Run passes data of this type through BitmapResource, while
// other types are stored byte for byte.
constexpr uint16_t kBitmapType = 2;   // RT_BITMAP
constexpr uint16_t kRcDataType = 10;  // RT_RCDATA
constexpr size_t kBmpFileHeaderSize = 14;

// Thrown for errors that end the run. It does not derive from std::exception, so main needs a
// separate handler for it.
struct Failure {
    std::string message;
};

// Splits a manifest line into fields; false with `error` set on an unclosed quote.
bool SplitFields(const std::string& line, std::vector<std::string>& fields, std::string& error)
{
    fields.clear();
    size_t i = 0;
    while (i < line.size()) {
        // Counting '\r' as a blank lets manifests with Windows line endings work, as getline
        // leaves that character at the end of the line.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string field;
        if (line[i] == '"') {
            // Remembers where the quote opened, so the error can point there rather than at the
            // end of the line.
            const size_t open = i++;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    c = line[i++];
                }
                field += c;
            }
            if (!closed) {
                error = "column " + std::to_string(open + 1) + ": unclosed quote";
                return false;
            }
        } else {
            // Quotes have no meaning inside an unquoted field: a"b c" splits into a"b and c". Only
            // a quote at the start of a field opens a quoted one.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                field += line[i++];
            }
        }
        // Also reached for "", which yields an empty field. It counts towards the field total, and
        // ParseId rejects it as a type or name.
        fields.push_back(std::move(field));
    }
    return true;
}

// A decimal number, or hexadecimal after 0x; false unless the whole text is one within `max`.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t& value)
{
    int base = 10;
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    // Ten digits hold any 32-bit decimal number, and even ten hexadecimal digits need only 40
    // bits, so v cannot overflow before it is compared with max.
    if (digits.empty() || digits.size() > 10) {
        return false;
    }
    uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (v > max) {
        return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// A type or a name: BITMAP and RCDATA (types only), an integer id, `#id`, or a string.
bool ParseId(const std::string& text, bool isType, winlite::ResourceId& id, std::string& error)
{
    const char* what = isType ? "type" : "name";
    if (text.empty()) {
        error = std::string("empty ") + what;
        return false;
    }
    if (isType && text == "BITMAP") {
        id = winlite::ResourceId::Number(kBitmapType);
        return true;
    }
    if (isType && text == "RCDATA") {
        id = winlite::ResourceId::Number(kRcDataType);
        return true;
    }
    // A '#' insists on a number, so "#12x" is an error while plain "12x" becomes a string.
    // Hexadecimal is not recognised here: "0x10" is a string too.
    const bool hash = text[0] == '#';
    const std::string number = hash ? text.substr(1) : text;
    const bool numeric = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    if (hash || numeric) {
        uint32_t value = 0;
        // Zero is refused even though ParseNumber accepts it. Leading zeros are harmless, so "007"
        // gives 7.
        if (!numeric || !ParseNumber(number, 0xFFFF, value) || value == 0) {
            error = std::string(what) + " \"" + text + "\": an integer id must lie in 1..65535";
            return false;
        }
        id = winlite::ResourceId::Number(static_cast<uint16_t>(value));
        return true;
    }
    id = winlite::ResourceId::String(text);
    return true;
}

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure{path.string() + ": cannot open: " + std::strerror(errno)};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw Failure{path.string() + ": read error"};
    }
    return bytes;
}

// Reads a little-endian value without a bounds check, so callers must make sure that at + 4 bytes
// exist. The casts come before the shifts because a byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// What Windows keeps as an RT_BITMAP resource: the .bmp without its file header, the pixels
// right after the colour table (a gap some writers leave before the pixels is closed).
std::vector<uint8_t> BitmapResource(const fs::path& path, std::vector<uint8_t> file)
{
    const std::string name = path.string();
    // Guarantees 54 bytes, which covers the fixed offsets read below; the furthest is the colour
    // count at 46 to 49.
    if (file.size() < kBmpFileHeaderSize + 40 || file[0] != 'B' || file[1] != 'M') {
        throw Failure{name + ": offset 0: not a BMP file (expected \"BM\" and a 40-byte header)"};
    }
    const uint32_t pixelsAt = Get32(file, 10);
    const uint32_t headerSize = Get32(file, kBmpFileHeaderSize);
    if (headerSize < 40 || kBmpFileHeaderSize + headerSize > file.size()) {
        throw Failure{name + ": offset 14: header size " + std::to_string(headerSize) +
                      " (expected at least 40, within the file)"};
    }
    const uint32_t bits = file[kBmpFileHeaderSize + 14] | (file[kBmpFileHeaderSize + 15] << 8);
    const uint32_t compression = Get32(file, kBmpFileHeaderSize + 16);
    uint64_t colours = Get32(file, kBmpFileHeaderSize + 32);
    // A count of zero stands for the full table at 8 bits or fewer, so a 4-bit image has 16
    // colours. Deeper images need no table, and zero then stays zero.
    if (colours == 0 && bits <= 8) {
        colours = uint64_t{1} << bits;
    }
    // Worked out in 64 bits, since a bogus colour count times 4 could wrap in 32 bits and slip
    // past the check below. A 4-bit image with a 40-byte header gives 14 + 40 + 64 = 118.
    uint64_t tableEnd = kBmpFileHeaderSize + headerSize + colours * 4;
    if (compression == 3 && headerSize == 40) {
        tableEnd += 12;  // BI_BITFIELDS masks after a plain BITMAPINFOHEADER
    }
    if (pixelsAt < tableEnd || pixelsAt > file.size()) {
        throw Failure{name + ": offset 10: pixels at offset " + std::to_string(pixelsAt) +
                      ", expected " + std::to_string(tableEnd) +
                      " or later within the file (header and colour table end there)"};
    }
    // Both copies stay inside the file because the check above ensures tableEnd <= pixelsAt <=
    // file.size(). With tableEnd 118 and pixelsAt 120, the two bytes between are dropped.
    std::vector<uint8_t> dib(file.begin() + kBmpFileHeaderSize,
                             file.begin() + static_cast<ptrdiff_t>(tableEnd));
    dib.insert(dib.end(), file.begin() + pixelsAt, file.end());
    return dib;
}

std::string DepfileEscape(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') {
            out += '\\';
        } else if (c == '$') {
            out += '$';
        }
        out += c;
    }
    return out;
}

// Readers of the target see either the old content or the complete new one. The temporary file
// sits in the same folder so that the rename stays within one file system, and the process id in
// its name keeps parallel runs apart.
void WriteAtomically(const fs::path& target, const std::string& what,
                     const std::vector<uint8_t>& bytes)
{
    const fs::path temporary = target.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw Failure{temporary.string() + ": cannot create " + what + ": " +
                          std::strerror(errno)};
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closed by hand so that errors from the final flush are seen before the rename; the
        // destructor would hide them.
        out.close();
        if (!out) {
            // A failed clean-up is ignored on purpose, so that the message is about the write that
            // went wrong.
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw Failure{temporary.string() + ": cannot write " + what};
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw Failure{target.string() + ": cannot replace: " + error.message()};
    }
}

// Reads and checks the whole manifest, collecting inputs, before it writes anything, so a bad line
// leaves an existing archive as it was. The first error ends the run by throwing Failure; wrong
// arguments return 2.
int Run(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string depfile;
    // The option is recognised only in first place, and only with a value after it.
    if (args.size() >= 2 && args[0] == "--depfile") {
        depfile = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) {
        std::cerr << "usage: winres [--depfile DEPFILE] OUT MANIFEST\n";
        return 2;
    }
    const fs::path output = args[0];
    const fs::path manifest = args[1];

    std::ifstream in(manifest);
    if (!in) {
        throw Failure{manifest.string() + ": cannot open: " + std::strerror(errno)};
    }
    // Empty when the manifest is given as a bare file name; relative entries are then looked up
    // from the current folder.
    const fs::path base = manifest.parent_path();
    std::vector<winlite::ResourceInput> inputs;
    // Runs parallel to inputs: lineOf[i] is the manifest line that produced inputs[i], needed for
    // the message about repeats.
    std::vector<int> lineOf;
    // The manifest comes first in the list, so that editing it also triggers a rebuild, not just
    // changes to the files it names.
    std::vector<std::string> dependencies{fs::absolute(manifest).lexically_normal().string()};
    std::string line;
    std::vector<std::string> fields;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string at = manifest.string() + ":" + std::to_string(number) + ": ";
        std::string error;
        if (!SplitFields(line, fields, error)) {
            throw Failure{at + error};
        }
        // Tests the first parsed field, so an indented '#' also makes a comment. A numeric type
        // therefore has to be written without '#', while a name may carry it.
        if (fields.empty() || fields[0][0] == '#') {
            continue;
        }
        if (fields.size() < 3 || fields.size() > 4) {
            throw Failure{at + "expected TYPE NAME FILE [LANGUAGE], found " +
                          std::to_string(fields.size()) + " fields"};
        }
        winlite::ResourceInput input;
        if (!ParseId(fields[0], true, input.type, error) ||
            !ParseId(fields[1], false, input.name, error)) {
            throw Failure{at + error};
        }
        if (fields.size() == 4) {
            uint32_t language = 0;
            if (!ParseNumber(fields[3], 0xFFFF, language)) {
                throw Failure{at + "language \"" + fields[3] +
                              "\": expected a number in 0..65535 (decimal or 0x hexadecimal)"};
            }
            input.language = static_cast<uint16_t>(language);
        }
        const fs::path file = fs::path(fields[2]).is_absolute() ? fs::path(fields[2])
                                                                : base / fields[2];
        try {
            input.data = ReadFile(file);
            // Tests the parsed type, so a line that gives the type as 2 is treated the same as one
            // that says BITMAP.
            if (!input.type.IsString() && input.type.id == kBitmapType) {
                input.data = BitmapResource(file, std::move(input.data));
            }
        } catch (const Failure& failure) {
            // ReadFile and BitmapResource know only the file, so their message is rethrown with
            // the manifest line in front.
            throw Failure{at + failure.message};
        }
        // Type, name and language together identify a resource. The same type and name may appear
        // again under another language, but a full repeat is refused.
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i].type.Matches(input.type) && inputs[i].name.Matches(input.name) &&
                inputs[i].language == input.language) {
                throw Failure{at + "type " + input.type.Describe() + ", name " +
                              input.name.Describe() + ", language " +
                              std::to_string(input.language) + " repeats line " +
                              std::to_string(lineOf[i])};
            }
        }
        // Made absolute and tidied as text, so the entry does not depend on the folder the build
        // tool runs in: "res/../a.bmp" ends in just "a.bmp".
        dependencies.push_back(fs::absolute(file).lexically_normal().string());
        inputs.push_back(std::move(input));
        lineOf.push_back(number);
    }

    std::vector<uint8_t> archive;
    std::string error;
    if (!winlite::BuildResourceArchive(inputs, archive, error)) {
        throw Failure{manifest.string() + ": " + error};
    }
    // The archive goes first; if writing the dependency file then fails, the new archive is
    // already in place although the exit status is 1.
    WriteAtomically(output, "the archive", archive);
    if (!depfile.empty()) {
        std::string text = DepfileEscape(fs::absolute(output).lexically_normal().string()) + ":";
        for (const std::string& dependency : dependencies) {
            // Puts each dependency on its own line, the backslash before the line break continuing
            // the rule.
            text += " \\\n  " + DepfileEscape(dependency);
        }
        text += "\n";
        WriteAtomically(depfile, "the dependency file", std::vector<uint8_t>(text.begin(), text.end()));
    }
    return 0;
}

}  // namespace

// Exit status 0 means success, 1 a reported error and 2 wrong usage. The second handler takes in
// library exceptions, such as those from the throwing std::filesystem calls in Run.
int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "winres: " << failure.message << "\n";
    } catch (const std::exception& e) {
        std::cerr << "winres: " << e.what() << "\n";
    }
    return 1;
}
