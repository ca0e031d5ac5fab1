// Window classes and the window tree: creation and destruction, visibility, enabling, geometry,
// texts, window longs, focus, capture, activation and coordinate conversion.
#include <algorithm>
#include <cstring>
#include <functional>
#include <strings.h>

#include "winlite/internal.h"
#include "winlite/window_tree.h"

namespace winlite::detail {

// Keeps the windows, the window classes and the focus, capture and active handles in one shared
// WindowSystem, and implements the Win32 calls that read and change them. Helpers whose names end
// in Locked expect the caller to hold its mutex. Messages go out through SendToWindow with the
// mutex released, so a window procedure can call back into these functions. Such a procedure may
// destroy windows, so code that goes on after a message looks the handle up again instead of
// keeping a Window pointer. DestroyWindow works in the same spirit: it marks the subtree under the
// lock, sends the messages, then locks again to erase.
WindowSystem& Windows()
{
    // Built on the first call; C++ makes the initialisation of a function-local static
    // thread-safe, so any thread may come first.
    static Immortal<WindowSystem> system;
    return system.value;
}

// ---- Rectangles ----------------------------------------------------------------------------------

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The common part of two rectangles: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet come out inverted: {0,0,10,10} and {20,0,30,10} give left 20 and
    // right 10. They are turned into the zero rectangle, so callers never see negative sizes.
    if (IsEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

// The smallest rectangle around both, which may cover area that belongs to neither.
RECT Union(const RECT& a, const RECT& b)
{
    // An empty rectangle must not take part in the minimum and maximum: {0,0,0,0} joined with
    // {50,50,60,60} would otherwise grow to {0,0,60,60}.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Moves both corners by the same amount, so the size stays as it was.
RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// ---- Lookups -------------------------------------------------------------------------------------

Window* FindLocked(WindowSystem& ws, HWND hwnd)
{
    // A null handle gives null, which is what ends the walks up the parent chain below.
    if (!hwnd) return nullptr;
    auto it = ws.windows.find(hwnd);
    // The map owns the window. The pointer is good only while the mutex stays held, because
    // DestroyWindow erases the entry under that same mutex.
    return it == ws.windows.end() ? nullptr : it->second.get();
}

// A window counts as visible only when it and all its ancestors have WS_VISIBLE; a shown child of
// a hidden parent is not visible. Owners play no part, since only `parent` is followed.
bool IsVisibleLocked(WindowSystem& ws, const Window& w)
{
    for (const Window* at = &w; at; at = FindLocked(ws, at->parent)) {
        if (!(at->style & WS_VISIBLE)) return false;
    }
    return true;
}

// Climbs the parent links until a window has none. The owner of a top-level window is not
// followed, so an owned window is its own top level.
Window& TopLevelOfLocked(WindowSystem& ws, Window& w)
{
    Window* at = &w;
    while (Window* up = FindLocked(ws, at->parent)) at = up;
    return *at;
}

// The window's origin inside the framebuffer of its top-level window. The walk stops before the
// top level, whose own position must not count: for a top level at (100,50), a child at (10,20)
// and a grandchild at (5,5), the grandchild's origin is (15,25).
POINT FramebufferOriginLocked(WindowSystem& ws, const Window& w)
{
    POINT origin{0, 0};
    for (const Window* at = &w; at && !at->IsTopLevel(); at = FindLocked(ws, at->parent)) {
        origin.x += at->rect.left;
        origin.y += at->rect.top;
    }
    return origin;
}

// Like the framebuffer origin, but the top level's position is added too: the grandchild in the
// same example is at (115,75) on the screen.
POINT ScreenOriginLocked(WindowSystem& ws, const Window& w)
{
    POINT origin{0, 0};
    for (const Window* at = &w; at; at = FindLocked(ws, at->parent)) {
        origin.x += at->rect.left;
        origin.y += at->rect.top;
    }
    return origin;
}

// Walks up from `descendant`, so the cost is the depth of the tree and not its size. A window
// counts as its own descendant; an unknown or null `descendant` gives false.
bool IsSelfOrDescendantLocked(WindowSystem& ws, HWND ancestor, HWND descendant)
{
    for (Window* at = FindLocked(ws, descendant); at; at = FindLocked(ws, at->parent)) {
        if (at->handle == ancestor) return true;
    }
    return false;
}

// Tells whether the caller is the user-interface thread. While none is recorded, the caller
// becomes it, so the check can change state and needs the mutex.
bool OnUiThreadLocked(WindowSystem& ws)
{
    if (ws.uiThread == std::thread::id()) ws.uiThread = std::this_thread::get_id();
    return ws.uiThread == std::this_thread::get_id();
}

// Calls the window's procedure directly, on the calling thread. A missing window or procedure
// answers 0, which CreateWindowExA reads as a refusal of WM_NCCREATE but as success for WM_CREATE.
LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        WindowSystem& ws = Windows();
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return 0;
        // Only the procedure's address leaves the locked block. The Window itself may be erased as
        // soon as the mutex is released, even by the procedure that is about to run.
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

namespace {

// Finds a class by name, ignoring ASCII case, or by atom. The result points into ws.classes and is
// good only under the mutex.
WindowClass* FindClassLocked(WindowSystem& ws, LPCSTR name)
{
    if (!name) return nullptr;
    for (auto& c : ws.classes) {
        // On Win32 a class name may be an atom packed into the pointer. Such a value must be
        // compared as a number, since reading it as a string would touch an invalid address.
        if (IS_INTRESOURCE(name) ? c->atom == reinterpret_cast<ULONG_PTR>(name)
                                 : strcasecmp(c->name.c_str(), name) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

// The subtree of `root` in pre-order (a parent before its children, children topmost first).
void CollectSubtreeLocked(WindowSystem& ws, HWND root, std::vector<HWND>& out)
{
    Window* w = FindLocked(ws, root);
    if (!w) return;
    out.push_back(root);
    for (HWND child : w->children) CollectSubtreeLocked(ws, child, out);
}

// Sends WM_NCDESTROY to the children before their parent, from the child lists DestroyWindow
// saved. If the root has children 1 and 2, and 1 has child 3, the order is 3, 1, 2, root.
void SendNcDestroyPostOrder(HWND root, const std::vector<std::pair<HWND, std::vector<HWND>>>& kids)
{
    for (const auto& [parent, children] : kids) {
        if (parent != root) continue;
        for (HWND child : children) SendNcDestroyPostOrder(child, kids);
    }
    SendToWindow(root, WM_NCDESTROY, 0, 0);
}

// Sends WM_ACTIVATE to the window losing activation and to the one gaining it.
void ChangeActivation(HWND previous, HWND next)
{
    // Activating the window that is already active sends nothing.
    if (previous == next) return;
    if (previous) {
        // The losing window hears first, and each side gets the other's handle in lParam. Either
        // handle may be null, when nothing was active or nothing takes over.
        SendToWindow(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
    }
    if (next) SendToWindow(next, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

}  // namespace
}  // namespace winlite::detail

using namespace winlite::detail;

// ---- Classes -------------------------------------------------------------------------------------

ULONG_PTR WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    // The name is copied below, so it must be a real, non-empty string and not an atom. A negative
    // extra size is refused because it later becomes a size_t in CreateWindowExA.
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpszClassName[0] == '\0' || wc->cbWndExtra < 0) {
        return 0;
    }
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    // A duplicate name is refused, also when it differs only in case, so a lookup by name has one
    // answer.
    if (FindClassLocked(ws, wc->lpszClassName)) return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->atom = ws.nextAtom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->extraBytes = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->background = wc->hbrBackground;
    ULONG_PTR atom = c->atom;
    // The classes are held by unique_ptr, so growing the vector does not move them and the
    // pointers stored in windows stay good.
    ws.classes.push_back(std::move(c));
    return atom;
}

// Removes a class by name or atom; the instance argument is ignored.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    WindowClass* c = FindClassLocked(ws, className);
    // Live windows hold a plain pointer to their class, and WM_ERASEBKGND reads the brush through
    // it. Removing the class earlier would leave that pointer dangling.
    if (!c || c->liveWindows > 0) return FALSE;
    std::erase_if(ws.classes, [c](const auto& held) { return held.get() == c; });
    return TRUE;
}

// ---- Creation and destruction --------------------------------------------------------------------

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param)
{
    WindowSystem& ws = Windows();
    HWND hwnd = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        WindowClass* c = FindClassLocked(ws, className);
        if (!c) return nullptr;
        Window* parentWindow = nullptr;
        if (parent) {
            parentWindow = FindLocked(ws, parent);
            // A parent in the middle of DestroyWindow takes no new children: its subtree has
            // already been collected, so a late child would be left behind without a parent.
            if (!parentWindow || parentWindow->destroying) return nullptr;
        }
        // WS_CHILD without a parent has nothing to be placed in, so creation fails.
        if ((style & WS_CHILD) && !parentWindow) return nullptr;
        if (ws.uiThread == std::thread::id()) ws.uiThread = std::this_thread::get_id();

        // Top-level windows without a position or size get a fixed default, so that a headless
        // run is reproducible.
        if (x == CW_USEDEFAULT) x = y = 0;
        // A default width replaces the height as well, whatever was passed: CW_USEDEFAULT by 100
        // becomes 640 by 480.
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        auto w = std::make_unique<Window>();
        hwnd = reinterpret_cast<HWND>(ws.nextHandle);
        // The counter only moves forward, so a destroyed window's handle is not given to a later
        // window.
        ws.nextHandle += 0x10;
        w->handle = hwnd;
        w->windowClass = c;
        w->proc = c->proc;
        // Negative sizes become 0, which keeps right >= left and bottom >= top.
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        // WS_VISIBLE is applied after WM_CREATE by showing the window, as Win32 does.
        w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
        w->exStyle = exStyle;
        w->instance = instance;
        w->extraBytes.assign(static_cast<size_t>(c->extraBytes), 0);
        // The WS_CHILD bit, not the presence of a parent, decides between a child and a top-level
        // window. For a child the menu argument carries the control id.
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu));
            // Children are listed topmost first, so a new child starts below its siblings.
            parentWindow->children.push_back(hwnd);
        } else {
            // For a window without WS_CHILD the parent argument names an owner, and the owner is
            // raised to its top level: a popup created with a button as its parent belongs to the
            // window that contains the button.
            if (parentWindow) w->owner = TopLevelOfLocked(ws, *parentWindow).handle;
            ws.topLevels.push_back(hwnd);
            ResizeFramebufferLocked(*w);
        }
        // Matched by the decrement in DestroyWindow; UnregisterClassA depends on this count.
        ++c->liveWindows;
        // From here on the handle can be found, which SendToWindow needs to deliver the creation
        // messages.
        ws.windows.emplace(hwnd, std::move(w));
    }

    // The procedure sees the adjusted position and the clamped size, but the style as the caller
    // passed it, WS_VISIBLE included.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = std::max(width, 0);
    cs.cy = std::max(height, 0);
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A procedure accepts the window by returning non-zero. DefWindowProcA does so and also stores
    // the window's text, so a procedure that keeps WM_NCCREATE to itself starts with an empty
    // text.
    if (!SendToWindow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Here only -1 refuses the window; 0 goes on.
    if (SendToWindow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The first size and position are announced even though nothing changed, so a procedure can do
    // its layout in WM_SIZE alone.
    SendToWindow(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
    SendToWindow(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    // Any of the handlers above may have destroyed the window, so the handle is checked before it
    // is returned.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Destroys a window with its children and the windows they own. Returns FALSE for an unknown
// window and for one whose destruction is already running.
BOOL WINAPI DestroyWindow(HWND hwnd)
{
    WindowSystem& ws = Windows();
    std::vector<HWND> subtree;
    std::vector<std::pair<HWND, std::vector<HWND>>> childrenOf;  // for the WM_NCDESTROY order
    std::vector<HWND> owned;
    HWND lostFocus = nullptr;
    HWND lostCapture = nullptr;
    HWND lostActive = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        // The mark stops recursion: a WM_DESTROY handler that calls DestroyWindow on itself or on
        // a child of the dying window gets FALSE.
        if (!w || w->destroying) return FALSE;
        CollectSubtreeLocked(ws, hwnd, subtree);
        for (HWND h : subtree) {
            Window* each = FindLocked(ws, h);
            each->destroying = true;
            // The child lists are saved now because handlers run before WM_NCDESTROY is sent and
            // could change the tree.
            childrenOf.emplace_back(h, each->children);
        }
        auto inSubtree = [&](HWND h) {
            return h && std::find(subtree.begin(), subtree.end(), h) != subtree.end();
        };
        // Owned windows are top-level windows and stand in no child list, so they must be searched
        // for. They are collected first because destroying them changes ws.topLevels.
        for (HWND top : ws.topLevels) {
            Window* t = FindLocked(ws, top);
            if (t && !t->destroying && inSubtree(t->owner)) owned.push_back(top);
        }
        // The parent repaints the area the window covered.
        if (!w->IsTopLevel() && IsVisibleLocked(ws, *w)) {
            if (Window* p = FindLocked(ws, w->parent)) InvalidateLocked(ws, *p, w->rect, true);
        }
        // Each swap takes the handle out and leaves null behind, so the handlers called below no
        // longer find a dying window in these roles.
        if (inSubtree(ws.focus)) std::swap(lostFocus, ws.focus);
        if (inSubtree(ws.capture)) std::swap(lostCapture, ws.capture);
        if (inSubtree(ws.active)) std::swap(lostActive, ws.active);
    }

    // Owned windows go first, whole.
    for (HWND o : owned) DestroyWindow(o);
    // The windows are still in the map at this point, so their procedures can be reached. The
    // focus, capture and activation losses are reported before any WM_DESTROY of this subtree.
    if (lostFocus) SendToWindow(lostFocus, WM_KILLFOCUS, 0, 0);
    if (lostCapture) SendToWindow(lostCapture, WM_CAPTURECHANGED, 0, 0);
    if (lostActive) SendToWindow(lostActive, WM_ACTIVATE, WA_INACTIVE, 0);
    // Parents come before their children here, the opposite of WM_NCDESTROY: with the tree root, 1
    // (holding 3), 2 the order is root, 1, 3, 2.
    for (HWND h : subtree) SendToWindow(h, WM_DESTROY, 0, 0);
    SendNcDestroyPostOrder(hwnd, childrenOf);

    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        // Only the root has to be unlinked from a parent that survives; the child lists further
        // down vanish with their windows.
        if (Window* p = w ? FindLocked(ws, w->parent) : nullptr) std::erase(p->children, hwnd);
        std::erase(ws.topLevels, hwnd);
        for (HWND h : subtree) {
            auto it = ws.windows.find(h);
            if (it == ws.windows.end()) continue;
            // The count must drop before the erase, which frees the Window that leads to the
            // class.
            --it->second->windowClass->liveWindows;
            ws.windows.erase(it);
            // These handles were cleared above, but a handler may have set them to a dying window
            // again since then.
            if (ws.focus == h) ws.focus = nullptr;
            if (ws.capture == h) ws.capture = nullptr;
            if (ws.active == h) ws.active = nullptr;
        }
        // Messages still queued for the destroyed windows are dropped, as Win32 does.
        std::erase_if(ws.posted, [&](const PostedMessage& p) {
            return p.msg.hwnd &&
                   std::find(subtree.begin(), subtree.end(), p.msg.hwnd) != subtree.end();
        });
    }
    for (HWND h : subtree) ForgetWindow(h);
    return TRUE;
}

// A window that is being destroyed still counts until DestroyWindow erases it, so its handlers see
// TRUE.
BOOL WINAPI IsWindow(HWND hwnd)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    return FindLocked(ws, hwnd) ? TRUE : FALSE;
}

// ---- Visibility and enabling ---------------------------------------------------------------------

BOOL WINAPI ShowWindow(HWND hwnd, int command)
{
    WindowSystem& ws = Windows();
    // Every command except SW_HIDE shows the window; the only other one treated differently is
    // SW_SHOWNA, which does not activate.
    const bool show = command != SW_HIDE;
    bool wasVisible = false;
    bool topLevel = false;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return FALSE;
        // Only the window's own bit is read, so a shown child of a hidden parent reports TRUE here
        // while IsWindowVisible says FALSE.
        wasVisible = (w->style & WS_VISIBLE) != 0;
        topLevel = w->IsTopLevel();
    }
    if (wasVisible != show) {
        // Sent before the style changes, so the handler still sees the old state.
        SendToWindow(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        HWND deactivated = nullptr;
        {
            std::lock_guard lock(ws.mutex);
            Window* w = FindLocked(ws, hwnd);
            // The WM_SHOWWINDOW handler may have destroyed the window; the state from before is
            // still the answer.
            if (!w) return wasVisible ? TRUE : FALSE;
            if (show) {
                w->style |= WS_VISIBLE;
                InvalidateLocked(ws, *w, RECT{0, 0, w->Width(), w->Height()}, true);
            } else {
                // The parent must repaint what the window covered. This comes before the bit is
                // cleared, because IsVisibleLocked tests that bit and would then always say no.
                if (!w->IsTopLevel() && IsVisibleLocked(ws, *w)) {
                    if (Window* p = FindLocked(ws, w->parent)) {
                        InvalidateLocked(ws, *p, w->rect, true);
                    }
                }
                w->style &= ~static_cast<DWORD>(WS_VISIBLE);
                // A hidden window cannot stay active. The handle is only taken out here;
                // WM_ACTIVATE follows once the mutex is released.
                if (ws.active == hwnd) std::swap(deactivated, ws.active);
            }
        }
        if (deactivated) ChangeActivation(deactivated, nullptr);
    }
    // This stands outside the change check, so showing a top-level window that is already visible
    // still activates it.
    if (show && topLevel && command != SW_SHOWNA) SetActiveWindow(hwnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    return w && IsVisibleLocked(ws, *w) ? TRUE : FALSE;
}

// Sets or clears WS_DISABLED and returns whether the window was disabled before, not whether the
// call worked.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable)
{
    WindowSystem& ws = Windows();
    bool wasDisabled = false;
    bool hadFocus = false;
    bool hadCapture = false;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // `!enable` is the wanted disabled state. If the window already has it, no message is
        // sent.
        if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
        if (enable) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
            // Only the window itself is compared; focus or capture held by one of its children
            // stays where it is.
            hadFocus = ws.focus == hwnd;
            hadCapture = ws.capture == hwnd;
        }
    }
    // A disabled window keeps neither the keyboard nor the mouse.
    if (hadFocus) SetFocus(nullptr);
    if (hadCapture) ReleaseCapture();
    SendToWindow(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own bit only; a disabled parent does not make the child report FALSE.
BOOL WINAPI IsWindowEnabled(HWND hwnd)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- Geometry ------------------------------------------------------------------------------------

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowSystem& ws = Windows();
    RECT now{};
    bool moved = false;
    bool sized = false;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return FALSE;
        const RECT before = w->rect;
        now = before;
        // Moving keeps the size: {10,20,110,70} moved to (30,40) becomes {30,40,130,90}.
        if (!(flags & SWP_NOMOVE)) now = RECT{x, y, x + w->Width(), y + w->Height()};
        if (!(flags & SWP_NOSIZE)) {
            // The size is applied to the left and top just computed, so a call that moves and
            // sizes does both. Negative sizes become 0.
            now.right = now.left + std::max(cx, 0);
            now.bottom = now.top + std::max(cy, 0);
        }
        moved = now.left != before.left || now.top != before.top;
        sized = (now.right - now.left) != w->Width() || (now.bottom - now.top) != w->Height();

        bool restacked = false;
        Window* p = FindLocked(ws, w->parent);
        // Only children are restacked; for a top-level window `p` is null and insertAfter is
        // ignored. Inserting a window after itself is skipped, since it could not be found once
        // taken out.
        if (!(flags & SWP_NOZORDER) && p && insertAfter != hwnd) {
            auto& siblings = p->children;
            // The window is taken out first, and `at` is set after that because the erase
            // invalidates iterators. Left at begin(), it means the top.
            std::erase(siblings, hwnd);
            auto at = siblings.begin();
            if (insertAfter == HWND_BOTTOM) {
                at = siblings.end();
            } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
                       insertAfter != HWND_NOTOPMOST) {
                // The window goes directly below insertAfter. With siblings 1, 2, 3, putting 3
                // after 1 gives 1, 3, 2. A handle that is not a sibling leaves `at` at the end,
                // the bottom.
                at = std::find(siblings.begin(), siblings.end(), insertAfter);
                if (at != siblings.end()) ++at;
            }
            siblings.insert(at, hwnd);
            restacked = true;
        }

        const bool redraw =
            !(flags & SWP_NOREDRAW) && (moved || sized || restacked) && IsVisibleLocked(ws, *w);
        // The parent repaints the old place, so this uses the rectangle from before the move. The
        // window's own area is marked further down, once the new size is stored.
        if (redraw && p) InvalidateLocked(ws, *p, before, true);
        w->rect = now;
        // Only top-level windows have a framebuffer, and it must be resized after w->rect holds
        // the new size.
        if (sized && w->IsTopLevel()) ResizeFramebufferLocked(*w);
        if (redraw) InvalidateLocked(ws, *w, RECT{0, 0, w->Width(), w->Height()}, true);
    }
    // WM_MOVE and WM_SIZE go out only for a real change, so a handler that sets the same place
    // again does not loop.
    if (moved) SendToWindow(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
    if (sized) {
        SendToWindow(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(now.right - now.left, now.bottom - now.top));
    }
    // Runs after the move and size, so the window appears at its new place.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// The null insertAfter has no effect because SWP_NOZORDER is set. Without `repaint` neither the
// window nor its parent is marked for painting.
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Windows have no frame here: the client area is the whole window rectangle moved to (0,0).
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect) return FALSE;
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return FALSE;
    *rect = RECT{0, 0, w->Width(), w->Height()};
    return TRUE;
}

// The stored rectangle is relative to the parent, so only the size is taken from it; the position
// comes from the walk up the tree.
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect) return FALSE;
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return FALSE;
    POINT origin = ScreenOriginLocked(ws, *w);
    *rect = RECT{origin.x, origin.y, origin.x + w->Width(), origin.y + w->Height()};
    return TRUE;
}

// A child gives its parent. A top-level window gives its owner only if it has WS_POPUP, and null
// otherwise.
HWND WINAPI GetParent(HWND hwnd)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return nullptr;
    if (w->parent) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD)
{
    return rect ? TRUE : FALSE;
}

// Adds the window's screen origin; ScreenToClient subtracts the same value, so the two undo each
// other as long as nothing moves.
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!point) return FALSE;
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return FALSE;
    POINT origin = ScreenOriginLocked(ws, *w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!point) return FALSE;
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return FALSE;
    POINT origin = ScreenOriginLocked(ws, *w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point)
{
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// Searches the direct children only, with `point` in the parent's client coordinates. Null means
// the point is outside the parent or the parent is unknown.
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* p = FindLocked(ws, parent);
    if (!p) return nullptr;
    auto holds = [&](const RECT& r) {
        // Right and bottom are exclusive, so of two children that share an edge only one holds a
        // point on it.
        return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    };
    if (!holds(RECT{0, 0, p->Width(), p->Height()})) return nullptr;
    // The list is topmost first, so the first match is the one on top. A child skipped by the
    // flags lets the search go on to those beneath it.
    for (HWND child : p->children) {
        Window* c = FindLocked(ws, child);
        if (!c || !holds(c->rect)) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        return child;
    }
    // Inside the parent but on no accepted child, the parent itself is the answer.
    return parent;
}

// ---- Texts ---------------------------------------------------------------------------------------

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd)) return FALSE;
    // The text is set by the procedure's answer to WM_SETTEXT, so a control may handle it itself;
    // DefWindowProcA stores it.
    return SendToWindow(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // The buffer holds a valid empty string even if the window is missing or its procedure does
    // not answer.
    buffer[0] = '\0';
    return static_cast<int>(SendToWindow(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd)
{
    // This also goes through the procedure, so the length agrees with a control that keeps its own
    // text.
    return static_cast<int>(SendToWindow(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Window longs --------------------------------------------------------------------------------

LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
        case GWL_USERDATA: return w->userData;
        default: break;
    }
    // Non-negative indexes address the class's extra window bytes.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extraBytes.size()) return 0;
    LONG_PTR value = 0;
    // memcpy allows any byte index, also one not aligned for a LONG_PTR.
    std::memcpy(&value, w->extraBytes.data() + index, sizeof value);
    return value;
}

// Returns the value from before. A return of 0 may mean failure or that the old value was 0.
LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return 0;
    LONG_PTR previous = 0;
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is refused and the old one stays.
            if (value == 0) return 0;
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            // Takes effect with the next SendToWindow. The returned pointer lets a replacement
            // procedure pass messages on through CallWindowProcA.
            w->proc = reinterpret_cast<WNDPROC>(value);
            return previous;
        case GWL_HINSTANCE:
            previous = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return previous;
        case GWL_ID:
            previous = w->id;
            w->id = value;
            return previous;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(w->style);
            // The bits are stored as they are: no message is sent and nothing is repainted.
            // Changing WS_VISIBLE here skips what ShowWindow does.
            w->style = static_cast<DWORD>(value);
            return previous;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return previous;
        case GWL_USERDATA:
            previous = w->userData;
            w->userData = value;
            return previous;
        default: break;
    }
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last
    // one accepted.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extraBytes.size()) return 0;
    std::memcpy(&previous, w->extraBytes.data() + index, sizeof previous);
    std::memcpy(w->extraBytes.data() + index, &value, sizeof value);
    return previous;
}

// GetWindowLongA already works with the full LONG_PTR width, so both names share one
// implementation.
LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) { return GetWindowLongA(hwnd, index); }

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    return SetWindowLongA(hwnd, index, value);
}

// ---- Capture, focus, activation ------------------------------------------------------------------

HWND WINAPI SetCapture(HWND hwnd)
{
    WindowSystem& ws = Windows();
    HWND previous = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        // An unknown or null handle changes nothing; dropping the capture is the job of
        // ReleaseCapture.
        if (!FindLocked(ws, hwnd)) return nullptr;
        previous = ws.capture;
        ws.capture = hwnd;
    }
    // The old holder learns who took the capture. Capturing again for the same window is silent.
    if (previous && previous != hwnd) {
        SendToWindow(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    WindowSystem& ws = Windows();
    HWND previous = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        // The capture is gone before the message is sent, so a handler that asks GetCapture gets
        // null.
        std::swap(previous, ws.capture);
    }
    if (previous) SendToWindow(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    return ws.capture;
}

// Moves the keyboard focus and returns the previous holder. Null takes the focus away without
// changing the activation.
HWND WINAPI SetFocus(HWND hwnd)
{
    WindowSystem& ws = Windows();
    HWND previous = nullptr;
    HWND topLevel = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        previous = ws.focus;
        if (hwnd) {
            Window* w = FindLocked(ws, hwnd);
            if (!w) return nullptr;
            // A window that already holds the focus gets no second pair of messages.
            if (previous == hwnd) return previous;
            topLevel = TopLevelOfLocked(ws, *w).handle;
        }
    }
    // The window taking the focus belongs to the active window.
    if (topLevel && GetActiveWindow() != topLevel) SetActiveWindow(topLevel);
    // The losing window is told while it still holds the focus, then the focus moves.
    if (previous) SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        std::lock_guard lock(ws.mutex);
        // The activation and WM_KILLFOCUS handlers may have destroyed the window, so it is looked
        // up again; a dead handle must not become the focus.
        ws.focus = (hwnd && FindLocked(ws, hwnd)) ? hwnd : nullptr;
    }
    if (hwnd) SendToWindow(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus(void)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    return ws.focus;
}

// Activates the top level of `hwnd`, or nothing for null, and returns the previously active
// window. An unknown handle changes nothing.
HWND WINAPI SetActiveWindow(HWND hwnd)
{
    WindowSystem& ws = Windows();
    HWND previous = nullptr;
    HWND next = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        previous = ws.active;
        if (hwnd) {
            Window* w = FindLocked(ws, hwnd);
            if (!w) return nullptr;
            // Only top-level windows are active; a child stands for its top-level window.
            next = TopLevelOfLocked(ws, *w).handle;
        }
        // Stored before the messages go out, so both handlers already see the new active window.
        ws.active = next;
    }
    ChangeActivation(previous, next);
    return previous;
}

HWND WINAPI GetActiveWindow(void)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    return ws.active;
}
