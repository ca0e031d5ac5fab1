/*
 * Runs the window from cached lists: BuildRows flattens the project into rows, BuildButtons works
 * out the buttons and their states, and Paint draws from those lists without touching the project.
 * The window procedure reaches the State through the window's user data; a left press is
 * remembered, and a release on the same target goes through Click to Choose or Press. The owner
 * calls Refresh to bring in changes made outside the window. Project access takes the host's lock
 * for that step only, and unsaved changes are found by comparing the project with a stored copy.
 */
#include "app/live/host_window.h"

#include <algorithm>
#include <optional>
#include <span>

#include "app/live/look.h"
#include "host/project/keyframe_export.h"
#include "host/project/keyframe_import.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "winlite/winlite.h"

namespace tactline::live {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 340;
constexpr int kRow = 16;
const RECT kList{8, 8, 300, 258};
const RECT kField{44, 266, 472, 286};

enum class Action { Command, Save, SaveAs, Export, Copy, Paste };

// One button of the right-hand column. BuildButtons makes the whole set anew each time; `command`
// counts only for Action::Command and stays 0 for the others.
struct Button {
    std::string text;
    Action action = Action::Command;
    AEGP_Command command = 0;
    bool enabled = false;
    RECT rect{};
};

// One line of the list, holding what Choose needs to select it without looking at the project
// again.
struct Row {
    enum class Kind { Comp, Layer, Stream } kind = Kind::Comp;
    host::ItemId comp = 0;
    // The layer's index in a Layer row, but in a Stream row the stream's position among the listed
    // streams of the chosen layer; Choose and Paint read it according to `kind`.
    size_t layer = 0;
    // Filled only in Stream rows; ChosenRequest passes it on to export, copy and paste.
    host::StreamAddress stream;
    std::string text;
};

std::string Quoted(const std::string& text) { return "\"" + winlite::EscapeTranscriptText(text) + "\""; }

}  // namespace

struct HostWindow::State {
    ScriptContext& context;
    // A copy of the caller's setup, because SaveTo replaces its project path after a successful
    // save.
    LiveSetup setup;
    std::function<void()> closed;
    HWND hwnd = nullptr;
    std::vector<Button> buttons;
    std::vector<Row> rows;
    // The selection is nested: a stream is chosen only within a chosen layer, and a layer only
    // within a chosen composition. Choose keeps this by resetting the deeper levels.
    std::optional<host::ItemId> comp;
    std::optional<size_t> layer;
    std::optional<size_t> stream;  // index into the chosen layer's streams
    // Index of the first row shown, counted in rows and not in pixels.
    int scroll = 0;
    // The text of the File field, used as the target by Save As and Export Keyframes.
    std::string file;
    std::string status;
    // What the left button went down on; a release acts only on the same target, so a release
    // whose press was dropped (during a load) or began elsewhere does nothing.
    std::optional<int> pressed;
    // The project as last opened or saved: the project differs from it when it has unsaved changes.
    host::Project saved;
    bool modified = false;
    bool control = false;  // a Control key is held (for Ctrl+S)
    // Both functions are empty until SetClipboard is called, which keeps the Copy and Paste
    // buttons disabled until then.
    ClipboardAccess clipboard;

    State(ScriptContext& c, LiveSetup s, std::function<void()> onClose)
        : context(c), setup(std::move(s)), closed(std::move(onClose)) {}

    // False when the project failed to load. It disables the project buttons, makes Save refuse
    // and keeps CheckModified from reporting changes, so the file that could not be read is not
    // overwritten.
    bool ProjectUsable() const { return setup.projectError.empty(); }

    // Lists the project as an opened tree: every composition, the layers of the chosen one only,
    // and the streams of the chosen layer only. Indentation in the text shows the depth. Choose
    // has to set the selection before calling this, since the selection decides which branches are
    // open.
    void BuildRows()
    {
        rows.clear();
        auto lock = context.host.Lock();
        const host::Project& project = context.host.project();
        for (const host::Item& item : project.items) {
            const host::Composition* c = item.AsComposition();
            if (!c) continue;
            rows.push_back(Row{Row::Kind::Comp, item.id, 0, {}, item.name});
            if (comp != item.id) continue;
            for (size_t l = 0; l < c->layers.size(); ++l) {
                const host::Layer& layer = c->layers[l];
                std::string name = layer.name;
                const host::Item* source = layer.source ? project.FindItem(*layer.source) : nullptr;
                // A layer without a name of its own is shown under the name of its source item.
                if (name.empty() && source) name = source->name;
                if (source && source->AsFootage() && context.host.IsMissing(*source->AsFootage())) {
                    name += "  (missing: " + source->AsFootage()->soundFile.filename().string() + ")";
                }
                // Layers are numbered from 1 on screen, while the row keeps the index from 0:
                // index 2 reads as "3".
                rows.push_back(Row{Row::Kind::Layer, item.id, l, {}, "    " + std::to_string(l + 1) + "  " + name});
                if (this->layer != l) continue;
                // The layer's own streams come first, then the effects' parameters in order.
                // Streams that cannot be described are left out, so a position in this list is not
                // an index into layer.streams.
                std::vector<std::pair<host::StreamAddress, std::string>> streams;
                for (const host::LayerStream& entry : layer.streams) {
                    const auto info = host::DescribeStream(project, *c, layer, host::LayerStreamRef{entry.id});
                    if (info) streams.emplace_back(host::LayerStreamRef{entry.id}, info->name);
                }
                for (size_t e = 0; e < layer.effects.size(); ++e) {
                    for (size_t p = 0; p < layer.effects[e].params.size(); ++p) {
                        const host::StreamAddress address = host::EffectParamRef{e, p};
                        const auto info = host::DescribeStream(project, *c, layer, address);
                        if (info) streams.emplace_back(address, layer.effects[e].name + "/" + info->name);
                    }
                }
                for (size_t s = 0; s < streams.size(); ++s) {
                    const host::Stream* values = host::FindStream(layer, streams[s].first);
                    const size_t count = values ? values->keyframes.size() : 0;
                    std::string text = "        " + streams[s].second;
                    // A count of 1 gives "  (1 keyframe)", 3 gives "  (3 keyframes)" and 0 adds
                    // nothing. ChosenName cuts the text at these two spaces and the bracket, so
                    // change both together.
                    if (count > 0) text += "  (" + std::to_string(count) + (count == 1 ? " keyframe)" : " keyframes)");
                    rows.push_back(Row{Row::Kind::Stream, item.id, s, streams[s].first, std::move(text)});
                }
            }
        }
    }

    // The buttons with their states; true when anything changed.
    bool BuildButtons()
    {
        std::vector<Button> now;
        // After a plug-in has asked to quit, the menu hooks are not run any more and the commands'
        // buttons disappear.
        if (!context.plugins.quit()) {
            // The hooks decide the enabled states, so they run before the states are read.
            context.host.UpdateMenus();
            for (const host::aegp::MenuCommandInfo& info : context.host.MenuCommands()) {
                if (!info.inserted) continue;
                now.push_back(Button{info.text, Action::Command, info.id, context.host.IsCommandEnabled(info.id)});
            }
        }
        // Save needs a file to go back to; Save As is the way to give a new project one.
        now.push_back(Button{"Save", Action::Save, 0, ProjectUsable() && setup.projectPath.has_value()});
        now.push_back(Button{"Save As\x85", Action::SaveAs, 0, ProjectUsable()});
        now.push_back(Button{"Export Keyframes\x85", Action::Export, 0, ProjectUsable() && stream.has_value()});
        now.push_back(Button{"Copy Keyframes", Action::Copy, 0, ProjectUsable() && stream.has_value() && clipboard.put});
        now.push_back(
            Button{"Paste Keyframes\x85", Action::Paste, 0, ProjectUsable() && stream.has_value() && clipboard.take});
        int y = 8;
        for (Button& b : now) {
            // Each button is 22 pixels high with a gap of 4: the first spans 8 to 30, the second
            // 34 to 56.
            b.rect = RECT{308, y, 472, y + 22};
            y += 26;
        }
        bool changed = now.size() != buttons.size();
        for (size_t i = 0; !changed && i < now.size(); ++i) {
            // Positions need no comparison, because they follow from the index alone. The new list
            // is stored even when nothing visible changed, so command ids stay current.
            changed = now[i].text != buttons[i].text || now[i].enabled != buttons[i].enabled;
        }
        buttons = std::move(now);
        return changed;
    }

    // The title: the host's name and the project's file, after a "*" while it has unsaved changes.
    void ShowTitle()
    {
        std::string title = std::string(modified ? "*" : "") + "Tactline Host";
        if (setup.projectPath) title += " - " + *setup.projectPath;
        SetWindowTextA(hwnd, title.c_str());
    }

    // Compares the project with what was last opened or saved, and marks the title when that
    // changes; true when the project has unsaved changes.
    bool CheckModified()
    {
        bool now = false;
        if (ProjectUsable()) {
            auto lock = context.host.Lock();
            // Compares contents, so a change that is later taken back removes the "*" again.
            now = !(context.host.project() == saved);
        }
        // The title is set only when the state flips, since Refresh comes here again and again.
        if (now != modified) {
            modified = now;
            ShowTitle();
        }
        return modified;
    }

    // Makes the project as it is now the one that later changes are measured against. The inner
    // block gives the lock back before CheckModified takes it for itself.
    void TakeSnapshot()
    {
        {
            auto lock = context.host.Lock();
            saved = context.host.project();
        }
        CheckModified();
    }

    // Says what plug-ins wrote through the keyframe suite since the last look, as the status.
    void ReportKeyframeWrites()
    {
        host::aegp::Host::KeyframeWrites writes;
        {
            auto lock = context.host.Lock();
            writes = context.host.TakeKeyframeWrites();
        }
        // Returning here leaves the status alone; otherwise every Refresh would wipe the last
        // message with "Wrote 0 keyframes".
        if (writes.keyframes == 0) return;
        SetStatus("Wrote " + std::to_string(writes.keyframes) + (writes.keyframes == 1 ? " keyframe" : " keyframes") +
                  " onto " + std::to_string(writes.streams) + (writes.streams == 1 ? " stream" : " streams"));
    }

    // Saves to `target` (the project's file, or the one typed in for Save As, which then becomes the
    // project's file); true when the project was saved.
    bool SaveTo(const std::string& target)
    {
        std::string error;
        bool done = false;
        {
            auto lock = context.host.Lock();
            done = host::SaveProject(context.host.project(), target, error, context.host.ProjectReadLimits());
        }
        SetStatus(done ? "Saved the project to " + Quoted(target) : "Not saved: " + error);
        if (done) {
            setup.projectPath = target;
            // Needed besides TakeSnapshot, which redraws the title only when the "*" changes: Save
            // As of an unchanged project still has to show the new file name.
            ShowTitle();
            TakeSnapshot();
        }
        return done;
    }

    // Saves to the project's file; without one, asks for a file through Save As.
    bool Save()
    {
        // False here and below also tells Close that nothing was saved, so the window stays open.
        if (!ProjectUsable()) return false;
        if (!setup.projectPath) {
            SetStatus("Type the file to save to in the File field, then press Save As\x85");
            return false;
        }
        return SaveTo(*setup.projectPath);
    }

    // Closing the window: with unsaved changes it asks first; Yes saves and closes (unless the
    // save fails), No closes without saving, Cancel keeps the window open.
    void Close()
    {
        // Compares afresh, because the last Refresh may be older than the latest change.
        if (CheckModified()) {
            const std::string name = setup.projectPath ? Quoted(*setup.projectPath) : std::string("the new project");
            const int answer = MessageBoxA(hwnd,
                                           ("Save the changes to " + name +
                                            " before closing?\n\nYes saves them, No discards them, Cancel goes back.")
                                               .c_str(),
                                           "Tactline Host", MB_YESNOCANCEL | MB_ICONWARNING);
            // After a failed save, Save has already put the reason in the status line, so only
            // Cancel sets a message of its own.
            if (answer == IDCANCEL || (answer == IDYES && !Save())) {
                if (answer == IDCANCEL) SetStatus("Not closed: the changes are still unsaved");
                return;
            }
        }
        // Only tells the owner; the window itself is destroyed by the HostWindow destructor.
        if (closed) closed();
    }

    // Replaces the message and asks for a repaint; the text appears when the next WM_PAINT is
    // handled.
    void SetStatus(std::string text)
    {
        status = std::move(text);
        InvalidateRect(hwnd, nullptr, FALSE);
    }

    void Paint(HDC dc)
    {
        Fill(dc, RECT{0, 0, kWidth, kHeight}, kFace);
        Fill(dc, kList, kWhite);
        Frame(dc, kList, kShadow);
        // Whole rows that fit: (258 - 8 - 4) / 16 = 15. The wheel handler uses the same formula
        // for its scroll limit.
        const int visible = (kList.bottom - kList.top - 4) / kRow;
        for (int i = 0; i < visible && scroll + i < static_cast<int>(rows.size()); ++i) {
            const Row& row = rows[static_cast<size_t>(scroll + i)];
            const RECT r{kList.left + 2, kList.top + 2 + i * kRow, kList.right - 2, kList.top + 2 + (i + 1) * kRow};
            // Only the deepest chosen level is highlighted. Comparing bare indexes is enough for
            // layers and streams, because rows exist only for those of the chosen composition and
            // layer.
            const bool chosen = (row.kind == Row::Kind::Comp && comp == row.comp && !layer) ||
                                (row.kind == Row::Kind::Layer && layer == row.layer && !stream) ||
                                (row.kind == Row::Kind::Stream && stream == row.layer);
            if (chosen) Fill(dc, r, kSelection);
            DrawLabel(dc, RECT{r.left + 4, r.top, r.right, r.bottom}, row.text, chosen ? kWhite : kBlack,
                      DT_SINGLELINE | DT_VCENTER);
        }
        for (const Button& b : buttons) DrawButton(dc, b.rect, b.text, b.enabled);
        DrawLabel(dc, RECT{8, kField.top, kField.left, kField.bottom}, "File:", kBlack, DT_SINGLELINE | DT_VCENTER);
        Fill(dc, kField, kWhite);
        Frame(dc, kField, kShadow);
        // The bar stands for the caret, which is always at the end because typing only appends.
        DrawLabel(dc, RECT{kField.left + 4, kField.top, kField.right - 4, kField.bottom}, file + "|", kBlack,
                  DT_SINGLELINE | DT_VCENTER);
        DrawLabel(dc, RECT{8, 294, kWidth - 8, kHeight - 4}, status, kBlack, DT_WORDBREAK);
    }

    // What a press or a release at the point is on: a row of the list (its index), a button
    // (-2 - its index), or nothing (-1).
    int TargetAt(POINT p) const
    {
        if (Inside(kList, p.x, p.y)) {
            // With scroll at 3, a point at y = 45 gives 3 + (45 - 8 - 2) / 16 = 5. As scroll is
            // part of the index, turning the wheel between press and release changes the target
            // and the click is dropped.
            const int index = scroll + (p.y - kList.top - 2) / kRow;
            return index >= 0 && index < static_cast<int>(rows.size()) ? index : -1;
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The third button, i = 2, gives -4. Disabled buttons count as targets too; Click is
            // what ignores them.
            if (Inside(buttons[i].rect, p.x, p.y)) return -2 - static_cast<int>(i);
        }
        return -1;
    }

    // Acts on the release of the left button, once the window procedure has found that the press
    // was on the same target.
    void Click(POINT p)
    {
        if (Inside(kList, p.x, p.y)) {
            const int index = scroll + (p.y - kList.top - 2) / kRow;
            if (index >= 0 && index < static_cast<int>(rows.size())) Choose(rows[static_cast<size_t>(index)]);
            return;
        }
        for (const Button& b : buttons) {
            if (Inside(b.rect, p.x, p.y) && b.enabled) {
                // A copy, because running the button can rebuild `buttons` and leave a reference
                // into it dangling.
                const Button pressed = b;
                Press(pressed);
                return;
            }
        }
    }

    // Selects the row and opens its branch. `row` refers into `rows`, so everything needed from it
    // has to be read before BuildRows clears that list.
    void Choose(const Row& row)
    {
        switch (row.kind) {
            case Row::Kind::Comp:
                comp = row.comp;
                layer.reset();
                stream.reset();
                break;
            case Row::Kind::Layer:
                layer = row.layer;
                stream.reset();
                break;
            case Row::Kind::Stream:
                stream = row.layer;
                break;
        }
        BuildRows();
        // Export, Copy and Paste are enabled only while a stream is chosen, so their states follow
        // the selection.
        BuildButtons();
        InvalidateRect(hwnd, nullptr, FALSE);
    }

    // Carries out a button's action. Paths that return early have left the project as it was; the
    // others end by working out the button states again.
    void Press(const Button& b)
    {
        std::string error;
        switch (b.action) {
            case Action::Command:
                // The button's state may date from an earlier Refresh, so the hooks are asked
                // again right before the command is sent.
                context.host.UpdateMenus();
                if (context.host.IsCommandEnabled(b.command)) context.host.DispatchCommand(b.command);
                break;
            case Action::Save:
                Save();
                break;
            case Action::SaveAs:
                if (file.empty()) {
                    SetStatus("Type the file to save to in the File field, then press Save As\x85");
                    return;
                }
                SaveTo(file);
                break;
            case Action::Export: {
                if (file.empty()) {
                    SetStatus("Type the file to export to in the File field, then press Export Keyframes\x85");
                    return;
                }
                const std::optional<host::KeyframeExportRequest> request = ChosenRequest();
                if (!request) return;
                bool exported = false;
                {
                    auto lock = context.host.Lock();
                    // The export takes a span of requests; this passes the single one as a span of
                    // length 1.
                    exported = host::ExportKeyframes(context.host.project(), std::span(&*request, 1), file, error);
                }
                SetStatus(exported ? "Exported the keyframes to " + Quoted(file) : "Not exported: " + error);
                break;
            }
            case Action::Copy:
                CopyKeyframes();
                break;
            case Action::Paste:
                PasteKeyframes();
                break;
        }
        BuildButtons();
        InvalidateRect(hwnd, nullptr, FALSE);
    }

    // The chosen stream as an export names it.
    std::optional<host::KeyframeExportRequest> ChosenRequest() const
    {
        // Takes the address from the rows, so that the chosen position is read against the same
        // listing it was picked from. Without a matching row there is no request, and the callers
        // do nothing.
        for (const Row& row : rows) {
            if (row.kind == Row::Kind::Stream && stream == row.layer && comp && layer) {
                return host::KeyframeExportRequest{*comp, *layer, row.stream};
            }
        }
        return std::nullopt;
    }

    // The chosen stream's name as its row shows it, for the status line.
    std::string ChosenName() const
    {
        for (const Row& row : rows) {
            if (row.kind == Row::Kind::Stream && stream == row.layer) {
                // Turns "        Name  (3 keyframes)" into "Name". Without a count, find gives
                // npos and the whole rest is kept.
                const std::string text = row.text.substr(row.text.find_first_not_of(' '));
                return text.substr(0, text.find("  ("));
            }
        }
        return {};
    }

    // "Copy Keyframes": the chosen stream's keyframe text onto the desktop clipboard.
    void CopyKeyframes()
    {
        const std::optional<host::KeyframeExportRequest> request = ChosenRequest();
        if (!request) return;
        std::string text;
        std::string error;
        bool formatted = false;
        {
            auto lock = context.host.Lock();
            formatted = host::FormatKeyframeData(context.host.project(), *request, text, error);
        }
        // Called after the lock is released, since `put` waits for work on the presenter's thread.
        // A failure in either step leaves its message in `error`.
        if (formatted && clipboard.put(text, error)) {
            SetStatus("Copied the keyframes of " + Quoted(ChosenName()) + " to the clipboard");
        } else {
            SetStatus("Not copied: " + error);
        }
    }

    // "Paste Keyframes...": the clipboard's keyframe text onto the chosen stream, as import-keyframes
    // pastes it.
    void PasteKeyframes()
    {
        const std::optional<host::KeyframeExportRequest> request = ChosenRequest();
        if (!request) return;
        std::string text;
        std::string error;
        host::KeyframeText parsed;
        // The steps stop at the first failure, so `error` holds that step's message and the
        // project is not touched unless the text was read and parsed.
        bool pasted = clipboard.take(text, error) && host::ParseKeyframeText(text, "the clipboard", parsed, error);
        if (pasted) {
            auto lock = context.host.Lock();
            pasted = host::PasteKeyframeText(context.host.project(), parsed, std::span(&*request, 1), error);
        }
        if (pasted) {
            // Brings the keyframe count in the stream's row up to date at once.
            BuildRows();
            SetStatus("Pasted the keyframes onto " + Quoted(ChosenName()));
        } else {
            SetStatus("Not pasted: " + error);
        }
    }

    // Edits the File field at its end: a backspace removes the last byte, and other control
    // characters are ignored.
    void Type(char c)
    {
        if (c == '\b') {
            if (!file.empty()) file.pop_back();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            file += c;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
    }
};

namespace {

// Null before the constructor has stored the pointer and after the destructor has cleared it.
HostWindow::State* StateOf(HWND hwnd) { return reinterpret_cast<HostWindow::State*>(GetWindowLongA(hwnd, GWL_USERDATA)); }

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HostWindow::State* s = StateOf(hwnd);
    // Messages sent while the window is being created or destroyed arrive without a State and get
    // the default handling.
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (HDC dc = BeginPaint(hwnd, &ps)) s->Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            s->pressed = s->TargetAt(PointOf(lParam));
            return 0;
        case WM_LBUTTONUP: {
            const POINT p = PointOf(lParam);
            // Checked before Click runs, because a click can change the rows and buttons that
            // TargetAt looks at.
            const bool same = s->pressed && *s->pressed == s->TargetAt(p);
            // Cleared whether or not the targets match, so one press can serve one release at
            // most.
            s->pressed.reset();
            if (same) s->Click(p);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // The cast keeps the sign of the wheel's turn. A value of -240 is -2 notches and moves
            // the list 6 rows down; with 40 rows and 15 visible, scroll stops at 25.
            const int notches = static_cast<int16_t>(HIWORD(wParam)) / 120;
            const int visible = (kList.bottom - kList.top - 4) / kRow;
            s->scroll = std::clamp(s->scroll - notches * 3, 0, std::max(0, static_cast<int>(s->rows.size()) - visible));
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_CHAR:
            s->Type(static_cast<char>(wParam));
            return 0;
        case WM_KEYDOWN:
            // The state of Control is tracked from its own key messages, as the message for S does
            // not carry it.
            if (wParam == VK_CONTROL) s->control = true;
            if (wParam == VK_BACK) s->Type('\b');
            if (wParam == 'S' && s->control) {
                s->Save();
                s->BuildButtons();
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_CONTROL) s->control = false;
            return 0;
        case WM_CLOSE:
            // Not passed on to DefWindowProcA, which would destroy the window at once and leave no
            // room for the question or for Cancel.
            s->Close();
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Creates the window and fills it for the first time. If creation fails, hwnd stays null, and
// Refresh and the destructor check for that.
HostWindow::HostWindow(ScriptContext& context, const LiveSetup& setup, std::function<void()> closed)
    : state_(std::make_unique<State>(context, setup, std::move(closed)))
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostWindowProc;
    wc.lpszClassName = "Tactline Host Window";
    RegisterClassA(&wc);
    std::string title = "Tactline Host";
    if (setup.projectPath) title += " - " + *setup.projectPath;
    state_->hwnd = CreateWindowExA(0, "Tactline Host Window", title.c_str(), 0, 760, 32, kWidth, kHeight, nullptr,
                                   nullptr, nullptr, nullptr);
    if (!state_->hwnd) return;
    // Set before the window is shown, so that its first paint already finds the State.
    SetWindowLongA(state_->hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
    if (!setup.projectError.empty()) {
        state_->status = "The project did not load, so nothing will be saved: " + setup.projectError;
    } else if (setup.projectPath) {
        state_->status = "Opened " + Quoted(*setup.projectPath);
    } else {
        state_->status = "No project: an empty one";
    }
    state_->BuildRows();
    state_->BuildButtons();
    // Taken last, so whatever changed the project before this point, the menu hooks run by
    // BuildButtons included, does not count as unsaved.
    state_->TakeSnapshot();
    ShowWindow(state_->hwnd, SW_SHOW);
}

HostWindow::~HostWindow()
{
    if (state_->hwnd) {
        // Cleared first, so that messages sent during DestroyWindow do not reach a State that is
        // about to go.
        SetWindowLongA(state_->hwnd, GWL_USERDATA, 0);
        DestroyWindow(state_->hwnd);
    }
}

HWND HostWindow::hwnd() const { return state_->hwnd; }

void HostWindow::SetClipboard(ClipboardAccess clipboard)
{
    state_->clipboard = std::move(clipboard);
    // The Copy and Paste states depend on the clipboard functions, so they are worked out again
    // here.
    state_->BuildButtons();
    if (state_->hwnd) InvalidateRect(state_->hwnd, nullptr, FALSE);
}

void HostWindow::Refresh()
{
    if (!state_->hwnd) return;
    // The list follows what plug-ins and script commands change: layers, names, keyframes.
    std::vector<std::string> before;
    // The old texts are enough to notice a change, since names, layer numbers and keyframe counts
    // are all part of them.
    for (const auto& row : state_->rows) before.push_back(row.text);
    state_->BuildRows();
    bool changed = before.size() != state_->rows.size();
    for (size_t i = 0; !changed && i < before.size(); ++i) changed = before[i] != state_->rows[i].text;
    // BuildButtons stands first so that it always runs; after `changed ||` it would be skipped
    // whenever a row had changed.
    if (state_->BuildButtons() || changed) InvalidateRect(state_->hwnd, nullptr, FALSE);
    state_->ReportKeyframeWrites();
    state_->CheckModified();
}

std::string HostWindow::Status() const { return state_->status; }

void HostWindow::SetStatus(std::string text) { state_->SetStatus(std::move(text)); }

}  // namespace tactline::live
