// Resources of a plug-in file: the .winres reader on its own, the module calls over it, and the
// winres tool's refusals. The library winres_fixture carries tests/fixtures/winlite/fixture.winres.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/win32.h"
#include "winlite/resources.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The build passes this path and the data folder in as macros. The path also goes into a
// single-quoted shell command below, so it must not contain an apostrophe.
const std::string kModule = WINRES_FIXTURE_MODULE;
const std::string kData = WINRES_FIXTURE_DIR;

// A file that cannot be opened is recorded as a failure and read as an empty vector. EXPECT is
// used because gtest's ASSERT macros need a function that returns void.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncating lets a test write the same path again with shorter content and keep no tail of the
// earlier one. A failed ASSERT leaves only this helper; the calling test carries on.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out) << path;
}

// What a resource holds: the data file's bytes, without the 14-byte file header for a bitmap.
Bytes Expected(const std::string& file)
{
    // The suffix alone decides whether the header is cut, so a bitmap fixture must be named in
    // lower case with ".bmp" and have at least 14 bytes.
    Bytes bytes = ReadBytes(kData + "/" + file);
    if (file.ends_with(".bmp")) {
        bytes.erase(bytes.begin(), bytes.begin() + 14);
    }
    return bytes;
}

// A scratch folder per test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // gtest returns a test info only while a test is running, so a ScratchFolder has to be
        // created inside a test body and not as a global.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes that run side by side out of each other's folders.
        // The suite name is not part of the path, but a folder is gone before the next test of the
        // same process starts.
        path_ = fs::temp_directory_path() /
                ("winres_" + std::string(test->name()) + "_" + std::to_string(getpid()));
        // A run that died early may have left a folder with the same name, and its files would
        // make checks such as "no output was written" fail.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// One expected archive entry; `file` names the data file whose bytes, as returned by Expected, the
// entry must hold.
struct ArchiveEntryCase {
    winlite::ResourceId type;
    winlite::ResourceId name;
    uint16_t language;
    const char* file;
};

TEST(ResourceFile, ReadsEveryEntryFromTheFileAlone)
{
    using winlite::ResourceId;
    // The rows stand in archive order, because the loop pairs row i with entry i. The same type
    // and name may occur several times with different languages, as GREETING does with 1031 and
    // 1033. 0x040C is 1036, and 0x0007 is the primary language of 1031 (0x0407) with a neutral
    // sublanguage; the lookup tests further down rely on these values.
    const ArchiveEntryCase cases[] = {
        {ResourceId::String("PIPL"), ResourceId::Number(16000), 1033, "pipl.bin"},
        {ResourceId::Number(2), ResourceId::Number(201), 1033, "glyph4.bmp"},
        {ResourceId::Number(2), ResourceId::Number(202), 1033, "photo24.bmp"},
        {ResourceId::Number(2), ResourceId::Number(203), 1033, "short.bmp"},
        {ResourceId::Number(10), ResourceId::String("GREETING"), 1031, "de.txt"},
        {ResourceId::Number(10), ResourceId::String("GREETING"), 1033, "en.txt"},
        {ResourceId::Number(10), ResourceId::Number(7), 0x040C, "fr.txt"},
        {ResourceId::String("Text File"), ResourceId::String("Read Me"), 1031, "en.txt"},
        {ResourceId::Number(10), ResourceId::Number(8), 0, "fr.txt"},
        {ResourceId::Number(10), ResourceId::Number(9), 2057, "en.txt"},
        {ResourceId::Number(10), ResourceId::Number(9), 1031, "de.txt"},
        {ResourceId::Number(10), ResourceId::Number(10), 0, "fr.txt"},
        {ResourceId::Number(10), ResourceId::Number(10), 1033, "en.txt"},
        {ResourceId::Number(10), ResourceId::Number(12), 0x0007, "de.txt"},
    };
    winlite::ResourceArchive archive;
    std::string error;
    ASSERT_TRUE(winlite::ReadResourceFile(kModule, archive, error)) << error;
    // This must stop the test on a mismatch, since the loop indexes the entries by the size of the
    // table.
    ASSERT_EQ(archive.entries.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        const winlite::ResourceEntry& e = archive.entries[i];
        EXPECT_EQ(e.type.IsString(), cases[i].type.IsString());
        EXPECT_EQ(e.type.Describe(), cases[i].type.Describe());
        EXPECT_EQ(e.name.Describe(), cases[i].name.Describe());
        EXPECT_EQ(e.language, cases[i].language);
        const auto data = archive.Data(e);
        EXPECT_EQ(Bytes(data.begin(), data.end()), Expected(cases[i].file));
    }
    // The section is not loaded into memory: it has no SHF_ALLOC flag.
    std::string flags;
    {
        // The W option makes readelf print each section on one line. Otherwise the flags of a
        // 64-bit file would stand on a second line that grep drops.
        const std::string command = "readelf -SW '" + kModule + "' | grep ' .winres '";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[512];
        // A line longer than 511 characters arrives in several pieces, and appending them puts it
        // together again.
        while (fgets(line, sizeof(line), pipe) != nullptr) {
            flags += line;
        }
        pclose(pipe);
    }
    // Without this check an empty output, for instance when readelf is not installed, would pass
    // the flag check that follows.
    ASSERT_NE(flags.find(".winres"), std::string::npos) << flags;
    EXPECT_EQ(flags.find(" A "), std::string::npos) << flags;
}

TEST(ResourceFile, AFileWithoutTheSectionHasNoResources)
{
    winlite::ResourceArchive archive;
    std::string error;
    // The section reader reports a missing section as a status of its own, apart from Failed.
    // ReadResourceFile turns the same condition into a failure with a message that names the file.
    EXPECT_EQ(winlite::ReadResourceSection(WINLITE_LIBRARY, archive, error),
              winlite::ResourceFileStatus::NoSection);
    EXPECT_FALSE(winlite::ReadResourceFile(WINLITE_LIBRARY, archive, error));
    EXPECT_NE(error.find(WINLITE_LIBRARY), std::string::npos) << error;
    EXPECT_NE(error.find("no .winres section"), std::string::npos) << error;
}

// Damaged files, each refused by the reader and by LoadLibraryA with the file and the problem.
TEST(ResourceFile, RefusesDamagedFiles)
{
    const Bytes good = ReadBytes(kModule);
    // Guards the slices taken below: 64 and 40 bytes from the front, and the first half of the
    // file.
    ASSERT_GT(good.size(), 4096u);
    Bytes elf32(good.begin(), good.begin() + 64);
    // Byte 4 of an ELF file is its class: 1 means 32-bit, 2 means 64-bit. The copy keeps a full 64
    // bytes so that the reader gets past its length check and objects to the class.
    elf32[4] = 1;
    Bytes badArchive = good;
    const Bytes magic = {'W', 'R', 'E', 'S'};
    // The first "WRES" in the file is taken to be the start of the archive. Were the same four
    // bytes to occur earlier in the library, the damage would land elsewhere and the expected
    // refusal would not come.
    auto at = std::search(badArchive.begin(), badArchive.end(), magic.begin(), magic.end());
    ASSERT_NE(at, badArchive.end());
    at[3] = 'X';
    Bytes badArchiveSize = good;
    // No check for the end is needed here: this is an untouched copy of the same bytes, in which
    // the search above has already succeeded.
    at = std::search(badArchiveSize.begin(), badArchiveSize.end(), magic.begin(), magic.end());
    at[12] = 0xFF;  // the archive claims more bytes than the section holds
    at[13] = 0xFF;

    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;
    };
    // Each row is damaged so that it passes the checks before the one it is meant for. The 40-byte
    // file still begins with the ELF magic, so its length is what is reported. The half file keeps
    // its header, but the section header table it points to lies past the cut. The last two differ
    // from the working module only at the archive, so their refusal has to come from reading the
    // resources and not from the ELF checks.
    const Case cases[] = {
        {"text.so", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not an ELF file"},
        {"empty.so", Bytes{}, "not an ELF file"},
        {"header.so", Bytes(good.begin(), good.begin() + 40), "fewer than the 64-byte ELF64 header"},
        {"elf32.so", elf32, "expected 2 (ELF64)"},
        {"half.so", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2)),
         "section header table"},
        {"magic.so", badArchive, "not a resource archive"},
        {"size.so", badArchiveSize, "truncated"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        WriteBytes(path, c.bytes);
        winlite::ResourceArchive archive;
        std::string error;
        EXPECT_FALSE(winlite::ReadResourceFile(path, archive, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
        // LoadLibraryA returns only null, so the reason has to be fetched from LastModuleError,
        // which must name the file as the reader's own error does.
        EXPECT_NE(winlite::LastModuleError().find(path), std::string::npos)
            << winlite::LastModuleError();
    }
}

TEST(ResourceFile, MissingFileNamesTheCause)
{
    winlite::ResourceArchive archive;
    std::string error;
    EXPECT_FALSE(winlite::ReadResourceFile("/nonexistent/plugin.so", archive, error));
    EXPECT_EQ(error, "/nonexistent/plugin.so: cannot open: No such file or directory");
}

// Files that are not regular are refused at once, without waiting on a FIFO or reading a device
// without end, and a sparse file too large for a plug-in is refused by its size.
TEST(ResourceFile, RefusesWhatIsNotARegularFileOfBoundedSize)
{
    ScratchFolder folder;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // reader that opened it that way would hang the test instead of failing it.
    const std::string fifo = (folder / "fifo.aex").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string huge = (folder / "huge.aex").string();
    // resize_file works only on a file that exists, so an empty one is made first. Growing it to
    // 2^30 + 1 = 1073741825 bytes, one more than the limit, normally takes up no disk space for
    // the contents.
    WriteBytes(huge, Bytes{});
    fs::resize_file(huge, (uint64_t{1} << 30) + 1);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {fifo, fifo + ": not a regular file but a FIFO"},
        {"/dev/zero", "/dev/zero: not a regular file but a device"},
        {folder.path().string(), folder.path().string() + ": is a folder, not a file"},
        {huge, huge + ": the file has 1073741825 bytes, more than the 1073741824 a plug-in or resource file may hold"},
    };
    for (const auto& c : cases) {
        winlite::ResourceArchive archive;
        std::string error;
        EXPECT_EQ(winlite::ReadResourceSection(c.path, archive, error), winlite::ResourceFileStatus::Failed);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(LoadLibraryA(c.path.c_str()), nullptr);
        EXPECT_EQ(winlite::LastModuleError(), c.error);
    }
}

TEST(ResourceArchive, BuildsWhatItParsesAndRefusesDuplicates)
{
    using winlite::ResourceId;
    // Data of 3, 0 and 1 bytes covers an odd length and an empty resource.
    std::vector<winlite::ResourceInput> inputs(3);
    inputs[0] = {ResourceId::String("PIPL"), ResourceId::Number(16000), 1033, {1, 0, 2}};
    inputs[1] = {ResourceId::Number(10), ResourceId::String("Empty"), 0, {}};
    inputs[2] = {ResourceId::Number(10), ResourceId::String("x"), 7, {9}};
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(winlite::BuildResourceArchive(inputs, bytes, error)) << error;
    winlite::ResourceArchive archive;
    ASSERT_TRUE(winlite::ParseResourceArchive(bytes, "memory", archive, error)) << error;
    ASSERT_EQ(archive.entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Every resource starts at a multiple of 8. The first one has 3 bytes, so the second
        // cannot follow directly: if the first began at 64, its data would end at 67 and the next
        // possible start would be 72.
        EXPECT_EQ(archive.entries[i].offset % 8, 0u);
        const auto data = archive.Data(archive.entries[i]);
        EXPECT_EQ(Bytes(data.begin(), data.end()), inputs[i].data);
    }

    // Type 10 and language 0 are those of inputs[1], and "EMPTY" differs from its "Empty" only in
    // case. Names are therefore compared without regard to case, and the message counts resources
    // from 0.
    inputs[2] = {ResourceId::Number(10), ResourceId::String("EMPTY"), 0, {}};
    EXPECT_FALSE(winlite::BuildResourceArchive(inputs, bytes, error));
    EXPECT_NE(error.find("repeats resource 1"), std::string::npos) << error;
    inputs[2] = {ResourceId::Number(0), ResourceId::Number(1), 0, {}};
    EXPECT_FALSE(winlite::BuildResourceArchive(inputs, bytes, error));
    EXPECT_NE(error.find("integer id 0"), std::string::npos) << error;
}

TEST(ResourceArchive, RefusesEveryTruncation)
{
    std::vector<winlite::ResourceInput> inputs(1);
    inputs[0] = {winlite::ResourceId::String("T"), winlite::ResourceId::String("N"), 1033, {1, 2, 3}};
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(winlite::BuildResourceArchive(inputs, bytes, error));
    // Tries every proper prefix, from no bytes up to one byte short. The full length is left out
    // because it is the valid archive.
    for (size_t size = 0; size < bytes.size(); ++size) {
        winlite::ResourceArchive archive;
        EXPECT_FALSE(winlite::ParseResourceArchive(Bytes(bytes.begin(), bytes.begin() + size),
                                                   "cut", archive, error))
            << size;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the name given to the parser.
        EXPECT_EQ(error.rfind("cut: ", 0), 0u) << error;
    }
}

// ---- Modules ------------------------------------------------------------------------------------

class ModuleTest : public testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, which is why
    // TearDown checks for null.
    void SetUp() override
    {
        module_ = LoadLibraryA(kModule.c_str());
        ASSERT_NE(module_, nullptr) << winlite::LastModuleError();
    }
    void TearDown() override
    {
        if (module_ != nullptr) {
            // This must release a live reference, so a test body must not free module_ itself
            // without loading it again.
            EXPECT_TRUE(FreeLibrary(module_));
        }
    }

    // Takes the Win32 path from a found resource to its bytes: load, lock, then ask for the size.
    // A resource that cannot be locked gives an empty vector, which then differs from the expected
    // file contents.
    Bytes Lock(HRSRC resource) const
    {
        HGLOBAL loaded = LoadResource(module_, resource);
        const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
        if (bytes == nullptr) {
            return {};
        }
        return Bytes(bytes, bytes + SizeofResource(module_, resource));
    }

    HMODULE module_ = nullptr;
};

TEST_F(ModuleTest, FindsResourcesByIdStringAndLanguage)
{
    // The language is held as an int so that -1 stays distinct from 0, which is a real request for
    // the neutral language.
    constexpr int kAny = -1;  // FindResourceA, which prefers 1033 and then takes any
    struct Case {
        LPCSTR name;
        LPCSTR type;
        int language;
        const char* file;  // null: not found
    };
    // A name or type may be an integer id, a string in any case, or "#" and a decimal number. The
    // primary language is the low ten bits: 3079 is 0x0C07, so resource 12, stored under 7, is
    // found. 4105 is 0x1009 and falls back on 9 and 0; resource 9 has only 2057 and 1031, so
    // nothing is found, although 2057 shares that primary language. Asked for with 0, resource 9
    // has neither a neutral nor a 1033 version, and the lowest, 1031, gives de.txt.
    const Case cases[] = {
        {MAKEINTRESOURCE(16000), "PIPL", kAny, "pipl.bin"},
        {"#16000", "pipl", kAny, "pipl.bin"},
        {MAKEINTRESOURCE(201), RT_BITMAP, kAny, "glyph4.bmp"},
        {"#202", "#2", kAny, "photo24.bmp"},
        {"greeting", RT_RCDATA, kAny, "en.txt"},
        {"GREETING", RT_RCDATA, 1031, "de.txt"},
        {"GREETING", RT_RCDATA, 1033, "en.txt"},
        {"GREETING", RT_RCDATA, 0, "en.txt"},
        {"GREETING", RT_RCDATA, 1036, nullptr},
        {MAKEINTRESOURCE(7), RT_RCDATA, kAny, "fr.txt"},
        {MAKEINTRESOURCE(7), RT_RCDATA, 1033, nullptr},
        // The fallbacks of Wine's loader: a missing language falls back on its primary language
        // with the neutral sublanguage and on the neutral language, never on another language;
        // the neutral language prefers a neutral resource, then 1033, then the lowest language.
        {MAKEINTRESOURCE(8), RT_RCDATA, 1033, "fr.txt"},
        {MAKEINTRESOURCE(8), RT_RCDATA, 1031, "fr.txt"},
        {MAKEINTRESOURCE(9), RT_RCDATA, 1033, nullptr},
        {MAKEINTRESOURCE(9), RT_RCDATA, 0, "de.txt"},
        {MAKEINTRESOURCE(9), RT_RCDATA, 4105, nullptr},
        {MAKEINTRESOURCE(10), RT_RCDATA, 0, "fr.txt"},
        {MAKEINTRESOURCE(10), RT_RCDATA, 1031, "fr.txt"},
        {MAKEINTRESOURCE(10), RT_RCDATA, 1033, "en.txt"},
        {MAKEINTRESOURCE(12), RT_RCDATA, 3079, "de.txt"},
        {MAKEINTRESOURCE(12), RT_RCDATA, 1031, "de.txt"},
        {MAKEINTRESOURCE(12), RT_RCDATA, 0, "de.txt"},
        {"GREETING", RT_RCDATA, 0x0400, "en.txt"},
        {"GREETING", RT_RCDATA, 2057, nullptr},
        {"GREETING", RT_RCDATA, 3079, nullptr},
        {MAKEINTRESOURCE(9), RT_RCDATA, kAny, "de.txt"},
        {"read me", "TEXT FILE", kAny, "en.txt"},
        {MAKEINTRESOURCE(999), RT_BITMAP, kAny, nullptr},
        {MAKEINTRESOURCE(16000), RT_RCDATA, kAny, nullptr},
        {"PIPL", "PIPL", kAny, nullptr},
        {"#abc", RT_RCDATA, kAny, nullptr},
        {"#0", RT_RCDATA, kAny, nullptr},
        {"", RT_RCDATA, kAny, nullptr},
        {nullptr, RT_RCDATA, kAny, nullptr},
        {MAKEINTRESOURCE(7), nullptr, kAny, nullptr},
    };
    for (const Case& c : cases) {
        // An integer id is a small number stored in a pointer. Printing it as a string would read
        // from an address such as 16000, so it is shown as "(id)".
        SCOPED_TRACE(testing::Message()
                     << (c.name && !IS_INTRESOURCE(c.name) ? c.name : "(id)") << " language "
                     << c.language);
        // The two calls take their arguments in a different order: FindResourceA has the name
        // before the type, FindResourceExA the type before the name.
        HRSRC found = c.language == kAny
                          ? FindResourceA(module_, c.name, c.type)
                          : FindResourceExA(module_, c.type, c.name, static_cast<WORD>(c.language));
        if (c.file == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Lock(found), Expected(c.file));
    }
}

TEST_F(ModuleTest, RefusesForeignAndStaleHandles)
{
    HRSRC pipl = FindResourceA(module_, MAKEINTRESOURCE(16000), "PIPL");
    ASSERT_NE(pipl, nullptr);
    // This library loads normally but has no .winres section, so it is a valid module that owns no
    // resource handle.
    HMODULE other = LoadLibraryA(WINLITE_LIBRARY);
    ASSERT_NE(other, nullptr) << winlite::LastModuleError();
    EXPECT_EQ(FindResourceA(other, MAKEINTRESOURCE(16000), "PIPL"), nullptr);
    // The handle itself is valid, but it belongs to module_; naming another module with it must
    // fail instead of returning the data.
    EXPECT_EQ(LoadResource(other, pipl), nullptr);
    EXPECT_EQ(SizeofResource(other, pipl), 0u);
    EXPECT_TRUE(FreeLibrary(other));

    const auto bogus = reinterpret_cast<HMODULE>(uintptr_t{0x1234});
    EXPECT_EQ(FindResourceA(bogus, MAKEINTRESOURCE(16000), "PIPL"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(16000), "PIPL"), nullptr);
    EXPECT_EQ(GetProcAddress(bogus, "WinresFixtureAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(bogus));
    char buffer[16];
    EXPECT_EQ(GetModuleFileNameA(bogus, buffer, sizeof(buffer)), 0u);
    // One byte past a real handle lies next to a resource but is not one, so a handle has to match
    // exactly.
    const auto misaligned = reinterpret_cast<HRSRC>(reinterpret_cast<uintptr_t>(pipl) + 1);
    EXPECT_EQ(LoadResource(module_, misaligned), nullptr);
    EXPECT_EQ(SizeofResource(module_, misaligned), 0u);
    // The buffer is readable memory, yet LockResource must return null for it: only pointers that
    // came from LoadResource count.
    EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(buffer)), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    // A null module means whichever module holds the resource.
    EXPECT_NE(LoadResource(nullptr, pipl), nullptr);
    EXPECT_FALSE(FreeResource(LoadResource(module_, pipl)));  // Win32's answer: nothing to free
}

TEST_F(ModuleTest, ExportsFunctionsAndItsPath)
{
    using Answer = int (*)();
    auto answer = reinterpret_cast<Answer>(GetProcAddress(module_, "WinresFixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module_, "NoSuchFunction"), nullptr);
    // On Windows a small number in place of the name asks for an export by ordinal. Here it must
    // give null, and must not be read as the address of a string.
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCE(1)), nullptr);

    // The module reports its path with symbolic links and "." parts resolved, so the expected
    // value is the canonical path and not kModule as written.
    const std::string path = fs::canonical(kModule).string();
    char buffer[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(module_, buffer, sizeof(buffer)), path.size());
    EXPECT_EQ(std::string(buffer), path);
    // A buffer that is too small gets as much as fits and a terminator; the result is its size.
    char small[8];
    // With 8 bytes, 7 characters and the terminator fit. The result is 8 and not 7, which is how a
    // caller can tell that the path was cut.
    EXPECT_EQ(GetModuleFileNameA(module_, small, sizeof(small)), sizeof(small));
    EXPECT_EQ(std::string(small), path.substr(0, 7));
    // A null module stands for the running program, whose path Linux gives as the target of
    // /proc/self/exe.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof(buffer)),
              fs::read_symlink("/proc/self/exe").string().size());
}

TEST(Module, CountsReferencesPerLoadedFile)
{
    const fs::path file(kModule);
    // The added "." makes a different string for the same file, so the two loads share a handle
    // only if modules are matched by file and not by the text of the path.
    const std::string otherSpelling = (file.parent_path() / "." / file.filename()).string();
    HMODULE first = LoadLibraryA(kModule.c_str());
    HMODULE second = LoadLibraryA(otherSpelling.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);

    EXPECT_TRUE(FreeLibrary(first));
    HRSRC pipl = FindResourceA(first, MAKEINTRESOURCE(16000), "PIPL");
    EXPECT_NE(pipl, nullptr);  // one reference is left
    EXPECT_NE(GetProcAddress(first, "WinresFixtureAnswer"), nullptr);

    // The second release matches the second load and brings the count to zero. From here on the
    // module handle and the resource handle found through it must both be refused, and a third
    // release must fail.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(FindResourceA(first, MAKEINTRESOURCE(16000), "PIPL"), nullptr);
    EXPECT_EQ(LoadResource(first, pipl), nullptr);
    EXPECT_EQ(GetProcAddress(first, "WinresFixtureAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(first));
    // With RTLD_NOLOAD, dlopen returns a handle only for a library that is already in the process,
    // so null shows that the last release really unloaded it.
    EXPECT_EQ(dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still mapped";

    // Loaded again, the module gets a new handle: the old one stays dead.
    HMODULE again = LoadLibraryA(kModule.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(FindResourceA(first, MAKEINTRESOURCE(16000), "PIPL"), nullptr);
    EXPECT_NE(FindResourceA(again, MAKEINTRESOURCE(16000), "PIPL"), nullptr);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST(Module, LoadFailuresSayWhy)
{
    EXPECT_EQ(LoadLibraryA("/nonexistent/plugin.so"), nullptr);
    EXPECT_EQ(winlite::LastModuleError(),
              "/nonexistent/plugin.so: cannot open: No such file or directory");
    // A bare name is left to the dynamic loader's search.
    EXPECT_EQ(LoadLibraryA("libwinlite_no_such_library.so"), nullptr);
    // Only the beginning is compared, because the rest of the message is the dynamic loader's own
    // text.
    EXPECT_EQ(winlite::LastModuleError().rfind("libwinlite_no_such_library.so: cannot load: ", 0),
              0u)
        << winlite::LastModuleError();
    // A library the loader finds by name has its resources read from where it was found.
    HMODULE c = LoadLibraryA("libc.so.6");
    ASSERT_NE(c, nullptr) << winlite::LastModuleError();
    // A successful load clears the message left by the failure before it, and a library without
    // resources does not count as an error.
    EXPECT_TRUE(winlite::LastModuleError().empty());
    char path[PATH_MAX];
    ASSERT_GT(GetModuleFileNameA(c, path, sizeof(path)), 0u);
    // The module was asked for by bare name, so an absolute path here shows that the place where
    // the loader found it was recorded.
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(GetProcAddress(c, "strlen"), nullptr);
    EXPECT_TRUE(FreeLibrary(c));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
}

// ---- The winres tool ----------------------------------------------------------------------------

TEST(WinresTool, RefusesBadManifestsNamingLineAndProblem)
{
    struct Case {
        const char* manifest;
        const char* message;  // what stderr holds after "winres: "
    };
    const Case cases[] = {
        {"RCDATA 1\n", "m.txt:1: expected TYPE NAME FILE [LANGUAGE], found 2 fields"},
        {"# comment\nRCDATA 0 a.bin\n", "m.txt:2: name \"0\": an integer id must lie in 1..65535"},
        {"RCDATA #x a.bin\n", "m.txt:1: name \"#x\": an integer id must lie in 1..65535"},
        {"70000 1 a.bin\n", "m.txt:1: type \"70000\": an integer id must lie in 1..65535"},
        {"RCDATA 1 a.bin english\n", "m.txt:1: language \"english\": expected a number"},
        {"RCDATA 1 \"a.bin\n", "m.txt:1: column 10: unclosed quote"},
        {"RCDATA 1 missing.bin\n", "missing.bin: cannot open: No such file or directory"},
        {"RCDATA x a.bin\nRCDATA X a.bin 1033\n",
         "m.txt:2: type 10, name \"X\", language 1033 repeats line 1"},
        {"BITMAP 1 a.bin\n", "a.bin: offset 0: not a BMP file"},
    };
    ScratchFolder folder;
    // The file exists so that a case naming it fails for its intended reason. Its content does not
    // begin with "BM", which the BITMAP case relies on.
    WriteBytes(folder / "a.bin", Bytes{'d', 'a', 't', 'a'});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        const fs::path manifest = folder / "m.txt";
        WriteBytes(manifest, Bytes(c.manifest, c.manifest + std::strlen(c.manifest)));
        const fs::path out = folder / "out.bin";
        const std::string command = std::string("'") + WINRES_TOOL + "' '" + out.string() +
                                    "' '" + manifest.string() + "' 2>'" +
                                    (folder / "err.txt").string() + "'";
        // The shell also returns nonzero when the tool cannot be started, so the checks on the
        // captured error text are what show that the tool itself refused.
        EXPECT_NE(std::system(command.c_str()), 0);
        const Bytes err = ReadBytes(folder / "err.txt");
        const std::string text(err.begin(), err.end());
        // The manifest path leads the message even when the fault lies in a data file, as with
        // missing.bin.
        EXPECT_EQ(text.rfind("winres: " + manifest.string() + ":", 0), 0u) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // A refused manifest must leave no output behind. The folder is shared by all cases, so a
        // file written by one would also fail those after it.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(WinresTool, WritesTheArchiveAndItsDependencies)
{
    ScratchFolder folder;
    WriteBytes(folder / "a b.bin", Bytes{0, 1, 2});
    // Both the type and the file name contain spaces and need quotes. The data file is given
    // without a folder, and the test does not change its working directory, so the tool has to
    // look for it next to the manifest.
    const std::string manifest = "\"My Type\" 5 \"a b.bin\" 0x0407\n";
    WriteBytes(folder / "m.txt", Bytes(manifest.begin(), manifest.end()));
    const std::string command = std::string("'") + WINRES_TOOL + "' --depfile '" +
                                (folder / "out.d").string() + "' '" +
                                (folder / "out.bin").string() + "' '" +
                                (folder / "m.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    winlite::ResourceArchive archive;
    std::string error;
    ASSERT_TRUE(winlite::ParseResourceArchive(ReadBytes(folder / "out.bin"), "out.bin", archive,
                                              error))
        << error;
    ASSERT_EQ(archive.entries.size(), 1u);
    // Describe puts a string id in quotes and leaves a number bare, so "My Type" and 5 also show
    // which kind of id each field became.
    EXPECT_EQ(archive.entries[0].type.Describe(), "\"My Type\"");
    EXPECT_EQ(archive.entries[0].name.Describe(), "5");
    EXPECT_EQ(archive.entries[0].language, 0x0407);
    const Bytes depfile = ReadBytes(folder / "out.d");
    const std::string text(depfile.begin(), depfile.end());
    // In a dependency file for make, a space separates names, so the one inside "a b.bin" must be
    // written with a backslash before it. The manifest has to be listed as well, or editing it
    // would not rebuild the archive.
    EXPECT_NE(text.find("a\\ b.bin"), std::string::npos) << text;
    EXPECT_NE(text.find("m.txt"), std::string::npos) << text;
}

}  // namespace
