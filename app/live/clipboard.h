// The desktop clipboard of a live session, through SDL2's clipboard calls on the presenter's thread
// (which owns every SDL call). On X11 the session owns the text it put there while it runs: a
// program that pastes it later asks the session for it.
#pragma once

#include <functional>
#include <string>

#include "app/live/presenter.h"

namespace tactline::live {

// What the host window uses to reach the clipboard: puts text there, or takes the text that is
// there. Both give false with an error message when they cannot.
struct ClipboardAccess {
    std::function<bool(const std::string& text, std::string& error)> put;
    std::function<bool(std::string& text, std::string& error)> take;
};

// The clipboard of the presenter's display.
ClipboardAccess DesktopClipboard(Presenter& presenter);

}  // namespace tactline::live
