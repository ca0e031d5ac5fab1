// A window class whose procedure records every message it receives, and a fixture that creates
// windows of it and destroys whatever a test leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace winlite_test {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Painted {
    HWND hwnd;
    RECT area;
    BOOL erase;
};

// "left,top,right,bottom", for comparisons that print well.
inline std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Written only on the user-interface thread (window procedures run there).
inline std::vector<Seen>& Log()
{
    static std::vector<Seen> log;
    return log;
}

inline std::vector<Painted>& Paints()
{
    static std::vector<Painted> paints;
    return paints;
}

// The windows that received `message`, in order.
inline std::vector<HWND> Receivers(UINT message)
{
    std::vector<HWND> out;
    for (const Seen& s : Log()) {
        if (s.message == message) out.push_back(s.hwnd);
    }
    return out;
}

inline std::vector<HWND> PaintedWindows()
{
    std::vector<HWND> out;
    for (const Painted& p : Paints()) out.push_back(p.hwnd);
    return out;
}

inline long PaintCount(HWND hwnd)
{
    return std::count_if(Paints().begin(), Paints().end(),
                         [hwnd](const Painted& p) { return p.hwnd == hwnd; });
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().push_back(Seen{hwnd, message, wParam, lParam});
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        Paints().push_back(Painted{hwnd, ps.rcPaint, ps.fErase});
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

constexpr const char* kRecordingClass = "WinliteTestRecorder";

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = kRecordingClass;
        wc.cbWndExtra = 16;
        RegisterClassA(&wc);  // kept for the whole run; a second registration is refused
        winlite::PumpMessages();
        Log().clear();
        Paints().clear();
    }

    void TearDown() override
    {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) DestroyWindow(*it);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        winlite::PumpMessages();
        Log().clear();
        Paints().clear();
    }

    HWND Make(HWND parent, RECT r, DWORD style = WS_VISIBLE, const char* name = "", int id = 0,
              LPVOID param = nullptr)
    {
        if (parent) style |= WS_CHILD;
        HWND hwnd = CreateWindowExA(0, kRecordingClass, name, style, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, parent,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                                    param);
        EXPECT_NE(hwnd, nullptr);
        created_.push_back(hwnd);
        return hwnd;
    }

    // Creates a window and forgets the messages and paints that creating it caused.
    HWND MakeQuiet(HWND parent, RECT r, DWORD style = WS_VISIBLE)
    {
        HWND hwnd = Make(parent, r, style);
        winlite::PumpMessages();
        Log().clear();
        Paints().clear();
        return hwnd;
    }

    void Forget()
    {
        Log().clear();
        Paints().clear();
    }

    std::vector<HWND> created_;
};

}  // namespace winlite_test
