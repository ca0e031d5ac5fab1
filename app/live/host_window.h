// The host's own window in a live session: the project's compositions with their layers (and the
// streams of the chosen layer, each with its number of keyframes), a button for the menu command
// of every loaded plug-in (enabled as the update-menu hooks say), "Save", "Save As...", "Export
// Keyframes...", "Copy Keyframes" and "Paste Keyframes..." (for the chosen stream), a file field
// that the keyboard types into and a status line. (The buttons' texts end in the Windows-1252 ellipsis.) The list follows the project as
// plug-ins and script commands change it.
//
// "Save" writes the project back to the file it was opened from, "Save As..." to the file named in the
// field, "Export Keyframes..." the chosen stream's keyframes to the file named in the field; each
// writes a temporary file beside the target and renames it over the target, so a failure leaves
// the old file as it was. "Copy Keyframes" puts the chosen stream's keyframe text on the desktop
// clipboard, "Paste Keyframes..." pastes the clipboard's keyframe text onto the chosen stream as
// import-keyframes does; both say in the status line what they did. A project that did not load
// shows its error, and nothing is written.
// Ctrl+S saves. While the project differs from what was last opened or saved, the title begins
// with "*"; closing the window then asks Yes (save) / No (discard) / Cancel before it ends the
// session. After a plug-in writes keyframes the status line says how many, onto how many streams.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/live/clipboard.h"
#include "app/live/live_session.h"

namespace tactline::live {

class HostWindow {
public:
    HostWindow(ScriptContext& context, const LiveSetup& setup, std::function<void()> closed);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const;
    // Runs the update-menu hooks, lists the project anew (keyframe counts included) and repaints
    // when a command's state or a row changed.
    void Refresh();
    std::string Status() const;
    // Shows `text` in the status line.
    void SetStatus(std::string text);
    // Gives "Copy Keyframes" and "Paste Keyframes..." the clipboard; without one they are disabled.
    void SetClipboard(ClipboardAccess clipboard);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tactline::live
