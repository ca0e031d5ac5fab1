// Driving the dialog toolkit as a person would, for tests and the host's script runner: finding
// dialogs and items, describing them, and mouse, key and popup input sent as plain window messages
// to the item windows (so that window procedures a plug-in placed in front of an item's see them
// first). Everything here runs on the user-interface thread.
//
// Input refuses what a person could not do: an item that is hidden, disabled, or in a hidden dialog
// gets no message, and the Outcome says why.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/adm.h"
#include "host/platform/platform.h"

namespace host::adm {

struct Outcome {
    bool ok = true;
    std::string error;  // what could not be done, naming the item

    explicit operator bool() const { return ok; }
    static Outcome Ok() { return {}; }
    static Outcome Fail(std::string message) { return Outcome{false, std::move(message)}; }
};

// ---- Finding -------------------------------------------------------------------------------------

// Every live dialog, in creation order.
std::vector<ADMDialogRef> Dialogs();

struct DialogLookup {
    ADMDialogRef dialog = nullptr;
    std::string error;  // set when no dialog, or more than one, has that title
};
// By the dialog's title (its window text), then by the name it was created with.
DialogLookup FindDialog(std::string_view title);

struct ItemLookup {
    ADMItemRef item = nullptr;
    std::string error;
};
// By item id, optionally of one kind ("ADM Spin Edit Type"); when several match, a visible one is
// taken if it is the only visible one, otherwise the lookup fails naming the candidates.
ItemLookup FindItem(ADMDialogRef dialog, ADMInt32 id, std::string_view kind = {});
// By the item's text, which must name one item (or one visible item) of the dialog.
ItemLookup FindItemByText(ADMDialogRef dialog, std::string_view text);

// ---- Describing ----------------------------------------------------------------------------------

struct EntryState {
    std::string text;
    ADMInt32 id = 0;
    bool chosen = false;
};

struct TreeEntryState {
    std::string text;
    ADMInt32 id = 0;
    bool selected = false;
    bool expanded = false;
    bool enabled = true;
    bool hasChildList = false;
    std::vector<TreeEntryState> children;
};

struct ItemState {
    ADMItemRef ref = nullptr;
    ADMInt32 id = 0;
    std::string kind;  // the toolkit's kind name
    std::string text;  // a spin edit's shows its value
    ADMRect bounds{};  // dialog coordinates
    bool visible = true;
    bool enabled = true;
    bool focused = false;
    bool on = false;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    ADMInt32 units = 0;
    ADMInt32 justify = 0;
    ADMInt32 font = 0;
    ADMInt32 style = 0;
    std::string tip;
    bool tipEnabled = true;
    std::vector<EntryState> entries;     // popups
    std::vector<TreeEntryState> tree;    // hierarchy lists: the top level
    bool drawProc = false;               // the plug-in draws the item
    bool trackProc = false;              // the plug-in tracks the item
    bool windowProcReplaced = false;     // a window procedure sits in front of the item's
};

struct DialogState {
    ADMDialogRef ref = nullptr;
    std::string name;
    std::string title;
    ADMInt32 id = 0;
    ADMInt32 style = 0;
    bool visible = false;
    bool active = false;
    ADMRect bounds{};  // screen coordinates
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    std::vector<ItemState> items;  // creation order
};

// False for a dead dialog.
bool Describe(ADMDialogRef dialog, DialogState& state);
// The JSON form of a description (docs/adm.md shows its fields).
nlohmann::json ToJson(const DialogState& state);

// ---- Input ---------------------------------------------------------------------------------------

enum class Button { Left, Right, Middle };

// Points are item coordinates; a click without a point goes to the item's centre. Modifiers are the
// kADM...Modifier bits of keys held (shift, control); the buttons' bits are added as Win32 does.
// Press, MoveMouse, Release and Drag go where real input goes: while a window holds the mouse
// capture, to that window at the same place on the screen (so a release outside a view that holds
// the mouse reaches the view); otherwise to the item's window.
Outcome Press(ADMItemRef item, ADMPoint at, Button button = Button::Left, ADMModifiers keys = 0);
Outcome MoveMouse(ADMItemRef item, ADMPoint to, std::optional<Button> held = Button::Left,
                  ADMModifiers keys = 0);
Outcome Release(ADMItemRef item, ADMPoint at, Button button = Button::Left, ADMModifiers keys = 0);
Outcome Click(ADMItemRef item, std::optional<ADMPoint> at = std::nullopt, Button button = Button::Left,
              ADMModifiers keys = 0);
// Press at `from`, `steps` moves on the straight line to `to` with the button held, release at `to`.
Outcome Drag(ADMItemRef item, ADMPoint from, ADMPoint to, int steps = 8, Button button = Button::Left,
             ADMModifiers keys = 0);

// Clicks a check box or radio button when its state differs (a radio cannot be clicked off).
Outcome Check(ADMItemRef item, bool on);
// Queues the choice ahead of any other, then clicks the popup; fails when the list opened without
// an entry of that index or text (after whatever refill the press caused).
Outcome Choose(ADMItemRef popup, int index);
Outcome Choose(ADMItemRef popup, std::string_view text);
// Gives the item the keyboard focus and types the characters (WM_CHAR).
Outcome Type(ADMItemRef item, std::string_view text);
// A key-down and key-up of a virtual key (VK_RETURN, VK_LEFT, ...).
Outcome Key(ADMItemRef item, int virtualKey);
// Moves the focus away from the item to its dialog, as a click on the dialog's empty area would.
Outcome FocusOut(ADMItemRef item);
// Sets an item the way a person would for its kind: a spin edit by typing the number and Return,
// a slider by a click where the value lies (and arrow keys for the rest), a check box by "on" or
// "off", a radio by "on", a popup by an entry's text (or "#N" for its index).
Outcome SetValue(ADMItemRef item, std::string_view value);

// Hierarchy lists: an entry by the texts of its path from the top level. Collapsed entries on the
// way are expanded by clicks on their expanders and the list is scrolled to the entry; then the
// entry is clicked with the modifiers (kADMControlModifier adds or removes, kADMShiftModifier
// extends).
Outcome SelectTreeEntry(ADMItemRef tree, std::span<const std::string> path, ADMModifiers keys = 0);
// A click on the entry's expander.
Outcome ToggleTreeEntry(ADMItemRef tree, std::span<const std::string> path);

// Resizes a resizable dialog as a person dragging its edge would: within its limits, with a
// bounds-changed notification.
Outcome ResizeDialog(ADMDialogRef dialog, int width, int height);

// ---- Popup lists ---------------------------------------------------------------------------------
// A popup item's list opens on a press; headless, it takes the next queued choice (an entry index
// or an entry text) and closes unchanged when none is queued. Each opening writes the transcript
// line: popup-list "ENTRY|ENTRY|..." -> INDEX (or -> none).

void QueuePopupChoice(int index);
void QueuePopupChoice(std::string text);
void ClearPopupChoices();
size_t PendingPopupChoices();

// ---- Pictures and diagnostics --------------------------------------------------------------------

// Paints whatever is due, then writes the dialog's window as a PNG.
bool SnapshotDialog(ADMDialogRef dialog, const std::string& path, std::string& error);
// Paints what is due and takes the dialog's picture as SnapshotDialog would write it; `path` only
// names the picture in the error.
bool CaptureDialog(ADMDialogRef dialog, const std::string& path, platform::Image& image,
                   std::string& error);

// Calls refused for a null, dead or wrong handle (or an unknown item kind) since the start, and the
// last one's description ("ADM Item Suite.SetText: no live item with handle 0x1230").
size_t RefusedCalls();
std::string LastRefusal();

}  // namespace host::adm
