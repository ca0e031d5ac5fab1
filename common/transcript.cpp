// The transcript of everything shown outside the program's own windows, and the queues of answers
// that the non-blocking modal calls take.
#include "common/transcript.h"

#include <deque>
#include <memory>
#include <mutex>

namespace common {
namespace {

using Listener = std::function<void(const std::string&)>;

struct TranscriptStore {
    std::mutex mutex;
    std::vector<std::string> lines;
    // Shared so that a listener being called on one thread survives its replacement on another.
    std::shared_ptr<const Listener> listener;
};

struct AnswerQueues {
    std::mutex mutex;
    std::deque<int> messageBox;
    std::deque<unsigned int> menu;
};

// Never destroyed: a thread still running at exit may write a line or take an answer.
template <typename T>
union Immortal {
    Immortal() : value() {}
    ~Immortal() {}
    T value;
};

TranscriptStore& Store()
{
    static Immortal<TranscriptStore> store;
    return store.value;
}

AnswerQueues& Answers()
{
    static Immortal<AnswerQueues> answers;
    return answers.value;
}

template <typename T>
bool TakeFront(std::deque<T>& queue, T& answer)
{
    std::lock_guard lock(Answers().mutex);
    if (queue.empty()) return false;
    answer = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace

void AppendTranscript(std::string line)
{
    std::shared_ptr<const Listener> listener;
    {
        TranscriptStore& store = Store();
        std::lock_guard lock(store.mutex);
        store.lines.push_back(line);
        listener = store.listener;
    }
    // Called outside the lock, so that a listener may read the transcript.
    if (listener) (*listener)(line);
}

std::vector<std::string> Transcript()
{
    TranscriptStore& store = Store();
    std::lock_guard lock(store.mutex);
    return store.lines;
}

void ClearTranscript()
{
    TranscriptStore& store = Store();
    std::lock_guard lock(store.mutex);
    store.lines.clear();
}

void SetTranscriptListener(std::function<void(const std::string&)> listener)
{
    TranscriptStore& store = Store();
    std::lock_guard lock(store.mutex);
    if (listener) {
        store.listener = std::make_shared<const Listener>(std::move(listener));
    } else {
        store.listener.reset();
    }
}

std::string EscapeTranscriptText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\r' || c == '\n') {
            out += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void QueueMessageBoxAnswer(int answer)
{
    AnswerQueues& q = Answers();
    std::lock_guard lock(q.mutex);
    q.messageBox.push_back(answer);
}

void QueueMenuAnswer(unsigned int commandId)
{
    AnswerQueues& q = Answers();
    std::lock_guard lock(q.mutex);
    q.menu.push_back(commandId);
}

void ClearAnswers()
{
    AnswerQueues& q = Answers();
    std::lock_guard lock(q.mutex);
    q.messageBox.clear();
    q.menu.clear();
}

size_t PendingMessageBoxAnswers()
{
    AnswerQueues& q = Answers();
    std::lock_guard lock(q.mutex);
    return q.messageBox.size();
}

size_t PendingMenuAnswers()
{
    AnswerQueues& q = Answers();
    std::lock_guard lock(q.mutex);
    return q.menu.size();
}

bool TakeMessageBoxAnswer(int& answer) { return TakeFront(Answers().messageBox, answer); }
bool TakeMenuAnswer(unsigned int& commandId) { return TakeFront(Answers().menu, commandId); }

}  // namespace common
