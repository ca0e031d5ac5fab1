// Message boxes and popup menus answered from the queues: the box kinds and their buttons, the
// names of the answers and the transcript lines.
#include "common/modal.h"

#include "common/transcript.h"

namespace common {
namespace {

struct BoxKind {
    const char* name;
    int buttons[3];  // the first is the default; 0 ends the list
};

BoxKind KindOf(unsigned int type)
{
    switch (type & 0x0F) {
        case kBoxOkCancel: return {"okcancel", {kAnswerOk, kAnswerCancel, 0}};
        case kBoxYesNoCancel: return {"yesnocancel", {kAnswerYes, kAnswerNo, kAnswerCancel}};
        case kBoxYesNo: return {"yesno", {kAnswerYes, kAnswerNo, 0}};
        default: return {"ok", {kAnswerOk, 0, 0}};  // MB_OK and the kinds that are not offered
    }
}

bool Offers(const BoxKind& kind, int answer)
{
    for (int button : kind.buttons) {
        if (button != 0 && button == answer) return true;
    }
    return false;
}

std::string AnswerName(int answer)
{
    switch (answer) {
        case kAnswerOk: return "ok";
        case kAnswerCancel: return "cancel";
        case kAnswerYes: return "yes";
        case kAnswerNo: return "no";
        default: return std::to_string(answer);
    }
}

}  // namespace

int AnswerMessageBox(const char* caption, const char* text, unsigned int type, const AskMessageBox& ask)
{
    const BoxKind kind = KindOf(type);
    int answer = kind.buttons[0];
    std::string note;
    int queued = 0;
    if (TakeMessageBoxAnswer(queued)) {
        if (Offers(kind, queued)) {
            answer = queued;
        } else {
            // A script that queued an answer this box cannot give has a mistake; the box takes
            // its default and the line says so.
            note = " (queued " + AnswerName(queued) + " does not fit)";
        }
    } else if (ask) {
        // A person answers: any of the box's buttons is taken, anything else is its default.
        const std::optional<int> given = ask();
        if (given && Offers(kind, *given)) answer = *given;
    }
    AppendTranscript("box \"" + EscapeTranscriptText(caption ? caption : "Error") + "\" \"" +
                     EscapeTranscriptText(text ? text : "") + "\" " + kind.name + " -> " +
                     AnswerName(answer) + note);
    return answer;
}

unsigned int AnswerPopupMenu(const std::vector<std::string>& items,
                             const std::set<unsigned int>& choosable, const AskPopupMenu& ask)
{
    std::string shown;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) shown += '|';
        shown += items[i];
    }
    // A queued id that is no choosable item of this menu dismisses it.
    unsigned int chosen = 0;
    if (!TakeMenuAnswer(chosen) && ask) {
        if (const std::optional<unsigned int> given = ask()) chosen = *given;
    }
    if (!choosable.contains(chosen)) chosen = 0;
    AppendTranscript("popup \"" + EscapeTranscriptText(shown) + "\" -> " + std::to_string(chosen));
    return chosen;
}

}  // namespace common
