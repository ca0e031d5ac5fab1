/*
 * Turns a plug-in's property list from bytes into a Pipl and back, and picks from it the facts a
 * general plug-in is loaded by. DecodePipl checks the framing of the list and leaves the data
 * uninterpreted; ReadGeneralPlugin then looks properties up by key through Pipl::Find and gives
 * their data a meaning. EncodePipl writes the same layout, with the Data helpers supplying the
 * contents of single properties, and DescribePipl renders a list as text. The byte readers do no
 * bounds checks, so their callers test the size first. Both reading functions fill a local result
 * and move it out at the end, so a failure leaves the caller's object as it was.
 */
#include "host/loader/pipl.h"

#include <algorithm>
#include <cstdio>

namespace host::loader {
namespace {

uint16_t ReadU16(std::span<const uint8_t> b, size_t at)
{
    // The caller guarantees that at + 1 is inside the span. The low byte comes first, so 01 00
    // reads as 1.
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t ReadU32(std::span<const uint8_t> b, size_t at)
{
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first, the order ReadU32 expects: 16 goes out as 10 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Four bytes stored reversed, read back as the characters they stand for.
std::string ReversedCode(std::span<const uint8_t> b, size_t at)
{
    return std::string{static_cast<char>(b[at + 3]), static_cast<char>(b[at + 2]),
                       static_cast<char>(b[at + 1]), static_cast<char>(b[at])};
}

void PutReversedCode(std::vector<uint8_t>& out, std::string_view code)
{
    // Exactly four bytes are written whatever the length of the code, which keeps the fields after
    // it in place: a longer code is cut and a shorter one filled with spaces, so "ab" goes out as
    // two spaces, 'b', 'a'.
    std::string padded(code.substr(0, 4));
    padded.resize(4, ' ');
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(padded[i]));
}

bool Printable(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
    // rejected. With it they count as printable, and only control characters and 0x7F fail.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The length-prefixed string of a property; false when the length byte overruns the data.
bool PascalString(const PiplProperty& p, std::string& text)
{
    // The length byte counts the text without itself, hence the + 1. Data of 12 bytes starting
    // with 10 holds ten characters and one byte of padding, which is left out of the text; a first
    // byte of 12 would need 13 bytes and fails.
    if (p.data.empty() || p.data[0] + 1u > p.data.size()) return false;
    text.assign(p.data.begin() + 1, p.data.begin() + 1 + p.data[0]);
    return true;
}

// The zero-terminated string of a property; false without a terminating zero.
bool CString(const PiplProperty& p, std::string& text)
{
    // The search stops at the first zero, so padding zeros after the terminator never reach the
    // text.
    auto zero = std::find(p.data.begin(), p.data.end(), 0);
    if (zero == p.data.end()) return false;
    text.assign(p.data.begin(), zero);
    return true;
}

std::string Describe(const PiplProperty& p) { return p.vendor + " " + p.key; }

}  // namespace

// A linear search in list order, so with duplicate keys the earliest property wins. The vendor is
// not compared. The pointer refers into `properties` and is good only until that vector changes or
// goes away.
const PiplProperty* Pipl::Find(std::string_view key) const
{
    for (const PiplProperty& p : properties) {
        if (p.key == key) return &p;
    }
    return nullptr;
}

bool DecodePipl(std::span<const uint8_t> bytes, Pipl& pipl, std::string& error)
{
    constexpr size_t kHeaderSize = 2 + 4 + 4;
    constexpr size_t kPropertyHeaderSize = 4 + 4 + 4 + 4;
    // The three header reads below rely on this check, and so does the subtraction in the count
    // check, which would wrap for a shorter list.
    if (bytes.size() < kHeaderSize) {
        error = "the list is " + std::to_string(bytes.size()) + " bytes long, shorter than its " +
                std::to_string(kHeaderSize) + "-byte header";
        return false;
    }
    if (const uint16_t word = ReadU16(bytes, 0); word != 1) {
        error = "byte 0: the first word is " + std::to_string(word) + ", not 1";
        return false;
    }
    if (const uint32_t version = ReadU32(bytes, 2); version != 0) {
        error = "byte 2: list version " + std::to_string(version) + ", not 0";
        return false;
    }
    const uint32_t count = ReadU32(bytes, 6);
    // Dividing the space left avoids a multiplication that could overflow. A 42-byte list leaves
    // 32 bytes after the header, so it can hold at most 2 properties, and a count of 3 is refused
    // before the loop starts.
    if (count > (bytes.size() - kHeaderSize) / kPropertyHeaderSize) {
        error = "byte 6: " + std::to_string(count) + " properties cannot fit in " +
                std::to_string(bytes.size()) + " bytes";
        return false;
    }

    Pipl decoded;
    size_t at = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string where = "property " + std::to_string(i + 1) + " at byte " + std::to_string(at);
        // The count check allowed for headers alone; data of earlier properties may have used up
        // the room. `at` never exceeds the size here, so the subtraction cannot wrap.
        if (bytes.size() - at < kPropertyHeaderSize) {
            error = where + ": its header runs past the end of the list";
            return false;
        }
        PiplProperty p;
        p.vendor = ReversedCode(bytes, at);
        p.key = ReversedCode(bytes, at + 4);
        p.id = ReadU32(bytes, at + 8);
        const uint32_t length = ReadU32(bytes, at + 12);
        const std::string named = "property " + std::to_string(i + 1) + " (" + Describe(p) +
                                  ") at byte " + std::to_string(at);
        // The stored length includes the padding, so a value such as 11 is malformed even if the
        // bytes are there.
        if (length % 4 != 0) {
            error = named + ": data length " + std::to_string(length) + " is not a multiple of 4";
            return false;
        }
        at += kPropertyHeaderSize;
        // The length is compared with what is left instead of being added to `at`, so a huge
        // length cannot overflow the sum. It must come after `at` has moved past the property
        // header.
        if (length > bytes.size() - at) {
            error = named + ": its " + std::to_string(length) + " bytes of data run past the end of "
                    "the list";
            return false;
        }
        p.data.assign(bytes.begin() + at, bytes.begin() + at + length);
        at += length;
        decoded.properties.push_back(std::move(p));
    }
    // The properties must account for the whole list: surplus bytes after the last one are an
    // error, not ignored.
    if (at != bytes.size()) {
        error = "byte " + std::to_string(at) + ": " + std::to_string(bytes.size() - at) +
                " bytes follow the last property";
        return false;
    }
    pipl = std::move(decoded);
    return true;
}

std::vector<uint8_t> EncodePipl(const Pipl& pipl)
{
    std::vector<uint8_t> out;
    PutU16(out, 1);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(pipl.properties.size()));
    for (const PiplProperty& p : pipl.properties) {
        PutReversedCode(out, p.vendor);
        PutReversedCode(out, p.key);
        PutU32(out, p.id);
        // Rounds up to the next multiple of 4: 11 becomes 12, 12 stays 12 and 0 stays 0. The
        // rounded length is what goes into the header, as DecodePipl requires, so data that was
        // not a multiple of 4 comes back with its zeros attached.
        const size_t padded = (p.data.size() + 3) / 4 * 4;
        PutU32(out, static_cast<uint32_t>(padded));
        out.insert(out.end(), p.data.begin(), p.data.end());
        out.resize(out.size() + (padded - p.data.size()), 0);
    }
    return out;
}

// The kind is tested before anything else, so a list of another kind is reported as such and not
// as one lacking an entry. The name, category and version may be absent, but if present they must
// be well formed; the kind and the entry are required.
bool ReadGeneralPlugin(const Pipl& pipl, GeneralPluginInfo& info, std::string& error)
{
    const PiplProperty* kind = pipl.Find("kind");
    if (!kind) {
        error = "the property list has no \"kind\" property";
        return false;
    }
    if (kind->data.size() < 4) {
        error = "the \"kind\" property holds " + std::to_string(kind->data.size()) +
                " bytes, not a four-character code";
        return false;
    }
    // The code is stored reversed inside the data too: the bytes 'x', 'g', 'E', 'A' give "AEgx".
    const std::string code = ReversedCode(kind->data, 0);
    if (code != kGeneralPluginKind) {
        error = "kind \"" + code + "\" is not a general plug-in (\"" + std::string(kGeneralPluginKind) +
                "\")";
        return false;
    }

    GeneralPluginInfo result;
    if (const PiplProperty* name = pipl.Find("name"); name && !PascalString(*name, result.name)) {
        error = "the \"name\" property's length byte runs past its data";
        return false;
    }
    if (const PiplProperty* category = pipl.Find("catg");
        category && !PascalString(*category, result.category)) {
        error = "the \"catg\" property's length byte runs past its data";
        return false;
    }
    if (const PiplProperty* version = pipl.Find("vers")) {
        if (version->data.size() < 4) {
            error = "the \"vers\" property holds fewer than 4 bytes";
            return false;
        }
        result.version = ReadU32(version->data, 0);
    }
    const PiplProperty* entry = pipl.Find("wx86");
    if (!entry) {
        error = "the property list has no \"wx86\" property naming the entry";
        return false;
    }
    if (!CString(*entry, result.entry)) {
        error = "the \"wx86\" entry name is not zero-terminated";
        return false;
    }
    // Data that begins with a zero passes CString with an empty text, so this needs its own test.
    if (result.entry.empty()) {
        error = "the \"wx86\" entry name is empty";
        return false;
    }
    info = std::move(result);
    return true;
}

std::vector<uint8_t> FourCharData(std::string_view code)
{
    std::vector<uint8_t> out;
    PutReversedCode(out, code);
    return out;
}

std::vector<uint8_t> PascalStringData(std::string_view text)
{
    // The length has to fit in one byte, so text beyond 255 bytes is cut off: 300 bytes give a
    // length byte of 255 and 256 bytes in total.
    const size_t n = std::min<size_t>(text.size(), 255);
    std::vector<uint8_t> out(n + 1);
    out[0] = static_cast<uint8_t>(n);
    std::copy_n(text.begin(), n, out.begin() + 1);
    return out;
}

std::vector<uint8_t> CStringData(std::string_view text)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

std::vector<uint8_t> U32Data(uint32_t value)
{
    std::vector<uint8_t> out;
    PutU32(out, value);
    return out;
}

std::vector<std::string> DescribePipl(const Pipl& pipl)
{
    std::vector<std::string> lines;
    for (const PiplProperty& p : pipl.properties) {
        std::string value;
        std::string text;
        // Each branch tests the data as well as the key, so a known key with short, unterminated
        // or unprintable data falls through to the hex form instead of failing. The order inside a
        // condition matters: PascalString or CString must fill `text` before Printable looks at
        // it.
        if (p.key == "kind" && p.data.size() >= 4) {
            value = Quote(ReversedCode(p.data, 0));
        } else if ((p.key == "name" || p.key == "catg") && PascalString(p, text) && Printable(text)) {
            value = Quote(text);
        } else if (p.key == "wx86" && CString(p, text) && Printable(text)) {
            value = Quote(text);
        } else if (p.key == "vers" && p.data.size() >= 4) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", ReadU32(p.data, 0));
            value = hex;
        } else {
            value = HexBytes(p.data);
        }
        lines.push_back(Describe(p) + " " + std::to_string(p.id) + " " + value);
    }
    return lines;
}

std::string HexBytes(std::span<const uint8_t> bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        // The high half of the byte comes first, so 0xA5 gives "a5".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

}  // namespace host::loader
