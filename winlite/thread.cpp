// Threads and time: Sleep, GetTickCount, GetCurrentThreadId, _beginthread and _endthread,
// _beginthreadex and _endthreadex with WaitForSingleObject and CloseHandle on their handles.
//
// A thread started by _beginthread is a detached POSIX thread. One started by _beginthreadex is a
// joinable POSIX thread behind a handle: the handle is signalled when the thread's function has
// returned (or the thread has called _endthreadex), and a wait that sees it signalled joins the
// thread, so that on return nothing of the thread runs any more. _endthread and _endthreadex end
// their thread through pthread_exit, which unwinds its stack (destructors run); calling them on a
// thread that winlite did not start is a programming error and aborts the process with a message.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace {

struct ThreadStart {
    void (*start)(void*);
    void* argument;
    uint32_t endDelay;  // DelayThreadEnds as the thread was started
};

thread_local bool tStartedByBeginthread = false;

std::atomic<uint32_t> gThreadEndDelay{0};

// What DelayThreadEnds asks for, after a thread's function has returned.
void DelayThreadEnd(uint32_t milliseconds)
{
    if (milliseconds != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

void* RunThread(void* raw)
{
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    tStartedByBeginthread = true;
    void (*function)(void*) = start->start;
    void* argument = start->argument;
    const uint32_t delay = start->endDelay;
    function(argument);
    DelayThreadEnd(delay);
    return nullptr;
}

// The shared part of a _beginthreadex thread: its handle and the thread itself both hold it.
struct JoinableThread {
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;  // the thread's function has returned or it called _endthreadex
    bool joined = false;
    bool waiting = false;   // a wait is joining it
};

// The open handles, by the value handed out, so that a handle is checked before use.
std::mutex gHandlesMutex;
std::unordered_map<HANDLE, std::shared_ptr<JoinableThread>>& OpenHandles()
{
    static std::unordered_map<HANDLE, std::shared_ptr<JoinableThread>> handles;
    return handles;
}

std::shared_ptr<JoinableThread> FindHandle(HANDLE handle)
{
    std::lock_guard lock(gHandlesMutex);
    const auto found = OpenHandles().find(handle);
    return found == OpenHandles().end() ? nullptr : found->second;
}

struct JoinableStart {
    unsigned(WINAPI* start)(void*);
    void* argument;
    std::shared_ptr<JoinableThread> shared;
    uint32_t endDelay;
};

thread_local JoinableThread* tJoinable = nullptr;

// Marks the thread's end for its waiters, whether its function returned or it called
// _endthreadex (whose unwinding runs this too).
struct FinishOnExit {
    std::shared_ptr<JoinableThread> shared;
    ~FinishOnExit()
    {
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->ended.notify_all();
    }
};

void* RunJoinableThread(void* raw)
{
    std::unique_ptr<JoinableStart> start(static_cast<JoinableStart*>(raw));
    tStartedByBeginthread = true;
    tJoinable = start->shared.get();
    const FinishOnExit finish{start->shared};
    unsigned(WINAPI * function)(void*) = start->start;
    void* argument = start->argument;
    const uint32_t delay = start->endDelay;
    start.reset();
    function(argument);
    DelayThreadEnd(delay);
    return nullptr;
}

}  // namespace

void winlite::DelayThreadEnds(uint32_t milliseconds)
{
    gThreadEndDelay.store(milliseconds);
}

void WINAPI Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();  // as Win32: give up the rest of the time slice
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Milliseconds since the system started, wrapping after 49.7 days as Win32's does.
DWORD WINAPI GetTickCount(void)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 +
                        static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
    return static_cast<DWORD>(ms);
}

// The kernel's thread id, unique among the live threads of the system.
DWORD WINAPI GetCurrentThreadId(void)
{
    thread_local const auto id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument)
{
    if (start == nullptr) {
        return static_cast<uintptr_t>(-1);
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return static_cast<uintptr_t>(-1);
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0) {
        // Win32 rounds the size up; POSIX refuses sizes below its minimum.
        const size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, size);
    }
    auto payload =
        std::make_unique<ThreadStart>(ThreadStart{start, argument, gThreadEndDelay.load()});
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, RunThread, payload.get());
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        return static_cast<uintptr_t>(-1);
    }
    payload.release();  // RunThread owns it now
    // A value only: the thread is detached, so there is nothing to close.
    return static_cast<uintptr_t>(thread);
}

void _endthread(void)
{
    if (!tStartedByBeginthread) {
        std::fprintf(stderr, "winlite: _endthread called on a thread not started by _beginthread\n");
        std::abort();
    }
    pthread_exit(nullptr);
}

uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*),
                         void* argument, unsigned initFlag, unsigned* threadId)
{
    if (start == nullptr || security != nullptr || initFlag != 0) {
        return 0;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return 0;
    }
    if (stackSize != 0) {
        const size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, size);
    }
    auto shared = std::make_shared<JoinableThread>();
    auto payload = std::make_unique<JoinableStart>(
        JoinableStart{start, argument, shared, gThreadEndDelay.load()});
    // Registered before the thread starts, so that a handle is open from the moment it exists.
    std::lock_guard lock(gHandlesMutex);
    const int failed = pthread_create(&shared->thread, &attributes, RunJoinableThread, payload.get());
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        return 0;
    }
    payload.release();  // RunJoinableThread owns it now
    const auto handle = reinterpret_cast<HANDLE>(shared.get());
    OpenHandles().emplace(handle, shared);
    if (threadId) {
        // The id the thread reports from GetCurrentThreadId is known only to the thread; the
        // handle's value names it here.
        *threadId = static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
    }
    return reinterpret_cast<uintptr_t>(handle);
}

void _endthreadex(unsigned)
{
    if (!tStartedByBeginthread || tJoinable == nullptr) {
        std::fprintf(stderr,
                     "winlite: _endthreadex called on a thread not started by _beginthreadex\n");
        std::abort();
    }
    pthread_exit(nullptr);
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    const std::shared_ptr<JoinableThread> shared = FindHandle(object);
    if (!shared || shared.get() == tJoinable) {
        return WAIT_FAILED;
    }
    std::unique_lock lock(shared->mutex);
    const auto done = [&] { return shared->joined || (shared->finished && !shared->waiting); };
    if (milliseconds == INFINITE) {
        shared->ended.wait(lock, done);
    } else if (!shared->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), done)) {
        return WAIT_TIMEOUT;
    }
    if (!shared->joined) {
        // The function has returned; what is left of the thread is winlite's own unwinding.
        shared->waiting = true;
        lock.unlock();
        pthread_join(shared->thread, nullptr);
        lock.lock();
        shared->waiting = false;
        shared->joined = true;
        shared->ended.notify_all();
    }
    return WAIT_OBJECT_0;
}

BOOL WINAPI CloseHandle(HANDLE object)
{
    std::shared_ptr<JoinableThread> shared;
    {
        std::lock_guard lock(gHandlesMutex);
        const auto found = OpenHandles().find(object);
        if (found == OpenHandles().end()) {
            return FALSE;
        }
        shared = found->second;
        OpenHandles().erase(found);
    }
    std::lock_guard lock(shared->mutex);
    if (!shared->joined && !shared->waiting) {
        // Nobody will join it: it runs on and gives its resources back when it ends.
        pthread_detach(shared->thread);
        shared->joined = true;
    }
    return TRUE;
}
