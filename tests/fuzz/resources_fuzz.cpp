// A plug-in file's resources: any bytes as the resource archive of the `.winres` section, and as a
// whole ELF file, parsed and searched; every property list found is decoded and described. Each
// either parses or fails with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/loader/pipl.h"
#include "tests/fuzz/fuzz_input.h"
#include "winlite/resources.h"

namespace {

void Look(const winlite::ResourceArchive& archive)
{
    for (const winlite::ResourceEntry& entry : archive.entries) {
        if (!winlite::FindResourceEntry(archive, entry.type, entry.name, 0)) std::abort();
        if (uint64_t{entry.offset} + entry.size > archive.bytes.size()) std::abort();
        host::loader::Pipl pipl;
        std::string error;
        if (host::loader::DecodePipl(archive.Data(entry), pipl, error)) host::loader::DescribePipl(pipl);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    winlite::ResourceArchive archive;
    if (winlite::ParseResourceArchive(bytes, "fuzz", archive, error)) {
        Look(archive);
    } else if (error.empty()) {
        std::abort();
    }
    // The same bytes as a property list, and as a whole plug-in file.
    host::loader::Pipl pipl;
    if (host::loader::DecodePipl(bytes, pipl, error)) {
        host::loader::DescribePipl(pipl);
        host::loader::GeneralPluginInfo info;
        host::loader::ReadGeneralPlugin(pipl, info, error);
    }
    fuzz::MemoryFile file(data, size);
    winlite::ResourceArchive fromFile;
    if (file.ok() && winlite::ReadResourceSection(file.path(), fromFile, error) == winlite::ResourceFileStatus::Read) {
        Look(fromFile);
    }
    return 0;
}
