// Resources of a Linux plug-in file: the archive format of the `.winres` ELF section and a reader
// that gets them from the file alone, without loading it. LoadLibraryA uses the same reader; a
// host reads a plug-in's property list through it before it runs any of the plug-in's code.
// docs/resources.md describes the section and the archive byte by byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace winlite {

// A resource type or name: an integer id (1..65535) or a string. Strings compare without regard
// to ASCII case, as Win32 compares them.
struct ResourceId {
    uint16_t id = 0;   // the integer id when `text` is empty
    std::string text;  // the string, when not empty

    static ResourceId Number(uint16_t id);
    static ResourceId String(std::string text);
    bool IsString() const { return !text.empty(); }
    bool Matches(const ResourceId& other) const;
    // 16000 or "PIPL", for messages.
    std::string Describe() const;
};

// One resource of an archive; its bytes are `size` bytes at `offset` of the archive.
struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A parsed archive. `bytes` holds the whole archive; entries point into it.
struct ResourceArchive {
    std::vector<uint8_t> bytes;
    std::vector<ResourceEntry> entries;

    std::span<const uint8_t> Data(const ResourceEntry& entry) const
    {
        return std::span<const uint8_t>(bytes).subspan(entry.offset, entry.size);
    }
};

// What a resource compiler puts into an archive.
struct ResourceInput {
    ResourceId type;
    ResourceId name;
    uint16_t language = 1033;
    std::vector<uint8_t> data;
};

// The language that FindResourceA and a language of 0 prefer: English (United States).
constexpr uint16_t kPreferredLanguage = 1033;

// Lays out an archive. Fails (false, `error` set) on an invalid id or string, a duplicate of
// type, name and language, or an archive that would outgrow 32-bit offsets.
bool BuildResourceArchive(std::span<const ResourceInput> inputs, std::vector<uint8_t>& archive,
                          std::string& error);

// Checks and parses an archive. `source` names where the bytes came from in error messages
// ("plugin.so, section .winres").
bool ParseResourceArchive(std::vector<uint8_t> bytes, std::string_view source,
                          ResourceArchive& out, std::string& error);

// The entry of the given type and name that the Win32 resource loader finds for `language`, trying
// languages in the order Wine's loader does:
// - a language (its primary language not LANG_NEUTRAL): exactly `language`, then its primary
//   language with SUBLANG_NEUTRAL, then the neutral languages (0, 0x0400, 0x0800); never another
//   language, so a German-only resource is not found for 1033;
// - a neutral language (0, or 0x0400 or 0x0800 as FindResourceA's callers pass them): the neutral
//   languages, then kPreferredLanguage and its primary language with SUBLANG_NEUTRAL, then the
//   entry of the lowest language id.
// Null when none matches.
const ResourceEntry* FindResourceEntry(const ResourceArchive& archive, const ResourceId& type,
                                       const ResourceId& name, uint16_t language);

enum class ResourceFileStatus {
    Read,       // the file has a `.winres` section and it parsed
    NoSection,  // a valid ELF64 file without `.winres`: it has no resources
    Failed,     // the file could not be read, is not ELF64, is damaged, or its archive is bad
};

// Reads the resource archive of an ELF64 file. `error` is set unless the result is Read; it names
// the file, the place (an offset, a section, an entry) and the problem.
ResourceFileStatus ReadResourceSection(const std::string& path, ResourceArchive& out,
                                       std::string& error);

// The same, for a caller that needs resources: a file without `.winres` is an error too.
bool ReadResourceFile(const std::string& path, ResourceArchive& out, std::string& error);

// Why the calling thread's last LoadLibraryA failed (empty after a success).
std::string LastModuleError();

}  // namespace winlite
