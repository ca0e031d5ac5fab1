// Sending, posting and retrieving messages, the default window procedure and the message pump.
//
// There is one message queue, owned by the user-interface thread (the thread that created the
// first window). Any thread may post to it; only the user-interface thread retrieves from it. As on
// Win32, retrieval looks at posted messages first, then at a pending WM_QUIT, then at windows that
// need painting, so WM_PAINT arrives only when no posted message is left.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include "winlite/window_tree.h"
#include "winlite/winlite.h"

namespace winlite::detail {
namespace {

// Carries messages from the sender to a window procedure, either directly through SendToWindow or
// by way of the shared queue ws.posted. PostMessageA appends and wakes the waiter; GetMessageA and
// PeekMessageA pick the next message through TakeLocked, and DispatchMessageA hands it to the
// procedure or to PaintWindow. WM_QUIT and WM_PAINT are not queued but made up on retrieval, from
// a flag and from the windows that need painting. PumpMessages is a second, non-blocking loop that
// applies its own choice of messages. The shared state is read and changed under ws.mutex, which
// is released before a procedure runs.
DWORD NowMilliseconds()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the time wraps after about 49.7 days; compare two times
    // by unsigned subtraction.
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A marker value that is only compared and never looked up as a window.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    // Zero for both limits means no filter; otherwise both ends belong to the range.
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

bool MatchesLocked(WindowSystem& ws, const MSG& m, HWND filter, UINT filterMin, UINT filterMax)
{
    if (!InRange(m.message, filterMin, filterMax)) return false;
    if (filter == kThreadMessagesOnly) return m.hwnd == nullptr;
    // A window filter also accepts messages for its descendants, but not thread messages, whose
    // hwnd is null.
    if (filter) return m.hwnd && IsSelfOrDescendantLocked(ws, filter, m.hwnd);
    return true;
}

// A window filter names a live window, the thread's own messages (-1), or nothing.
bool IsValidFilterLocked(WindowSystem& ws, HWND filter)
{
    return !filter || filter == kThreadMessagesOnly || FindLocked(ws, filter);
}

// Picks the next message that passes the filters and copies it to `out`; false leaves `out`
// untouched. With `remove` false the message stays for the next call.
bool TakeLocked(WindowSystem& ws, MSG& out, HWND filter, UINT filterMin, UINT filterMax,
                bool remove)
{
    // New messages are appended at the back, so the first match is the oldest one.
    auto it = std::find_if(ws.posted.begin(), ws.posted.end(), [&](const PostedMessage& p) {
        return MatchesLocked(ws, p.msg, filter, filterMin, filterMax);
    });
    if (it != ws.posted.end()) {
        out = it->msg;
        if (remove) ws.posted.erase(it);
        return true;
    }
    // The window filter does not hold back WM_QUIT; only the message range does.
    if (ws.quitPending && InRange(WM_QUIT, filterMin, filterMax)) {
        out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(ws.quitCode), 0, NowMilliseconds(), {0, 0}};
        if (remove) ws.quitPending = false;
        return true;
    }
    if (filter != kThreadMessagesOnly && InRange(WM_PAINT, filterMin, filterMax)) {
        if (HWND hwnd = NextWindowToPaintLocked(ws, filter)) {
            // WM_PAINT stays due until the window is validated, whatever `remove` says.
            out = MSG{hwnd, WM_PAINT, 0, 0, NowMilliseconds(), {0, 0}};
            return true;
        }
    }
    return false;
}

void StoreText(HWND hwnd, const char* text)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    // The string is copied, so the caller may free it afterwards. Null stores an empty text, and a
    // missing window is ignored.
    if (Window* w = FindLocked(ws, hwnd)) w->text = text ? text : "";
}

}  // namespace
}  // namespace winlite::detail

using namespace winlite::detail;

namespace {

// Which keys are down, as the key messages sent so far tell it (a shift held under a Tab).
std::array<std::atomic<bool>, 256>& KeysDown()
{
    static std::array<std::atomic<bool>, 256> keys{};
    return keys;
}

}  // namespace

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        KeysDown()[wParam & 0xFF].store(message == WM_KEYDOWN);
    }
    return SendToWindow(hwnd, message, wParam, lParam);
}

SHORT WINAPI GetKeyState(int virtualKey)
{
    return KeysDown()[static_cast<unsigned>(virtualKey) & 0xFF].load() ? static_cast<SHORT>(0x8000)
                                                                        : SHORT{0};
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& ws = Windows();
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        // A null hwnd is allowed and makes a thread message, while a handle must name a window
        // that is not being destroyed.
        if (hwnd && (!w || w->destroying)) return FALSE;
        // The serial and the thread mark are what PumpMessages later uses to choose among queued
        // messages.
        ws.posted.push_back({MSG{hwnd, message, wParam, lParam, NowMilliseconds(), {0, 0}},
                             ws.nextPostSerial++, !OnUiThreadLocked(ws)});
        WakeLocked(ws);
    }
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode)
{
    WindowSystem& ws = Windows();
    {
        std::lock_guard lock(ws.mutex);
        // A flag and not a queue entry: several calls before retrieval give one WM_QUIT, with the
        // last exit code.
        ws.quitPending = true;
        ws.quitCode = exitCode;
        WakeLocked(ws);
    }
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg) return FALSE;
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    // A wrong thread or a dead filter window looks the same to the caller as an empty queue.
    if (!OnUiThreadLocked(ws) || !IsValidFilterLocked(ws, hwnd)) return FALSE;
    return TakeLocked(ws, *msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE
                                                                                       : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // Errors give -1, which a plain `while (GetMessageA(...))` loop takes for true.
    if (!msg) return -1;
    WindowSystem& ws = Windows();
    std::unique_lock lock(ws.mutex);
    if (!OnUiThreadLocked(ws) || !IsValidFilterLocked(ws, hwnd)) return -1;
    // The condition itself takes the message, under the mutex, so a wake-up without a matching
    // message just waits on. The wait releases the mutex, which lets other threads post.
    ws.wake.wait(lock, [&] { return TakeLocked(ws, *msg, hwnd, filterMin, filterMax, true); });
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*)
{
    // Key messages are sent as they are; no WM_CHAR is derived from them.
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    // Thread messages have no window and so no procedure; the message loop must handle them itself
    // before dispatching.
    if (!msg || !msg->hwnd) return 0;
    if (msg->message == WM_PAINT) {
        PaintWindow(msg->hwnd);
        return 0;
    }
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Answers for messages a procedure does not handle. Unknown ones return 0.
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& ws = Windows();
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // A name may also be a small number in the pointer, which must not be read as a
            // string.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) StoreText(hwnd, cs->lpszName);
            return TRUE;
        }
        case WM_SETTEXT:
            StoreText(hwnd, reinterpret_cast<const char*>(lParam));
            return TRUE;
        case WM_GETTEXT: {
            char* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || wParam == 0) return 0;
            std::lock_guard lock(ws.mutex);
            Window* w = FindLocked(ws, hwnd);
            if (!w) return 0;
            // One byte is kept for the terminator: the text "Hello" with a size of 4 copies "Hel"
            // and returns 3.
            const size_t count = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(buffer, w->text.data(), count);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(ws.mutex);
            Window* w = FindLocked(ws, hwnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = nullptr;
            RECT client{};
            {
                std::lock_guard lock(ws.mutex);
                Window* w = FindLocked(ws, hwnd);
                if (!w) return 0;
                brush = w->windowClass->background;
                client = RECT{0, 0, w->Width(), w->Height()};
            }
            // 0 tells the sender that the background was not erased.
            if (!brush) return 0;
            HDC dc = reinterpret_cast<HDC>(wParam);
            const bool ownDc = dc == nullptr;
            // Without a device context in wParam one is borrowed, and given back after filling.
            // The mutex is already released here.
            if (ownDc) dc = GetDC(hwnd);
            if (!dc) return 0;
            FillRect(dc, &client, brush);
            if (ownDc) ReleaseDC(hwnd, dc);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Nothing is drawn, but the pair validates the window; without it WM_PAINT would stay
            // due and come again at once.
            if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        default:
            return 0;
    }
}

namespace winlite {

// Delivers what is waiting without blocking and returns how many messages were dispatched; off the
// user-interface thread it does nothing and returns 0.
int PumpMessages()
{
    WindowSystem& ws = Windows();
    uint64_t postedBefore = 0;
    {
        std::lock_guard lock(ws.mutex);
        if (!OnUiThreadLocked(ws)) return 0;
        // Marks the start of this run. If it is 12, posts 0 to 11 are delivered whoever sent them,
        // but number 12 from another thread waits for the next call.
        postedBefore = ws.nextPostSerial;
    }
    int delivered = 0;
    for (;;) {
        MSG msg{};
        {
            std::lock_guard lock(ws.mutex);
            const auto next =
                std::find_if(ws.posted.begin(), ws.posted.end(), [&](const PostedMessage& p) {
                    // Messages the handlers post from this thread are still delivered in this run.
                    // Later ones from other threads are not, so a busy worker cannot keep the loop
                    // from ending.
                    return !p.fromOtherThread || p.serial < postedBefore;
                });
            if (next != ws.posted.end()) {
                msg = next->msg;
                ws.posted.erase(next);
            } else if (HWND hwnd = NextWindowToPaintLocked(ws, nullptr)) {
                // Painting comes only when no eligible post is left; messages held back for the
                // next call do not delay it.
                msg = MSG{hwnd, WM_PAINT, 0, 0, NowMilliseconds(), {0, 0}};
            } else {
                // A pending WM_QUIT is left for GetMessageA.
                return delivered;
            }
        }
        // Called with the mutex released, so the handler can post, paint or destroy windows; the
        // queue is searched afresh on the next round.
        DispatchMessageA(&msg);
        ++delivered;
    }
}

}  // namespace winlite
