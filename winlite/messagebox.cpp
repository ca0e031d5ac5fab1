// MessageBoxA: shows the box as one transcript line and answers from the queued message box
// answers, or, with none queued, from the live handler a presenter set (a person answering).
#include <string>

#include "winlite/transcript_internal.h"
#include "winlite/winlite.h"

namespace {

struct BoxKind {
    const char* name;
    int buttons[3];  // the first is the default; 0 ends the list
};

BoxKind KindOf(UINT type)
{
    switch (type & 0x0F) {
        case MB_OKCANCEL: return {"okcancel", {IDOK, IDCANCEL, 0}};
        case MB_YESNOCANCEL: return {"yesnocancel", {IDYES, IDNO, IDCANCEL}};
        case MB_YESNO: return {"yesno", {IDYES, IDNO, 0}};
        default: return {"ok", {IDOK, 0, 0}};  // MB_OK and the kinds that are not offered
    }
}

std::string AnswerName(int answer)
{
    switch (answer) {
        case IDOK: return "ok";
        case IDCANCEL: return "cancel";
        case IDYES: return "yes";
        case IDNO: return "no";
        default: return std::to_string(answer);
    }
}

}  // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner && !IsWindow(owner)) return 0;
    const BoxKind kind = KindOf(type);
    int answer = kind.buttons[0];
    std::string note;
    int queued = 0;
    if (winlite::detail::TakeMessageBoxAnswer(queued)) {
        bool fits = false;
        for (int button : kind.buttons) fits = fits || (button != 0 && button == queued);
        if (fits) {
            answer = queued;
        } else {
            // A script that queued an answer this box cannot give has a mistake; the box takes
            // its default and the line says so.
            note = " (queued " + AnswerName(queued) + " does not fit)";
        }
    } else if (winlite::MessageBoxHandler ask = winlite::detail::MessageBoxHandlerNow()) {
        // A person answers: any of the box's buttons is taken, anything else is its default.
        const int given = ask(owner, caption ? caption : "Error", text ? text : "", type);
        for (int button : kind.buttons) {
            if (button != 0 && button == given) answer = given;
        }
    }
    winlite::AppendTranscript("box \"" + winlite::EscapeTranscriptText(caption ? caption : "Error") +
                              "\" \"" + winlite::EscapeTranscriptText(text ? text : "") + "\" " +
                              kind.name + " -> " + AnswerName(answer) + note);
    return answer;
}
