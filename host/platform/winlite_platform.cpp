// The host's platform on Linux: winlite serves every part of it, common/'s parts included.
#include "host/platform/platform.h"

#include "winlite/resources.h"
#include "winlite/winlite.h"

namespace host::platform {

// The text is passed as a C string, so a null character inside it ends the message there.
int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT type)
{
    return MessageBoxA(owner, text.c_str(), caption, type);
}

int PumpMessages() { return winlite::PumpMessages(); }

// Succeeds without a test and leaves the error string as it was.
bool CheckWindowSystem(std::string&) { return true; }

bool CaptureWindow(HWND hwnd, Image& image) { return winlite::CaptureWindow(hwnd, image); }

bool SaveImagePng(const Image& image, const std::string& path, std::string& error)
{
    return winlite::SaveImagePng(image, path, error);
}

// `bytes` is replaced only when the result is Read. This function writes no message of its own:
// `error` is handed to the section reader alone, so NotFound comes back without any text about the
// missing entry.
ResourceStatus ReadPluginResource(const std::string& path, std::string_view type, uint16_t id,
                                  uint16_t language, std::vector<uint8_t>& bytes, std::string& error)
{
    winlite::ResourceArchive archive;
    switch (winlite::ReadResourceSection(path, archive, error)) {
    case winlite::ResourceFileStatus::Read:
        break;
    case winlite::ResourceFileStatus::NoSection:
        return ResourceStatus::NoResources;
    case winlite::ResourceFileStatus::Failed:
        return ResourceStatus::Failed;
    }
    const winlite::ResourceEntry* entry = winlite::FindResourceEntry(
        archive, winlite::ResourceId::String(std::string(type)), winlite::ResourceId::Number(id), language);
    if (!entry) return ResourceStatus::NotFound;
    // The span refers to data reached through the local archive, so the bytes are copied out
    // before the function returns.
    const std::span<const uint8_t> data = archive.Data(*entry);
    bytes.assign(data.begin(), data.end());
    return ResourceStatus::Read;
}

HMODULE LoadPlugin(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    // The loader's message is fetched right after the failed load, before another module call can
    // replace it; on success `error` keeps its old contents.
    if (!module) error = winlite::LastModuleError();
    return module;
}

// Linux's streams write their bytes unchanged already.
void WriteStandardStreamsUnchanged() {}

// The name is parsed into a local first, so an unknown name returns false with `backend`
// unchanged.
bool ParseWaveBackend(std::string_view name, WaveBackend& backend)
{
    winlite::WaveBackend parsed{};
    if (!winlite::ParseWaveBackend(name, parsed)) return false;
    // The enumerators are matched by name, not cast, so the two enums may number their values
    // differently.
    switch (parsed) {
    case winlite::WaveBackend::Virtual: backend = WaveBackend::Virtual; break;
    case winlite::WaveBackend::None: backend = WaveBackend::None; break;
    case winlite::WaveBackend::Sdl: backend = WaveBackend::Sdl; break;
    }
    return true;
}

void SetWaveBackend(WaveBackend backend)
{
    // The reverse mapping of ParseWaveBackend; a backend added to either enum needs a case in both
    // switches.
    switch (backend) {
    case WaveBackend::Virtual: winlite::SetWaveBackend(winlite::WaveBackend::Virtual); break;
    case WaveBackend::None: winlite::SetWaveBackend(winlite::WaveBackend::None); break;
    case WaveBackend::Sdl: winlite::SetWaveBackend(winlite::WaveBackend::Sdl); break;
    }
}

}  // namespace host::platform
