// What the modal calls (MessageBoxA in messagebox.cpp, TrackPopupMenuEx in menu.cpp) take from the
// answer queues kept in transcript.cpp.
#pragma once

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace winlite::detail {

// Removes and returns the next queued answer; false when none is queued.
bool TakeMessageBoxAnswer(int& answer);
bool TakeMenuAnswer(UINT& commandId);

// The handlers set with winlite::SetModalHandlers (empty when none is set).
MessageBoxHandler MessageBoxHandlerNow();
PopupMenuHandler PopupMenuHandlerNow();

}  // namespace winlite::detail
