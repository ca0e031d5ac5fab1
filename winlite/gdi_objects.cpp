// GDI objects and device contexts: the registry every HDC and HGDIOBJ is checked against, the stock
// objects, selection, deletion, object queries and the attributes a DC carries.
//
// Every DC starts as Win32's do: the white stock brush, the black stock pen, the system font, black
// text on a white background, OPAQUE, MM_TEXT, position (0, 0). A memory DC starts with a 1 x 1
// black bitmap selected, shared by all memory DCs and never deleted, like Win32's default bitmap.
// The system font (SYSTEM_FONT, and DEFAULT_GUI_FONT, the same face) is Liberation Sans with an em
// of 11 pixels, Windows' 8-point dialog font at 96 dpi.
//
// Map modes other than MM_TEXT are stored and reported, but drawing always uses MM_TEXT's units:
// one logical unit is one pixel, y grows downwards.
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "winlite/gdi_internal.h"
#include "winlite/internal.h"

namespace winlite::detail {
namespace {

constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;  // 1 GiB of pixels
constexpr int kMaxPenWidth = 1024;
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

struct DeviceContext {
    HDC handle = nullptr;
    bool window = false;
    HWND hwnd = nullptr;
    bool windowGone = false;  // ForgetWindow was told the window is destroyed
    std::shared_ptr<GdiObject> bitmap;  // memory DCs only
    std::shared_ptr<GdiObject> brush;
    std::shared_ptr<GdiObject> pen;
    std::shared_ptr<GdiObject> font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int mapMode = MM_TEXT;
    POINT position{0, 0};
    std::vector<Box> excluded;  // ExcludeClipRect's rectangles, in DC coordinates
    bool limited = false;       // a paint's DC: it draws only within `limit` (DC coordinates)
    Box limit;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    std::shared_ptr<GdiObject> stock[kStockCount];
    std::shared_ptr<GdiObject> defaultBitmap;
    uintptr_t nextHandle = 0x40000000;  // counts up; a handle is never reused

    Registry();

    uintptr_t NextHandleLocked()
    {
        nextHandle += 4;
        return nextHandle;
    }

    std::shared_ptr<GdiObject> AddLocked(ObjectData data, bool isStock)
    {
        auto object = std::make_shared<GdiObject>();
        const uintptr_t key = NextHandleLocked();
        object->handle = reinterpret_cast<HGDIOBJ>(key);
        object->stock = isStock;
        object->data = std::move(data);
        objects.emplace(key, object);
        return object;
    }

    std::shared_ptr<GdiObject> FindLocked(HGDIOBJ handle)
    {
        const auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
        return it == objects.end() ? nullptr : it->second;
    }

    DeviceContext* FindDcLocked(HDC handle)
    {
        const auto it = dcs.find(reinterpret_cast<uintptr_t>(handle));
        return it == dcs.end() ? nullptr : it->second.get();
    }

    HDC AddDcLocked(bool window, HWND hwnd)
    {
        auto dc = std::make_unique<DeviceContext>();
        const uintptr_t key = NextHandleLocked();
        dc->handle = reinterpret_cast<HDC>(key);
        dc->window = window;
        dc->hwnd = hwnd;
        Select(dc->brush, stock[WHITE_BRUSH]);
        Select(dc->pen, stock[BLACK_PEN]);
        Select(dc->font, stock[SYSTEM_FONT]);
        if (!window) {
            Select(dc->bitmap, defaultBitmap);
        }
        const HDC handle = dc->handle;
        dcs.emplace(key, std::move(dc));
        return handle;
    }

    // Puts `next` into a DC's slot, keeping the selection counts; returns what was there.
    static std::shared_ptr<GdiObject> Select(std::shared_ptr<GdiObject>& slot,
                                             std::shared_ptr<GdiObject> next)
    {
        if (next) {
            ++next->selections;
        }
        std::shared_ptr<GdiObject> previous = std::move(slot);
        if (previous) {
            --previous->selections;
        }
        slot = std::move(next);
        return previous;
    }

    void RemoveDcLocked(DeviceContext& dc)
    {
        Select(dc.bitmap, nullptr);
        Select(dc.brush, nullptr);
        Select(dc.pen, nullptr);
        Select(dc.font, nullptr);
        dcs.erase(reinterpret_cast<uintptr_t>(dc.handle));
    }
};

Registry::Registry()
{
    const auto brush = [this](COLORREF color, bool hollow) {
        return AddLocked(BrushData{hollow, color}, true);
    };
    stock[WHITE_BRUSH] = brush(RGB(255, 255, 255), false);
    stock[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), false);
    stock[GRAY_BRUSH] = brush(RGB(128, 128, 128), false);
    stock[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), false);
    stock[BLACK_BRUSH] = brush(RGB(0, 0, 0), false);
    stock[NULL_BRUSH] = brush(RGB(0, 0, 0), true);
    stock[WHITE_PEN] = AddLocked(PenData{false, 1, RGB(255, 255, 255)}, true);
    stock[BLACK_PEN] = AddLocked(PenData{false, 1, RGB(0, 0, 0)}, true);
    stock[NULL_PEN] = AddLocked(PenData{true, 1, RGB(0, 0, 0)}, true);

    FontRequest system;
    system.height = -11;
    system.faceName = "Liberation Sans";
    std::string error;
    // Without any usable font the system font stays faceless: text then measures and draws as
    // nothing instead of failing every DC.
    std::shared_ptr<FontFace> face = FontFace::Open(system, error);
    stock[SYSTEM_FONT] = AddLocked(FontData{face}, true);
    stock[DEFAULT_GUI_FONT] = AddLocked(FontData{face}, true);

    defaultBitmap = AddLocked(BitmapData{1, 1, {0}}, true);
}

Registry& Gdi()
{
    static NeverDestroyed<Registry> registry;
    return registry.value;
}

// Classic Windows colours, by COLOR_* index.
constexpr COLORREF kSystemColors[] = {
    RGB(212, 208, 200),  // 0 scroll bar
    RGB(58, 110, 165),   // 1 desktop
    RGB(10, 36, 106),    // 2 active caption
    RGB(128, 128, 128),  // 3 inactive caption
    RGB(212, 208, 200),  // 4 menu
    RGB(255, 255, 255),  // 5 COLOR_WINDOW
    RGB(0, 0, 0),        // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // 9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(10, 36, 106),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(212, 208, 200),  // 15 COLOR_BTNFACE
    RGB(128, 128, 128),  // 16 COLOR_BTNSHADOW
    RGB(128, 128, 128),  // 17 COLOR_GRAYTEXT
    RGB(0, 0, 0),        // 18 COLOR_BTNTEXT
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // 21 3-D dark shadow
    RGB(212, 208, 200),  // 22 3-D light
    RGB(0, 0, 0),        // 23 tooltip text
    RGB(255, 255, 225),  // 24 tooltip background
    RGB(181, 181, 181),  // 25 (unnamed)
    RGB(0, 0, 128),      // 26 hot-tracked item
    RGB(166, 202, 240),  // 27 gradient of the active caption
    RGB(192, 192, 192),  // 28 gradient of the inactive caption
};
constexpr int kSystemColorCount = static_cast<int>(sizeof(kSystemColors) / sizeof(kSystemColors[0]));

HBITMAP NewBitmapObject(int width, int height, std::vector<uint32_t>* pixels)
{
    if (width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * static_cast<int64_t>(height) > kMaxBitmapPixels) {
        return nullptr;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    BitmapData data;
    data.width = width;
    data.height = height;
    try {
        if (pixels != nullptr) {
            if (pixels->size() != count) {
                return nullptr;
            }
            data.pixels = std::move(*pixels);
            for (uint32_t& p : data.pixels) {
                p &= 0x00FFFFFF;
            }
        } else {
            data.pixels.assign(count, 0);  // compatible bitmaps start black
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return AddObject(std::move(data));
}

}  // namespace

// ---- Seams ---------------------------------------------------------------------------------------

HGDIOBJ AddObject(ObjectData data)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    return gdi.AddLocked(std::move(data), false)->handle;
}

std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    return gdi.FindLocked(handle);
}

bool ResolveBrush(HBRUSH handle, BrushData& brush)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value >= 1 && value <= static_cast<uintptr_t>(kSystemColorCount)) {
        brush = BrushData{false, kSystemColors[value - 1]};
        return true;
    }
    const std::shared_ptr<GdiObject> object = FindObject(handle);
    const auto* data = object ? std::get_if<BrushData>(&object->data) : nullptr;
    if (data == nullptr) {
        return false;
    }
    brush = *data;
    return true;
}

void SubtractBox(std::vector<Box>& region, const Box& cut)
{
    std::vector<Box> out;
    out.reserve(region.size() + 4);
    for (const Box& b : region) {
        const Box overlap = b.Intersect(cut);
        if (overlap.Empty()) {
            out.push_back(b);
            continue;
        }
        const Box parts[] = {
            {b.left, b.top, b.right, overlap.top},                 // above
            {b.left, overlap.bottom, b.right, b.bottom},           // below
            {b.left, overlap.top, overlap.left, overlap.bottom},   // left
            {overlap.right, overlap.top, b.right, overlap.bottom}, // right
        };
        for (const Box& part : parts) {
            if (!part.Empty()) out.push_back(part);
        }
    }
    region = std::move(out);
}

bool ResolveCanvas(HDC hdc, Canvas& canvas)
{
    Registry& gdi = Gdi();
    HWND hwnd = nullptr;
    bool window = false;
    bool gone = false;
    std::vector<Box> excluded;
    std::optional<Box> limit;
    {
        std::lock_guard lock(gdi.mutex);
        DeviceContext* dc = gdi.FindDcLocked(hdc);
        if (dc == nullptr) {
            return false;
        }
        window = dc->window;
        hwnd = dc->hwnd;
        gone = dc->windowGone;
        canvas.bitmap = dc->bitmap;
        canvas.brush = std::get<BrushData>(dc->brush->data);
        canvas.pen = std::get<PenData>(dc->pen->data);
        canvas.font = std::get<FontData>(dc->font->data).face;
        canvas.textColor = dc->textColor;
        canvas.bkColor = dc->bkColor;
        canvas.bkMode = dc->bkMode;
        canvas.position = dc->position;
        excluded = dc->excluded;
        if (dc->limited) limit = dc->limit;
    }
    canvas.pixels = nullptr;
    canvas.stride = 0;
    canvas.originX = canvas.originY = 0;
    canvas.clip = Box{};
    canvas.visible = Box{};
    canvas.region.clear();
    std::vector<RECT> covered;
    if (!window) {
        BitmapData& bitmap = std::get<BitmapData>(canvas.bitmap->data);
        canvas.pixels = bitmap.pixels.data();
        canvas.stride = bitmap.width;
        canvas.clip = Box{0, 0, bitmap.width, bitmap.height};
    } else {
        Surface surface;
        POINT origin{};
        RECT clip{};
        // Asked with no lock held: the window tree has its own, and may call back into the raster.
        if (gone || !WindowDrawTarget(hwnd, surface, origin, clip, &covered) ||
            surface.pixels == nullptr) {
            return true;  // a DC of a vanished window stays valid but draws nothing
        }
        canvas.pixels = surface.pixels;
        canvas.stride = surface.width;
        canvas.originX = origin.x;
        canvas.originY = origin.y;
        canvas.clip = BoxOf(clip).Intersect(Box{0, 0, surface.width, surface.height});
    }
    canvas.visible = canvas.clip;
    if (limit) canvas.clip = canvas.clip.Intersect(limit->Offset(canvas.originX, canvas.originY));
    if (canvas.clip.Empty()) {
        canvas.clip = Box{};
        return true;
    }
    canvas.region.push_back(canvas.clip);
    if (covered.empty() && excluded.empty()) return true;
    for (const RECT& r : covered) SubtractBox(canvas.region, BoxOf(r));
    for (const Box& b : excluded) SubtractBox(canvas.region, b.Offset(canvas.originX, canvas.originY));
    // `clip` becomes the bounding box of what is left.
    if (canvas.region.empty()) {
        canvas.clip = Box{};
        return true;
    }
    canvas.clip = canvas.region.front();
    for (const Box& b : canvas.region) {
        canvas.clip = Box{std::min(canvas.clip.left, b.left), std::min(canvas.clip.top, b.top),
                          std::max(canvas.clip.right, b.right), std::max(canvas.clip.bottom, b.bottom)};
    }
    return true;
}

bool SetCurrentPosition(HDC hdc, POINT position, POINT* previous)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    DeviceContext* dc = gdi.FindDcLocked(hdc);
    if (dc == nullptr) {
        return false;
    }
    if (previous != nullptr) {
        *previous = dc->position;
    }
    dc->position = position;
    return true;
}

HBITMAP NewBitmap(int width, int height, std::vector<uint32_t> pixels)
{
    return NewBitmapObject(width, height, &pixels);
}

void LimitDcToRect(HDC hdc, const RECT& rect)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    if (DeviceContext* dc = gdi.FindDcLocked(hdc)) {
        dc->limited = true;
        dc->limit = BoxOf(rect);
    }
}

void ForgetWindow(HWND hwnd)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    for (auto& [key, dc] : gdi.dcs) {
        if (dc->window && dc->hwnd == hwnd) {
            dc->windowGone = true;
        }
    }
}

}  // namespace winlite::detail

using winlite::detail::BitmapData;
using winlite::detail::BrushData;
using winlite::detail::DeviceContext;
using winlite::detail::FontData;
using winlite::detail::Gdi;
using winlite::detail::GdiObject;
using winlite::detail::PenData;
using winlite::detail::Registry;

namespace {

// Runs `change` on a live DC under the registry lock; `fallback` for a dead or foreign handle.
template <class T, class Change>
T WithDc(HDC hdc, T fallback, Change change)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    DeviceContext* dc = gdi.FindDcLocked(hdc);
    return dc == nullptr ? fallback : change(*dc);
}

}  // namespace

extern "C" {

// ---- Device contexts -----------------------------------------------------------------------------

HDC WINAPI GetDC(HWND hwnd)
{
    // There is no screen in a headless run, so there is no screen DC either.
    if (hwnd == nullptr) {
        return nullptr;
    }
    winlite::detail::Surface surface;
    POINT origin{};
    RECT clip{};
    if (!winlite::detail::WindowDrawTarget(hwnd, surface, origin, clip)) {
        return nullptr;
    }
    Registry& gdi = Gdi();
    HDC hdc = nullptr;
    {
        std::lock_guard lock(gdi.mutex);
        hdc = gdi.AddDcLocked(true, hwnd);
    }
    // The window may have been destroyed between the check and the registration, before
    // ForgetWindow could see the new DC.
    if (!winlite::detail::WindowDrawTarget(hwnd, surface, origin, clip)) {
        std::lock_guard lock(gdi.mutex);
        if (DeviceContext* dc = gdi.FindDcLocked(hdc)) {
            dc->windowGone = true;
        }
    }
    return hdc;
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    DeviceContext* dc = gdi.FindDcLocked(hdc);
    if (dc == nullptr || !dc->window) {
        return 0;
    }
    if (dc->windowGone) {
        // Its window is gone: the DC is freed all the same, but the release reports failure.
        gdi.RemoveDcLocked(*dc);
        return 0;
    }
    if (dc->hwnd != hwnd) {
        return 0;
    }
    gdi.RemoveDcLocked(*dc);
    return 1;
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    if (hdc != nullptr && gdi.FindDcLocked(hdc) == nullptr) {
        return nullptr;
    }
    return gdi.AddDcLocked(false, nullptr);
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    DeviceContext* dc = gdi.FindDcLocked(hdc);
    if (dc == nullptr || dc->window) {
        return FALSE;  // a window DC is given back with ReleaseDC
    }
    gdi.RemoveDcLocked(*dc);
    return TRUE;
}

// ---- Objects -------------------------------------------------------------------------------------

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    {
        Registry& gdi = Gdi();
        std::lock_guard lock(gdi.mutex);
        if (gdi.FindDcLocked(hdc) == nullptr) {
            return nullptr;
        }
    }
    return winlite::detail::NewBitmapObject(width, height, nullptr);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    return winlite::detail::AddObject(BrushData{false, color & 0x00FFFFFF});
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color)
{
    // PS_NULL draws nothing; every other style draws solid. Width 0 is one pixel, as in Win32.
    PenData pen;
    pen.hollow = style == PS_NULL;
    pen.width = std::clamp(width, 1, winlite::detail::kMaxPenWidth);
    pen.color = color & 0x00FFFFFF;
    return winlite::detail::AddObject(pen);
}

HGDIOBJ WINAPI GetStockObject(int index)
{
    if (index < 0 || index >= winlite::detail::kStockCount) {
        return nullptr;
    }
    const std::shared_ptr<GdiObject>& object = Gdi().stock[index];
    return object ? object->handle : nullptr;
}

DWORD WINAPI GetSysColor(int index)
{
    if (index < 0 || index >= winlite::detail::kSystemColorCount) {
        return 0;
    }
    return winlite::detail::kSystemColors[index];
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    DeviceContext* dc = gdi.FindDcLocked(hdc);
    std::shared_ptr<GdiObject> next = gdi.FindLocked(object);
    if (dc == nullptr || !next) {
        return nullptr;
    }
    std::shared_ptr<GdiObject>* slot = nullptr;
    if (std::holds_alternative<BitmapData>(next->data)) {
        if (dc->window) {
            return nullptr;  // a window DC draws into its window only
        }
        if (dc->bitmap == next) {
            return object;
        }
        if (!next->stock && next->selections > 0) {
            return nullptr;  // a bitmap lives in one memory DC at a time
        }
        slot = &dc->bitmap;
    } else if (std::holds_alternative<BrushData>(next->data)) {
        slot = &dc->brush;
    } else if (std::holds_alternative<PenData>(next->data)) {
        slot = &dc->pen;
    } else {
        slot = &dc->font;
    }
    const std::shared_ptr<GdiObject> previous = Registry::Select(*slot, std::move(next));
    return previous ? previous->handle : nullptr;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    Registry& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    DeviceContext* dc = gdi.FindDcLocked(hdc);
    if (dc == nullptr) {
        return nullptr;
    }
    const GdiObject* current = nullptr;
    switch (type) {
    case OBJ_PEN: current = dc->pen.get(); break;
    case OBJ_BRUSH: current = dc->brush.get(); break;
    case OBJ_FONT: current = dc->font.get(); break;
    case OBJ_BITMAP: current = dc->bitmap.get(); break;
    default: break;
    }
    return current != nullptr ? current->handle : nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    Registry& gdi = Gdi();
    std::shared_ptr<GdiObject> doomed;
    {
        std::lock_guard lock(gdi.mutex);
        doomed = gdi.FindLocked(object);
        if (!doomed) {
            return FALSE;
        }
        if (doomed->stock) {
            return TRUE;  // stock objects live for the whole process
        }
        if (doomed->selections > 0) {
            return FALSE;  // still selected into a DC
        }
        gdi.objects.erase(reinterpret_cast<uintptr_t>(object));
    }
    // The last reference (a font's FreeType face, a bitmap's pixels) goes here, outside the lock,
    // or at the end of a drawing call on another thread that still holds it.
    doomed.reset();
    return TRUE;
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    const std::shared_ptr<GdiObject> found = winlite::detail::FindObject(object);
    if (!found) {
        return 0;
    }
    const auto copyOut = [&](const auto& record) -> int {
        const int needed = static_cast<int>(sizeof(record));
        if (buffer == nullptr) {
            return needed;
        }
        if (size <= 0) {
            return 0;
        }
        const int copied = std::min(size, needed);
        std::memcpy(buffer, &record, static_cast<size_t>(copied));
        return copied;
    };
    if (const auto* bitmap = std::get_if<BitmapData>(&found->data)) {
        BITMAP record{};
        record.bmType = 0;
        record.bmWidth = bitmap->width;
        record.bmHeight = bitmap->height;
        record.bmWidthBytes = bitmap->width * 4;
        record.bmPlanes = 1;
        record.bmBitsPixel = 32;
        record.bmBits = nullptr;
        return copyOut(record);
    }
    if (const auto* brush = std::get_if<BrushData>(&found->data)) {
        LOGBRUSH record{};
        record.lbStyle = brush->hollow ? BS_NULL : BS_SOLID;
        record.lbColor = brush->color;
        record.lbHatch = 0;
        return copyOut(record);
    }
    return 0;  // pens and fonts have no record declared here
}

// ---- Attributes ----------------------------------------------------------------------------------

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    return WithDc<COLORREF>(hdc, CLR_INVALID, [&](DeviceContext& dc) {
        return std::exchange(dc.textColor, color & 0x00FFFFFF);
    });
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    return WithDc<COLORREF>(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.textColor; });
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    return WithDc<COLORREF>(hdc, CLR_INVALID, [&](DeviceContext& dc) {
        return std::exchange(dc.bkColor, color & 0x00FFFFFF);
    });
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    return WithDc<COLORREF>(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.bkColor; });
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    return WithDc<int>(hdc, 0, [&](DeviceContext& dc) { return std::exchange(dc.bkMode, mode); });
}

int WINAPI GetBkMode(HDC hdc)
{
    return WithDc<int>(hdc, 0, [](DeviceContext& dc) { return dc.bkMode; });
}

int WINAPI GetMapMode(HDC hdc)
{
    return WithDc<int>(hdc, 0, [](DeviceContext& dc) { return dc.mapMode; });
}

int WINAPI SetMapMode(HDC hdc, int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        return 0;
    }
    return WithDc<int>(hdc, 0, [&](DeviceContext& dc) { return std::exchange(dc.mapMode, mode); });
}

// The DC's clip region starts as its whole area (a window's client area, a memory DC's bitmap)
// and loses the rectangle, whose corners may come in either order; drawing through the DC then
// leaves it alone until the DC is released. The answer is the kind of region left.
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    using winlite::detail::Box;
    const Box cut{std::min(left, right), std::min(top, bottom), std::max(left, right),
                  std::max(top, bottom)};
    HWND hwnd = nullptr;
    Box area;
    std::vector<Box> region;
    {
        Registry& gdi = Gdi();
        std::lock_guard lock(gdi.mutex);
        DeviceContext* dc = gdi.FindDcLocked(hdc);
        if (dc == nullptr) {
            return ERROR;
        }
        if (!cut.Empty()) dc->excluded.push_back(cut);
        if (dc->window) {
            hwnd = dc->hwnd;
        } else {
            const BitmapData& bitmap = std::get<BitmapData>(dc->bitmap->data);
            area = Box{0, 0, bitmap.width, bitmap.height};
        }
        region = dc->excluded;
    }
    RECT client{};
    if (hwnd != nullptr && GetClientRect(hwnd, &client)) area = winlite::detail::BoxOf(client);
    std::vector<Box> remaining{area};
    if (area.Empty()) remaining.clear();
    for (const Box& b : region) winlite::detail::SubtractBox(remaining, b);
    return remaining.empty() ? NULLREGION : remaining.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // extern "C"
