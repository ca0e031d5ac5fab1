// The resource archive held by a plug-in file's `.winres` section: layout, checks, lookup.
//
// Little-endian throughout:
//   header (16 bytes): "WRES", u16 version (1), u16 entry size (20), u32 entry count,
//                      u32 archive size
//   entries (20 bytes each): u32 type, u32 name, u16 language, u16 reserved (0),
//                            u32 data offset, u32 data size
//   a type or name below 0x80000000 is an integer id (1..65535); with bit 31 set, the low 31 bits
//   are the offset of a string: u16 length (1..kMaxStringLength), then that many bytes, no NUL.
// The builder puts the strings after the entry table and every data block at a multiple of 8.
// This file is also compiled into the winres tool, so it depends on nothing else of winlite.

#include "winlite/resources.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace winlite {

namespace {

// Turns a list of resources into one flat archive, checks and indexes such an archive, and finds
// entries in it. The builder first fixes all offsets and then writes, while the parser tests
// offsets and lengths against the archive before following them and hands over its result only
// when everything has passed. Building, parsing and lookup all compare types and names through
// ResourceId::Matches, so what counts as a duplicate is also what a lookup could not tell apart.
constexpr char kMagic[4] = {'W', 'R', 'E', 'S'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kEntrySize = 20;
constexpr uint32_t kStringFlag = 0x80000000u;
constexpr size_t kMaxStringLength = 1024;
constexpr uint32_t kDataAlignment = 8;

// There is no bounds check here: the caller must already know that at + 2 bytes exist. The bytes
// 34 12 give 0x1234.
uint16_t Get16(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by 24
// as an int would reach the sign bit.
uint32_t Get32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Overwrites bytes in place and does not grow the vector, so the archive must have its full size
// before the first call.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// toupper is defined only for unsigned char values and EOF, so a negative char has to be converted
// first.
char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Empty when `id` can be stored, else what is wrong with it.
std::string CheckId(const ResourceId& id)
{
    if (id.IsString()) {
        if (id.text.size() > kMaxStringLength) {
            return "a string of " + std::to_string(id.text.size()) + " bytes (at most " +
                   std::to_string(kMaxStringLength) + ")";
        }
        // The parser refuses such strings too, so the builder must not write one.
        if (id.text.find('\0') != std::string::npos) {
            return "a string with a NUL byte";
        }
        return {};
    }
    // Zero is the only bad integer, since uint16_t cannot go past 65535. An empty string also ends
    // up here: IsString is false for it, and its id is 0.
    if (id.id == 0) {
        return "the integer id 0 (ids run from 1 to 65535)";
    }
    return {};
}

std::string EntryLabel(size_t index, const ResourceEntry& e)
{
    return "entry " + std::to_string(index) + " (type " + e.type.Describe() + ", name " +
           e.name.Describe() + ", language " + std::to_string(e.language) + ")";
}

}  // namespace

ResourceId ResourceId::Number(uint16_t id)
{
    ResourceId r;
    r.id = id;
    return r;
}

ResourceId ResourceId::String(std::string text)
{
    ResourceId r;
    r.text = std::move(text);
    return r;
}

// A number and a string are never equal, so the string "16000" does not match the id 16000.
// Strings of different length do not match either.
bool ResourceId::Matches(const ResourceId& other) const
{
    if (IsString() != other.IsString()) {
        return false;
    }
    if (!IsString()) {
        return id == other.id;
    }
    return std::ranges::equal(text, other.text, [](char a, char b) { return Upper(a) == Upper(b); });
}

std::string ResourceId::Describe() const
{
    return IsString() ? "\"" + text + "\"" : std::to_string(id);
}

// Works in three steps: check the inputs, lay out offsets, write the bytes. The archive is touched
// only in the last step, so a failure leaves the caller's vector as it was.
bool BuildResourceArchive(std::span<const ResourceInput> inputs, std::vector<uint8_t>& archive,
                          std::string& error)
{
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (const ResourceId* id : {&inputs[i].type, &inputs[i].name}) {
            std::string problem = CheckId(*id);
            if (!problem.empty()) {
                error = "resource " + std::to_string(i) + ": " +
                        (id == &inputs[i].type ? "type" : "name") + " is " + problem;
                return false;
            }
        }
        // Comparing with the earlier inputs alone is enough, as each pair is then seen once; the
        // cost grows with the square of the count.
        for (size_t j = 0; j < i; ++j) {
            if (inputs[j].type.Matches(inputs[i].type) && inputs[j].name.Matches(inputs[i].name) &&
                inputs[j].language == inputs[i].language) {
                error = "resource " + std::to_string(i) + " (type " + inputs[i].type.Describe() +
                        ", name " + inputs[i].name.Describe() + ", language " +
                        std::to_string(inputs[i].language) + ") repeats resource " +
                        std::to_string(j);
                return false;
            }
        }
    }

    // Sizes are summed in 64 bits and checked against the 32-bit offsets of the format.
    uint64_t size = kHeaderSize + uint64_t{kEntrySize} * inputs.size();
    // Offsets found by the layout loops and used by the writing loop. For an integer id the slot
    // in typeAt or nameAt stays 0 and is not read.
    std::vector<uint64_t> typeAt(inputs.size()), nameAt(inputs.size()), dataAt(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].type.IsString()) {
            typeAt[i] = size;
            // The 2 is the length prefix. With one resource of type "PIPL" and an integer name,
            // the string starts at 16 + 20 = 36 and ends at 42.
            size += 2 + inputs[i].type.text.size();
        }
        if (inputs[i].name.IsString()) {
            nameAt[i] = size;
            size += 2 + inputs[i].name.text.size();
        }
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Rounds up to the next multiple of 8: 42 becomes (42 + 7) / 8 * 8 = 48, and 48 stays 48.
        // Ten bytes of data at 48 would make the archive 58 bytes long, as no padding follows the
        // last block.
        size = (size + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
        dataAt[i] = size;
        size += inputs[i].data.size();
    }
    // Staying below 2^31 keeps bit 31 of each offset free for kStringFlag, and makes the later
    // casts to 32 bits lossless.
    if (size > std::numeric_limits<int32_t>::max()) {
        error = "the archive would take " + std::to_string(size) + " bytes, more than 2 GiB";
        return false;
    }

    // Filling with zeros also supplies the reserved field of each entry and the padding between
    // blocks, which nothing below writes.
    archive.assign(size, 0);
    std::copy(std::begin(kMagic), std::end(kMagic), archive.begin());
    Put16(archive, 4, kVersion);
    Put16(archive, 6, kEntrySize);
    Put32(archive, 8, static_cast<uint32_t>(inputs.size()));
    Put32(archive, 12, static_cast<uint32_t>(size));
    auto putString = [&archive](uint64_t at, const std::string& s) {
        Put16(archive, at, static_cast<uint16_t>(s.size()));
        std::copy(s.begin(), s.end(), archive.begin() + static_cast<ptrdiff_t>(at + 2));
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        const ResourceInput& in = inputs[i];
        size_t e = kHeaderSize + kEntrySize * i;
        if (in.type.IsString()) {
            putString(typeAt[i], in.type.text);
            // A string at offset 36 is stored as 0x80000024.
            Put32(archive, e, kStringFlag | static_cast<uint32_t>(typeAt[i]));
        } else {
            Put32(archive, e, in.type.id);
        }
        if (in.name.IsString()) {
            putString(nameAt[i], in.name.text);
            Put32(archive, e + 4, kStringFlag | static_cast<uint32_t>(nameAt[i]));
        } else {
            Put32(archive, e + 4, in.name.id);
        }
        Put16(archive, e + 8, in.language);
        Put32(archive, e + 12, static_cast<uint32_t>(dataAt[i]));
        Put32(archive, e + 16, static_cast<uint32_t>(in.data.size()));
        std::copy(in.data.begin(), in.data.end(), archive.begin() + static_cast<ptrdiff_t>(dataAt[i]));
    }
    return true;
}

// Takes the bytes by value so that they can be moved into the result without a copy. `out` is
// assigned only after the last check, so a failed parse leaves it unchanged.
bool ParseResourceArchive(std::vector<uint8_t> bytes, std::string_view source,
                          ResourceArchive& out, std::string& error)
{
    const std::string where(source);
    std::span<const uint8_t> b(bytes);
    // Must come first: the header reads below rely on these 16 bytes.
    if (b.size() < kHeaderSize) {
        error = where + ": the resource archive has " + std::to_string(b.size()) +
                " bytes, fewer than its " + std::to_string(kHeaderSize) + "-byte header";
        return false;
    }
    if (!std::equal(std::begin(kMagic), std::end(kMagic), b.begin())) {
        error = where + ": offset 0: not a resource archive (expected the magic \"WRES\")";
        return false;
    }
    const uint16_t version = Get16(b, 4);
    if (version != kVersion) {
        error = where + ": offset 4: archive version " + std::to_string(version) +
                ", this reader knows version " + std::to_string(kVersion);
        return false;
    }
    const uint16_t entrySize = Get16(b, 6);
    if (entrySize != kEntrySize) {
        error = where + ": offset 6: entry size " + std::to_string(entrySize) + ", expected " +
                std::to_string(kEntrySize);
        return false;
    }
    const uint32_t count = Get32(b, 8);
    const uint32_t size = Get32(b, 12);
    // Only a claim larger than the input is an error. Extra bytes after the archive are accepted
    // and cut off.
    if (size > b.size()) {
        error = where + ": offset 12: the archive claims " + std::to_string(size) +
                " bytes but only " + std::to_string(b.size()) + " are present (truncated)";
        return false;
    }
    // The product is taken in 64 bits because a count of 214748365 times 20 would wrap to 4 in 32
    // bits and pass. The check also shows that size covers the header, and it bounds the reserve
    // for the entries below.
    if (kHeaderSize + uint64_t{kEntrySize} * count > size) {
        error = where + ": offset 8: a table of " + std::to_string(count) +
                " entries does not fit in an archive of " + std::to_string(size) + " bytes";
        return false;
    }
    // From here b.size() is the archive's own size, so trailing bytes cannot satisfy a later
    // bounds check.
    b = b.first(size);

    // Decodes one type or name field. `raw` is its value and `at` its offset, which is used only
    // for messages; `id` is set only on success.
    auto readId = [&](uint32_t raw, size_t at, ResourceId& id) -> bool {
        if ((raw & kStringFlag) == 0) {
            if (raw == 0 || raw > 0xFFFF) {
                error = where + ": offset " + std::to_string(at) + ": integer id " +
                        std::to_string(raw) + " outside 1..65535";
                return false;
            }
            id = ResourceId::Number(static_cast<uint16_t>(raw));
            return true;
        }
        const uint32_t s = raw & ~kStringFlag;
        // The two length bytes must lie inside before Get16 reads them. The sum is 64-bit, so an
        // offset near the top of the range cannot wrap.
        if (uint64_t{s} + 2 > b.size()) {
            error = where + ": offset " + std::to_string(at) + ": string at offset " +
                    std::to_string(s) + " lies past the end of the archive (" +
                    std::to_string(b.size()) + " bytes)";
            return false;
        }
        const uint16_t length = Get16(b, s);
        // The length is judged first and then the end of the string. A string at 36 of length 4
        // needs an archive of at least 42 bytes.
        if (length == 0 || length > kMaxStringLength || uint64_t{s} + 2 + length > b.size()) {
            error = where + ": offset " + std::to_string(s) + ": string of length " +
                    std::to_string(length) +
                    (length == 0 || length > kMaxStringLength
                         ? " (expected 1.." + std::to_string(kMaxStringLength) + ")"
                         : " runs past the end of the archive (" + std::to_string(b.size()) +
                               " bytes)");
            return false;
        }
        std::string text(b.begin() + s + 2, b.begin() + s + 2 + length);
        if (text.find('\0') != std::string::npos) {
            error = where + ": offset " + std::to_string(s) + ": string with a NUL byte";
            return false;
        }
        id = ResourceId::String(std::move(text));
        return true;
    };

    std::vector<ResourceEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = kHeaderSize + size_t{kEntrySize} * i;
        ResourceEntry entry;
        if (!readId(Get32(b, e), e, entry.type) || !readId(Get32(b, e + 4), e + 4, entry.name)) {
            // readId does not know which entry it is working for, so the number is added to its
            // message here.
            error += " (entry " + std::to_string(i) + ")";
            return false;
        }
        entry.language = Get16(b, e + 8);
        if (Get16(b, e + 10) != 0) {
            error = where + ": offset " + std::to_string(e + 10) + ": " + EntryLabel(i, entry) +
                    " has a nonzero reserved field";
            return false;
        }
        entry.offset = Get32(b, e + 12);
        entry.size = Get32(b, e + 16);
        // In 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and pass.
        // ResourceArchive::Data relies on this check, since subspan does not test its range.
        if (uint64_t{entry.offset} + entry.size > b.size()) {
            error = where + ": offset " + std::to_string(e + 12) + ": " + EntryLabel(i, entry) +
                    ": data at offset " + std::to_string(entry.offset) + " with size " +
                    std::to_string(entry.size) + " runs past the end of the archive (" +
                    std::to_string(b.size()) + " bytes)";
            return false;
        }
        // Without this, a lookup would quietly return whichever of two equal entries came first.
        for (size_t j = 0; j < entries.size(); ++j) {
            if (entries[j].type.Matches(entry.type) && entries[j].name.Matches(entry.name) &&
                entries[j].language == entry.language) {
                error = where + ": " + EntryLabel(i, entry) + " repeats entry " + std::to_string(j);
                return false;
            }
        }
        entries.push_back(std::move(entry));
    }

    // Drops trailing bytes so that the stored vector is exactly the archive. Entries hold offsets,
    // not pointers, so moving the vector does not disturb them.
    bytes.resize(size);
    out.bytes = std::move(bytes);
    out.entries = std::move(entries);
    return true;
}

// The result points into archive.entries, so it is valid only while the archive lives and that
// vector is unchanged.
const ResourceEntry* FindResourceEntry(const ResourceArchive& archive, const ResourceId& type,
                                       const ResourceId& name, uint16_t language)
{
    std::vector<const ResourceEntry*> matching;
    for (const ResourceEntry& e : archive.entries) {
        if (e.type.Matches(type) && e.name.Matches(name)) matching.push_back(&e);
    }
    auto inLanguage = [&](uint16_t wanted) -> const ResourceEntry* {
        for (const ResourceEntry* e : matching) {
            if (e->language == wanted) return e;
        }
        return nullptr;
    };
    constexpr uint16_t kPrimaryMask = 0x03FF;  // PRIMARYLANGID; the sublanguage is the rest
    // The low ten bits are zero for 0, 0x0400 and 0x0800, so all three count as neutral.
    const bool neutral = (language & kPrimaryMask) == 0;
    // For 0x0407 the order is 0x0407, 0x0007, 0, 0x0400, 0x0800; for a neutral language it is 0,
    // 0x0400, 0x0800, 0x0409, 0x0009. A repeated value, as when 0x0007 itself is asked for, only
    // costs a second search.
    const uint16_t order[] = {
        neutral ? uint16_t{0} : language,
        neutral ? uint16_t{0x0400} : static_cast<uint16_t>(language & kPrimaryMask),
        neutral ? uint16_t{0x0800} : uint16_t{0},
        neutral ? kPreferredLanguage : uint16_t{0x0400},
        neutral ? static_cast<uint16_t>(kPreferredLanguage & kPrimaryMask) : uint16_t{0x0800},
    };
    for (uint16_t wanted : order) {
        if (const ResourceEntry* e = inLanguage(wanted)) return e;
    }
    if (!neutral) return nullptr;
    // Stays null when no entry has the type and name.
    const ResourceEntry* lowest = nullptr;
    for (const ResourceEntry* e : matching) {
        if (!lowest || e->language < lowest->language) lowest = e;
    }
    return lowest;
}

}  // namespace winlite
