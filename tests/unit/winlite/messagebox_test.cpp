// Message boxes and the transcript they write to.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace {

// Calls MessageBoxA with scripted answers and checks the returned button against the line written
// to the transcript. A box takes the oldest queued answer, falls back to its first button when
// there is none or it does not fit, and then records the outcome. The transcript, the answer queue
// and the listener are shared by the whole process, so the fixture resets them around the tests.
// The later tests follow each line on to the listener, including lines written by several threads
// at once.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winlite::ClearTranscript();
        winlite::ClearAnswers();
    }
    void TearDown() override
    {
        // Listeners here capture test locals by reference, so none may stay installed once its
        // test has returned.
        winlite::SetTranscriptListener({});
        winlite::ClearAnswers();
    }
};

TEST_F(MessageBoxTest, AnswersFromTheQueueOrWithTheFirstButton)
{
    struct Case {
        UINT type;
        std::optional<int> queued;
        int answer;
        const char* line;
    };
    // Icon flags leave no trace in the line. A queued 42 on a yes/no box returns IDYES and is
    // reported by number, since it matches no button name.
    const Case cases[] = {
        {MB_OK, std::nullopt, IDOK, "box \"Velmora Media\" \"Done.\" ok -> ok"},
        {MB_OK | MB_ICONERROR, IDOK, IDOK, "box \"Velmora Media\" \"Done.\" ok -> ok"},
        {MB_YESNO, std::nullopt, IDYES, "box \"Velmora Media\" \"Done.\" yesno -> yes"},
        {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO, "box \"Velmora Media\" \"Done.\" yesno -> no"},
        {MB_OKCANCEL, std::nullopt, IDOK, "box \"Velmora Media\" \"Done.\" okcancel -> ok"},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL,
         "box \"Velmora Media\" \"Done.\" okcancel -> cancel"},
        {MB_YESNOCANCEL, IDCANCEL, IDCANCEL,
         "box \"Velmora Media\" \"Done.\" yesnocancel -> cancel"},
        // A queued answer the box cannot give: the default, and the line says so.
        {MB_OK, IDYES, IDOK, "box \"Velmora Media\" \"Done.\" ok -> ok (queued yes does not fit)"},
        {MB_YESNO, IDOK, IDYES,
         "box \"Velmora Media\" \"Done.\" yesno -> yes (queued ok does not fit)"},
        {MB_YESNO, 42, IDYES,
         "box \"Velmora Media\" \"Done.\" yesno -> yes (queued 42 does not fit)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        winlite::ClearTranscript();
        if (c.queued) winlite::QueueMessageBoxAnswer(*c.queued);
        EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Velmora Media", c.type), c.answer);
        EXPECT_EQ(winlite::Transcript(), std::vector<std::string>{c.line});
        // An answer that does not fit is used up as well, so it cannot leak into the next box.
        EXPECT_EQ(winlite::PendingMessageBoxAnswers(), 0u);
    }
}

// Each of "\r\n", a lone "\r" and a lone "\n" becomes one escaped \n, while two newlines in a row
// stay two. A null caption is written as "Error".
TEST_F(MessageBoxTest, TextsAreEscapedAndAMissingCaptionReadsError)
{
    MessageBoxA(nullptr, "Line one\r\nsaid \"no\"\nC:\\path", nullptr, MB_OK);
    EXPECT_EQ(winlite::Transcript(),
              std::vector<std::string>{
                  "box \"Error\" \"Line one\\nsaid \\\"no\\\"\\nC:\\\\path\" ok -> ok"});
    EXPECT_EQ(winlite::EscapeTranscriptText("a\rb\n\nc"), "a\\nb\\n\\nc");
}

TEST_F(MessageBoxTest, AnswersAreTakenInOrderAndClearedTogether)
{
    winlite::QueueMessageBoxAnswer(IDNO);
    winlite::QueueMessageBoxAnswer(IDYES);
    winlite::QueueMenuAnswer(3);
    EXPECT_EQ(winlite::PendingMessageBoxAnswers(), 2u);
    EXPECT_EQ(MessageBoxA(nullptr, "?", "Q", MB_YESNO), IDNO);
    EXPECT_EQ(winlite::PendingMessageBoxAnswers(), 1u);
    EXPECT_EQ(winlite::PendingMenuAnswers(), 1u) << "the queues are separate";
    winlite::ClearAnswers();
    EXPECT_EQ(winlite::PendingMessageBoxAnswers(), 0u);
    EXPECT_EQ(winlite::PendingMenuAnswers(), 0u);
    // The queued IDYES was cleared with the rest, so this answer is the first button of a yes/no
    // box.
    EXPECT_EQ(MessageBoxA(nullptr, "?", "Q", MB_YESNO), IDYES);
}

// A handle that is no window makes the call return 0, which is no button id. It writes no line and
// leaves the queued answer in place.
TEST_F(MessageBoxTest, AnInvalidOwnerShowsNothing)
{
    winlite::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x5555), "x", "y", MB_YESNO), 0);
    EXPECT_TRUE(winlite::Transcript().empty());
    EXPECT_EQ(winlite::PendingMessageBoxAnswers(), 1u);
}

TEST_F(MessageBoxTest, TheListenerHearsEveryLineAndMayReadTheTranscript)
{
    std::vector<std::string> heard;
    size_t lengthSeen = 0;
    // Reading the transcript from inside the callback is part of the check: it must neither hang
    // nor miss the line being announced.
    winlite::SetTranscriptListener([&](const std::string& line) {
        heard.push_back(line);
        lengthSeen = winlite::Transcript().size();
    });
    winlite::AppendTranscript("info \"one\"");
    MessageBoxA(nullptr, "two", "T", MB_OK);
    EXPECT_EQ(heard, (std::vector<std::string>{"info \"one\"", "box \"T\" \"two\" ok -> ok"}));
    EXPECT_EQ(lengthSeen, 2u) << "called after the line is in the transcript";

    // An empty function removes the listener. Lines are still stored, so "three" raises the
    // transcript to 3 while `heard` stays at 2.
    winlite::SetTranscriptListener({});
    winlite::AppendTranscript("three");
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(winlite::Transcript().size(), 3u);
    winlite::ClearTranscript();
    EXPECT_TRUE(winlite::Transcript().empty());
}

TEST_F(MessageBoxTest, LinesFromManyThreadsAreAllKept)
{
    // Atomic because the listener may run on several of the writing threads at once.
    std::atomic<int> heard{0};
    winlite::SetTranscriptListener([&](const std::string&) { ++heard; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                if (i % 2) {
                    winlite::AppendTranscript("thread " + std::to_string(t));
                } else {
                    MessageBoxA(nullptr, "x", "y", MB_OK);
                }
                // Swaps the listener while the other threads are still writing. Thread 0 has
                // written 101 lines by then, so some are heard, but the total depends on timing
                // and only a count above zero can be expected.
                if (i == 100 && t == 0) winlite::SetTranscriptListener([&](const std::string&) {});
            }
        });
    }
    // All threads must finish before the count: 4 threads with 200 lines each make 800, half from
    // AppendTranscript and half from message boxes.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winlite::Transcript().size(), 800u);
    EXPECT_GT(heard.load(), 0);
}

}  // namespace
