// Threads and time: _beginthread, _endthread, GetCurrentThreadId, Sleep, GetTickCount.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "sdk/win32.h"

namespace {

// What a started thread reports back; the starting thread waits for `finished`.
struct Report {
    // Guards the fields below, which one thread writes and the other reads.
    std::mutex mutex;
    std::condition_variable changed;
    void* argument = nullptr;
    DWORD threadId = 0;
    bool reachedAfterEnd = false;
    bool unwound = false;
    bool finished = false;

    void Finish()
    {
        std::lock_guard lock(mutex);
        finished = true;
        // Notifies with the mutex still held, so the waiter cannot return and destroy the Report
        // while notify_all is running.
        changed.notify_all();
    }

    bool WaitFinished()
    {
        std::unique_lock lock(mutex);
        // The predicate covers a thread that finished before the wait began, as well as spurious
        // wakeups. False means ten seconds passed without a finish.
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return finished; });
    }
};

void RecordArgument(void* raw)
{
    auto* report = static_cast<Report*>(raw);
    {
        // The inner block releases the lock before Finish takes the same mutex, which is not
        // recursive and would block.
        std::lock_guard lock(report->mutex);
        report->argument = raw;
        report->threadId = GetCurrentThreadId();
    }
    report->Finish();
}

// Ends its thread from inside; the code after _endthread never runs, the stack is unwound.
void EndEarly(void* raw)
{
    auto* report = static_cast<Report*>(raw);
    // Its destructor is the only place that reports back. If _endthread ended the thread without
    // unwinding, nobody would call Finish and the wait would time out.
    struct Unwinding {
        Report* report;
        ~Unwinding()
        {
            {
                std::lock_guard lock(report->mutex);
                report->unwound = true;
            }
            report->Finish();
        }
    } guard{report};
    _endthread();
    // Reached only if _endthread returns. This lock is then destroyed before the guard, so the
    // guard can take the mutex.
    std::lock_guard lock(report->mutex);
    report->reachedAfterEnd = true;
}

TEST(BeginThread, RunsTheFunctionWithItsArgumentOnAnotherThread)
{
    for (unsigned stack : {0u, 64u * 1024u, 1u}) {  // 1: below the minimum, rounded up
        SCOPED_TRACE(stack);
        Report report;
        const uintptr_t handle = _beginthread(RecordArgument, stack, &report);
        ASSERT_NE(handle, static_cast<uintptr_t>(-1));
        EXPECT_NE(handle, 0u);
        ASSERT_TRUE(report.WaitFinished());
        std::lock_guard lock(report.mutex);
        EXPECT_EQ(report.argument, &report);
        EXPECT_NE(report.threadId, 0u);
        EXPECT_NE(report.threadId, GetCurrentThreadId());
    }
    // Without a function there is nothing to run, and the result is the error value -1.
    EXPECT_EQ(_beginthread(nullptr, 0, nullptr), static_cast<uintptr_t>(-1));
}

TEST(BeginThread, EndThreadEndsItAndUnwinds)
{
    Report report;
    ASSERT_NE(_beginthread(EndEarly, 0, &report), static_cast<uintptr_t>(-1));
    ASSERT_TRUE(report.WaitFinished());
    std::lock_guard lock(report.mutex);
    EXPECT_TRUE(report.unwound);
    EXPECT_FALSE(report.reachedAfterEnd);
}

TEST(BeginThreadDeathTest, EndThreadOnAnyOtherThreadAborts)
{
    // This style runs the test program afresh for the child instead of merely forking, which
    // matters because earlier tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(_endthread(), "not started by _beginthread");
}

TEST(Time, SleepWaitsAtLeastItsTimeAndTicksFollow)
{
    const DWORD thread = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), thread);
    const DWORD ticks = GetTickCount();
    const auto start = std::chrono::steady_clock::now();
    Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x00000004 gives
    // 20.
    EXPECT_GE(GetTickCount() - ticks, 19u);  // whole milliseconds on both sides
    Sleep(0);                                // only yields
}

}  // namespace
