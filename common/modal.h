// How a message box and a popup menu are answered without blocking, and the transcript lines they
// write ("box ...", "popup ..."). winlite's MessageBoxA and TrackPopupMenuEx and the Windows host's
// replacements for them answer through these, after their own checks of the owner window.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace common {

// Win32's values of the box kinds (the low four bits of a message box's type) and of the answers.
// This library does not include the Win32 headers; winlite and the Windows host check at compile
// time that their MB_* and ID* agree.
inline constexpr unsigned int kBoxOk = 0;
inline constexpr unsigned int kBoxOkCancel = 1;
inline constexpr unsigned int kBoxYesNoCancel = 3;
inline constexpr unsigned int kBoxYesNo = 4;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// What a person answers when no answer is queued (a live presenter); nullopt when no one is asked.
using AskMessageBox = std::function<std::optional<int>()>;
using AskPopupMenu = std::function<std::optional<unsigned int>()>;

// The answer to a message box of `type`: the next queued answer when it is one of the box's buttons,
// otherwise its first button; with none queued, what `ask` gives when that is one of the buttons.
// Writes the box's transcript line; a null caption reads "Error", a null text is empty.
int AnswerMessageBox(const char* caption, const char* text, unsigned int type,
                     const AskMessageBox& ask = {});

// The command chosen from a popup menu that shows `items` (what each item shows, in order; "-" for
// a separator) and can give the ids in `choosable`: the next queued answer or, with none queued,
// what `ask` gives; 0 (dismissed) when that is not choosable. Writes the menu's transcript line.
unsigned int AnswerPopupMenu(const std::vector<std::string>& items,
                             const std::set<unsigned int>& choosable, const AskPopupMenu& ask = {});

}  // namespace common
