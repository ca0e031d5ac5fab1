// MessageBoxA: shows the box as one transcript line and answers from the queued message box
// answers, or, with none queued, from the live handler a presenter set (a person answering).
#include <optional>
#include <string>

#include "common/modal.h"
#include "winlite/transcript_internal.h"
#include "winlite/winlite.h"

static_assert(MB_OK == common::kBoxOk && MB_OKCANCEL == common::kBoxOkCancel &&
              MB_YESNOCANCEL == common::kBoxYesNoCancel && MB_YESNO == common::kBoxYesNo);
static_assert(IDOK == common::kAnswerOk && IDCANCEL == common::kAnswerCancel &&
              IDYES == common::kAnswerYes && IDNO == common::kAnswerNo);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner && !IsWindow(owner)) return 0;
    const auto askPerson = [&]() -> std::optional<int> {
        winlite::MessageBoxHandler ask = winlite::detail::MessageBoxHandlerNow();
        if (!ask) return std::nullopt;
        return ask(owner, caption ? caption : "Error", text ? text : "", type);
    };
    return common::AnswerMessageBox(caption, text, type, askPerson);
}
