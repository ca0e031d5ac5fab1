// Threads and time: _beginthread, _endthread, _beginthreadex, _endthreadex, WaitForSingleObject,
// CloseHandle, GetCurrentThreadId, Sleep, GetTickCount.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace {

// What a started thread reports back; the starting thread waits for `finished`.
struct Report {
    // Guards the plain fields below. The started thread writes them under it, and a test takes it
    // again after WaitFinished before reading them.
    std::mutex mutex;
    std::condition_variable changed;
    void* argument = nullptr;
    DWORD threadId = 0;
    bool reachedAfterEnd = false;
    bool unwound = false;
    bool finished = false;

    void Finish()
    {
        // Notifying with the mutex held matters: the waiter needs the mutex to see finished, so it
        // cannot leave and destroy the condition variable while notify_all is still running.
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }

    bool WaitFinished()
    {
        std::unique_lock lock(mutex);
        // The predicate makes a Finish that came before the wait count at once, and makes the
        // result false only when ten seconds pass without one.
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return finished; });
    }
};

void RecordArgument(void* raw)
{
    auto* report = static_cast<Report*>(raw);
    {
        // The inner block releases the mutex before Finish locks it again; std::mutex is not
        // recursive, so holding it across the call would deadlock.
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
    // Finish is called only from this destructor, so if _endthread ended the thread without
    // unwinding, WaitFinished would time out and the test would fail.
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
    // Were _endthread to return, this lock, declared after guard, would be released before guard's
    // destructor takes the same mutex, and the flag would be set before the test wakes.
    std::lock_guard lock(report->mutex);
    report->reachedAfterEnd = true;
}

TEST(BeginThread, RunsTheFunctionWithItsArgumentOnAnotherThread)
{
    for (unsigned stack : {0u, 64u * 1024u, 1u}) {  // 1: below the minimum, rounded up
        SCOPED_TRACE(stack);
        Report report;
        const uintptr_t handle = _beginthread(RecordArgument, stack, &report);
        // Failure is -1 here, while _beginthreadex reports it as 0. On Win32 such a thread closes
        // its own handle when it ends, so the test does not close it.
        ASSERT_NE(handle, static_cast<uintptr_t>(-1));
        EXPECT_NE(handle, 0u);
        ASSERT_TRUE(report.WaitFinished());
        std::lock_guard lock(report.mutex);
        EXPECT_EQ(report.argument, &report);
        EXPECT_NE(report.threadId, 0u);
        EXPECT_NE(report.threadId, GetCurrentThreadId());
    }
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
    // The threadsafe style runs the binary afresh for the child instead of only forking, which
    // matters in a process where earlier tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(_endthread(), "not started by _beginthread");
}

// Whether the system still lists the thread: it does until the thread is joined.
bool ThreadListed(DWORD threadId)
{
    // Linux keeps one directory per thread here, named by the kernel's thread id, so the answer
    // means something only if threadId is that id.
    return std::filesystem::exists("/proc/self/task/" + std::to_string(threadId));
}

// A thread that waits to be let go, then runs on for a while before its function returns.
struct Gate {
    // Guards open alone. The atomics are read without it, and endEarly is set before the thread
    // starts.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<bool> started{false};
    std::atomic<bool> returning{false};
    std::atomic<DWORD> threadId{0};
    bool endEarly = false;

    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

unsigned WINAPI PassGate(void* raw)
{
    auto* gate = static_cast<Gate*>(raw);
    gate->threadId = GetCurrentThreadId();
    gate->started = true;
    {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [gate] { return gate->open; });
    }
    // Leaves a gap between the gate opening and the thread ending, so a wait that returned too
    // early would find returning still false.
    Sleep(30);
    if (gate->endEarly) {
        gate->returning = true;
        _endthreadex(3);
    }
    gate->returning = true;
    return 0;
}

TEST(BeginThreadEx, AWaitReturnsOnlyOnceTheThreadHasEnded)
{
    for (bool endEarly : {false, true}) {
        SCOPED_TRACE(endEarly ? "_endthreadex" : "returned");
        Gate gate;
        gate.endEarly = endEarly;
        unsigned id = 0;
        const auto handle =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, PassGate, &gate, 0, &id));
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(id, 0u);
        // The gate is still shut, so the thread cannot have ended: a zero timeout polls and 20
        // waits, and both must time out.
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(handle, 20), WAIT_TIMEOUT);
        gate.Open();
        EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(gate.returning);
        // An ended thread's handle stays signalled until it is closed.
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
        EXPECT_EQ(CloseHandle(handle), TRUE);
        EXPECT_EQ(CloseHandle(handle), FALSE);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    }
}

TEST(BeginThreadEx, AWaitCoversWhatTheThreadDoesAfterItsFunctionReturned)
{
    winlite::DelayThreadEnds(100);
    Gate gate;
    gate.open = true;
    const auto handle =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, PassGate, &gate, 0, nullptr));
    // Set back before the first ASSERT, which could leave the test and pass the delay on to later
    // ones.
    winlite::DelayThreadEnds(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    // The system lists a thread until it is joined: the wait has joined it.
    ASSERT_NE(gate.threadId.load(), 0u);
    EXPECT_FALSE(ThreadListed(gate.threadId.load()));
    EXPECT_EQ(CloseHandle(handle), TRUE);
}

TEST(BeginThreadEx, AThreadWhoseHandleIsClosedRunsToItsEnd)
{
    auto gate = std::make_shared<Gate>();
    // The thread gets a raw pointer and no share of the gate, so the test has to outlive the
    // thread.
    const auto handle =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, PassGate, gate.get(), 0, nullptr));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CloseHandle(handle), TRUE);
    gate->Open();
    // With the handle closed there is nothing left to wait on, so the flag is polled, at most 1000
    // times with 5 ms between.
    for (int i = 0; i < 1000 && !gate->returning; ++i) {
        Sleep(5);
    }
    EXPECT_TRUE(gate->returning);
    Sleep(50);  // the detached thread leaves before the gate goes
}

TEST(BeginThreadEx, RefusesWhatItCannotStartAndHandlesItNeverGave)
{
    Gate gate;
    int security = 0;
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, &gate, 0, nullptr), 0u);
    EXPECT_EQ(_beginthreadex(&security, 0, PassGate, &gate, 0, nullptr), 0u);
    EXPECT_EQ(_beginthreadex(nullptr, 0, PassGate, &gate, 4, nullptr), 0u);  // suspended
    EXPECT_FALSE(gate.started);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    // A non-null pointer that was never a thread handle must be refused at once; with INFINITE, a
    // real wait would hang the test.
    EXPECT_EQ(WaitForSingleObject(&gate, INFINITE), WAIT_FAILED);
    EXPECT_EQ(CloseHandle(&gate), FALSE);
}

TEST(BeginThreadExDeathTest, EndThreadExOnAnyOtherThreadAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(_endthreadex(0), "not started by _beginthreadex");
}

TEST(Time, SleepWaitsAtLeastItsTimeAndTicksFollow)
{
    const DWORD thread = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), thread);
    const DWORD ticks = GetTickCount();
    const auto start = std::chrono::steady_clock::now();
    Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF8 to 0x0000000C it
    // gives 20.
    EXPECT_GE(GetTickCount() - ticks, 19u);  // whole milliseconds on both sides
    Sleep(0);                                // only yields
}

}  // namespace
