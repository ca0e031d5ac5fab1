#include "app/live/live_session.h"

#include "app/live/clipboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <mutex>

#include "app/live/clipboard.h"
#include "app/live/host_window.h"
#include "app/live/modal.h"
#include "app/live/presenter.h"
#include "host/adm/live.h"
#include "winlite/winlite.h"

namespace tactline::live {

namespace {

using Clock = std::chrono::steady_clock;

// The one live session of the process, for its script commands.
LiveSession::Impl* gSession = nullptr;

// Keeps the low 16 bits of each coordinate, so a point left of or above the window survives: x =
// -3 is packed as 0xFFFD, and PointOf reads it back as -3.
LPARAM PointParam(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(p.x)), static_cast<WORD>(static_cast<int16_t>(p.y)));
}

// The deepest visible window of `top` under the screen point.
HWND WindowAt(HWND top, POINT screen)
{
    // Goes down one level per round, since ChildWindowFromPointEx looks at direct children only.
    // It returns the window itself when no child is under the point and null when the point is
    // outside; either ends the search. The screen point is converted anew each time because every
    // window has its own client origin.
    HWND at = top;
    for (;;) {
        POINT p = screen;
        ScreenToClient(at, &p);
        HWND child = ChildWindowFromPointEx(at, p, CWP_SKIPINVISIBLE);
        if (!child || child == at) return at;
        at = child;
    }
}

// Climbs only while the window is a WS_CHILD, because GetParent of a popup would give its owner,
// which is a different top-level window. Null stays null.
HWND TopLevelOf(HWND hwnd)
{
    while (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
    return hwnd;
}

}  // namespace

struct LiveSession::Impl {
    LiveSetup setup;
    Presenter presenter;
    std::mutex framesMutex;
    std::map<HWND, WindowFrame> frames;  // the frames of our own windows
    // Both pointers are borrowed from Run's arguments. Run sets context back to null at its end,
    // and that is what makes Session refuse commands from then on.
    const CommandTable* table = nullptr;
    ScriptContext* context = nullptr;
    std::unique_ptr<HostWindow> hostWindow;
    // Raised by the host window's close callback and not lowered again: it ends Run's loop and
    // every Modal loop, and makes RequireOpen throw.
    bool closeRequested = false;
    // While set, the only window whose input Deliver passes on, moves aside. Nested modal loops
    // save and restore it.
    HWND modal = nullptr;
    Clock::time_point nextRefresh{};
    std::map<HWND, Clock::time_point> published;
    // Set by every paint, also one whose picture went out at once. It starts true so that the
    // first step publishes all visible windows.
    bool pendingPublish = true;  // a paint was not handed over (throttled)  // when each window's picture was last handed over

    // Hands the presenter a window's picture, at most every 30 ms while paints follow each other
    // (a dialog paints item by item); `always` for the end of a step.
    void Publish(HWND top, bool always)
    {
        const Clock::time_point now = Clock::now();
        auto& last = published[top];
        // A paint 10 ms after the last picture is dropped here. It is not lost: the paint listener
        // has set pendingPublish, so a step's PublishAll sends the final picture.
        if (!always && now - last < std::chrono::milliseconds(30)) return;
        winlite::Image image;
        // A failed capture leaves the old time in place, so it does not throttle the next attempt.
        if (!winlite::CaptureWindow(top, image)) return;
        last = now;
        presenter.Publish(top, std::move(image));
    }

    void PublishAll()
    {
        // Without this the map would keep an entry for every menu and message box ever shown.
        std::erase_if(published, [](const auto& entry) { return !IsWindow(entry.first); });
        for (const winlite::TopLevelWindow& top : winlite::TopLevelWindows()) {
            if (top.visible) Publish(top.handle, true);
        }
    }

    bool FrameOf(HWND hwnd, WindowFrame& frame)
    {
        {
            // The lock covers only the map and is released before the dialog host is asked.
            // FrameOf is also the callback that the presenter gets in Open.
            std::lock_guard lock(framesMutex);
            auto it = frames.find(hwnd);
            if (it != frames.end()) {
                frame = it->second;
                return true;
            }
        }
        return host::adm::FrameOfDialogWindow(hwnd, frame);
    }

    void SetFrame(HWND hwnd, const WindowFrame& frame)
    {
        std::lock_guard lock(framesMutex);
        // Windows do not sign off when they are destroyed, so their entries are cleared here,
        // whenever a new frame is recorded.
        std::erase_if(frames, [](const auto& entry) { return !IsWindow(entry.first); });
        frames[hwnd] = frame;
    }

    // A window manager's resize, within the window's limits; a fixed window, and a size below one
    // pixel, keep the size they have. A dialog learns of it through its bounds notification.
    // A size the window took is shown by the presenter as any change of a window's rectangle is.
    // Only when the window kept its rectangle although another size was asked for is the desktop
    // window told to take it back: telling it after every resize could undo a newer resize that
    // the window manager made meanwhile.
    void Resize(HWND hwnd, int width, int height)
    {
        RECT before{};
        GetWindowRect(hwnd, &before);
        WindowFrame frame;
        if (width >= 1 && height >= 1 && FrameOf(hwnd, frame) && frame.resizable) {
            // The minimum is applied first and the maximum last, where 0 means no maximum. With
            // limits of 200 and 400, a request for 100 gives 200 and one for 900 gives 400.
            const int kept = std::max(width, frame.minWidth);
            const int keptHeight = std::max(height, frame.minHeight);
            SetWindowPos(hwnd, nullptr, 0, 0,
                         frame.maxWidth > 0 ? std::min(kept, frame.maxWidth) : kept,
                         frame.maxHeight > 0 ? std::min(keptHeight, frame.maxHeight) : keptHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT after{};
        GetWindowRect(hwnd, &after);
        const bool unchanged = after.left == before.left && after.top == before.top &&
                               after.right == before.right && after.bottom == before.bottom;
        // A request for the size the window already has also changes nothing, but then the desktop
        // window agrees with it and needs no reset.
        if (unchanged && (width != after.right - after.left || height != after.bottom - after.top)) {
            presenter.ResetGeometry(hwnd);
        }
    }

    void SendMouse(HWND target, UINT message, WPARAM keys, POINT screen)
    {
        POINT p = screen;
        ScreenToClient(target, &p);
        SendMessageA(target, message, keys, PointParam(p));
    }

    void Deliver(const InputEvent& e)
    {
        // The session's end comes before any window or modal loop is asked.
        if (e.kind == InputEvent::Kind::Quit) {
            closeRequested = true;
            return;
        }
        if (!IsWindow(e.window)) return;
        if (modal && e.window != modal && e.kind != InputEvent::Kind::Move) return;
        RECT top{};
        GetWindowRect(e.window, &top);
        const POINT screen{top.left + e.x, top.top + e.y};
        static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static const WPARAM kBit[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
        switch (e.kind) {
            case InputEvent::Kind::Quit:
                return;
            case InputEvent::Kind::Close:
                SendMessageA(e.window, WM_CLOSE, 0, 0);
                return;
            case InputEvent::Kind::Move:
                SetWindowPos(e.window, nullptr, e.x, e.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return;
            case InputEvent::Kind::Resize:
                Resize(e.window, e.x, e.y);
                return;
            case InputEvent::Kind::MouseDown:
            case InputEvent::Kind::MouseUp:
            case InputEvent::Kind::MouseMove: {
                HWND target = GetCapture();
                if (!target || !IsWindow(target)) target = WindowAt(e.window, screen);
                WPARAM keys = e.keys;
                if (e.kind == InputEvent::Kind::MouseDown) {
                    if (GetActiveWindow() != e.window) SetActiveWindow(e.window);
                    SendMouse(target, kDown[e.button], keys | kBit[e.button], screen);
                } else if (e.kind == InputEvent::Kind::MouseUp) {
                    SendMouse(target, kUp[e.button], keys & ~kBit[e.button], screen);
                } else {
                    SendMouse(target, WM_MOUSEMOVE, keys, screen);
                }
                return;
            }
            case InputEvent::Kind::Wheel: {
                HWND target = WindowAt(e.window, screen);
                SendMessageA(target, WM_MOUSEWHEEL, MAKEWPARAM(e.keys, e.wheel * 120), PointParam(screen));
                return;
            }
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp:
            case InputEvent::Kind::Text: {
                HWND target = GetFocus();
                if (!target || TopLevelOf(target) != e.window) target = e.window;
                if (e.kind == InputEvent::Kind::KeyDown) {
                    SendMessageA(target, WM_KEYDOWN, static_cast<WPARAM>(e.virtualKey), 1);
                } else if (e.kind == InputEvent::Kind::KeyUp) {
                    SendMessageA(target, WM_KEYUP, static_cast<WPARAM>(e.virtualKey), static_cast<LPARAM>(0xC0000001u));
                } else {
                    for (const char c : e.text) SendMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
                }
                return;
            }
        }
    }

    // Runs `step` of the live loop. An exception that a window's procedure lets out (a save the
    // host cannot make, memory running out) would otherwise end the session with all its unsaved
    // work; it is shown in the host window's status line and on standard error instead, and the
    // session goes on.
    void Guarded(const std::function<void()>& step)
    {
        std::string what;
        try {
            step();
            return;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "an unknown exception";
        }
        const std::string text = "Error: " + what;
        std::fprintf(stderr, "tactline-host: %s\n", text.c_str());
        if (hostWindow) hostWindow->SetStatus(text);
    }

    // Waits up to `milliseconds` for a person or for winlite, then delivers the input and pumps.
    void Step(int milliseconds)
    {
        presenter.SetBusy(false);
        presenter.WaitForWork(milliseconds);
        presenter.SetBusy(true);
        InputEvent e;
        bool any = false;
        bool painted = false;
        Guarded([&] {
            while (presenter.TakeInput(e)) {
                any = true;
                Deliver(e);
            }
        });
        Guarded([&] { painted = winlite::PumpMessages() > 0; });
        if (painted || any || pendingPublish) PublishAll();
        pendingPublish = false;
        const Clock::time_point now = Clock::now();
        if (hostWindow && !modal && (any || now >= nextRefresh)) {
            hostWindow->Refresh();
            nextRefresh = now + std::chrono::milliseconds(500);
        }
    }

    // Blocks by stepping until done() holds, the window is gone or the host window is closed. It
    // can thus return with done() still false, and the callers need a result for that case.
    void Modal(HWND window, bool dismiss, const std::function<bool()>& done)
    {
        const HWND outer = modal;
        modal = window;
        presenter.SetModal(window, dismiss);
        SetCapture(window);
        while (!done() && !closeRequested && IsWindow(window)) Step(20);
        // Released only if this window still holds it, so that a capture taken by other code
        // meanwhile is left alone.
        if (GetCapture() == window) ReleaseCapture();
        modal = outer;
        presenter.SetModal(outer, false);
    }

    ModalLoop Loop()
    {
        return [this](HWND w, bool dismiss, const std::function<bool()>& done) { Modal(w, dismiss, done); };
    }

    FrameSetter Frames()
    {
        return [this](HWND w, const WindowFrame& f) { SetFrame(w, f); };
    }

    void InstallHandlers()
    {
        winlite::SetWakeListener([this] { presenter.Wake(); });
        winlite::SetPaintListener([this](HWND top) {
            pendingPublish = true;
            Publish(top, false);
        });
        // A window repainted at once (a progress window during long work) is shown at once: its
        // last paints may have come too soon after another to be handed over.
        winlite::SetUpdateListener([this](HWND top) { Publish(top, true); });
        winlite::SetModalHandlers(
            [this](HWND owner, const std::string& caption, const std::string& text, UINT type) {
                return AskMessageBox(owner, caption, text, type, Loop(), Frames());
            },
            [this](const std::vector<winlite::MenuEntry>& entries, POINT screen, HWND) -> UINT {
                std::vector<MenuChoice> choices;
                for (const winlite::MenuEntry& e : entries) choices.push_back(MenuChoice{e.text, e.separator, e.enabled});
                const int index = AskMenu(choices, screen, 0, Loop(), Frames());
                return index < 0 ? 0 : entries[static_cast<size_t>(index)].id;
            });
        host::adm::SetPopupListChooser([this](HWND popup, const std::vector<std::string>& texts, int chosen) {
            RECT r{};
            GetWindowRect(popup, &r);
            std::vector<MenuChoice> choices;
            for (size_t i = 0; i < texts.size(); ++i) {
                choices.push_back(MenuChoice{texts[i], false, true, static_cast<int>(i) == chosen});
            }
            return AskMenu(choices, POINT{r.left, r.bottom}, r.right - r.left, Loop(), Frames(),
                           host::adm::PopupListFont(popup));
        });
    }

    void RemoveHandlers()
    {
        host::adm::SetPopupListChooser({});
        winlite::SetModalHandlers({}, {});
        winlite::SetWakeListener({});
        winlite::SetPaintListener({});
        winlite::SetUpdateListener({});
    }

    void RequireOpen(std::string_view command)
    {
        if (closeRequested) throw ScriptError(std::string(command) + ": the host window was closed");
    }
};

LiveSession::LiveSession(LiveSetup setup) : impl_(std::make_unique<Impl>())
{
    impl_->setup = std::move(setup);
}

LiveSession::~LiveSession()
{
    // The order matters: the host window goes while the handlers still work, and the handlers go
    // before the presenter they call is stopped.
    impl_->hostWindow.reset();
    impl_->RemoveHandlers();
    impl_->presenter.Stop();
    if (gSession == impl_.get()) gSession = nullptr;
}

bool LiveSession::Open(std::string& error)
{
    // Handlers are installed only once the presenter runs, so a failed Open leaves winlite as it
    // was.
    if (!impl_->presenter.Start([this](HWND hwnd, WindowFrame& frame) { return impl_->FrameOf(hwnd, frame); }, error)) {
        return false;
    }
    // From here a person answers, also what the plug-ins show while they load.
    impl_->InstallHandlers();
    return true;
}

RunStatus LiveSession::Run(const CommandTable& table, ScriptContext& context, std::span<const ScriptCommand> commands,
                           const std::function<void(const std::string&)>& report)
{
    Impl& s = *impl_;
    gSession = &s;
    s.table = &table;
    s.context = &context;
    s.hostWindow = std::make_unique<HostWindow>(context, s.setup, [&s] { s.closeRequested = true; });
    s.hostWindow->SetClipboard(DesktopClipboard(s.presenter));
    s.Step(0);
    RunStatus status = RunCommands(table, context, commands, report);
    if (status != RunStatus::Error) {
        while (!s.closeRequested && !context.plugins.quit()) s.Step(30);
    }
    s.hostWindow.reset();
    s.Step(0);
    s.context = nullptr;
    return status;
}

// ---- Commands ------------------------------------------------------------------------------------

namespace {

LiveSession::Impl& Session(std::string_view command)
{
    // Both tests are needed: gSession stays set from Run until the destructor, while context is
    // null again once Run has returned.
    if (!gSession || !gSession->context) throw ScriptError(std::string(command) + ": only in a live session (--live)");
    return *gSession;
}

Outcome LiveWait(ScriptContext&, const Args& args)
{
    LiveSession::Impl& s = Session("wait");
    const int64_t ms = args.Integer(0, "the time", 0, 3600000);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    do {
        s.RequireOpen("wait");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Short steps let RequireOpen notice a closed window soon. An undisturbed wait of 50 ms
        // steps by about 20, 20 and 10. The lower bound catches a deadline that has just passed,
        // and "wait 0" still takes one step, which delivers queued input.
        s.Step(static_cast<int>(std::clamp<int64_t>(left, 0, 20)));
    } while (Clock::now() < end);
    return Outcome::Ok();
}

// wait-until MS COMMAND ARGS...: runs the command until it holds, taking live input in between.
Outcome LiveWaitUntil(ScriptContext& context, const Args& args)
{
    LiveSession::Impl& s = Session("wait-until");
    // The function is the pause between two tries of the command: it takes live input, and throws
    // once the host window is closed.
    return WaitUntil(*s.table, context, args, [&s](int ms) {
        s.RequireOpen("wait-until");
        s.Step(ms);
    });
}

Outcome ExpectStatus(ScriptContext&, const Args& args)
{
    LiveSession::Impl& s = Session("expect-status");
    const std::string status = s.hostWindow ? s.hostWindow->Status() : "";
    // Finds the text anywhere in the status and looks only once; within wait-until the look is
    // repeated until it succeeds.
    if (status.find(args.Text(0)) != std::string::npos) return Outcome::Ok();
    return Outcome::Failed("expect-status: the host window's status is \"" + winlite::EscapeTranscriptText(status) +
                           "\", without \"" + winlite::EscapeTranscriptText(args.Text(0)) + "\"");
}

}  // namespace

void AddLiveCommands(CommandTable& table)
{
    table.Add({"wait", "wait MS", 1, 1, LiveWait});
    table.Add({"wait-until", "wait-until MS COMMAND ARGUMENT...", 2, 64, LiveWaitUntil});
    table.Add({"expect-status", "expect-status \"TEXT\"", 1, 1, ExpectStatus});
}

}  // namespace tactline::live
