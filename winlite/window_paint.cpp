// Invalid regions, WM_PAINT delivery, BeginPaint/EndPaint, the framebuffers of top-level windows
// and the draw targets the raster asks for.
#include <algorithm>
#include <cstring>

#include "winlite/internal.h"
#include "winlite/window_tree.h"
#include "winlite/winlite.h"

namespace winlite::detail {

namespace {
// Fills pixels that have no source: the area a framebuffer gains when it grows, and the parts of a
// capture that lie outside the framebuffer.
constexpr uint32_t kWhite = 0x00FFFFFF;
}

// Changing size replaces the pixel storage, so a Surface obtained earlier from WindowDrawTarget
// must not be used afterwards. An unchanged size returns early and leaves the storage where it is.
void ResizeFramebufferLocked(Window& w)
{
    const int width = w.Width();
    const int height = w.Height();
    if (width == w.framebufferWidth && height == w.framebufferHeight) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite);
    const int keepWidth = std::min(width, w.framebufferWidth);
    const int keepHeight = std::min(height, w.framebufferHeight);
    // Rows are copied one by one because the row length changes. Going from 100x50 to 80x60, row 1
    // moves from index 100 to index 80, 50 rows of 80 pixels are kept, and rows 50 to 59 stay
    // white.
    for (int y = 0; y < keepHeight; ++y) {
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width,
                    w.framebuffer.data() + static_cast<size_t>(y) * w.framebufferWidth,
                    static_cast<size_t>(keepWidth) * sizeof(uint32_t));
    }
    w.framebuffer = std::move(pixels);
    w.framebufferWidth = width;
    w.framebufferHeight = height;
}

void InvalidateLocked(WindowSystem& ws, Window& w, const RECT& area, bool erase)
{
    const RECT part = Intersect(area, RECT{0, 0, w.Width(), w.Height()});
    if (IsEmpty(part)) return;
    w.invalid = Union(w.invalid, part);
    // A pending erase is sticky: a later call with `erase` false does not cancel it.
    if (erase) w.erasePending = true;
    // Counted even when the rectangle does not grow, because PaintWindow compares this number to
    // notice an invalidation made during the paint.
    ++w.invalidations;
    for (HWND child : w.children) {
        Window* c = FindLocked(ws, child);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        const RECT overlap = Intersect(part, c->rect);
        if (!IsEmpty(overlap)) {
            // The overlap is moved into the child's own coordinates. With `part` {10,10,50,50} and
            // a child at {30,20,90,80}, the overlap {30,20,50,50} becomes {0,0,20,30}.
            InvalidateLocked(ws, *c, Offset(overlap, -c->rect.left, -c->rect.top), erase);
        }
    }
    WakeLocked(ws);
}

HWND NextWindowToPaintLocked(WindowSystem& ws, HWND root)
{
    auto visit = [&ws](auto& self, HWND hwnd) -> HWND {
        Window* w = FindLocked(ws, hwnd);
        // A hidden or dying window ends the search for its whole subtree, so its children are not
        // painted either. Its invalid region is kept.
        if (!w || w->destroying || !(w->style & WS_VISIBLE)) return nullptr;
        if (!IsEmpty(w->invalid)) return hwnd;
        for (HWND child : w->children) {
            if (HWND found = self(self, child)) return found;
        }
        return nullptr;
    };
    if (root) {
        Window* w = FindLocked(ws, root);
        // `visit` only looks downwards from `root`, so a hidden ancestor has to be ruled out here.
        if (!w || !IsVisibleLocked(ws, *w)) return nullptr;
        return visit(visit, root);
    }
    for (HWND top : ws.topLevels) {
        if (HWND found = visit(visit, top)) return found;
    }
    return nullptr;
}

// Sends WM_PAINT to one window. A procedure that returns without validating would otherwise be
// asked again at once, for ever; so the window is validated afterwards unless it was invalidated
// anew while it painted (by itself or by another thread), in which case it paints again.
void PaintWindow(HWND hwnd)
{
    WindowSystem& ws = Windows();
    uint64_t before = 0;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return;
        before = w->invalidations;
    }
    // Sent without the mutex, since the procedure will call BeginPaint and others that lock it.
    // The window may be destroyed meanwhile, which is why it is looked up again below.
    SendToWindow(hwnd, WM_PAINT, 0, 0);
    std::function<void(HWND)> listener;
    HWND top = nullptr;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return;
        // If the count was 7 before the paint and is still 7, the window becomes valid. If it is
        // 8, the region is left alone and the window is found again by the next search.
        if (w->invalidations == before) {
            w->invalid = RECT{};
            w->erasePending = false;
        }
        listener = ws.paintListener;
        top = TopLevelOfLocked(ws, *w).handle;
    }
    if (listener) listener(top);
}

// Origin, clip and covered rectangles are all in the coordinates of the top-level framebuffer.
// False means the window does not exist; a hidden one yields true with an empty clip, so drawing
// to it has no effect.
bool WindowDrawTarget(HWND hwnd, Surface& surface, POINT& origin, RECT& clip,
                      std::vector<RECT>* covered)
{
    if (covered) covered->clear();
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return false;
    Window& top = TopLevelOfLocked(ws, *w);
    surface = Surface{top.framebuffer.data(), top.framebufferWidth, top.framebufferHeight};
    origin = FramebufferOriginLocked(ws, *w);
    if (!IsVisibleLocked(ws, *w)) {
        clip = RECT{0, 0, 0, 0};
        return true;
    }
    clip = RECT{0, 0, top.framebufferWidth, top.framebufferHeight};
    // Each step up cuts the clip to one more ancestor. The top-level window needs no step, as its
    // framebuffer bounds were the starting clip.
    for (Window* at = w; at && !at->IsTopLevel(); at = FindLocked(ws, at->parent)) {
        const POINT o = FramebufferOriginLocked(ws, *at);
        clip = Intersect(clip, RECT{o.x, o.y, o.x + at->Width(), o.y + at->Height()});
        // A window with WS_CLIPSIBLINGS, or lying inside one, never draws over the visible
        // siblings above it in the z-order (those before it in its parent's list).
        Window* parent = FindLocked(ws, at->parent);
        if (!covered || !(at->style & WS_CLIPSIBLINGS) || !parent) continue;
        // Sibling rectangles are relative to the parent's client area, hence the shift by the
        // parent's origin.
        const POINT p = FramebufferOriginLocked(ws, *parent);
        for (HWND sibling : parent->children) {
            if (sibling == at->handle) break;
            Window* s = FindLocked(ws, sibling);
            if (s && (s->style & WS_VISIBLE)) covered->push_back(Offset(s->rect, p.x, p.y));
        }
    }
    return true;
}

}  // namespace winlite::detail

using namespace winlite::detail;

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    if (!hwnd) {
        for (auto& [handle, w] : ws.windows) {
            // A visible child can be reached both through its parent and by itself; the union
            // absorbs the repeat and only the count rises further.
            InvalidateLocked(ws, *w, RECT{0, 0, w->Width(), w->Height()}, erase != FALSE);
        }
        return TRUE;
    }
    Window* w = FindLocked(ws, hwnd);
    if (!w) return FALSE;
    InvalidateLocked(ws, *w, rect ? *rect : RECT{0, 0, w->Width(), w->Height()}, erase != FALSE);
    return TRUE;
}

// Affects this window alone: children keep their own invalid regions. TRUE is returned even when
// the region cannot be reduced.
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect)
{
    // As Win32 documents it, a null window invalidates and redraws every window.
    if (!hwnd) return InvalidateRect(nullptr, nullptr, TRUE);
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return FALSE;
    RECT& inv = w->invalid;
    const RECT cut = rect ? Intersect(*rect, inv) : inv;
    if (IsEmpty(cut)) return TRUE;
    // From {0,0,100,100}, validating {0,0,100,40} leaves {0,40,100,100}. Validating {0,0,50,40}
    // changes nothing, because the remainder would not be a rectangle.
    const bool fullWidth = cut.left == inv.left && cut.right == inv.right;
    const bool fullHeight = cut.top == inv.top && cut.bottom == inv.bottom;
    // The bounding rectangle shrinks only where the validated part spans it.
    if (fullWidth && fullHeight) {
        inv = RECT{};
        w->erasePending = false;
    } else if (fullWidth && cut.top == inv.top) {
        inv.top = cut.bottom;
    } else if (fullWidth && cut.bottom == inv.bottom) {
        inv.bottom = cut.top;
    } else if (fullHeight && cut.left == inv.left) {
        inv.left = cut.right;
    } else if (fullHeight && cut.right == inv.right) {
        inv.right = cut.left;
    }
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    WindowSystem& ws = Windows();
    {
        std::lock_guard lock(ws.mutex);
        if (!FindLocked(ws, hwnd)) return FALSE;
        // Painting belongs to the user-interface thread; elsewhere the pump will paint.
        if (!OnUiThreadLocked(ws)) return TRUE;
    }
    bool painted = false;
    // The search starts afresh after each paint, since a procedure may invalidate, hide or destroy
    // windows. The loop ends only when no window in the subtree needs painting.
    for (;;) {
        HWND next = nullptr;
        std::function<void(HWND)> listener;
        HWND top = nullptr;
        {
            std::lock_guard lock(ws.mutex);
            next = NextWindowToPaintLocked(ws, hwnd);
            // The listener is fetched only if something was painted and the window still exists;
            // otherwise it stays empty and is not called.
            if (!next && painted) {
                if (Window* w = FindLocked(ws, hwnd)) {
                    listener = ws.updateListener;
                    top = TopLevelOfLocked(ws, *w).handle;
                }
            }
        }
        if (!next) {
            if (listener) listener(top);
            return TRUE;
        }
        PaintWindow(next);
        painted = true;
    }
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    if (!paint) return nullptr;
    WindowSystem& ws = Windows();
    RECT area{};
    bool erase = false;
    {
        std::lock_guard lock(ws.mutex);
        Window* w = FindLocked(ws, hwnd);
        if (!w) return nullptr;
        area = w->invalid;
        erase = w->erasePending;
        // Cleared before any drawing, so whatever is invalidated during the paint forms a new
        // region and is not lost.
        w->invalid = RECT{};
        w->erasePending = false;
    }
    *paint = PAINTSTRUCT{};
    // GetDC needs the mutex released, because the raster takes it when asking for a draw target.
    paint->hdc = GetDC(hwnd);
    paint->rcPaint = area;
    if (paint->hdc) LimitDcToRect(paint->hdc, area);
    if (erase) {
        // fErase tells the procedure that the background is still to be erased.
        const bool erased =
            paint->hdc &&
            SendToWindow(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) != 0;
        paint->fErase = erased ? FALSE : TRUE;
    }
    return paint->hdc;
}

// The invalid region is not touched here; BeginPaint has already emptied it.
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (!paint) return FALSE;
    if (paint->hdc) ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

namespace winlite {

// Copies what the framebuffer holds now, without painting first. The framebuffer is shared by the
// whole top-level window, so children or siblings drawn over this area appear too.
bool CaptureWindow(HWND hwnd, Image& image)
{
    WindowSystem& ws = Windows();
    std::lock_guard lock(ws.mutex);
    Window* w = FindLocked(ws, hwnd);
    if (!w) return false;
    const Window& top = TopLevelOfLocked(ws, *w);
    const POINT origin = FramebufferOriginLocked(ws, *w);
    image.width = w->Width();
    image.height = w->Height();
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), kWhite);
    // Parts of the window outside its framebuffer read as white.
    const RECT inside = Intersect(RECT{origin.x, origin.y, origin.x + image.width, origin.y + image.height},
                                  RECT{0, 0, top.framebufferWidth, top.framebufferHeight});
    // With the origin at (-5,10), a 40x20 window and a 100x100 framebuffer, `inside` is
    // {0,10,35,30}: each of 20 rows gets 35 pixels from column 5 on, and columns 0 to 4 stay
    // white.
    for (LONG y = inside.top; y < inside.bottom; ++y) {
        std::memcpy(image.pixels.data() + static_cast<size_t>(y - origin.y) * image.width +
                        (inside.left - origin.x),
                    top.framebuffer.data() + static_cast<size_t>(y) * top.framebufferWidth + inside.left,
                    static_cast<size_t>(inside.right - inside.left) * sizeof(uint32_t));
    }
    return true;
}

}  // namespace winlite
