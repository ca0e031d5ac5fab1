// make_pipl: writes a general plug-in's property list for the test plug-ins.
//
//   make_pipl OUT ENTRY [--kind CODE] [--cut BYTES]
//
// The list holds kind (AEgx unless --kind), name "Beatbind10", catg "General Plugin", vers
// 0x00030000 and wx86 ENTRY; --cut drops that many bytes from its end, to make a broken one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/loader/pipl.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_pipl OUT ENTRY [--kind CODE] [--cut BYTES]\n");
        return 2;
    }
    std::string kind = "AEgx";
    size_t cut = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--kind") {
            kind = argv[i + 1];
        } else if (option == "--cut") {
            cut = std::strtoul(argv[i + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "make_pipl: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    using namespace host::loader;
    Pipl pipl;
    pipl.properties = {
        {"8BIM", "kind", 0, FourCharData(kind)},
        {"8BIM", "name", 0, PascalStringData("Beatbind10")},
        {"8BIM", "catg", 0, PascalStringData("General Plugin")},
        {"8BIM", "vers", 0, U32Data(0x00030000)},
        {"8BIM", "wx86", 0, CStringData(argv[2])},
    };
    std::vector<uint8_t> bytes = EncodePipl(pipl);
    bytes.resize(bytes.size() > cut ? bytes.size() - cut : 0);
    const std::string out = argv[1];
    const std::string temporary = out + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "make_pipl: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "make_pipl: cannot rename %s to %s\n", temporary.c_str(), out.c_str());
        return 1;
    }
    return 0;
}
