// What the host needs beyond Win32 itself, in one place: the transcript, the answers a script queues
// for message boxes and popup menus, pumping messages until nothing is due, pictures of windows,
// reading and loading plug-in files, and the wave-out device. Each target has one implementation,
// chosen by CMake: winlite_platform.cpp over winlite on Linux, win32_platform.cpp over the system's
// own DLLs on Windows; what is the same on both (the transcript, the answer queues, PNG encoding)
// comes from common/. Nothing else in the host knows which target it is built for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/png.h"
#include "common/transcript.h"
#include "sdk/win32.h"

namespace host::platform {

// ---- Transcript and answers to modal calls -------------------------------------------------------
// The transcript and the answer queues of common/transcript.h (served by winlite on Linux):
// everything shown to a person outside the program's own windows is one line each, in order.
// Message boxes and popup menus never block a script: each takes the next queued answer of its
// kind; with none queued a message box answers with its first button and a popup menu is
// dismissed. Each writes its transcript line ("box ...", "popup ...", common/modal.h).

using common::AppendTranscript;
using common::ClearTranscript;
using common::EscapeTranscriptText;
using common::SetTranscriptListener;
using common::Transcript;

using common::QueueMenuAnswer;
using common::QueueMessageBoxAnswer;

// The host's own message box, answered as the plug-in's are.
int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT type);

// ---- Message pump --------------------------------------------------------------------------------

// Delivers every message due on this thread and paints every invalid window, until nothing is
// left; never blocks. Returns how many messages and paints it delivered.
int PumpMessages();

// Whether windows can be opened at all: false, with `error` saying why, where the window system
// has no display (Wine without an X display); winlite's headless windows always can.
bool CheckWindowSystem(std::string& error);

// ---- Pictures ------------------------------------------------------------------------------------

using Image = common::Image;  // 0x00BBGGRR pixels, row by row from the top

// The picture of `hwnd`'s window rectangle as it was last painted. False when there is none.
bool CaptureWindow(HWND hwnd, Image& image);
// The PNG file of the image, in memory; `path` only names the picture in the error.
using common::EncodeImagePng;
// Writes the image as a PNG file. On failure `error` names the path and the cause.
bool SaveImagePng(const Image& image, const std::string& path, std::string& error);

// ---- Plug-in files -------------------------------------------------------------------------------

enum class ResourceStatus {
    Read,         // the resource was found and its bytes read
    NoResources,  // the file is a module without any resources
    NotFound,     // the file has resources, but not this one
    Failed,       // the file could not be read or is no module (`error` says why)
};

// The bytes of resource `type` (a string type such as "PIPL") and `id` in exactly `language`, read
// without running any of the file's code. `error` is set for Failed and names the file.
ResourceStatus ReadPluginResource(const std::string& path, std::string_view type, uint16_t id,
                                  uint16_t language, std::vector<uint8_t>& bytes, std::string& error);

// Loads a plug-in file for running: its message boxes and popup menus are then answered as the
// host's are. Null with `error` set ("the file is not a module") when it cannot be loaded.
HMODULE LoadPlugin(const std::string& path, std::string& error);

// ---- Standard streams ----------------------------------------------------------------------------

// Makes standard output and standard error write their bytes unchanged, so that a line ends in LF
// on every target (the Windows C runtime would write CR LF).
void WriteStandardStreamsUnchanged();

// ---- Wave-out ------------------------------------------------------------------------------------

enum class WaveBackend {
    Virtual,  // the default: a device whose position follows a clock (winlite), or the system's
    None,     // no device: opening one fails with MMSYSERR_NODRIVER
    Sdl,      // the desktop's sound device (SDL2 under winlite, the system's wave-out on Windows)
};
// Parses "virtual", "none" or "sdl"; false for anything else.
bool ParseWaveBackend(std::string_view name, WaveBackend& backend);
void SetWaveBackend(WaveBackend backend);

}  // namespace host::platform
