// Threads and time: Sleep, GetTickCount, GetCurrentThreadId, _beginthread and _endthread.
//
// A thread started by _beginthread is a detached POSIX thread. _endthread ends it through
// pthread_exit, which unwinds its stack (destructors run); calling _endthread on any other thread
// is a programming error and aborts the process with a message.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "sdk/win32.h"

namespace {

struct ThreadStart {
    void (*start)(void*);
    void* argument;
};

thread_local bool tStartedByBeginthread = false;

void* RunThread(void* raw)
{
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    tStartedByBeginthread = true;
    void (*function)(void*) = start->start;
    void* argument = start->argument;
    function(argument);
    return nullptr;
}

}  // namespace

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
    auto payload = std::make_unique<ThreadStart>(ThreadStart{start, argument});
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
