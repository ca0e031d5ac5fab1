// The dialog commands. Dialogs are found by title (then by name) and items by id or text through
// host/adm/drive.h, whose helpers also send the input: plain window messages to the item windows,
// so that a window procedure a plug-in placed in front of an item sees them first. What a person
// could not do (a hidden or disabled item, an entry that is not in the list) is a script error.
// After every input the window messages are pumped, so that paints and posted messages arrive
// before the next command, as they would for a person watching the screen.
#include "app/dialog_commands.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/script_context.h"
#include "app/standard_output.h"
#include "host/adm/drive.h"
#include "host/project/atomic_file.h"
#include "sdk/adm.h"
#include "sdk/win32.h"
#include "host/platform/platform.h"

namespace tactline {

namespace {

namespace adm = host::adm;

std::string Quoted(std::string_view text) { return "\"" + host::platform::EscapeTranscriptText(text) + "\""; }

// Prints at most ten significant digits and no trailing zeros, so a sum such as 0.1 + 0.2 reads
// 0.3 in a message. The longest result of this format is far shorter than the buffer.
std::string FormatNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Accepts a text only if the whole of it is one finite number. std::from_chars ignores the locale
// and takes no leading space or plus sign; "12px" fails because the parse stops before the end,
// and "inf" and "nan", which from_chars does read, fail the std::isfinite test.
std::optional<double> ParseNumber(std::string_view text)
{
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Half a unit of the last digit written: "42.5" -> 0.05, "3" -> 0.5, "2.50e-3" -> 0.000005.
double HalfLastDigit(std::string_view text)
{
    // Expects a text ParseNumber has accepted. For "2.50e-3" the mantissa is "2.50" with two
    // decimals and the exponent is -3, giving 0.5 * 10^-5. Without an exponent e is npos, and
    // substr then returns the whole text.
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        // std::from_chars refuses a plus sign, which would leave the exponent of "1e+2" at 0 and
        // the result at 0.5 instead of 50.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    }
    const size_t dot = mantissa.find('.');
    const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

// Throws, so a command that cannot be carried out ends here, unlike an expectation that does not
// hold, which returns Outcome::Failed. Being noreturn, it may stand at the end of a function that
// has to return a value.
[[noreturn]] void Fail(const Args& args, const std::string& message)
{
    throw ScriptError(args.command().name + ": " + message);
}

// ---- Finding dialogs and items -------------------------------------------------------------------

std::vector<adm::DialogState> DescribeDialogs()
{
    // A dialog that can no longer be described is left out rather than reported, so the list may
    // be shorter than adm::Dialogs().
    std::vector<adm::DialogState> out;
    for (ADMDialogRef dialog : adm::Dialogs()) {
        adm::DialogState state;
        if (adm::Describe(dialog, state)) out.push_back(std::move(state));
    }
    return out;
}

std::string OpenDialogs()
{
    std::string titles;
    for (const adm::DialogState& state : DescribeDialogs()) {
        titles += (titles.empty() ? "" : ", ") + Quoted(state.title);
    }
    return titles.empty() ? "no dialog is open" : "the dialogs: " + titles;
}

// Adds the titles of the open dialogs to the lookup's error, so a misspelt title can be corrected
// from the message alone. The result is not null.
ADMDialogRef FindDialogArg(const Args& args, size_t i)
{
    const adm::DialogLookup lookup = adm::FindDialog(args.Text(i));
    if (!lookup.dialog) Fail(args, lookup.error + " (" + OpenDialogs() + ")");
    return lookup.dialog;
}

// The state is a picture of one moment: input sent afterwards does not change it, so describe the
// dialog again after an input. The title serves only the message.
adm::DialogState DescribeDialog(const Args& args, ADMDialogRef dialog, const std::string& title)
{
    adm::DialogState state;
    if (!adm::Describe(dialog, state)) Fail(args, "the dialog " + Quoted(title) + " is gone");
    return state;
}

// An item id is an unquoted whole number; anything else names the item by its text.
std::optional<ADMInt32> ItemIdOf(const ScriptArg& arg)
{
    // The quotes decide: 5 is an id, while "5" is the item whose text is 5.
    if (arg.quoted) return std::nullopt;
    int64_t id = 0;
    auto [end, ec] = std::from_chars(arg.text.data(), arg.text.data() + arg.text.size(), id);
    if (arg.text.empty() || ec != std::errc() || end != arg.text.data() + arg.text.size()) return std::nullopt;
    // Checked before the cast, which would otherwise turn 4294967301 into the id 5. A number out
    // of range is looked up as a text instead.
    if (id < INT32_MIN || id > INT32_MAX) return std::nullopt;
    return static_cast<ADMInt32>(id);
}

// The items of a dialog as a person would name them: `1 "Mode", 5, 9 "Apply"`.
std::string ItemListing(const adm::DialogState& state)
{
    std::string list;
    for (const adm::ItemState& item : state.items) {
        list += (list.empty() ? "" : ", ") + std::to_string(item.id);
        // A spin edit is listed by its id alone, even when it has a text.
        if (!item.text.empty() && item.kind != kADMSpinEditType) list += " " + Quoted(item.text);
    }
    return list.empty() ? "it has no items" : "its items: " + list;
}

struct ItemTarget {
    ADMDialogRef dialog = nullptr;
    ADMItemRef item = nullptr;
    std::string title;  // the dialog as the script named it
};

// The item named by arguments i ("DIALOG") and i + 1 (ID or "TEXT").
ItemTarget FindItemArg(const Args& args, size_t i)
{
    ItemTarget target;
    target.title = args.Text(i);
    target.dialog = FindDialogArg(args, i);
    args.Text(i + 1);
    // The argument itself is needed here, as the string from Text does not tell whether it was
    // quoted.
    const ScriptArg& spec = args.command().args[i + 1];
    const std::optional<ADMInt32> id = ItemIdOf(spec);
    const adm::ItemLookup lookup =
        id ? adm::FindItem(target.dialog, *id) : adm::FindItemByText(target.dialog, spec.text);
    if (!lookup.item) {
        const adm::DialogState state = DescribeDialog(args, target.dialog, target.title);
        Fail(args, "in the dialog " + Quoted(target.title) + ": " + lookup.error + " (" + ItemListing(state) +
                       ")");
    }
    target.item = lookup.item;
    return target;
}

// Looks the item up by its reference, since ids and texts need not be unique. It returns a copy,
// which outlives the dialog state it was taken from.
adm::ItemState DescribeItem(const Args& args, const ItemTarget& target)
{
    const adm::DialogState state = DescribeDialog(args, target.dialog, target.title);
    for (const adm::ItemState& item : state.items) {
        if (item.ref == target.item) return item;
    }
    Fail(args, "the item is gone from the dialog " + Quoted(target.title));
}

std::string ItemName(const adm::ItemState& item, const std::string& title)
{
    return "item " + std::to_string(item.id) + " (" + item.kind + ") of " + Quoted(title);
}

bool IsOnOffKind(const adm::ItemState& item)
{
    return item.kind == kADMTextCheckBoxType || item.kind == kADMTextRadioButtonType;
}

// What a popup shows: its chosen entry (null when none is chosen).
const adm::EntryState* ChosenEntry(const adm::ItemState& item)
{
    for (const adm::EntryState& entry : item.entries) {
        if (entry.chosen) return &entry;
    }
    return nullptr;
}

// ---- Input ---------------------------------------------------------------------------------------

// An input that could not be done stops the script; one that was done is followed by the paints
// and posted messages it caused.
Outcome Delivered(const Args& args, const adm::Outcome& outcome)
{
    if (!outcome) Fail(args, outcome.error);
    host::platform::PumpMessages();
    return Outcome::Ok();
}

adm::Button ButtonArg(const Args& args, size_t i)
{
    // Choice gives the position of the word in its list, so this table must keep the same order as
    // the names below.
    static const adm::Button kButtons[] = {adm::Button::Left, adm::Button::Middle, adm::Button::Right};
    return kButtons[args.Choice(i, "the button", {"left", "middle", "right"})];
}

// The limits are those of a signed 16-bit number, which is what a mouse message can carry for each
// coordinate.
ADMInt32 CoordinateArg(const Args& args, size_t i, std::string_view what)
{
    return static_cast<ADMInt32>(args.Integer(i, what, -32768, 32767));
}

Outcome Click(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    // The command table allows two to four arguments, so a lone X gets this far and has to be
    // refused here.
    if (args.size() == 3) Fail(args, "a point needs both X and Y: click \"DIALOG\" ITEM [X Y]");
    // Without X and Y the point stays empty, and adm::Click decides where to click.
    std::optional<ADMPoint> at;
    if (args.size() == 4) at = ADMPoint{CoordinateArg(args, 2, "X"), CoordinateArg(args, 3, "Y")};
    return Delivered(args, adm::Click(target.item, at));
}

Outcome Check(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const bool on = args.Choice(2, "the state", {"on", "off"}) == 0;
    return Delivered(args, adm::Check(target.item, on));
}

Outcome Choose(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    return Delivered(args, adm::Choose(target.item, std::string_view(args.Text(2))));
}

// Describes the item first, because its kind decides which values make sense. Numbers and on/off
// words are checked here before anything is sent, while a popup's value goes to adm::SetValue as
// written.
Outcome Set(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const adm::ItemState item = DescribeItem(args, target);
    const std::string& value = args.Text(2);
    if (item.kind == kADMSpinEditType || item.kind == kADMSliderType) {
        const std::optional<double> number = ParseNumber(value);
        if (!number) {
            Fail(args, ItemName(item, target.title) + " takes a number, not " + Quoted(value));
        }
        // A value the item would clamp is refused rather than changed without a word.
        if (item.minimum <= item.maximum && (*number < item.minimum || *number > item.maximum)) {
            Fail(args, ItemName(item, target.title) + " takes a value from " + FormatNumber(item.minimum) +
                           " to " + FormatNumber(item.maximum) + ", not " + value);
        }
    } else if (IsOnOffKind(item)) {
        // Called only to check the word; the position it returns is not used, as SetValue gets the
        // text itself.
        args.Choice(2, "the state", {"on", "off"});
    } else if (item.kind != kADMScrollingPopupListType) {
        Fail(args, ItemName(item, target.title) + " takes no value (set works on spin edits, sliders, " +
                       "check boxes, radio buttons and popups)");
    }
    return Delivered(args, adm::SetValue(target.item, value));
}

Outcome Type(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    return Delivered(args, adm::Type(target.item, args.Text(2)));
}

Outcome FocusOut(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    return Delivered(args, adm::FocusOut(target.item));
}

// Reads every argument from first to the end. The order does not matter, a repeated key changes
// nothing, and no arguments give 0.
ADMModifiers ModifierArgs(const Args& args, size_t first)
{
    ADMModifiers keys = 0;
    for (size_t i = first; i < args.size(); ++i) {
        keys |= args.Choice(i, "a held key", {"ctrl", "shift"}) == 0 ? kADMControlModifier : kADMShiftModifier;
    }
    return keys;
}

// Sends one step of a mouse action, so a script can look at the dialog between press, moves and
// release. Every argument is read before anything is sent, so a bad one leaves the item untouched.
Outcome Mouse(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const size_t action = args.Choice(2, "the action", {"down", "move", "up"});
    const size_t buttonIndex = args.Choice(3, "the button", {"left", "middle", "right", "none"});
    // Position 3 is "none", which has no entry in kButtons. Refusing it for down and up also keeps
    // their lookups below inside the table of three.
    if (buttonIndex == 3 && action != 1) Fail(args, "only a move can be made with no button (none)");
    static const adm::Button kButtons[] = {adm::Button::Left, adm::Button::Middle, adm::Button::Right};
    const ADMPoint at{CoordinateArg(args, 4, "X"), CoordinateArg(args, 5, "Y")};
    const ADMModifiers keys = ModifierArgs(args, 6);
    switch (action) {
        case 0: return Delivered(args, adm::Press(target.item, at, kButtons[buttonIndex], keys));
        case 1: {
            std::optional<adm::Button> held;
            // An empty button tells MoveMouse that none is held; the check above leaves a move as
            // the only action that can get here with "none".
            if (buttonIndex != 3) held = kButtons[buttonIndex];
            return Delivered(args, adm::MoveMouse(target.item, at, held, keys));
        }
        default: return Delivered(args, adm::Release(target.item, at, kButtons[buttonIndex], keys));
    }
}

Outcome Drag(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const adm::Button button = ButtonArg(args, 2);
    const ADMPoint from{CoordinateArg(args, 3, "X1"), CoordinateArg(args, 4, "Y1")};
    const ADMPoint to{CoordinateArg(args, 5, "X2"), CoordinateArg(args, 6, "Y2")};
    // Without a STEPS argument the drag is made in 8 steps.
    const int steps = args.size() > 7 ? static_cast<int>(args.Integer(7, "the step count", 1, 10000)) : 8;
    return Delivered(args, adm::Drag(target.item, from, to, steps, button));
}

Outcome Key(ScriptContext&, const Args& args)
{
    // Runs parallel to the names passed to Choice below: "left" is position 0 and VK_LEFT,
    // "backspace" is position 11 and VK_BACK. A new key must go to the same place in both.
    static const int kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP,     VK_DOWN,  VK_HOME,   VK_END,
                                VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_DELETE, VK_BACK};
    const ItemTarget target = FindItemArg(args, 0);
    const size_t key = args.Choice(2, "the key", {"left", "right", "up", "down", "home", "end", "return",
                                                  "escape", "tab", "space", "delete", "backspace"});
    return Delivered(args, adm::Key(target.item, kKeys[key]));
}

const char kTreeUsage[] = "tree \"DIALOG\" [ITEM] select \"LEVEL 1\" \"LEVEL 2\" ... [add]";

// Settles which hierarchy list is meant, then where the path starts and ends. For tree "D" select
// "A" "B" add there are five arguments: first is 2, the closing add lowers last from 5 to 4, and
// the path is "A", "B".
Outcome Tree(ScriptContext&, const Args& args)
{
    // Only an unquoted word counts as a keyword, so an entry called select or add can still be
    // named in quotes. An index past the end simply gives false.
    const auto isWord = [&](size_t i, std::string_view word) {
        return i < args.size() && !args.command().args[i].quoted && args.command().args[i].text == word;
    };
    const std::string& title = args.Text(0);
    ADMItemRef tree = nullptr;
    size_t first = 0;  // the first entry text
    // The word select straight after the dialog means that ITEM was left out, so the list has to
    // be found in the dialog.
    if (isWord(1, "select")) {
        const ADMDialogRef dialog = FindDialogArg(args, 0);
        const adm::DialogState state = DescribeDialog(args, dialog, title);
        // Both vectors point into state.items, so state must stay alive and unchanged while they
        // are used.
        std::vector<const adm::ItemState*> lists;
        std::vector<const adm::ItemState*> visible;
        for (const adm::ItemState& item : state.items) {
            if (item.kind != kADMHierarchyListBoxType) continue;
            lists.push_back(&item);
            if (item.visible) visible.push_back(&item);
        }
        // With several lists, a single visible one is taken as the one meant. A dialog's only list
        // is taken even when hidden, and if two are visible the message below names all of them,
        // hidden ones included.
        if (lists.size() > 1 && visible.size() == 1) lists = visible;
        if (lists.empty()) Fail(args, "the dialog " + Quoted(title) + " has no hierarchy list");
        if (lists.size() > 1) {
            std::string ids;
            for (const adm::ItemState* item : lists) ids += (ids.empty() ? "" : ", ") + std::to_string(item->id);
            Fail(args, "the dialog " + Quoted(title) + " has " + std::to_string(lists.size()) +
                           " hierarchy lists (items " + ids + "); name one: tree \"DIALOG\" ID select ...");
        }
        tree = lists.front()->ref;
        first = 2;
    } else {
        if (!isWord(2, "select")) Fail(args, std::string("the word select is expected: ") + kTreeUsage);
        tree = FindItemArg(args, 0).item;
        first = 3;
    }
    size_t last = args.size();
    ADMModifiers keys = 0;
    // A closing add holds Ctrl during the selection. The test against first keeps it from reading
    // the item or the word select as that keyword.
    if (last > first && isWord(last - 1, "add")) {
        keys = kADMControlModifier;
        --last;
    }
    // Reached by tree "D" 5 select, whose three arguments satisfy the command table although no
    // entry is named, and by a path made up of a lone unquoted add.
    if (last == first) Fail(args, std::string("the entry's path is missing: ") + kTreeUsage);
    std::vector<std::string> path;
    for (size_t i = first; i < last; ++i) path.push_back(args.Text(i));
    return Delivered(args, adm::SelectTreeEntry(tree, path, keys));
}

Outcome PopupAnswer(ScriptContext&, const Args& args)
{
    // Only queues the answer: it looks up no dialog, sends no input and pumps no messages. The
    // range is that of a 32-bit UINT, so the cast loses nothing.
    host::platform::QueueMenuAnswer(static_cast<UINT>(args.Integer(0, "the menu item id", 0, UINT32_MAX)));
    return Outcome::Ok();
}

// ---- Pictures and descriptions -------------------------------------------------------------------

Outcome Snapshot(ScriptContext&, const Args& args)
{
    const ADMDialogRef dialog = FindDialogArg(args, 0);
    // Written as every file the host writes, so a link, a read-only file or a device is safe.
    std::string error;
    host::platform::Image image;
    std::string png;
    // The order matters, as each step uses the result of the one before. The first failure skips
    // the rest, so no file is written from a picture that could not be taken or encoded, and error
    // holds that step's message.
    if (!adm::CaptureDialog(dialog, args.Text(1), image, error) ||
        !host::platform::EncodeImagePng(image, args.Text(1), png, error) ||
        !host::WriteFileAtomically(args.Text(1), png, error)) {
        Fail(args, error);
    }
    return Outcome::Ok();
}

// The toolkit's description of the dialog, with its size and each popup's chosen entry spelled
// out.
nlohmann::json ItemsJson(const adm::DialogState& state)
{
    nlohmann::json json = adm::ToJson(state);
    json["size"] = {{"width", state.bounds.right - state.bounds.left},
                    {"height", state.bounds.bottom - state.bounds.top}};
    // The same index is used in both, so this relies on adm::ToJson listing the items in the order
    // of state.items.
    for (size_t i = 0; i < state.items.size(); ++i) {
        const adm::ItemState& item = state.items[i];
        if (item.kind != kADMScrollingPopupListType) continue;
        const adm::EntryState* chosen = ChosenEntry(item);
        // A popup with no chosen entry gets null, which keeps it apart from one whose chosen entry
        // has an empty text.
        json["items"][i]["chosen"] = chosen ? nlohmann::json(chosen->text) : nlohmann::json(nullptr);
    }
    return json;
}

Outcome DumpItems(ScriptContext&, const Args& args)
{
    const ADMDialogRef dialog = FindDialogArg(args, 0);
    const std::string text = ItemsJson(DescribeDialog(args, dialog, args.Text(0))).dump(2) + "\n";
    const std::string& path = args.Text(1);
    // Standard output is written directly, since it cannot be replaced as a whole the way
    // WriteFileAtomically does with a file. A failure on either path is a script error.
    if (IsStandardOutput(path)) {
        if (!WriteStandardOutput(text)) {
            Fail(args, std::string("cannot write to standard output: ") + std::strerror(errno));
        }
        return Outcome::Ok();
    }
    std::string error;
    if (!host::WriteFileAtomically(path, text, error)) Fail(args, error);
    return Outcome::Ok();
}

// ---- Expectations --------------------------------------------------------------------------------

Outcome ExpectText(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const adm::ItemState item = DescribeItem(args, target);
    std::string shown = item.text;
    // For a popup the text of the chosen entry is compared instead of the item's own. With nothing
    // chosen that is the empty string, so expecting "" holds. The comparison is exact, including
    // case and spaces.
    if (item.kind == kADMScrollingPopupListType) {
        const adm::EntryState* chosen = ChosenEntry(item);
        shown = chosen ? chosen->text : "";
    }
    const std::string& wanted = args.Text(2);
    if (shown == wanted) return Outcome::Ok();
    return Outcome::Failed("expect-text: " + ItemName(item, target.title) + " shows " + Quoted(shown) +
                           ", not " + Quoted(wanted));
}

// The common part of expect-visible and expect-enabled. The parameter what serves both as the
// argument's label and as the word in the message, which reads "is not visible" or "is enabled".
// The flag is a plain function pointer, so the lambdas passed in cannot capture anything.
Outcome ExpectFlag(const Args& args, bool (*flag)(const adm::ItemState&), std::string_view what)
{
    const ItemTarget target = FindItemArg(args, 0);
    const adm::ItemState item = DescribeItem(args, target);
    const bool wanted = args.Choice(2, what, {"yes", "no"}) == 0;
    const bool actual = flag(item);
    if (actual == wanted) return Outcome::Ok();
    return Outcome::Failed(args.command().name + ": " + ItemName(item, target.title) + " is " +
                           (actual ? "" : "not ") + std::string(what));
}

Outcome ExpectVisible(ScriptContext&, const Args& args)
{
    return ExpectFlag(args, [](const adm::ItemState& item) { return item.visible; }, "visible");
}

Outcome ExpectEnabled(ScriptContext&, const Args& args)
{
    return ExpectFlag(args, [](const adm::ItemState& item) { return item.enabled; }, "enabled");
}

Outcome ExpectState(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const adm::ItemState item = DescribeItem(args, target);
    const bool wanted = args.Choice(2, "the state", {"on", "off"}) == 0;
    // Asking an item without such a state is a mistake in the script, so it throws rather than
    // counting as a failed expectation.
    if (!IsOnOffKind(item)) {
        Fail(args, ItemName(item, target.title) + " has no on/off state (check boxes and radio buttons have)");
    }
    if (item.on == wanted) return Outcome::Ok();
    return Outcome::Failed("expect-state: " + ItemName(item, target.title) + " is " + (item.on ? "on" : "off"));
}

// Reduces each supported kind to one number: the value itself for spin edits, sliders and progress
// bars, 1 or 0 for check boxes and radio buttons, and an entry id for popups, where -1 means that
// nothing is chosen.
Outcome ExpectValue(ScriptContext&, const Args& args)
{
    const ItemTarget target = FindItemArg(args, 0);
    const adm::ItemState item = DescribeItem(args, target);
    const std::string& text = args.Text(2);
    const std::optional<double> wanted = ParseNumber(text);
    if (!wanted) Fail(args, "the value must be a number, not " + Quoted(text));
    double actual = 0;
    if (item.kind == kADMSpinEditType || item.kind == kADMSliderType || item.kind == kADMProgressBarType) {
        actual = item.value;
    } else if (IsOnOffKind(item)) {
        actual = item.on ? 1 : 0;
    } else if (item.kind == kADMScrollingPopupListType) {
        const adm::EntryState* chosen = ChosenEntry(item);
        actual = chosen ? chosen->id : -1;  // the chosen entry's id, as the item suite gives it
    } else {
        Fail(args, ItemName(item, target.title) + " has no value");
    }
    // The way the number is written sets how close the value must be: 42.5 accepts about 42.45 to
    // 42.55, and 3 accepts 2.5 to 3.5. Write 3.00 to demand more.
    const double tolerance = HalfLastDigit(text);
    if (std::abs(actual - *wanted) <= tolerance) return Outcome::Ok();
    return Outcome::Failed("expect-value: " + ItemName(item, target.title) + " has the value " +
                           FormatNumber(actual) + ", not " + text + " (within " + FormatNumber(tolerance) + ")");
}

Outcome ExpectDialog(ScriptContext&, const Args& args)
{
    const std::string& title = args.Text(0);
    const size_t wanted = args.Choice(1, "the state", {"visible", "hidden", "absent"});
    // Counted before any lookup because a missing dialog is a valid answer here, while FindDialog
    // would report it as an error. Title and name both count, as in the lookup.
    size_t matches = 0;
    for (const adm::DialogState& state : DescribeDialogs()) {
        if (state.title == title || state.name == title) ++matches;
    }
    // Starts as "absent". The numbers are positions in the list given to Choice above and in
    // kStates below, so all three must keep the same order.
    size_t actual = 2;
    if (matches > 0) {
        const adm::DialogLookup lookup = adm::FindDialog(title);
        // A dialog matched a moment ago, so a lookup that fails now is reported as a script error
        // and not taken for "absent".
        if (!lookup.dialog) Fail(args, lookup.error);
        actual = DescribeDialog(args, lookup.dialog, title).visible ? 0 : 1;
    }
    if (actual == wanted) return Outcome::Ok();
    static const char* const kStates[] = {"visible", "hidden", "absent"};
    return Outcome::Failed("expect-dialog: the dialog " + Quoted(title) + " is " + kStates[actual] + ", not " +
                           kStates[wanted] + " (" + OpenDialogs() + ")");
}

}  // namespace

// Each entry gives the name, the usage line that --help prints, the fewest and the most arguments,
// and the handler. The counts leave out the command's own name. Handlers read their required
// arguments without testing size(), so a changed count needs a matching change in the handler.
void AddDialogCommands(CommandTable& table)
{
    table.Add({"click", "click \"DIALOG\" ITEM [X Y]", 2, 4, Click});
    table.Add({"check", "check \"DIALOG\" ITEM on|off", 3, 3, Check});
    table.Add({"choose", "choose \"DIALOG\" ITEM \"ENTRY\"", 3, 3, Choose});
    table.Add({"set", "set \"DIALOG\" ITEM VALUE", 3, 3, Set});
    table.Add({"type", "type \"DIALOG\" ITEM \"TEXT\"", 3, 3, Type});
    table.Add({"focus-out", "focus-out \"DIALOG\" ITEM", 2, 2, FocusOut});
    // Six arguments are required; the two beyond them leave room for ctrl and shift.
    table.Add({"mouse", "mouse \"DIALOG\" ITEM down|move|up left|middle|right|none X Y [ctrl] [shift]", 6, 8,
               Mouse});
    table.Add({"drag", "drag \"DIALOG\" ITEM left|middle|right X1 Y1 X2 Y2 [STEPS]", 7, 8, Drag});
    table.Add({"key", "key \"DIALOG\" ITEM left|right|up|down|home|end|return|escape|tab|space|delete|backspace",
               3, 3, Key});
    // Three is the shortest form: the dialog, the word select and one entry. With ITEM given a
    // fourth is needed, which Tree checks itself.
    table.Add({"tree", kTreeUsage, 3, 64, Tree});
    table.Add({"popup-answer", "popup-answer ID", 1, 1, PopupAnswer});
    table.Add({"snapshot", "snapshot \"DIALOG\" FILE.png", 2, 2, Snapshot});
    table.Add({"dump-items", "dump-items \"DIALOG\" FILE.json|-", 2, 2, DumpItems});
    table.Add({"expect-text", "expect-text \"DIALOG\" ITEM \"TEXT\"", 3, 3, ExpectText});
    table.Add({"expect-visible", "expect-visible \"DIALOG\" ITEM yes|no", 3, 3, ExpectVisible});
    table.Add({"expect-enabled", "expect-enabled \"DIALOG\" ITEM yes|no", 3, 3, ExpectEnabled});
    table.Add({"expect-state", "expect-state \"DIALOG\" ITEM on|off", 3, 3, ExpectState});
    table.Add({"expect-value", "expect-value \"DIALOG\" ITEM VALUE", 3, 3, ExpectValue});
    table.Add({"expect-dialog", "expect-dialog \"DIALOG\" visible|hidden|absent", 2, 2, ExpectDialog});
}

}  // namespace tactline
