// The presenter's thread: SDL2's video for winlite's top-level windows.
#include "app/live/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

#include "winlite/winlite.h"

namespace tactline::live {

namespace {


// The ranges work because SDL numbers letters, digits and F1 to F12 consecutively, as Windows
// does: SDLK_c gives 'A' + 2 = 'C' and SDLK_F3 gives 0x70 + 2 = 0x72. Left and right modifiers
// fall together into one code. The result 0 means the key has no mapping, and the key handler in
// Run drops it.
int VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
    switch (key) {
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_TAB: return VK_TAB;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT: case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

// UTF-8 to Windows-1252: Latin-1 characters as they are, the rest as '?'.
std::string ToWindows1252(const char* utf8)
{
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t c = *s++;
        // The lead byte tells how many continuation bytes follow; the mask then strips its length
        // marker. For 0xC3 that is one more byte and a mask of 0x1F, which leaves 3.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        // Each continuation byte adds six bits: 0xC3 0xA9 becomes (3 << 6) | 0x29 = 0xE9. The loop
        // stops at a byte that is not a continuation, the closing zero included, so a sequence cut
        // short does not read past the end.
        for (; more > 0 && (*s & 0xC0) == 0x80; --more) c = (c << 6) | (*s++ & 0x3F);
        // One character gives one output byte however many bytes it had. Codes 0x80 to 0x9F become
        // '?' too, because Windows-1252 gives those places other meanings than Latin-1 does.
        out += (c < 0x80 || (c >= 0xA0 && c < 0x100)) ? static_cast<char>(c) : '?';
    }
    return out;
}

// The buttons come from the caller's SDL mask, but shift and control are read from SDL's keyboard
// state at the time of the call, since mouse events do not carry them.
WPARAM KeyBits(uint32_t buttons)
{
    WPARAM bits = 0;
    if (buttons & SDL_BUTTON_LMASK) bits |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) bits |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) bits |= MK_MBUTTON;
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) bits |= MK_SHIFT;
    if (mods & KMOD_CTRL) bits |= MK_CONTROL;
    return bits;
}

int ButtonIndex(uint8_t button)
{
    return button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : 0;
}

// Copies a winlite picture (0x00BBGGRR) into the desktop window; the part the picture does not
// cover (a window being resized) is white.
void Blit(SDL_Window* window, const winlite::Image& image)
{
    // Fetched anew for each drawing, because SDL invalidates a window's surface when the window is
    // resized; a pointer kept from an earlier call could be dangling.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    // Only the overlap is copied. With a surface of 800 by 600 and a picture of 780 by 600, 780
    // columns are copied and the other 20 keep the white fill.
    const int width = std::min(surface->w, image.width);
    const int height = std::min(surface->h, image.height);
    if (width < surface->w || height < surface->h) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    }
    if (width > 0 && height > 0) {
        SDL_LockSurface(surface);
        // XBGR8888 has the picture's own byte order, so red and blue are not exchanged on the way
        // to whatever format the surface has. The source rows are tightly packed at four bytes a
        // pixel, while the surface's rows may be padded, hence its own pitch.
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XBGR8888, image.pixels.data(), image.width * 4,
                          surface->format->format, surface->pixels, surface->pitch);
        SDL_UnlockSurface(surface);
    }
    SDL_UpdateWindowSurface(window);
}

// A SIGTERM, SIGINT or SIGHUP that has come and not yet been handed to the session. The handler
// only sets it; the presenter's loop, which wakes at least every 30 ms, turns it into a request
// to end the session.
// A lock-free atomic, so that the handler may set it on any thread and the loop read it on its
// own.
std::atomic<bool> gEndSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void NoteEndSignal(int) { gEndSignal.store(true); }

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Opens SDL's video on a desktop driver only: X11 where DISPLAY is set, Wayland where
// WAYLAND_DISPLAY is (each tried in that order, or only the one SDL_VIDEODRIVER names). SDL would
// otherwise fall back to an off-screen driver when the display does not answer, and the session
// would run with no window a person could see. False with SDL's reason for each driver tried.
bool OpenDesktopVideo(std::string& reason)
{
    struct Driver {
        const char* name;
        const char* variable;
    };
    static const Driver kDrivers[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    for (const Driver& driver : kDrivers) {
        const char* display = std::getenv(driver.variable);
        if (!display || !*display || (chosen && *chosen && std::strcmp(chosen, driver.name) != 0)) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.name);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        if (!reason.empty()) reason += "; ";
        reason += std::string(driver.name) + ": " + SDL_GetError();
    }
    if (reason.empty()) {
        reason = std::string("SDL_VIDEODRIVER=") + (chosen ? chosen : "") +
                 " is not a desktop driver (x11 with DISPLAY, wayland with WAYLAND_DISPLAY)";
    }
    return false;
}

}  // namespace

// A std::thread destroyed while still joinable ends the process, so the thread is joined here;
// Stop does nothing if it was never started.
Presenter::~Presenter() { Stop(); }

bool Presenter::Start(FrameQuery frames, std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        error = "no display to open windows on: DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) is not set";
        return false;
    }
    // Set before the thread exists, so Run can read it without a lock.
    frames_ = std::move(frames);
    std::promise<std::string> started;
    std::future<std::string> result = started.get_future();
    // Cleared for a second Start after a Stop; the new thread would otherwise leave its loop at
    // once.
    stop_ = false;
    thread_ = std::thread([this, &started] { Run(&started); });
    // Blocks until Run has opened the video or failed to. An empty string is success; other text
    // is the error for the caller. The wait also keeps the promise, a local of this function,
    // alive until Run has set it.
    error = result.get();
    if (!error.empty()) {
        // Run returns right after reporting a failure, so this join is short. It leaves the thread
        // unjoinable, and a later Stop has nothing to do.
        thread_.join();
        return false;
    }
    return true;
}

void Presenter::Stop()
{
    if (!thread_.joinable()) return;
    // Set before the wake-up, so that the loop finds it when its wait for events ends.
    stop_ = true;
    Wake();
    thread_.join();
}

void Presenter::Wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    work_.notify_all();
    std::lock_guard push(pushMutex_);
    const uint32_t type = wakeEvent_.load();
    if (type != 0 && !wakePending_.exchange(true)) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

bool Presenter::RunOnThread(const std::function<void()>& task)
{
    std::future<void> done;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return false;
        tasks_.emplace_back(task);
        done = tasks_.back().get_future();
    }
    Wake();
    done.wait();
    return true;
}

// Does not wait: it hands out the oldest event, or returns false and leaves `event` as it was.
// Calling it until it returns false empties the queue.
bool Presenter::TakeInput(InputEvent& event)
{
    std::lock_guard lock(mutex_);
    if (input_.empty()) return false;
    event = std::move(input_.front());
    input_.pop_front();
    return true;
}

namespace {

int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t kBusyMilliseconds = 250;

}  // namespace

// Repeated calls with true keep the first start time, so the limit counts from the beginning of
// the work: busy at 1000 ms and again at 1200 ms still drops a press at 1260 ms. The field starts
// at 1, not 0, so the thread counts as busy until the first SetBusy(false).
void Presenter::SetBusy(bool busy)
{
    if (!busy) {
        busySince_ = 0;
    } else if (busySince_ == 0) {
        busySince_ = NowMilliseconds();
    }
}

// A null window ends the modal state. Both values change under one lock, because Push reads them
// together on the presenter's thread.
void Presenter::SetModal(HWND window, bool dismissOnOutsidePress)
{
    std::lock_guard lock(mutex_);
    modal_ = window;
    modalDismiss_ = dismissOnOutsidePress;
}

// Only queues the request; the presenter's thread carries it out in its next sync, since the
// desktop window's last rectangle belongs to that thread.
void Presenter::ResetGeometry(HWND window)
{
    {
        std::lock_guard lock(mutex_);
        resetGeometry_.push_back(window);
    }
    Wake();
}

void Presenter::Publish(HWND window, winlite::Image image)
{
    {
        std::lock_guard lock(mutex_);
        // A newer picture replaces one not yet shown, so a slow display skips frames instead of
        // falling behind.
        pictures_[window] = std::move(image);
    }
    Wake();
}

bool Presenter::WaitForWork(int milliseconds)
{
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a wake-up or input that came between two calls is
    // not lost.
    work_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return woken_ || !input_.empty(); });
    const bool any = woken_ || !input_.empty();
    // Only the wake flag is used up. Queued input stays until TakeInput removes it, so this
    // returns true at once as long as some is left.
    woken_ = false;
    return any;
}

// `always` passes both tests below and is used for close, resize and move. For the rest the busy
// test comes first; a release is exempt from that one but not from the modal test.
void Presenter::Push(InputEvent event, bool always)
{
    {
        std::lock_guard lock(mutex_);
        const bool release = event.kind == InputEvent::Kind::MouseUp || event.kind == InputEvent::Kind::KeyUp;
        if (!always) {
            const int64_t since = busySince_;
            if (!release && since != 0 && NowMilliseconds() - since > kBusyMilliseconds) return;
            if (modal_ && event.window != modal_) {
                // A press elsewhere closes a popup; other input outside a modal window is dropped.
                if (!modalDismiss_ || event.kind != InputEvent::Kind::MouseDown) return;
                // The press itself is not delivered: the modal window gets a Close in its place,
                // and the window that was pressed learns nothing of it.
                event = InputEvent{InputEvent::Kind::Close, modal_};
            }
        }
        input_.push_back(std::move(event));
    }
    work_.notify_all();
}

// A desktop window showing one winlite window.
struct Presenter::Shown {
    SDL_Window* window = nullptr;
    uint32_t id = 0;
    RECT lastRect{};         // winlite's rectangle when it was last applied
    std::string lastTitle;
    bool visible = false;
    // Kept after it is drawn, so a desktop window that is uncovered or resized can be redrawn
    // without waiting for another Publish.
    winlite::Image picture;  // the last picture published
    // Stays set until there is a picture to draw: a window shown before its first Publish is drawn
    // as soon as the picture arrives.
    bool stale = true;       // the desktop window must be drawn anew
};

HWND Presenter::WindowOf(const ShownWindows& shown, uint32_t id)
{
    for (auto& [hwnd, s] : shown) {
        if (s.id == id) return hwnd;
    }
    return nullptr;
}

// The tasks other threads hand over; after the loop, those left run so that no caller waits.
void Presenter::RunTasks()
{
    std::deque<std::packaged_task<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (std::packaged_task<void()>& task : tasks) task();}

// One desktop event: input goes to the session's queue, window events to the window's state.
void Presenter::HandleEvent(const SDL_Event& e, ShownWindows& shown)
{
    if (e.type == wakeEvent_) {
        wakePending_ = false;
        return;
    }
    switch (e.type) {
        case SDL_QUIT:
            // The desktop's quit: the session ends as when the host window is closed.
            Push(InputEvent{InputEvent::Kind::Quit, nullptr}, true);
            return;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e.window, shown);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND hwnd = WindowOf(shown, e.button.windowID);
            if (!hwnd) return;
            InputEvent event{e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp,
                             hwnd, e.button.x, e.button.y, ButtonIndex(e.button.button)};
            event.keys = KeyBits(SDL_GetMouseState(nullptr, nullptr));
            // A press gives the window the keyboard, as a click-to-focus desktop does (and a
            // display without a window manager would not).
            if (e.type == SDL_MOUSEBUTTONDOWN && !(SDL_GetWindowFlags(shown[hwnd].window) & SDL_WINDOW_INPUT_FOCUS)) {
                SDL_SetWindowInputFocus(shown[hwnd].window);
            }
            Push(std::move(event), false);
            return;
        }
        case SDL_MOUSEMOTION: {
            HWND hwnd = WindowOf(shown, e.motion.windowID);
            if (!hwnd) return;
            InputEvent event{InputEvent::Kind::MouseMove, hwnd, e.motion.x, e.motion.y};
            event.keys = KeyBits(e.motion.state);
            Push(std::move(event), false);
            return;
        }
        case SDL_MOUSEWHEEL: {
            HWND hwnd = WindowOf(shown, e.wheel.windowID);
            if (!hwnd || e.wheel.y == 0) return;
            InputEvent event{InputEvent::Kind::Wheel, hwnd};
            SDL_GetMouseState(&event.x, &event.y);
            event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            event.keys = KeyBits(SDL_GetMouseState(nullptr, nullptr));
            Push(std::move(event), false);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND hwnd = WindowOf(shown, e.key.windowID);
            const int vk = VirtualKeyOf(e.key.keysym.sym);
            if (!hwnd || vk == 0) return;
            InputEvent event{e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, hwnd};
            event.virtualKey = vk;
            Push(std::move(event), false);
            return;
        }
        case SDL_TEXTINPUT: {
            HWND hwnd = WindowOf(shown, e.text.windowID);
            if (!hwnd) return;
            InputEvent event{InputEvent::Kind::Text, hwnd};
            event.text = ToWindows1252(e.text.text);
            Push(std::move(event), false);
            return;
        }
        default:
            return;
    }}

void Presenter::HandleWindowEvent(const SDL_WindowEvent& e, ShownWindows& shown)
{
    HWND hwnd = WindowOf(shown, e.windowID);
    if (!hwnd) return;
    Shown& s = shown[hwnd];
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Push(InputEvent{InputEvent::Kind::Close, hwnd}, true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            s.stale = true;
            if (e.data1 != s.lastRect.right - s.lastRect.left ||
                e.data2 != s.lastRect.bottom - s.lastRect.top) {
                InputEvent resize{InputEvent::Kind::Resize, hwnd, e.data1, e.data2};
                Push(std::move(resize), true);
            }
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (e.data1 != s.lastRect.left || e.data2 != s.lastRect.top) {
                Push(InputEvent{InputEvent::Kind::Move, hwnd, e.data1, e.data2}, true);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            s.stale = true;
            break;
        default:
            break;
    }
}

// A desktop window for a winlite window shown for the first time, with the frame the session
// gives it; shown.end() when the desktop refuses it.
Presenter::ShownWindows::iterator Presenter::ShowNewWindow(const winlite::TopLevelWindow& top, int width, int height,
                                                           ShownWindows& shown)
{
    WindowFrame frame;
    if (frames_) frames_(top.handle, frame);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (frame.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!frame.titleBar || frame.popup) flags |= SDL_WINDOW_BORDERLESS;
    if (frame.popup) flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU;
    SDL_Window* window = SDL_CreateWindow(top.text.c_str(), top.rect.left, top.rect.top, width, height, flags);
    if (!window) {
        // Once for each window, though every frame tries again.
        static std::set<std::string> reported;
        if (reported.insert(top.text).second) {
            std::fprintf(stderr, "tactline-host: cannot show the window \"%s\": %s\n",
                         top.text.c_str(), SDL_GetError());
        }
        return shown.end();
    }
    if (frame.resizable) {
        SDL_SetWindowMinimumSize(window, std::max(1, frame.minWidth), std::max(1, frame.minHeight));
        if (frame.maxWidth > 0 || frame.maxHeight > 0) {
            SDL_SetWindowMaximumSize(window, frame.maxWidth > 0 ? frame.maxWidth : 16384,
                                     frame.maxHeight > 0 ? frame.maxHeight : 16384);
        }
    }
    Shown s;
    s.window = window;
    s.id = SDL_GetWindowID(window);
    s.lastRect = top.rect;
    s.lastTitle = top.text;
    return shown.emplace(top.handle, std::move(s)).first;
}

// Brings the desktop windows in line with winlite's top-level windows and draws what changed.
void Presenter::SyncWindows(ShownWindows& shown)
{
    std::vector<HWND> reset;
    {
        std::lock_guard lock(mutex_);
        reset.swap(resetGeometry_);
    }
    for (HWND hwnd : reset) {
        auto it = shown.find(hwnd);
        if (it != shown.end()) it->second.lastRect = RECT{-1, -1, -1, -1};
    }
    const std::vector<winlite::TopLevelWindow> tops = winlite::TopLevelWindows();
    for (auto it = shown.begin(); it != shown.end();) {
        const bool alive = std::any_of(tops.begin(), tops.end(), [&](const auto& t) { return t.handle == it->first; });
        if (alive) {
            ++it;
            continue;
        }
        SDL_DestroyWindow(it->second.window);
        {
            std::lock_guard lock(mutex_);
            pictures_.erase(it->first);
        }
        it = shown.erase(it);
    }
    for (const winlite::TopLevelWindow& top : tops) {
        auto it = shown.find(top.handle);
        if (!top.visible) {
            if (it != shown.end() && it->second.visible) {
                SDL_HideWindow(it->second.window);
                it->second.visible = false;
            }
            continue;
        }
        const int width = std::max<int>(1, top.rect.right - top.rect.left);
        const int height = std::max<int>(1, top.rect.bottom - top.rect.top);
        if (it == shown.end()) {
            it = ShowNewWindow(top, width, height, shown);
            if (it == shown.end()) continue;
        }
        Shown& s = it->second;
        const RECT& r = top.rect;
        if (r.left != s.lastRect.left || r.top != s.lastRect.top || r.right != s.lastRect.right ||
            r.bottom != s.lastRect.bottom) {
            SDL_SetWindowSize(s.window, width, height);
            SDL_SetWindowPosition(s.window, r.left, r.top);
            s.lastRect = r;
            s.stale = true;
        }
        if (top.text != s.lastTitle) {
            SDL_SetWindowTitle(s.window, top.text.c_str());
            s.lastTitle = top.text;
        }
        if (!s.visible) {
            SDL_ShowWindow(s.window);
            if (!(top.style & WS_POPUP)) SDL_RaiseWindow(s.window);
            s.visible = true;
            s.stale = true;
        }
        {
            std::lock_guard lock(mutex_);
            auto fresh = pictures_.find(top.handle);
            if (fresh != pictures_.end()) {
                s.picture = std::move(fresh->second);
                pictures_.erase(fresh);
                s.stale = true;
            }
        }
        if (s.stale && s.picture.width > 0) {
            Blit(s.window, s.picture);
            s.stale = false;
        }
    }}

void Presenter::Run(std::promise<std::string>* started)
{
    // Window surfaces are plain X11 or Wayland buffers rather than a GL renderer's: winlite's
    // pictures need no acceleration, and no GL driver threads come into the process.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Closing the last window is the host window's own affair (it may ask to save first), so SDL
    // must not turn it into a quit of the whole session.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    std::string reason;
    if (!OpenDesktopVideo(reason)) {
        SDL_Quit();  // gives back the hints and what the failed attempts left
        started->set_value("cannot open the display (DISPLAY or WAYLAND_DISPLAY): " + reason);
        return;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    // SDL's own signal handling is off in this process (the sound output turns it off), so the
    // signals that end a desktop program are caught here, for as long as the windows are shown.
    gEndSignal.store(false);
    struct sigaction previous[std::size(kEndSignals)] = {};
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kEndSignals[i], &action, &previous[i]);
    }
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    started->set_value("");

    ShownWindows shown;
    while (!stop_) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 30)) {
            HandleEvent(e, shown);
            while (SDL_PollEvent(&e)) HandleEvent(e, shown);
        }
        if (gEndSignal.exchange(false)) {
            Push(InputEvent{InputEvent::Kind::Quit, nullptr}, true);
        }
        SyncWindows(shown);
        RunTasks();
    }
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        sigaction(kEndSignals[i], &previous[i], nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    RunTasks();
    for (auto& [hwnd, s] : shown) SDL_DestroyWindow(s.window);
    SDL_StopTextInput();
    {
        std::lock_guard push(pushMutex_);
        wakeEvent_ = 0;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

}  // namespace tactline::live
