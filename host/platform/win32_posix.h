// The few POSIX names the host's sound reading and memory budget use, as the Windows C runtime
// gives them: forced into those sources by CMake on Windows only, so that they carry no
// platform conditionals. A file opened for reading is opened in binary mode and not inherited;
// Windows has no non-blocking open of a file, and a FIFO cannot be named by a path there.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#define O_NONBLOCK 0
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
#define F_GETFL 3
#define F_SETFL 4
#define _SC_PAGESIZE 30
#define _SC_PHYS_PAGES 85

inline int fcntl(int, int, int = 0) { return 0; }

// The page size and the number of pages of physical memory.
inline long sysconf(int name)
{
    if (name == _SC_PAGESIZE) return 4096;
    if (name != _SC_PHYS_PAGES) return -1;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return -1;
    const unsigned long long pages = status.ullTotalPhys / 4096;
    return pages > 0x7FFFFFFFull ? 0x7FFFFFFFL : static_cast<long>(pages);
}
