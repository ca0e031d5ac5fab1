// AEGP Command Suite 1 (menu commands), AEGP Register Suite 2 (hooks) and AEGP Utility Suite 5
// (messages to the user).
#include "host/aegp/host_state.h"
#include "host/platform/platform.h"

namespace host::aegp {
namespace {

// The scan is linear and the result points into s.commands, so it is used within the same call,
// before another command is added. An id that was never handed out gives null, which the callers
// turn into a refusal.
CommandRecord* FindCommand(HostState& s, AEGP_Command command)
{
    for (CommandRecord& record : s.commands) {
        if (record.info.id == command) return &record;
    }
    return nullptr;
}

A_Err AEGP_GetUniqueCommand(AEGP_Command* command)
{
    return Serve("AEGP_GetUniqueCommand", [&](HostState& s) -> A_Err {
        // The check comes before the counter moves, so a refused call uses up no id and leaves no
        // record behind.
        if (!command) return s.Refuse("AEGP_GetUniqueCommand", "no place for the command");
        CommandRecord record;
        // The counter only goes up, so an id is not handed out again after its command is removed
        // from a menu.
        record.info.id = s.nextCommand++;
        s.commands.push_back(record);
        *command = record.info.id;
        return A_Err_NONE;
    });
}

A_Err AEGP_InsertMenuCommand(AEGP_Command command, const A_char* name, AEGP_MenuID menu,
                             A_long afterItem)
{
    return Serve("AEGP_InsertMenuCommand", [&](HostState& s) -> A_Err {
        CommandRecord* record = FindCommand(s, command);
        if (!record) {
            return s.Refuse("AEGP_InsertMenuCommand",
                            "command " + std::to_string(command) + " was not handed out by the host");
        }
        if (!name) return s.Refuse("AEGP_InsertMenuCommand", "the command has no text");
        if (menu < 0) return s.Refuse("AEGP_InsertMenuCommand", "menu " + std::to_string(menu));
        // AEGP_MENU_INSERT_SORTED is the lowest position accepted. There is no upper bound, and
        // the position is stored as given.
        if (afterItem < AEGP_MENU_INSERT_SORTED) {
            return s.Refuse("AEGP_InsertMenuCommand", "position " + std::to_string(afterItem));
        }
        // A command has one place. Inserting it again overwrites the text, menu and position
        // instead of adding a second entry. All refusals come before this point, so a refused call
        // leaves the record as it was.
        record->info.inserted = true;
        record->info.text = name;
        record->info.menu = menu;
        record->info.position = afterItem;
        platform::AppendTranscript("menu-insert \"" + platform::EscapeTranscriptText(name) +
                                  "\" menu=" + std::to_string(menu) +
                                  " position=" + std::to_string(afterItem));
        return A_Err_NONE;
    });
}

A_Err AEGP_RemoveMenuCommand(AEGP_Command command)
{
    return Serve("AEGP_RemoveMenuCommand", [&](HostState& s) -> A_Err {
        CommandRecord* record = FindCommand(s, command);
        // An unknown id, a command that was never inserted and one that is already removed all get
        // the same refusal.
        if (!record || !record->info.inserted) {
            return s.Refuse("AEGP_RemoveMenuCommand",
                            "command " + std::to_string(command) + " is not in a menu");
        }
        // Only the flag is cleared. The record keeps its id and text, so the text can still be
        // written below, hooks can still name the command, and it can be inserted again later.
        record->info.inserted = false;
        platform::AppendTranscript("menu-remove \"" + platform::EscapeTranscriptText(record->info.text) +
                                  "\"");
        return A_Err_NONE;
    });
}

// Shared body of enabling and disabling; the operation name is passed in so that diagnostics carry
// the name the plug-in called. The command need not be in a menu. The flag holds until the next
// Host::UpdateMenus, which clears it for every command before it runs the hooks.
A_Err SetEnabled(const char* operation, AEGP_Command command, bool enabled)
{
    return Serve(operation, [&](HostState& s) -> A_Err {
        CommandRecord* record = FindCommand(s, command);
        if (!record) {
            return s.Refuse(operation,
                            "command " + std::to_string(command) + " was not handed out by the host");
        }
        record->info.enabled = enabled;
        return A_Err_NONE;
    });
}

A_Err AEGP_EnableCommand(AEGP_Command command)
{
    return SetEnabled("AEGP_EnableCommand", command, true);
}

A_Err AEGP_DisableCommand(AEGP_Command command)
{
    return SetEnabled("AEGP_DisableCommand", command, false);
}

// The entries are matched to the table's fields by position, so their order must follow the
// declaration of AEGP_CommandSuite1.
const AEGP_CommandSuite1 kCommandSuite1 = {
    AEGP_GetUniqueCommand, AEGP_InsertMenuCommand, AEGP_RemoveMenuCommand, AEGP_EnableCommand,
    AEGP_DisableCommand,
};

// ---- Register ------------------------------------------------------------------------------------

A_Err AEGP_RegisterCommandHook(AEGP_PluginID plugin, AEGP_HookPriority priority,
                               AEGP_Command command, AEGP_CommandHook hook,
                               AEGP_CommandRefcon refcon)
{
    return Serve("AEGP_RegisterCommandHook", [&](HostState& s) -> A_Err {
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_RegisterCommandHook", "unknown plug-in id " + std::to_string(plugin));
        }
        if (!hook) return s.Refuse("AEGP_RegisterCommandHook", "no hook");
        if (priority != AEGP_HP_BeforeAE && priority != AEGP_HP_AfterAE) {
            return s.Refuse("AEGP_RegisterCommandHook", "priority " + std::to_string(priority));
        }
        // Command 0 stands for every command: Host::DispatchCommand calls such a hook whichever
        // command is dispatched. Any other number must come from AEGP_GetUniqueCommand, though it
        // need not be in a menu yet.
        if (command != 0 && !FindCommand(s, command)) {
            return s.Refuse("AEGP_RegisterCommandHook",
                            "command " + std::to_string(command) + " was not handed out by the host");
        }
        // Hooks are appended without a search for duplicates, so one registered twice is called
        // twice for each dispatch. Among hooks of equal priority this order is the order of the
        // calls.
        s.commandHooks.push_back(CommandHookRecord{plugin, priority, command, hook, refcon});
        return A_Err_NONE;
    });
}

// A plug-in has one update-menu hook and one death hook; registering again replaces the first.
template <class Record, class Hook, class Refcon>
A_Err RegisterOne(const char* operation, std::vector<Record>& hooks, HostState& s,
                  AEGP_PluginID plugin, Hook hook, Refcon refcon)
{
    // The two callers differ only in the list and the record type, so the checks and the
    // replacement live here once.
    if (!s.IsPlugin(plugin)) return s.Refuse(operation, "unknown plug-in id " + std::to_string(plugin));
    if (!hook) return s.Refuse(operation, "no hook");
    for (Record& record : hooks) {
        // Replacing in place keeps the plug-in's position in the list, so its hook still runs at
        // the turn of its first registration.
        if (record.plugin == plugin) {
            record.hook = hook;
            record.refcon = refcon;
            return A_Err_NONE;
        }
    }
    // This initialisation needs a Record whose members are the plug-in, the hook and the refcon,
    // in that order.
    hooks.push_back(Record{plugin, hook, refcon});
    return A_Err_NONE;
}

A_Err AEGP_RegisterUpdateMenuHook(AEGP_PluginID plugin, AEGP_UpdateMenuHook hook,
                                  AEGP_UpdateMenuRefcon refcon)
{
    return Serve("AEGP_RegisterUpdateMenuHook", [&](HostState& s) -> A_Err {
        return RegisterOne("AEGP_RegisterUpdateMenuHook", s.updateMenuHooks, s, plugin, hook, refcon);
    });
}

A_Err AEGP_RegisterDeathHook(AEGP_PluginID plugin, AEGP_DeathHook hook, AEGP_DeathRefcon refcon)
{
    return Serve("AEGP_RegisterDeathHook", [&](HostState& s) -> A_Err {
        return RegisterOne("AEGP_RegisterDeathHook", s.deathHooks, s, plugin, hook, refcon);
    });
}

// Matched by position, like the command table.
const AEGP_RegisterSuite2 kRegisterSuite2 = {
    AEGP_RegisterCommandHook, AEGP_RegisterUpdateMenuHook, AEGP_RegisterDeathHook,
};

// ---- Utility -------------------------------------------------------------------------------------

A_Err AEGP_ReportInfo(AEGP_PluginID plugin, const A_char* info)
{
    return Serve("AEGP_ReportInfo", [&](HostState& s) -> A_Err {
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_ReportInfo", "unknown plug-in id " + std::to_string(plugin));
        }
        // Null is refused, but an empty text is accepted and recorded as an empty pair of quotes.
        if (!info) return s.Refuse("AEGP_ReportInfo", "no text");
        // The message goes to the transcript and no box is opened, so the call does not wait for a
        // person.
        platform::AppendTranscript("info \"" + platform::EscapeTranscriptText(info) + "\"");
        return A_Err_NONE;
    });
}

const AEGP_UtilitySuite5 kUtilitySuite5 = {AEGP_ReportInfo};

}  // namespace

// HostState's constructor files the table under this name and version, and adds the suite name and
// the listed operations to the names known to failure injection. An operation added to the table
// therefore needs its name here too. The table is a constant of static duration, so its address
// stays valid after the return.
SuiteDefinition CommandSuiteDefinition()
{
    return {kAEGPCommandSuite,
            kAEGPCommandSuiteVersion1,
            &kCommandSuite1,
            {"AEGP_GetUniqueCommand", "AEGP_InsertMenuCommand", "AEGP_RemoveMenuCommand",
             "AEGP_EnableCommand", "AEGP_DisableCommand"}};
}

SuiteDefinition RegisterSuiteDefinition()
{
    return {kAEGPRegisterSuite,
            kAEGPRegisterSuiteVersion2,
            &kRegisterSuite2,
            {"AEGP_RegisterCommandHook", "AEGP_RegisterUpdateMenuHook", "AEGP_RegisterDeathHook"}};
}

SuiteDefinition UtilitySuiteDefinition()
{
    return {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, &kUtilitySuite5, {"AEGP_ReportInfo"}};
}

}  // namespace host::aegp
