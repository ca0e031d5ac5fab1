// The plug-in property list (PIPL): the resource (type "PIPL", id 16000, language 1033) by which a
// plug-in file tells the host what it is and where its entry is, read before any of its code runs.
//
// Layout, little-endian: a 16-bit word 1, a 32-bit list version 0, a 32-bit property count, then
// the properties one after another. Each property is a vendor code and a key code (four characters
// each, stored with their bytes reversed), a 32-bit id, a 32-bit data length and the data, padded
// with zero bytes to a multiple of 4; the length counts the padding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::loader {

inline constexpr uint16_t kPiplResourceId = 16000;
inline constexpr uint16_t kPiplLanguage = 1033;
inline constexpr std::string_view kPiplResourceType = "PIPL";
inline constexpr std::string_view kGeneralPluginKind = "AEgx";

struct PiplProperty {
    std::string vendor;  // four characters as read, "8BIM"
    std::string key;     // four characters as read, "kind"
    uint32_t id = 0;
    std::vector<uint8_t> data;  // with its padding
};

struct Pipl {
    std::vector<PiplProperty> properties;

    // The first property with this key, or null.
    const PiplProperty* Find(std::string_view key) const;
};

// Decodes a property list. On failure returns false with `error` naming the byte offset and what
// is wrong there ("property 2 (8BIM name) at byte 30: its data runs past the end").
bool DecodePipl(std::span<const uint8_t> bytes, Pipl& pipl, std::string& error);

// The bytes of a property list; each property's data is padded to a multiple of 4.
std::vector<uint8_t> EncodePipl(const Pipl& pipl);

// What a general plug-in's list says about it.
struct GeneralPluginInfo {
    std::string name;      // "name", a length-prefixed string; empty when absent
    std::string category;  // "catg", a length-prefixed string; empty when absent
    uint32_t version = 0;  // "vers"; 0 when absent
    std::string entry;     // "wx86", the zero-terminated name of the entry function
};

// Checks that the list describes a general plug-in (kind "AEgx") with an entry name; false with
// `error` saying what is missing or wrong.
bool ReadGeneralPlugin(const Pipl& pipl, GeneralPluginInfo& info, std::string& error);

// Data helpers for building lists: a four-character code stored reversed, a length-prefixed
// string, a zero-terminated string and a 32-bit value.
std::vector<uint8_t> FourCharData(std::string_view code);
std::vector<uint8_t> PascalStringData(std::string_view text);
std::vector<uint8_t> CStringData(std::string_view text);
std::vector<uint8_t> U32Data(uint32_t value);

// One line per property: `VENDOR KEY ID VALUE`, the value as its key's kind of data shows it
// ("AEgx", "Beatbind10", 0x00030000) or as hex bytes for keys it does not know.
std::vector<std::string> DescribePipl(const Pipl& pipl);
// The bytes as two lowercase hex digits each, separated by spaces.
std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace host::loader
