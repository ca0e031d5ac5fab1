// The host's platform on Windows, over the system's own user32, gdi32, kernel32 and winmm.
//
// A script never waits on a person: the message boxes and popup menus of a plug-in are answered
// from the queues. When a plug-in file is loaded, its imports of MessageBoxA and TrackPopupMenuEx
// (and of waveOutOpen, without a sound device) are pointed at the host's own functions here, which
// answer as winlite's do and write the same transcript lines; the host's own boxes take the same
// path. Pictures are read back from a window's device context through GDI, and resources through
// LoadLibraryExA and FindResourceExA.
#include "host/platform/platform.h"
#include "host/platform/win32_system_message.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "common/modal.h"

static_assert(MB_OK == common::kBoxOk && MB_OKCANCEL == common::kBoxOkCancel &&
              MB_YESNOCANCEL == common::kBoxYesNoCancel && MB_YESNO == common::kBoxYesNo);
static_assert(IDOK == common::kAnswerOk && IDCANCEL == common::kAnswerCancel &&
              IDYES == common::kAnswerYes && IDNO == common::kAnswerNo);

namespace host::platform {
namespace {

// ---- Answers to modal calls ----------------------------------------------------------------------

// What the plug-in's MessageBoxA becomes: the box's transcript line and its queued answer, or
// its first button when none is queued (or the queued one is not among its buttons).
int WINAPI AnswerMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner && !IsWindow(owner)) return 0;
    return common::AnswerMessageBox(caption, text, type);
}

// The command ids a choice from `menu` can give: its enabled items and those of its submenus.
void CollectChoosable(HMENU menu, std::set<UINT>& ids, std::set<HMENU>& seen)
{
    if (!seen.insert(menu).second) return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        if (info.hSubMenu) {
            CollectChoosable(info.hSubMenu, ids, seen);
        } else if (!(info.fType & MFT_SEPARATOR) && info.wID != 0 && !(info.fState & MFS_GRAYED)) {
            ids.insert(info.wID);
        }
    }
}

// What the plug-in's TrackPopupMenuEx becomes: the menu's transcript line ("popup" and its items
// joined by |, separators as -) and the queued command, when it is one of the menu's choosable
// items; otherwise the menu is dismissed.
BOOL WINAPI AnswerPopupMenu(HMENU menu, UINT flags, int, int, HWND owner, LPTPMPARAMS)
{
    const int count = GetMenuItemCount(menu);
    if (count < 0) return FALSE;
    std::vector<std::string> shown;
    for (int i = 0; i < count; ++i) {
        char text[512] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        shown.push_back((info.fType & MFT_SEPARATOR) ? "-" : text);
    }
    std::set<UINT> choosable;
    std::set<HMENU> seen;
    CollectChoosable(menu, choosable, seen);
    if (!IsWindow(owner)) return FALSE;

    const UINT chosen = common::AnswerPopupMenu(shown, choosable);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen == 0) return FALSE;
    PostMessageA(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}

// What the plug-in's waveOutOpen becomes when the host runs without a sound device.
MMRESULT WINAPI OpenNoWaveDevice(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD)
{
    return MMSYSERR_NODRIVER;
}

WaveBackend gWaveBackend = WaveBackend::Virtual;

// ---- Plug-in files -------------------------------------------------------------------------------

// Points every import of `module` that resolved to `original` at `replacement`.
void RedirectImport(HMODULE module, const void* original, const void* replacement)
{
    if (!original) return;
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
             slot->u1.Function != 0; ++slot) {
            if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(original)) continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) {
                continue;
            }
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
        }
    }
}

const void* SystemFunction(const char* library, const char* name)
{
    HMODULE module = GetModuleHandleA(library);
    return module ? reinterpret_cast<const void*>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace

std::string SystemMessage(DWORD code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = length > 0 && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

// ---- Answers to modal calls ----------------------------------------------------------------------

int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT type)
{
    return AnswerMessageBox(owner, text.c_str(), caption, type);
}

// ---- Message pump --------------------------------------------------------------------------------

int PumpMessages()
{
    // The system makes WM_PAINT when the queue is otherwise empty, so this delivers posted messages
    // and paints alike. A thread that posts without end (a playback monitor) cannot keep it here
    // past a second of work; what is left waits for the next call.
    const DWORD start = GetTickCount();
    int delivered = 0;
    MSG message;
    while (GetTickCount() - start < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        ++delivered;
    }
    return delivered;
}

bool CheckWindowSystem(std::string& error)
{
    // A window of a system class, never shown: creating it fails where there is no display.
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe) {
        DestroyWindow(probe);
        return true;
    }
    // Under Wine the windows are the X (or Wayland) display's, named by the same variables as for
    // the Linux host's live session, which says the same where they name none. Wine is known by
    // the function its ntdll.dll adds.
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && *value;
    };
    const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    if (wine && !named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
        error = "no display to open windows on: DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) is not set";
    } else if (wine) {
        error = "cannot open the display (DISPLAY or WAYLAND_DISPLAY): Wine's display driver cannot "
                "create a window on it";
    } else {
        error = "no display to open windows on: the window system cannot create a window";
    }
    return false;
}

// ---- Pictures ------------------------------------------------------------------------------------

bool CaptureWindow(HWND hwnd, Image& image)
{
    RECT client{};
    if (!IsWindow(hwnd) || !GetClientRect(hwnd, &client)) return false;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return false;
    HDC window = GetDC(hwnd);
    if (!window) return false;
    HDC memory = CreateCompatibleDC(window);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top-down rows
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(window, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory && picture) {
        HGDIOBJ previous = SelectObject(memory, picture);
        copied = BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY) != FALSE;
        GdiFlush();
        SelectObject(memory, previous);
    }
    if (copied) {
        // The section holds 0x00RRGGBB; an image holds 0x00BBGGRR.
        const auto* source = static_cast<const uint32_t*>(bits);
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const uint32_t p = source[i];
            image.pixels[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
        }
    }
    if (picture) DeleteObject(picture);
    if (memory) DeleteDC(memory);
    ReleaseDC(hwnd, window);
    return copied;
}

bool SaveImagePng(const Image& image, const std::string& path, std::string& error)
{
    std::string bytes;
    if (!EncodeImagePng(image, path, bytes, error)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = common::PngFailure(path, "cannot open it");
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        error = common::PngFailure(path, "cannot write it");
        return false;
    }
    return true;
}

// ---- Plug-in files -------------------------------------------------------------------------------

ResourceStatus ReadPluginResource(const std::string& path, std::string_view type, uint16_t id,
                                  uint16_t language, std::vector<uint8_t>& bytes, std::string& error)
{
    // As data: the file is mapped, not run, and its imports are not loaded.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        error = path + ": cannot read it: " + SystemMessage(GetLastError());
        return ResourceStatus::Failed;
    }
    const std::string typeName(type);
    ResourceStatus status = ResourceStatus::NotFound;
    SetLastError(0);
    if (HRSRC found = FindResourceExA(module, typeName.c_str(), MAKEINTRESOURCEA(id), language)) {
        HGLOBAL loaded = LoadResource(module, found);
        const auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
        if (data) {
            bytes.assign(data, data + SizeofResource(module, found));
            status = ResourceStatus::Read;
        } else {
            error = path + ": cannot read its resource: " + SystemMessage(GetLastError());
            status = ResourceStatus::Failed;
        }
    } else if (GetLastError() == ERROR_RESOURCE_DATA_NOT_FOUND) {
        status = ResourceStatus::NoResources;
    }
    FreeLibrary(module);
    return status;
}

HMODULE LoadPlugin(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error = SystemMessage(GetLastError());
        return nullptr;
    }
    RedirectImport(module, SystemFunction("user32.dll", "MessageBoxA"),
                   reinterpret_cast<const void*>(&AnswerMessageBox));
    RedirectImport(module, SystemFunction("user32.dll", "TrackPopupMenuEx"),
                   reinterpret_cast<const void*>(&AnswerPopupMenu));
    if (gWaveBackend == WaveBackend::None) {
        RedirectImport(module, SystemFunction("winmm.dll", "waveOutOpen"),
                       reinterpret_cast<const void*>(&OpenNoWaveDevice));
    }
    return module;
}

// ---- Standard streams ----------------------------------------------------------------------------

void WriteStandardStreamsUnchanged()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// ---- Wave-out ------------------------------------------------------------------------------------

bool ParseWaveBackend(std::string_view name, WaveBackend& backend)
{
    if (name == "virtual") {
        backend = WaveBackend::Virtual;
    } else if (name == "none") {
        backend = WaveBackend::None;
    } else if (name == "sdl") {
        backend = WaveBackend::Sdl;
    } else {
        return false;
    }
    return true;
}

// Windows has one wave-out, the system's: "virtual" and "sdl" both play through it, and "none"
// takes the device away from the plug-ins loaded afterwards.
void SetWaveBackend(WaveBackend backend) { gWaveBackend = backend; }

}  // namespace host::platform
