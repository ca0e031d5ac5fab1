// The modal windows a person answers in a live session: message boxes and menus (popup menus and
// the dialog toolkit's popup lists). Each is a winlite window of its own, shown by the presenter like
// any other; a modal loop (given by the session) runs until it is answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/live/presenter.h"
#include "sdk/win32.h"

namespace tactline::live {

// Runs the session's modal loop for `window` until `done` holds: input to other windows is dropped
// (a press on one closes a window that `dismissOnOutsidePress`), and the mouse is captured by
// `window` meanwhile. The session returns early when the host window is closed.
using ModalLoop = std::function<void(HWND window, bool dismissOnOutsidePress, const std::function<bool()>& done)>;
// Tells the presenter how a window of ours is framed (before it is shown).
using FrameSetter = std::function<void(HWND window, const WindowFrame& frame)>;

// A message box with the buttons of `type`'s kind (MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL),
// centred on the owner's window or at the top left of the screen. Return takes the first button,
// Escape and closing take Cancel where there is one (an OK box: OK; a Yes/No box cannot be closed).
int AskMessageBox(HWND owner, const std::string& caption, const std::string& text, UINT type, const ModalLoop& loop,
                  const FrameSetter& frames);

struct MenuChoice {
    std::string text;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
};
// A menu at a screen point, at least `minWidth` wide; returns the index of the entry chosen (by a
// release on it, or the arrow keys and Return) or -1 when it was dismissed (Escape, closing, a press
// outside it). Its entries are drawn in `font`, the live font when none is given (a popup list's
// entries take the font of their item).
int AskMenu(const std::vector<MenuChoice>& entries, POINT screen, int minWidth, const ModalLoop& loop,
            const FrameSetter& frames, HFONT font = nullptr);

}  // namespace tactline::live
