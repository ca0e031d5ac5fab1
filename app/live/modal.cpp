/*
 * Puts a question to the person in a message box or a menu and returns the answer once the
 * session's modal loop ends. The state of each question is a local of the asking function, and the
 * window reaches it through GWL_USERDATA. The window procedures only record the answer there; the
 * loop's condition reads it, and the asking function then destroys the window. The order matters:
 * create, attach the state, measure and lay out, set the frame, show, loop, detach, destroy.
 */
#include "app/live/modal.h"

#include <algorithm>

#include "app/live/look.h"

namespace tactline::live {

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMenuRow = 18;
constexpr int kMenuSeparator = 7;

// ---- Message boxes -------------------------------------------------------------------------------

struct Box {
    std::string text;
    std::vector<std::pair<int, std::string>> buttons;  // answer, label; the first is the default
    // Parallel to buttons; painting and hit-testing index both with the same number, so it must be
    // filled before the window is shown.
    std::vector<RECT> buttonRects;
    RECT textRect{};
    // 0 means unanswered and keeps the loop running.
    int answer = 0;
};

// Null before AskMessageBox attaches the box and after it detaches it; BoxProc then leaves
// messages to the default procedure.
Box* BoxOf(HWND hwnd) { return reinterpret_cast<Box*>(GetWindowLongA(hwnd, GWL_USERDATA)); }

// Cancel where there is one, else the only button's answer. A Yes/No box gets 0, which callers
// store as "still unanswered", so Escape and closing leave it open.
int CloseAnswer(const Box& box)
{
    for (const auto& [answer, label] : box.buttons) {
        if (answer == IDCANCEL) return IDCANCEL;
    }
    return box.buttons.size() == 1 ? box.buttons.front().first : 0;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Box* box = BoxOf(hwnd);
    if (!box) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (HDC dc = BeginPaint(hwnd, &ps)) {
                RECT client{};
                GetClientRect(hwnd, &client);
                Fill(dc, client, kFace);
                DrawLabel(dc, box->textRect, box->text, kBlack, DT_WORDBREAK);
                for (size_t i = 0; i < box->buttons.size(); ++i) {
                    DrawButton(dc, box->buttonRects[i], box->buttons[i].second, true);
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONUP: {
            const POINT p = PointOf(lParam);
            for (size_t i = 0; i < box->buttons.size(); ++i) {
                if (Inside(box->buttonRects[i], p.x, p.y)) box->answer = box->buttons[i].first;
            }
            return 0;
        }
        case WM_KEYDOWN:
            // front() needs at least one button, which each case in AskMessageBox provides.
            if (wParam == VK_RETURN || wParam == VK_SPACE) box->answer = box->buttons.front().first;
            if (wParam == VK_ESCAPE) box->answer = CloseAnswer(*box);
            return 0;
        case WM_CLOSE:
            // Not passed on to the default procedure, which would destroy the window while
            // AskMessageBox still uses it.
            box->answer = CloseAnswer(*box);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---- Menus ---------------------------------------------------------------------------------------

struct MenuState {
    std::vector<MenuChoice> entries;
    std::vector<RECT> rows;
    // The lit row, or -1 for none; the mouse can also set it to a separator or a disabled entry.
    int hover = -1;
    // Stays -1 when the menu is dismissed, and AskMenu returns it as it is.
    int chosen = -1;
    bool done = false;
    HFONT font = nullptr;  // the live font when none
};

MenuState* MenuOf(HWND hwnd) { return reinterpret_cast<MenuState*>(GetWindowLongA(hwnd, GWL_USERDATA)); }

// Accepts any index, -1 included, so results of RowAt and the hover can be passed unchecked.
bool Choosable(const MenuState& m, int i)
{
    return i >= 0 && static_cast<size_t>(i) < m.entries.size() && !m.entries[i].separator && m.entries[i].enabled;
}

int RowAt(const MenuState& m, POINT p)
{
    for (size_t i = 0; i < m.rows.size(); ++i) {
        if (Inside(m.rows[i], p.x, p.y)) return static_cast<int>(i);
    }
    return -1;
}

// Moves the highlight to the next choosable entry, wrapping at both ends. Adding count keeps the
// remainder from going negative: with 3 entries, up from 0 gives (0 - 1 + 3) % 3 = 2. The search
// stops after count tries, and if nothing is choosable the hover stays put.
void StepHover(HWND hwnd, MenuState& m, int direction)
{
    const int count = static_cast<int>(m.entries.size());
    int at = m.hover;
    for (int tries = 0; tries < count; ++tries) {
        at = (at + direction + count) % count;
        if (Choosable(m, at)) break;
    }
    if (Choosable(m, at)) m.hover = at;
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MenuState* m = MenuOf(hwnd);
    if (!m) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (HDC dc = BeginPaint(hwnd, &ps)) {
                RECT client{};
                GetClientRect(hwnd, &client);
                Fill(dc, client, kWhite);
                Frame(dc, client, kBlack);
                for (size_t i = 0; i < m->entries.size(); ++i) {
                    const RECT& r = m->rows[i];
                    const MenuChoice& e = m->entries[i];
                    if (e.separator) {
                        // A line one pixel high in the middle of the row: for a row from 20 to 27
                        // it covers 23 to 24.
                        Fill(dc, RECT{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1}, kShadow);
                        continue;
                    }
                    const bool lit = static_cast<int>(i) == m->hover && e.enabled;
                    if (lit) Fill(dc, r, kSelection);
                    const COLORREF colour = !e.enabled ? kShadow : lit ? kWhite : kBlack;
                    if (e.checked) DrawLabel(dc, RECT{r.left + 4, r.top, r.left + 16, r.bottom}, "\xB7", colour, DT_SINGLELINE | DT_VCENTER, m->font);
                    DrawLabel(dc, RECT{r.left + 16, r.top, r.right - 4, r.bottom}, e.text, colour, DT_SINGLELINE | DT_VCENTER, m->font);
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const int row = RowAt(*m, PointOf(lParam));
            // Repaints only when the pointer enters another row, not on each movement.
            if (row != m->hover) {
                m->hover = row;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            const POINT p = PointOf(lParam);
            RECT client{};
            GetClientRect(hwnd, &client);
            const int row = RowAt(*m, p);
            // A release on a separator, a disabled entry or the border chooses nothing and leaves
            // the menu open.
            if (Choosable(*m, row)) {
                m->chosen = row;
                m->done = true;
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            // The menu holds the mouse: a press outside it dismisses it.
            RECT client{};
            GetClientRect(hwnd, &client);
            const POINT p = PointOf(lParam);
            if (!Inside(client, p.x, p.y)) m->done = true;
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_DOWN) StepHover(hwnd, *m, 1);
            if (wParam == VK_UP) StepHover(hwnd, *m, -1);
            if (wParam == VK_RETURN && Choosable(*m, m->hover)) {
                m->chosen = m->hover;
                m->done = true;
            }
            if (wParam == VK_ESCAPE) m->done = true;
            return 0;
        case WM_CLOSE:
            m->done = true;
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterOnce(const char* name, WNDPROC proc)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);  // fails harmlessly when the class exists
}

}  // namespace

int AskMessageBox(HWND owner, const std::string& caption, const std::string& text, UINT type, const ModalLoop& loop,
                  const FrameSetter& frames)
{
    RegisterOnce("Tactline Live Box", BoxProc);
    Box box;
    box.text = text;
    // The low four bits hold the button kind; icon and other flags are ignored, and a kind not
    // listed gets a lone OK.
    switch (type & 0x0F) {
        case MB_OKCANCEL: box.buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
        case MB_YESNO: box.buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
        case MB_YESNOCANCEL: box.buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
        default: box.buttons = {{IDOK, "OK"}}; break;
    }
    HWND hwnd = CreateWindowExA(0, "Tactline Live Box", caption.c_str(), WS_POPUP, 0, 0, 360, 120, nullptr,
                                nullptr, nullptr, nullptr);
    // Without a window nobody can be asked, so the default button's answer is returned.
    if (!hwnd) return box.buttons.front().first;
    SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&box));

    const SIZE textSize = MeasureText(hwnd, text, 320);
    const int buttonsWidth = static_cast<int>(box.buttons.size()) * (kButtonWidth + 8);
    const int width = std::max<int>(std::max<int>(textSize.cx + 32, buttonsWidth + 24), 200);
    const int height = textSize.cy + 24 + kButtonHeight + 20;
    box.textRect = RECT{16, 16, width - 16, 16 + textSize.cy};
    // Right-aligns the buttons with a 12-pixel margin. Two buttons take 2 * 83 = 166, so in a box
    // 200 wide x starts at 30 and they span 30 to 105 and 113 to 188.
    int x = width - 12 - buttonsWidth + 8;
    for (size_t i = 0; i < box.buttons.size(); ++i, x += kButtonWidth + 8) {
        box.buttonRects.push_back(RECT{x, height - 12 - kButtonHeight, x + kButtonWidth, height - 12});
    }
    RECT around{0, 0, 640, 480};
    if (owner && IsWindow(owner)) GetWindowRect(owner, &around);
    // Centred on the owner, but not past the screen's left or top edge: a 200-wide box over an
    // owner spanning 0 to 100 would start at -50 and is put at 0.
    const int left = std::max<int>(0, (around.left + around.right - width) / 2);
    const int top = std::max<int>(0, (around.top + around.bottom - height) / 2);
    SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Must come before showing, because the presenter asks for the frame when it creates the
    // desktop window.
    frames(hwnd, WindowFrame{});
    ShowWindow(hwnd, SW_SHOW);
    loop(hwnd, false, [&] { return box.answer != 0; });
    // The loop can return unanswered when the host window closes. The close answer then serves, or
    // the first button's where there is none, so the result is never 0.
    const int answer = box.answer != 0 ? box.answer : CloseAnswer(box) != 0 ? CloseAnswer(box) : box.buttons.front().first;
    // Detached first, so that messages sent during destruction do not touch the box.
    SetWindowLongA(hwnd, GWL_USERDATA, 0);
    DestroyWindow(hwnd);
    return answer;
}

int AskMenu(const std::vector<MenuChoice>& entries, POINT screen, int minWidth, const ModalLoop& loop,
            const FrameSetter& frames, HFONT font)
{
    if (entries.empty()) return -1;
    RegisterOnce("Tactline Live Menu", MenuProc);
    MenuState menu;
    menu.entries = entries;
    menu.font = font;
    HWND hwnd = CreateWindowExA(0, "Tactline Live Menu", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd) return -1;
    SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&menu));
    int width = minWidth;
    // The 28 pixels cover the borders, the 16-pixel column for the check mark and the right
    // margin.
    for (const MenuChoice& e : entries) width = std::max<int>(width, MeasureText(hwnd, e.text, 1000, font).cx + 28);
    int y = 2;
    for (const MenuChoice& e : entries) {
        const int h = e.separator ? kMenuSeparator : kMenuRow;
        // Rows stack from y = 2: entry, separator, entry have tops 2, 20 and 27 and end at 45,
        // which makes the window 47 high.
        menu.rows.push_back(RECT{2, y, width - 2, y + h});
        y += h;
    }
    SetWindowPos(hwnd, nullptr, screen.x, screen.y, width, y + 2, SWP_NOZORDER | SWP_NOACTIVATE);
    WindowFrame frame;
    // Makes the presenter show it borderless and above other windows.
    frame.popup = true;
    frames(hwnd, frame);
    ShowWindow(hwnd, SW_SHOW);
    // Unlike a message box, a menu is also dismissed by a press on another window.
    loop(hwnd, true, [&] { return menu.done; });
    SetWindowLongA(hwnd, GWL_USERDATA, 0);
    DestroyWindow(hwnd);
    return menu.chosen;
}

}  // namespace tactline::live
