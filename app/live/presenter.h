// The live presenter: shows winlite's top-level windows as real desktop windows on SDL2's video and
// records what a person does in them.
//
// It runs a thread of its own, which owns every SDL call. That thread shows each visible top-level
// window as a desktop window of the same position, size and title, copies the window's framebuffer
// into it whenever winlite wakes it (a window was invalidated or a message posted, from any thread),
// and shows the pictures that the user-interface thread publishes (after each paint, a progress
// window painted at once by its dialog's Update included; only the painting thread may read a
// framebuffer without racing the raster), and turns
// mouse, keyboard and window-manager events into InputEvent records. The user-interface thread takes
// them with TakeInput and delivers them as winlite messages (live_session.cpp), so that capture,
// focus and the windows under the mouse are those of the moment the message is delivered.
//
// Presses, moves, the wheel, keys and typing that arrive after the user-interface thread has been busy
// for more than a quarter of a second (SetBusy: a load with its progress window, for example) are
// dropped rather than delivered late to whatever the load left on the screen; releases are always
// kept, so no press stays held. Close, move and resize requests are always kept and handled when the
// thread is free again (a host window closed during a load ends the session after the load). While a modal window is set,
// input to every other window is dropped, and a press on another window closes a modal popup.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "host/adm/live.h"
#include "sdk/win32.h"
#include "winlite/winlite.h"

// The desktop's events, as SDL declares them.
union SDL_Event;
struct SDL_WindowEvent;

namespace tactline::live {

struct InputEvent {
    // Quit: the session is asked to end (a signal or the desktop's quit), with no window.
    enum class Kind { MouseDown, MouseUp, MouseMove, Wheel, KeyDown, KeyUp, Text, Close, Resize, Move, Quit };
    InputEvent() = default;
    InputEvent(Kind k, HWND w, int atX = 0, int atY = 0, int b = 0) : kind(k), window(w), x(atX), y(atY), button(b) {}
    Kind kind = Kind::MouseMove;
    HWND window = nullptr;  // the top-level window
    int x = 0, y = 0;       // the mouse in the window's client coordinates; a new size or position
    int button = 0;         // 0 left, 1 right, 2 middle
    int wheel = 0;          // notches, positive away from the person
    WPARAM keys = 0;        // MK_ bits: buttons held, shift, control
    int virtualKey = 0;
    std::string text;       // typed characters, Windows-1252
};

// How a window's desktop window is framed.
struct WindowFrame : host::adm::DialogFrame {
    bool popup = false;  // a menu or a list: no frame, above the others, not in the task bar
};

class Presenter {
public:
    // Asked on the presenter's thread for every window it shows; false keeps the default frame.
    using FrameQuery = std::function<bool(HWND, WindowFrame&)>;

    Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;
    ~Presenter();

    // Opens the display and starts the thread. False with `error` when there is no display.
    bool Start(FrameQuery frames, std::string& error);
    void Stop();

    // On the user-interface thread.
    bool TakeInput(InputEvent& event);
    // The thread starts work (true) or waits for input (false).
    void SetBusy(bool busy);
    void SetModal(HWND window, bool dismissOnOutsidePress);
    // Makes the next frame take the window's position and size from winlite again (after a resize
    // that the window's limits changed or refused).
    void ResetGeometry(HWND window);
    // Hands over a window's picture to be shown (the user-interface thread captures it).
    void Publish(HWND window, winlite::Image image);
    // Waits up to `milliseconds` for input or for winlite's wake-up; true when something came.
    bool WaitForWork(int milliseconds);

    // Any thread: winlite has work (the wake listener). Must not call winlite.
    void Wake();

    // Any thread but the presenter's: runs `task` on the presenter's thread, which owns every SDL
    // call (the desktop clipboard's too), and waits for it to finish. False, without running it,
    // when the presenter is not running.
    bool RunOnThread(const std::function<void()>& task);

private:
    struct Shown;
    using ShownWindows = std::map<HWND, Shown>;

    void Run(std::promise<std::string>* started);
    void RunTasks();
    void HandleEvent(const SDL_Event& e, ShownWindows& shown);
    void HandleWindowEvent(const SDL_WindowEvent& e, ShownWindows& shown);
    void SyncWindows(ShownWindows& shown);
    ShownWindows::iterator ShowNewWindow(const winlite::TopLevelWindow& top, int width, int height,
                                         ShownWindows& shown);
    static HWND WindowOf(const ShownWindows& shown, uint32_t id);
    void Push(InputEvent event, bool always);

    FrameQuery frames_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> wakePending_{false};
    std::atomic<int64_t> busySince_{1};  // milliseconds of the steady clock; 0 while waiting
    std::atomic<uint32_t> wakeEvent_{0};
    // Held while a wake event is pushed and while the event type is taken away before SDL quits, so
    // that no push runs into SDL's teardown of its event queue.
    std::mutex pushMutex_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable work_;
    bool woken_ = false;
    std::deque<InputEvent> input_;
    HWND modal_ = nullptr;
    bool modalDismiss_ = false;
    std::vector<HWND> resetGeometry_;
    std::map<HWND, winlite::Image> pictures_;  // published and not yet shown
    std::deque<std::packaged_task<void()>> tasks_;  // RunOnThread's, not yet run
    bool running_ = false;
};

}  // namespace tactline::live
