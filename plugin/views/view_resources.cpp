/*
 * Fills gData->resources with the bitmaps and the font that the views share, and empties it again.
 * Loading stops at the first failure but keeps what it has; release tests each handle, so it also
 * clears a partly loaded set.
 */
#include "plugin/views/view_resources.h"

#include <cstdint>

#include "plugin/core/global_data.h"
#include "sdk/win32.h"

namespace {

// 207 and 214 are never drawn and so never loaded.
constexpr int32_t kLoadOrder[] = {202, 208, 205, 201, 204, 203, 206, 209, 210, 211, 212, 213};

constexpr int kFontHeight = 10;
constexpr int kFontWidth = 5;
constexpr int kFontWeight = 450;

}  // namespace

bool LoadViewResources(const char* path)
{
    ViewResources& r = gData->resources;
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        return false;
    }
    for (int32_t id : kLoadOrder) {
        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
        if (!bitmap) {
            FreeLibrary(module);
            return false;
        }
        // Id 208 lands in slot 208 - 201 = 7.
        r.bitmaps[id - kFirstBitmapId] = bitmap;
    }
    r.viewFont = CreateFontA(kFontHeight, kFontWidth, 0, 0, kFontWeight, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "Arial");
    // The bitmaps are copies of their own; the file is no longer needed.
    FreeLibrary(module);
    return true;
}

void ReleaseViewResources()
{
    ViewResources& r = gData->resources;
    for (HBITMAP& bitmap : r.bitmaps) {
        if (bitmap) {
            DeleteObject(bitmap);
            // A cleared slot is skipped if release runs again.
            bitmap = nullptr;
        }
    }
    if (r.viewFont) {
        DeleteObject(r.viewFont);
        r.viewFont = nullptr;
    }
}
