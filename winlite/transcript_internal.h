// What the modal calls (MessageBoxA in messagebox.cpp, TrackPopupMenuEx in menu.cpp) ask when no
// answer is queued in the transcript's queues (common/transcript.h): the handlers a presenter set.
#pragma once

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace winlite::detail {

// The handlers set with winlite::SetModalHandlers (empty when none is set).
MessageBoxHandler MessageBoxHandlerNow();
PopupMenuHandler PopupMenuHandlerNow();

}  // namespace winlite::detail
