// winlite's own interface, outside Win32: what a host, a test or a script runner needs to drive a
// headless window system. The plug-in never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/png.h"
#include "common/transcript.h"
#include "sdk/win32.h"

namespace winlite {

// ---- Transcript and answers to modal calls -------------------------------------------------------
// The transcript and the answer queues of common/transcript.h, served by this library: everything
// shown to a person outside the program's own windows is one line each, in order. MessageBoxA and
// TrackPopupMenuEx never block. Each takes the next queued answer of its kind; with none queued, a
// message box answers with its first button (IDOK for MB_OK and MB_OKCANCEL, IDYES for MB_YESNO and
// MB_YESNOCANCEL) and a popup menu is dismissed (0).

using common::AppendTranscript;
using common::ClearTranscript;
using common::EscapeTranscriptText;
using common::SetTranscriptListener;
using common::Transcript;

using common::ClearAnswers;
using common::PendingMenuAnswers;
using common::PendingMessageBoxAnswers;
using common::QueueMenuAnswer;
using common::QueueMessageBoxAnswer;

// ---- Message pump --------------------------------------------------------------------------------

// Delivers every posted message, then paints every window with an invalid region (parents before
// children), repeating until nothing is left; never blocks. Messages that other threads post while
// it runs are left for the next call, so that a thread posting faster than the paints take (a
// playback monitor, say) cannot keep it from returning; those posted on this thread by what it
// delivers are delivered too. Returns the number of messages and
// paints delivered. Must be called on the user-interface thread (the thread that created the
// first window).
int PumpMessages();

// ---- Pictures ------------------------------------------------------------------------------------

using Image = common::Image;  // 0x00BBGGRR pixels, row by row from the top

// The framebuffer of the top-level window that holds `hwnd`, cut to `hwnd`'s rectangle.
bool CaptureWindow(HWND hwnd, Image& image);
// Writes a PNG of `hwnd` as CaptureWindow sees it. On failure returns false and sets `error` to a
// message naming the path and the cause.
bool SaveWindowPng(HWND hwnd, const std::string& path, std::string& error);
bool SaveImagePng(const Image& image, const std::string& path, std::string& error);
// The PNG file of the image, in memory, for a caller that writes it itself; `path` only names the
// picture in the error.
using common::EncodeImagePng;

// ---- Wave-out ------------------------------------------------------------------------------------

enum class WaveBackend {
    Virtual,  // the default: the play position advances with a clock at the format's sample rate
    None,     // no device: waveOutOpen fails with MMSYSERR_NODRIVER
    Sdl,      // real sound through SDL2's audio; the position is what the device has consumed
};
void SetWaveBackend(WaveBackend backend);
WaveBackend GetWaveBackend();
// Parses "virtual", "none" or "sdl"; false for anything else.
bool ParseWaveBackend(std::string_view name, WaveBackend& backend);

// The virtual backend's clock. By default it follows the steady system clock; a test can take it
// over and advance it by hand, which makes play positions exact.
void UseManualWaveClock(bool manual);
void AdvanceWaveClock(uint32_t milliseconds);

// A device whose position query fails: the next `count` waveOutGetPosition calls, on any device
// and any backend, fail with MMSYSERR_ERROR. 0 ends a run of failures early.
void FailWavePositionQueries(uint32_t count);

// A thread slow to leave: every thread started by _beginthread or _beginthreadex from now on
// waits this many milliseconds after its function has returned before it ends, as a thread
// preempted on its way out may. 0 (the default) ends them at once.
void DelayThreadEnds(uint32_t milliseconds);

// ---- Live presentation ---------------------------------------------------------------------------
// What a presenter needs to show winlite's windows on a real desktop: the top-level windows as they
// stand, a signal whenever the user-interface thread has work, and handlers that let a person answer
// the modal calls. winlite itself never opens a desktop window.

struct TopLevelWindow {
    HWND handle = nullptr;
    RECT rect{};        // screen coordinates
    bool visible = false;
    DWORD style = 0;
    HWND owner = nullptr;
    std::string text;   // the window's stored text (no WM_GETTEXT is sent)
};
// Every top-level window in creation order. Any thread.
std::vector<TopLevelWindow> TopLevelWindows();

// Called from any thread whenever a message is posted or a window becomes invalid, so that a live
// loop can pump and a presenter repaint. It is called with winlite's lock held: it must not call
// winlite. Empty to remove.
void SetWakeListener(std::function<void()> listener);

// Called on the thread that painted, outside winlite's lock, after every WM_PAINT it delivered, with
// the top-level window whose framebuffer the paint changed. Only the painting thread may read a
// framebuffer (CaptureWindow) without racing the raster, so a presenter on another thread takes
// its pictures from here. Empty to remove.
void SetPaintListener(std::function<void(HWND topLevel)> listener);

// Called on the user-interface thread, outside winlite's lock, when UpdateWindow has painted what
// was invalid in a window: the program asked for the screen to show it now, as during long work
// that does not return to the message loop. A presenter that takes its pictures from the paint
// listener only now and then hands this one over at once. Empty to remove.
void SetUpdateListener(std::function<void(HWND topLevel)> listener);

// When no answer is queued, MessageBoxA and TrackPopupMenuEx ask these handlers (on the calling
// thread) before they fall back to the default answer; the transcript line is written either way.
// A message box handler returns IDOK, IDCANCEL, IDYES or IDNO; a menu handler the chosen command id
// or 0 for dismissed. Empty handlers remove them.
struct MenuEntry {
    std::string text;
    UINT id = 0;
    bool separator = false;
    bool enabled = true;  // false for grayed items and for items that open a submenu
};
using MessageBoxHandler = std::function<int(HWND owner, const std::string& caption, const std::string& text, UINT type)>;
using PopupMenuHandler = std::function<UINT(const std::vector<MenuEntry>& entries, POINT screen, HWND owner)>;
void SetModalHandlers(MessageBoxHandler messageBox, PopupMenuHandler popupMenu);

// ---- Fonts ---------------------------------------------------------------------------------------

// The file a font object was loaded from: fontconfig's match for the face name CreateFontA was
// given ("Arial" is matched by Liberation Sans). Empty for anything that is not a live font.
std::string FontFilePath(HFONT font);

}  // namespace winlite
