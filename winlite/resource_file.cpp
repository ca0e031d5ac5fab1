// Reading the `.winres` section of an ELF64 file from the file alone: the ELF header, the section
// header table and the section name table, each checked against the file's size before use.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "winlite/resources.h"

namespace winlite {

namespace {

// Finds the .winres section of an ELF64 file through positioned reads and passes its bytes to the
// archive parser. ElfFile owns the descriptor and fixes the file's size once, and later reads are
// tested against that size. ReadResourceSection goes from the identification bytes to the header,
// the section table, the name table and at last the named section; each step uses offsets from the
// one before, so the order matters. The outcome separates a file without the section from one that
// cannot be used.
constexpr uint64_t kElfHeaderSize = 64;
constexpr uint64_t kSectionHeaderSize = 64;
constexpr uint32_t kSectionNoBits = 8;  // SHT_NOBITS: the section takes no room in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX
constexpr const char kSectionName[] = ".winres";

// Reads single bytes, so neither the host's byte order nor the alignment of p matters. The caller
// must make sure that the bytes exist.
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(Get16(p)) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// Just the section header fields this reader needs, already in host byte order.
struct SectionHeader {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
};

// The largest file the reader opens: 1 GiB, far beyond any plug-in, so that a sparse or runaway
// file cannot make it allocate without bound.
constexpr uint64_t kMostFileBytes = uint64_t{1} << 30;

// The file, with reads checked against its size. It is opened without blocking and must be a
// regular file, so a FIFO or a device named as a plug-in is refused instead of waited on or read
// without end.
class ElfFile {
public:
    ElfFile() = default;
    // A copy would hold the same descriptor, and both destructors would close it.
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;
    ~ElfFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // Meant for one call per object, as a second would overwrite fd_ without closing it. When a
    // check after open fails, the destructor still closes the descriptor.
    bool Open(const std::string& path, std::string& error)
    {
        path_ = path;
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            error = path + ": cannot open: " + std::strerror(errno);
            return false;
        }
        // Asks the open descriptor, not the path, so the checks describe the very file that is
        // read later, even if the path is replaced meanwhile.
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            error = path + ": cannot read: " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            error = path + ": is a folder, not a file";
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            error = path + ": not a regular file but " +
                    (S_ISFIFO(info.st_mode)                            ? "a FIFO"
                     : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                     : S_ISSOCK(info.st_mode)                          ? "a socket"
                                                                       : "something else");
            return false;
        }
        size_ = static_cast<uint64_t>(info.st_size);
        if (size_ > kMostFileBytes) {
            error = path + ": the file has " + std::to_string(size_) + " bytes, more than the " +
                    std::to_string(kMostFileBytes) + " a plug-in or resource file may hold";
            return false;
        }
        return true;
    }

    uint64_t Size() const { return size_; }

    // Reads `count` bytes at `offset`; false when they lie (partly) outside the file.
    bool Read(uint64_t offset, uint64_t count, std::vector<uint8_t>& bytes, std::string& error)
    {
        // Subtracting avoids offset + count, which could wrap for 64-bit values from a damaged
        // file. The first test keeps size_ - offset from going below zero. With 100 bytes, offset
        // 90 and count 20 fail because 20 > 10.
        if (offset > size_ || count > size_ - offset) {
            error = path_ + ": " + std::to_string(count) + " bytes at offset " +
                    std::to_string(offset) + " lie past the end of the file (" +
                    std::to_string(size_) + " bytes; truncated?)";
            return false;
        }
        // Comes after the range check, so a request cannot allocate more than the file's size. A
        // count of 0 gives an empty vector and reads nothing.
        bytes.resize(count);
        uint64_t done = 0;
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped. A
        // signal is no failure and the call is repeated.
        while (done < count) {
            const ssize_t got = ::pread(fd_, bytes.data() + done, count - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means end of file although the size taken in Open promised more.
            if (got <= 0) {
                error = path_ + ": read error at offset " + std::to_string(offset + done) +
                        (got < 0 ? std::string(": ") + std::strerror(errno) : std::string(" (the file shrank)"));
                return false;
            }
            done += static_cast<uint64_t>(got);
        }
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The caller must supply a full 64-byte header at p. The offsets are those of the ELF64 layout;
// flags and address, between type and offset, are skipped.
SectionHeader ParseSectionHeader(const uint8_t* p)
{
    SectionHeader h;
    h.name = Get32(p);
    h.type = Get32(p + 4);
    h.offset = Get64(p + 24);
    h.size = Get64(p + 32);
    h.link = Get32(p + 40);
    return h;
}

}  // namespace

ResourceFileStatus ReadResourceSection(const std::string& path, ResourceArchive& out,
                                       std::string& error)
{
    ElfFile file;
    if (!file.Open(path, error)) {
        return ResourceFileStatus::Failed;
    }

    // Six bytes reach the class and encoding fields. Taking the smaller of 6 and the size lets a
    // 3-byte file be reported as not ELF rather than as a failed read.
    const uint64_t identSize = std::min<uint64_t>(file.Size(), 6);
    std::vector<uint8_t> ident;
    if (!file.Read(0, identSize, ident, error)) {
        return ResourceFileStatus::Failed;
    }
    static constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
    if (ident.size() < 4 || std::memcmp(ident.data(), kElfMagic, 4) != 0) {
        error = path + ": offset 0: not an ELF file (expected the bytes 7F 45 4C 46)";
        return ResourceFileStatus::Failed;
    }
    // Reached only with the right magic, so a short file here is called truncated.
    if (ident.size() < 6 || file.Size() < kElfHeaderSize) {
        error = path + ": the file has " + std::to_string(file.Size()) +
                " bytes, fewer than the 64-byte ELF64 header (truncated)";
        return ResourceFileStatus::Failed;
    }
    if (ident[4] != 2) {
        error = path + ": offset 4: ELF class " + std::to_string(ident[4]) +
                (ident[4] == 1 ? " (32-bit)" : "") + ", expected 2 (ELF64)";
        return ResourceFileStatus::Failed;
    }
    // Must pass before any wider field is read, because the Get functions assume little-endian
    // data.
    if (ident[5] != 1) {
        error = path + ": offset 5: data encoding " + std::to_string(ident[5]) +
                ", expected 1 (little-endian)";
        return ResourceFileStatus::Failed;
    }

    std::vector<uint8_t> header;
    if (!file.Read(0, kElfHeaderSize, header, error)) {
        return ResourceFileStatus::Failed;
    }
    // These are the ELF64 header's e_shoff, e_shentsize, e_shnum and e_shstrndx.
    const uint64_t tableOffset = Get64(&header[40]);
    const uint16_t entrySize = Get16(&header[58]);
    uint64_t sectionCount = Get16(&header[60]);
    uint32_t namesIndex = Get16(&header[62]);
    // Tested before the entry size, which has no meaning in a file without a table.
    if (tableOffset == 0) {
        error = path + ": the file has no section headers, so no .winres section";
        return ResourceFileStatus::NoSection;
    }
    if (entrySize != kSectionHeaderSize) {
        error = path + ": offset 58: section header size " + std::to_string(entrySize) +
                ", expected 64";
        return ResourceFileStatus::Failed;
    }

    std::vector<uint8_t> bytes;
    // With more than 0xFF00 sections, the count and the name table's index live in section 0.
    if (sectionCount == 0 || namesIndex == kExtendedIndex) {
        if (!file.Read(tableOffset, kSectionHeaderSize, bytes, error)) {
            error += " (section header 0, from the ELF header's offset 40)";
            return ResourceFileStatus::Failed;
        }
        const SectionHeader first = ParseSectionHeader(bytes.data());
        // If section 0 gives 0 as well, the index check further down refuses the file, since no
        // index is below 0.
        if (sectionCount == 0) {
            sectionCount = first.size;
        }
        if (namesIndex == kExtendedIndex) {
            namesIndex = first.link;
        }
    }
    // Dividing the file size keeps the multiplication below from wrapping: 2^58 headers of 64
    // bytes would come out as 0 bytes and read successfully.
    if (sectionCount > file.Size() / kSectionHeaderSize) {
        error = path + ": offset 60: " + std::to_string(sectionCount) +
                " section headers cannot fit in a file of " + std::to_string(file.Size()) +
                " bytes";
        return ResourceFileStatus::Failed;
    }
    std::vector<uint8_t> table;
    if (!file.Read(tableOffset, sectionCount * kSectionHeaderSize, table, error)) {
        // Replaces the message from Read with one that names the table and the header field it
        // came from.
        error = path + ": offset 40: the section header table (" + std::to_string(sectionCount) +
                " headers at offset " + std::to_string(tableOffset) +
                ") runs past the end of the file (" + std::to_string(file.Size()) +
                " bytes; truncated?)";
        return ResourceFileStatus::Failed;
    }
    // Guards the indexing of `table` on the next step.
    if (namesIndex >= sectionCount) {
        error = path + ": offset 62: section name table index " + std::to_string(namesIndex) +
                " is not below the section count " + std::to_string(sectionCount);
        return ResourceFileStatus::Failed;
    }
    const SectionHeader names = ParseSectionHeader(&table[namesIndex * kSectionHeaderSize]);
    std::vector<uint8_t> nameTable;
    // A section of this type has an offset and a size but no bytes behind them, so reading there
    // would yield unrelated data.
    if (names.type == kSectionNoBits) {
        error = path + ": section " + std::to_string(namesIndex) +
                " (the section name table) has no contents in the file (SHT_NOBITS)";
        return ResourceFileStatus::Failed;
    }
    if (!file.Read(names.offset, names.size, nameTable, error)) {
        error = path + ": section " + std::to_string(namesIndex) +
                " (the section name table) at offset " + std::to_string(names.offset) +
                " with size " + std::to_string(names.size) +
                " runs past the end of the file (" + std::to_string(file.Size()) +
                " bytes; truncated?)";
        return ResourceFileStatus::Failed;
    }

    // The first section with the name decides the result; later ones are not looked at.
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const SectionHeader s = ParseSectionHeader(&table[i * kSectionHeaderSize]);
        // After this check at least one byte of the name table lies at s.name, so taking its
        // address and computing `room` are valid.
        if (s.name >= nameTable.size()) {
            if (i == 0) {
                continue;  // the null section
            }
            error = path + ": section " + std::to_string(i) + ": name offset " +
                    std::to_string(s.name) + " lies outside the section name table (" +
                    std::to_string(nameTable.size()) + " bytes)";
            return ResourceFileStatus::Failed;
        }
        const auto* name = reinterpret_cast<const char*>(&nameTable[s.name]);
        const size_t room = nameTable.size() - s.name;
        // The last name may lack its NUL, so the search stops at the table's end. The length must
        // be exactly 7: ".winres2" has 8 and is passed over. Testing the length first also means
        // memcmp reads only bytes that are present.
        if (strnlen(name, room) != sizeof(kSectionName) - 1 ||
            std::memcmp(name, kSectionName, sizeof(kSectionName) - 1) != 0) {
            continue;
        }
        const std::string where = path + ", section .winres";
        if (s.type == kSectionNoBits) {
            error = where + ": the section has no contents in the file (SHT_NOBITS)";
            return ResourceFileStatus::Failed;
        }
        if (!file.Read(s.offset, s.size, bytes, error)) {
            error = where + ": " + std::to_string(s.size) + " bytes at offset " +
                    std::to_string(s.offset) + " run past the end of the file (" +
                    std::to_string(file.Size()) + " bytes; truncated?)";
            return ResourceFileStatus::Failed;
        }
        // Offsets in the parser's messages count from the start of the section, not of the file,
        // which is why `where` names the section.
        return ParseResourceArchive(std::move(bytes), where, out, error)
                   ? ResourceFileStatus::Read
                   : ResourceFileStatus::Failed;
    }
    error = path + ": the file has no .winres section";
    return ResourceFileStatus::NoSection;
}

// A missing section becomes false here, with the message ReadResourceSection has already set.
bool ReadResourceFile(const std::string& path, ResourceArchive& out, std::string& error)
{
    return ReadResourceSection(path, out, error) == ResourceFileStatus::Read;
}

}  // namespace winlite
