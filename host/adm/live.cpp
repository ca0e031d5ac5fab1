// Dialog frames and the popup list chooser for a live presenter.
#include "host/adm/live.h"

#include "host/adm/state.h"
#include "host/adm/suites.h"

namespace host::adm {

using namespace detail;

namespace {

// Function-local statics are built on first use, so a chooser can be set even from another file's
// static initializer.
std::mutex& ChooserMutex()
{
    static std::mutex mutex;
    return mutex;
}

PopupListChooser& Chooser()
{
    static PopupListChooser chooser;
    return chooser;
}

}  // namespace

HFONT PopupListFont(HWND popupWindow)
{
    ADMInt32 code = 0;
    {
        auto lock = Lock();
        if (const Item* item = ItemOfWindowLocked(popupWindow)) code = item->font;
    }
    // The toolkit's lock has ended with the block above, so creating a font on first use does not
    // hold it. Code 0 remains when no item matched.
    return FontOfCode(code);
}

bool FrameOfDialogWindow(HWND window, DialogFrame& frame)
{
    auto lock = Lock();
    const Dialog* d = DialogOfWindowLocked(window);
    if (!d) return false;
    frame.resizable = d->style == kADMResizingModelessDialogStyle || d->style == kADMResizingFloatingDialogStyle;
    frame.titleBar = d->style != kADMNoticeFloatingDialogStyle;
    frame.minWidth = d->minWidth;
    frame.minHeight = d->minHeight;
    frame.maxWidth = d->maxWidth;
    frame.maxHeight = d->maxHeight;
    return true;
}

void SetPopupListChooser(PopupListChooser chooser)
{
    std::lock_guard lock(ChooserMutex());
    Chooser() = std::move(chooser);
}

PopupListChooser CurrentPopupListChooser()
{
    std::lock_guard lock(ChooserMutex());
    // The return value is copied while the lock is held, so the caller can run it unlocked even if
    // SetPopupListChooser replaces the stored one meanwhile.
    return Chooser();
}

}  // namespace host::adm
