// plugin_module_check: loads "Velmora Tactline.aex" the way a host on 32-bit Windows does and
// checks what the host and the plug-in rely on there (run under Wine by the windows preset).
//
//   plugin_module_check MODULE RESOURCE_DIR
//
// RESOURCE_DIR holds the resource files the build generated (pipl.bin, bitmap201.bmp ...), the
// same ones the Linux build attaches. The checks:
// - LoadLibrary loads the module and GetProcAddress finds GPMain_Beatbind under that exact name;
// - the property list is the resource of type "PIPL", id 16000, language 1033, byte for byte
//   pipl.bin;
// - each bitmap 201 to 214 is an RT_BITMAP resource in language 1033 holding its .bmp without the
//   file header, and LoadBitmap gives a bitmap of the file's width and height;
// - the entry runs against a host that offers memory and messages but no dialog toolkit: it loads
//   its bitmaps from its own file (no "Resources not loaded"), reports the missing toolkit, gives
//   back its state record and every suite it acquired, and returns success with no global
//   reference (the record is gone).
// Prints one line per check ("ok: ..." or "FAIL: ...") and exits with 1 when any failed.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sdk/aegp.h"
#include "sdk/win32.h"

namespace {

int failures = 0;

// Language 1033, the language of every resource of the module.
const WORD kEnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    unsigned char buffer[4096];
    size_t n = 0;
    bytes.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    return true;
}

uint32_t Le32(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list)
{
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

// The languages in which the module has the resource (FindResourceEx falls back to other
// languages, so it cannot tell).
std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, int id)
{
    std::vector<WORD> languages;
    EnumResourceLanguagesA(module, type, MAKEINTRESOURCEA(id), AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// The bytes of one resource of the module, empty when it is missing.
std::vector<unsigned char> ResourceBytes(HMODULE module, LPCSTR type, int id, WORD language)
{
    HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), language);
    if (!found) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        return {};
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + SizeofResource(module, found));
}

// ---- A host with memory and messages and without the dialog toolkit -----------------------------

struct MemBlock {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

struct Host {
    std::vector<std::string> messages;
    std::map<std::string, int> heldSuites;  // acquisitions minus releases, by name
    int liveHandles = 0;
    std::string firstHandleName;
    AEGP_MemSize firstHandleSize = 0;
} host;

A_Err HOSTAPI NewMemHandle(AEGP_PluginID plugin, const A_char* what, AEGP_MemSize size,
                           A_long flags, AEGP_MemHandle* memH)
{
    auto* block = new MemBlock;
    block->bytes.resize(size);
    if (host.firstHandleName.empty()) {
        host.firstHandleName = what ? what : "";
        host.firstHandleSize = size;
    }
    ++host.liveHandles;
    *memH = reinterpret_cast<AEGP_MemHandle>(block);
    return A_Err_NONE;
}

A_Err HOSTAPI FreeMemHandle(AEGP_MemHandle memH)
{
    delete reinterpret_cast<MemBlock*>(memH);
    --host.liveHandles;
    return A_Err_NONE;
}

A_Err HOSTAPI LockMemHandle(AEGP_MemHandle memH, void** address)
{
    auto* block = reinterpret_cast<MemBlock*>(memH);
    ++block->locks;
    *address = block->bytes.data();
    return A_Err_NONE;
}

A_Err HOSTAPI UnlockMemHandle(AEGP_MemHandle memH)
{
    --reinterpret_cast<MemBlock*>(memH)->locks;
    return A_Err_NONE;
}

A_Err HOSTAPI GetMemHandleSize(AEGP_MemHandle memH, AEGP_MemSize* size)
{
    *size = static_cast<AEGP_MemSize>(reinterpret_cast<MemBlock*>(memH)->bytes.size());
    return A_Err_NONE;
}

A_Err HOSTAPI ReportInfo(AEGP_PluginID plugin, const A_char* info)
{
    host.messages.push_back(info ? info : "");
    return A_Err_NONE;
}

const AEGP_MemorySuite1 kMemorySuite = {NewMemHandle, FreeMemHandle, LockMemHandle,
                                        UnlockMemHandle, GetMemHandleSize};
const AEGP_UtilitySuite5 kUtilitySuite = {ReportInfo};

SPErr HOSTAPI AcquireSuite(const char* name, A_long version, const void** suite)
{
    *suite = nullptr;
    if (std::strcmp(name, kAEGPMemorySuite) == 0 && version == kAEGPMemorySuiteVersion1) {
        *suite = &kMemorySuite;
    } else if (std::strcmp(name, kAEGPUtilitySuite) == 0 &&
               version == kAEGPUtilitySuiteVersion5) {
        *suite = &kUtilitySuite;
    } else {
        return kSPSuiteNotFoundError;
    }
    ++host.heldSuites[name];
    return kSPNoError;
}

SPErr HOSTAPI ReleaseSuite(const char* name, A_long version)
{
    --host.heldSuites[name];
    return kSPNoError;
}

SPBasicSuite basicSuite = {AcquireSuite, ReleaseSuite};

void CheckEntry(AEGP_PluginEntry entry, const char* modulePath)
{
    AEGP_GlobalRefcon global = &host;  // the entry must overwrite it
    const A_Err err = entry(&basicSuite, 1, 0, modulePath, "", 7, &global);
    Check(err == A_Err_NONE, "the entry returns 0 without the dialog toolkit (got " +
                                 std::to_string(err) + ")");
    Check(global == nullptr, "the entry leaves no global reference once it gave the record back");
    Check(host.firstHandleName == "Global Data",
          "the state record is allocated as \"Global Data\" (" +
              std::to_string(host.firstHandleSize) + " bytes)");
    Check(host.liveHandles == 0, "every memory handle is freed (" +
                                     std::to_string(host.liveHandles) + " left)");
    bool balanced = true;
    for (const auto& [name, held] : host.heldSuites) {
        if (held != 0) {
            balanced = false;
            std::printf("  suite \"%s\" held %d times\n", name.c_str(), held);
        }
    }
    Check(balanced, "every suite acquired is released");
    // A machine without a sound device adds the two wave-out messages first; nothing else may
    // come before the toolkit's message.
    const char* const kToolkit = "ERROR: Adobe Dialog Manager Suite Failure.";
    const char* const kWaveOut[] = {"Error -- Unable to aquire stereo wave mapper",
                                    "Error -- Unable to aquire mono wave mapper"};
    bool expected = !host.messages.empty() && host.messages.back() == kToolkit;
    for (size_t i = 0; i + 1 < host.messages.size(); ++i) {
        expected = expected && i < 2 && host.messages[i] == kWaveOut[i];
    }
    for (const std::string& m : host.messages) {
        std::printf("  message: %s\n", m.c_str());
    }
    Check(expected, "the entry loads its resources and reports only the missing toolkit");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: plugin_module_check MODULE RESOURCE_DIR\n");
        return 2;
    }
    const std::string modulePath = argv[1];
    const std::string resourceDir = argv[2];

    HMODULE module = LoadLibraryA(modulePath.c_str());
    Check(module != nullptr, "LoadLibrary loads " + modulePath + " (error " +
                                 std::to_string(module ? 0 : GetLastError()) + ")");
    if (!module) {
        return 1;
    }
    FARPROC found = GetProcAddress(module, "GPMain_Beatbind");
    Check(found != nullptr, "GetProcAddress finds GPMain_Beatbind");

    // The property list.
    std::vector<unsigned char> pipl;
    Check(ReadWholeFile(resourceDir + "/pipl.bin", pipl) && !pipl.empty(),
          "reads " + resourceDir + "/pipl.bin");
    const std::vector<unsigned char> piplResource =
        ResourceBytes(module, "PIPL", 16000, kEnglishUS);
    Check(ResourceLanguages(module, "PIPL", 16000) == std::vector<WORD>{kEnglishUS},
          "the module has a PIPL resource 16000 in language 1033 only");
    Check(piplResource == pipl, "the PIPL resource is byte for byte the generated property list (" +
                                    std::to_string(piplResource.size()) + " and " +
                                    std::to_string(pipl.size()) + " bytes)");

    // The bitmaps.
    for (int id = 201; id <= 214; ++id) {
        const std::string name = "bitmap " + std::to_string(id);
        std::vector<unsigned char> file;
        if (!ReadWholeFile(resourceDir + "/bitmap" + std::to_string(id) + ".bmp", file) ||
            file.size() < 26) {
            Check(false, "reads the file of " + name);
            continue;
        }
        const std::vector<unsigned char> withoutFileHeader(file.begin() + 14, file.end());
        const std::vector<unsigned char> resource =
            ResourceBytes(module, MAKEINTRESOURCEA(2), id, kEnglishUS);
        Check(ResourceLanguages(module, MAKEINTRESOURCEA(2), id) == std::vector<WORD>{kEnglishUS} &&
                  resource == withoutFileHeader,
              name + " is an RT_BITMAP resource in language 1033 holding the .bmp without its file "
                     "header");
        const LONG width = static_cast<LONG>(Le32(file, 18));
        const LONG height = static_cast<LONG>(Le32(file, 22));
        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
        BITMAP info{};
        const bool loaded = bitmap && GetObjectA(bitmap, sizeof info, &info) == sizeof info;
        Check(loaded && info.bmWidth == width && info.bmHeight == (height < 0 ? -height : height),
              "LoadBitmap gives " + name + " at " + std::to_string(width) + " x " +
                  std::to_string(height) + " (got " + std::to_string(info.bmWidth) + " x " +
                  std::to_string(info.bmHeight) + ")");
        if (bitmap) {
            DeleteObject(bitmap);
        }
    }

    if (found) {
        CheckEntry(reinterpret_cast<AEGP_PluginEntry>(reinterpret_cast<void*>(found)),
                   modulePath.c_str());
    }
    FreeLibrary(module);
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
