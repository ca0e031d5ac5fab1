// The window tree shared by window.cpp, window_message.cpp and window_paint.cpp: window classes,
// windows with their geometry, texts and invalid regions, the posted-message queue, focus, capture
// and activation. Everything here is guarded by WindowSystem::mutex. Neither a window procedure
// nor the raster (GetDC, FillRect, ForgetWindow) is ever called with that mutex held: procedures
// call back into winlite, and the raster asks for draw targets, which takes the mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sdk/win32.h"

namespace winlite::detail {

// Holds a T that is never destroyed: the window system, the transcript and the menu registry must
// stay usable by threads that outlive static destruction (a playback monitor still invalidating a
// view while the process exits).
template <class T>
union Immortal {
    T value;
    Immortal() : value() {}
    ~Immortal() {}
};

struct WindowClass {
    std::string name;
    ULONG_PTR atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int extraBytes = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    int liveWindows = 0;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* windowClass = nullptr;  // classes outlive their windows (unregistering is refused)
    WNDPROC proc = nullptr;
    HWND parent = nullptr;               // set for WS_CHILD windows only
    HWND owner = nullptr;                // a top-level window's owner
    std::vector<HWND> children;          // z-order, topmost first; new children go to the bottom
    RECT rect{};                         // parent client coordinates; screen for top-level windows
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    std::vector<unsigned char> extraBytes;

    // The invalid region, kept as its bounding rectangle in client coordinates (empty = valid).
    RECT invalid{};
    bool erasePending = false;
    uint64_t invalidations = 0;  // counts InvalidateRect calls that reached this window

    bool destroying = false;
    std::vector<uint32_t> framebuffer;  // top-level windows only: width * height pixels
    int framebufferWidth = 0;
    int framebufferHeight = 0;

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    bool IsTopLevel() const { return parent == nullptr; }
};

// A posted message, with its place in the order of posting and whether a thread other than the
// user-interface thread posted it (PumpMessages leaves such messages posted after it began).
struct PostedMessage {
    MSG msg;
    uint64_t serial;
    bool fromOtherThread;
};

struct WindowSystem {
    std::mutex mutex;
    std::condition_variable wake;  // a message was posted, a window became invalid, quit was asked
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevels;   // creation order
    std::vector<std::unique_ptr<WindowClass>> classes;
    uintptr_t nextHandle = 0x10000;  // handles are never reused, so a stale one stays stale
    ULONG_PTR nextAtom = 0xC000;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::deque<PostedMessage> posted;
    uint64_t nextPostSerial = 0;  // the serial the next posted message gets
    bool quitPending = false;
    int quitCode = 0;
    std::thread::id uiThread;  // default-constructed until the first window is created
    std::function<void()> wakeListener;  // winlite::SetWakeListener's, called with the mutex held
    std::function<void(HWND)> paintListener;  // winlite::SetPaintListener's, called without it
    std::function<void(HWND)> updateListener;  // winlite::SetUpdateListener's, called without it
};

// Wakes whoever waits for the user-interface thread's work: GetMessageA and the wake listener.
void WakeLocked(WindowSystem& ws);

WindowSystem& Windows();

// ---- Lookups, with WindowSystem::mutex held ------------------------------------------------------

Window* FindLocked(WindowSystem& ws, HWND hwnd);
// The window and every ancestor carry WS_VISIBLE.
bool IsVisibleLocked(WindowSystem& ws, const Window& w);
Window& TopLevelOfLocked(WindowSystem& ws, Window& w);
// The client origin of `w` in the coordinates of its top-level window's framebuffer.
POINT FramebufferOriginLocked(WindowSystem& ws, const Window& w);
// The client origin of `w` on the screen.
POINT ScreenOriginLocked(WindowSystem& ws, const Window& w);
// `descendant` is `ancestor` or lies below it.
bool IsSelfOrDescendantLocked(WindowSystem& ws, HWND ancestor, HWND descendant);
// Adds `area` (client coordinates of `w`) to the invalid region of `w` and of the visible children
// it overlaps, since a parent's painting covers its children.
void InvalidateLocked(WindowSystem& ws, Window& w, const RECT& area, bool erase);
// The next window that needs a WM_PAINT: the first invalid, visible window in tree order (parents
// before children, siblings from the top of the z-order down, as Win32 paints them: where siblings
// overlap without WS_CLIPSIBLINGS, the lower one paints last and ends on top), within the subtree
// of `root` or among all windows when `root` is null.
HWND NextWindowToPaintLocked(WindowSystem& ws, HWND root);

// Sends WM_PAINT to a window and validates it afterwards unless it was invalidated again meanwhile.
void PaintWindow(HWND hwnd);

// Gives a top-level window's framebuffer the window's size, keeping the overlap and filling new
// pixels white.
void ResizeFramebufferLocked(Window& w);

// Whether the calling thread is the user-interface thread; the first thread that asks claims the
// role when no window has been created yet.
bool OnUiThreadLocked(WindowSystem& ws);

// ---- Shared steps, called without the mutex -------------------------------------------------------

// Calls the procedure of a live window; 0 for anything else.
LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Rectangle helpers (right and bottom exclusive).
bool IsEmpty(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);
RECT Union(const RECT& a, const RECT& b);
RECT Offset(const RECT& r, LONG dx, LONG dy);

}  // namespace winlite::detail
