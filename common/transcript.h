// The transcript and the queues of answers that the non-blocking modal calls take, kept once for
// the whole process. Thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// ---- Transcript ----------------------------------------------------------------------------------
// Everything shown to a person outside the program's own windows (message boxes, popup menus and
// what the host adds) is one line each, in order.

void AppendTranscript(std::string line);
std::vector<std::string> Transcript();
void ClearTranscript();
// Called with every new line as it is appended (for example to echo it); empty to remove.
void SetTranscriptListener(std::function<void(const std::string&)> listener);
// A text as transcript lines quote it: a backslash becomes \\, a double quote \", and a line
// break (CR LF, LF or CR) \n.
std::string EscapeTranscriptText(std::string_view text);

// ---- Answers to modal calls ----------------------------------------------------------------------
// Each message box and popup menu takes the next queued answer of its kind (common/modal.h).

void QueueMessageBoxAnswer(int answer);           // IDOK, IDCANCEL, IDYES, IDNO
void QueueMenuAnswer(unsigned int commandId);     // 0 dismisses the menu
void ClearAnswers();
size_t PendingMessageBoxAnswers();
size_t PendingMenuAnswers();
// Removes and returns the next queued answer; false when none is queued.
bool TakeMessageBoxAnswer(int& answer);
bool TakeMenuAnswer(unsigned int& commandId);

}  // namespace common
