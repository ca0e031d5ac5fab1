// What a live presenter reads and sets: the top-level windows, the wake and paint listeners and the
// handlers that let a person answer message boxes and popup menus.
#include <mutex>

#include "winlite/transcript_internal.h"
#include "winlite/window_tree.h"
#include "winlite/winlite.h"

namespace winlite::detail {

// Expects the caller to hold ws.mutex, since SetWakeListener swaps the listener under it. The
// listener thus runs inside that lock and should only signal, leaving calls such as
// TopLevelWindows, which take the same mutex, for later.
void WakeLocked(WindowSystem& ws)
{
    ws.wake.notify_all();
    if (ws.wakeListener) ws.wakeListener();
}

namespace {

// These have a mutex of their own, so setting or fetching a handler does not touch the window
// system's lock.
struct ModalHandlers {
    std::mutex mutex;
    MessageBoxHandler messageBox;
    PopupMenuHandler popupMenu;
};

ModalHandlers& Handlers()
{
    static Immortal<ModalHandlers> handlers;
    return handlers.value;
}

}  // namespace

// Hands out a copy, so MessageBoxA runs the handler after this lock is released and a box left
// open does not block SetModalHandlers. An empty result means no handler is set.
MessageBoxHandler MessageBoxHandlerNow()
{
    ModalHandlers& h = Handlers();
    std::lock_guard lock(h.mutex);
    return h.messageBox;
}

PopupMenuHandler PopupMenuHandlerNow()
{
    ModalHandlers& h = Handlers();
    std::lock_guard lock(h.mutex);
    return h.popupMenu;
}

}  // namespace winlite::detail

namespace winlite {

using namespace detail;

std::vector<TopLevelWindow> TopLevelWindows()
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    std::vector<TopLevelWindow> out;
    for (HWND top : ws.topLevels) {
        const Window* w = FindLocked(ws, top);
        // A window can still be listed while it is being destroyed; such entries are left out.
        if (!w || w->destroying) continue;
        // Hidden windows are reported too, with the visibility flag false.
        out.push_back(TopLevelWindow{top, w->rect, (w->style & WS_VISIBLE) != 0, w->style, w->owner, w->text});
    }
    return out;
}

void SetWakeListener(std::function<void()> listener)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    ws.wakeListener = std::move(listener);
}

void SetPaintListener(std::function<void(HWND)> listener)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    ws.paintListener = std::move(listener);
}

void SetUpdateListener(std::function<void(HWND)> listener)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    ws.updateListener = std::move(listener);
}

// Swaps both handlers under one lock. An empty function removes a handler; a box or menu already
// up goes on with the copy it fetched.
void SetModalHandlers(MessageBoxHandler messageBox, PopupMenuHandler popupMenu)
{
    ModalHandlers& h = Handlers();
    std::lock_guard lock(h.mutex);
    h.messageBox = std::move(messageBox);
    h.popupMenu = std::move(popupMenu);
}

}  // namespace winlite
