// What a live presenter needs from the dialog toolkit: how a dialog's desktop window is framed (a
// title bar, resizable within which limits) and a person choosing from a popup list when no choice
// is queued for a script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sdk/win32.h"

namespace host::adm {

struct DialogFrame {
    bool resizable = false;
    bool titleBar = true;  // false for a floating notice
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // 0 = no limit
};

// The frame of the dialog whose window is `window`; false when it is no dialog's. Any thread.
bool FrameOfDialogWindow(HWND window, DialogFrame& frame);

// Asked on the user-interface thread when a popup list opens and no choice is queued: the popup
// item's window, the entries' texts and the index of the chosen entry (-1 for none); returns the
// index of the entry the person chose, or -1 when the list was closed without a choice. Empty to
// remove; without a chooser the list closes unchanged.
using PopupListChooser =
    std::function<int(HWND popupWindow, const std::vector<std::string>& entries, int chosen)>;
void SetPopupListChooser(PopupListChooser chooser);
PopupListChooser CurrentPopupListChooser();

// The font a popup item's window draws its text in, which its opened list uses too; the dialog
// font for a window that is no item's.
HFONT PopupListFont(HWND popupWindow);

}  // namespace host::adm
