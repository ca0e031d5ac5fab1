// hello.aex: a small general plug-in for the host's loader and script tests. Its entry (named by
// its property list, "HelloMain") reports the arguments it was given, keeps a memory block "Hello
// Data", inserts the menu commands "Hello" and "Hello Leak" and registers the three hooks. "Hello"
// reports info from the command hook; "Hello Leak" acquires a suite and allocates a block that it
// never gives back, so that the host's leak report has something to find.
#include <cstdio>
#include <cstring>

#include "sdk/aegp.h"

namespace {

// Exercises the host's plug-in interface from the other side: suites, memory handles, menu
// commands and hooks. HelloMain fills gGlobals first, because Acquire, ReportInfo and the hooks
// reach the host through it. After the entry returns, the host drives the code: UpdateMenuHook
// enables the commands, CommandHook answers them and DeathHook gives back the data block. Suites
// are fetched for one job at a time instead of being kept in the globals.
struct Globals {
    SPBasicSuite* basic = nullptr;
    AEGP_PluginID id = 0;
    AEGP_Command hello = 0;
    AEGP_Command leak = 0;
    AEGP_MemHandle data = nullptr;
};

Globals gGlobals;

// The host returns an untyped pointer, so the caller must make Suite agree with the name and
// version. Null means failure; a successful call needs a ReleaseSuite with the same name and
// version.
template <class Suite>
const Suite* Acquire(const char* name, A_long version)
{
    const void* suite = nullptr;
    if (gGlobals.basic->AcquireSuite(name, version, &suite) != kSPNoError) return nullptr;
    return static_cast<const Suite*>(suite);
}

// Pairs its own acquire and release, so it works from the entry and the hooks alike once
// gGlobals.basic and gGlobals.id are set.
A_Err ReportInfo(const char* text)
{
    const auto* utility = Acquire<AEGP_UtilitySuite5>(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5);
    if (!utility) return A_Err_MISSING_SUITE;
    const A_Err err = utility->AEGP_ReportInfo(gGlobals.id, text);
    gGlobals.basic->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5);
    return err;
}

A_Err CommandHook(AEGP_GlobalRefcon global, AEGP_CommandRefcon, AEGP_Command command,
                  AEGP_HookPriority, A_Boolean alreadyHandled, A_Boolean* handled)
{
    // HelloMain handed out the address of gGlobals, so a different value means the host did not
    // pass the reference back unchanged.
    if (global != &gGlobals) return ReportInfo("hello: wrong global reference");
    if (command == gGlobals.hello) {
        *handled = 1;
        return ReportInfo(alreadyHandled ? "Hello again" : "Hello from the command hook");
    }
    if (command == gGlobals.leak) {
        *handled = 1;
        // This acquire has no matching release, and the handle of the block below lives only in a
        // local variable, so both remain outstanding after the return.
        const void* suite = nullptr;
        gGlobals.basic->AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, &suite);
        const auto* memory = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
        AEGP_MemHandle block = nullptr;
        const A_Err err = memory ? memory->AEGP_NewMemHandle(gGlobals.id, "Leak Block", 10, 0, &block)
                                 : A_Err_MISSING_SUITE;
        gGlobals.basic->ReleaseSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
        return err;
    }
    return A_Err_NONE;
}

A_Err UpdateMenuHook(AEGP_GlobalRefcon, AEGP_UpdateMenuRefcon, AEGP_WindowType)
{
    const auto* command = Acquire<AEGP_CommandSuite1>(kAEGPCommandSuite, kAEGPCommandSuiteVersion1);
    if (!command) return A_Err_MISSING_SUITE;
    A_Err err = command->AEGP_EnableCommand(gGlobals.hello);
    // A failure of the first enable skips the second, but the suite is still released before the
    // error is reported.
    if (!err) err = command->AEGP_EnableCommand(gGlobals.leak);
    gGlobals.basic->ReleaseSuite(kAEGPCommandSuite, kAEGPCommandSuiteVersion1);
    if (err) ReportInfo("hello: cannot enable the menu commands");
    return err;
}

A_Err DeathHook(AEGP_GlobalRefcon, AEGP_DeathRefcon)
{
    ReportInfo("Goodbye from the death hook");
    const auto* memory = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    if (!memory) return A_Err_MISSING_SUITE;
    // HelloMain left the block locked, so the lock is undone before the handle is freed.
    A_Err err = memory->AEGP_UnlockMemHandle(gGlobals.data);
    if (!err) err = memory->AEGP_FreeMemHandle(gGlobals.data);
    gGlobals.basic->ReleaseSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    return err;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) A_Err HelloMain(
    SPBasicSuite* basic, A_long major, A_long minor, const A_char* pluginPath,
    const A_char* resourcePath, AEGP_PluginID id, AEGP_GlobalRefcon* global)
{
    // Starts from empty state on each entry call; this must come before the first ReportInfo,
    // which reads basic and id.
    gGlobals = Globals{};
    gGlobals.basic = basic;
    gGlobals.id = id;
    *global = &gGlobals;

    char text[512];
    std::snprintf(text, sizeof text, "hello entry %d.%d id=%d path=%s resources=%s",
                  static_cast<int>(major), static_cast<int>(minor), static_cast<int>(id), pluginPath,
                  resourcePath);
    ReportInfo(text);

    const auto* memory = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    if (!memory) return A_Err_MISSING_SUITE;
    void* address = nullptr;
    A_Err err = memory->AEGP_NewMemHandle(id, "Hello Data", 6, AEGP_MemFlag_CLEAR, &gGlobals.data);
    if (!err) err = memory->AEGP_LockMemHandle(gGlobals.data, &address);
    // Six bytes are the five letters and the terminating zero, exactly the size requested above.
    // The block stays locked until DeathHook.
    if (!err) std::memcpy(address, "hello", 6);
    basic->ReleaseSuite(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    if (err) return err;

    const auto* command = Acquire<AEGP_CommandSuite1>(kAEGPCommandSuite, kAEGPCommandSuiteVersion1);
    const auto* registry = Acquire<AEGP_RegisterSuite2>(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2);
    // From here each step runs only while err is clear, and each suite is released only if it was
    // obtained, so one missing suite does not leave the other held.
    err = command && registry ? A_Err_NONE : A_Err_MISSING_SUITE;
    if (!err) err = command->AEGP_GetUniqueCommand(&gGlobals.hello);
    if (!err) err = command->AEGP_InsertMenuCommand(gGlobals.hello, "Hello", AEGP_Menu_ANIMATION,
                                                    AEGP_MENU_INSERT_SORTED);
    if (!err) err = command->AEGP_GetUniqueCommand(&gGlobals.leak);
    if (!err) err = command->AEGP_InsertMenuCommand(gGlobals.leak, "Hello Leak", AEGP_Menu_ANIMATION,
                                                    AEGP_MENU_INSERT_AT_BOTTOM);
    // Registered with 0 instead of one command's ID: the same hook serves both commands and tells
    // them apart itself.
    if (!err) err = registry->AEGP_RegisterCommandHook(id, AEGP_HP_BeforeAE, 0, CommandHook, nullptr);
    if (!err) err = registry->AEGP_RegisterUpdateMenuHook(id, UpdateMenuHook, nullptr);
    if (!err) err = registry->AEGP_RegisterDeathHook(id, DeathHook, nullptr);
    if (command) basic->ReleaseSuite(kAEGPCommandSuite, kAEGPCommandSuiteVersion1);
    if (registry) basic->ReleaseSuite(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2);
    if (err) ReportInfo("hello: cannot add the menu commands");
    return err;
}
