// resizable.aex: a general plug-in with one resizable floating dialog, for the live tests of window
// managers' resizes. Its entry ("ResizableMain") inserts the menu command "Resizable Dialog", which
// shows the dialog titled "Resizable" (200 x 150, limits 160 x 120 to 400 x 300). The dialog's
// notifier reports every bounds change through AEGP_ReportInfo as "bounds W H".
#include <cstdio>

#include "sdk/adm.h"
#include "sdk/aegp.h"

namespace {

// Shows one dialog on a menu command and reports its size whenever its bounds change.
// ResizableMain acquires the utility, dialog and notifier suites and keeps them in gGlobals,
// because Notify, Init and CommandHook use them long after the entry has returned. The first
// command creates the dialog, and later ones show the same one again. DeathHook destroys it and
// then releases the kept suites.
struct Globals {
    SPBasicSuite* basic = nullptr;
    AEGP_PluginID id = 0;
    AEGP_Command command = 0;
    const AEGP_UtilitySuite5* utility = nullptr;
    const ADMDialogSuite5* dialog = nullptr;
    const ADMNotifierSuite2* notifier = nullptr;
    ADMDialogRef resizable = nullptr;
};

Globals gGlobals;

// Sets the pointer to null on failure, which is what lets Release be called later without knowing
// how far a chain of acquires got.
template <class Suite>
A_Err Acquire(const char* name, A_long version, const Suite*& suite)
{
    const void* found = nullptr;
    if (gGlobals.basic->AcquireSuite(name, version, &found) != kSPNoError || !found) {
        suite = nullptr;
        return A_Err_MISSING_SUITE;
    }
    suite = static_cast<const Suite*>(found);
    return A_Err_NONE;
}

// Skips a null pointer and clears the one it releases, so a second call on the same variable does
// nothing.
template <class Suite>
void Release(const char* name, A_long version, const Suite*& suite)
{
    if (suite) gGlobals.basic->ReleaseSuite(name, version);
    suite = nullptr;
}

void Notify(ADMDialogRef dialog, ADMNotifierRef notifier)
{
    // The default handling runs for every notification, before the filter below drops those that
    // are not bounds changes.
    gGlobals.dialog->DefaultNotify(dialog, notifier);
    if (!gGlobals.notifier->IsNotifierType(notifier, kADMBoundsChangedNotifier)) return;
    ADMRect r{};
    gGlobals.dialog->GetLocalRect(dialog, &r);
    char text[64];
    std::snprintf(text, sizeof text, "bounds %d %d", static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    gGlobals.utility->AEGP_ReportInfo(gGlobals.id, text);
}

// Works on its own dialog argument, since gGlobals.resizable is assigned only when Create has
// returned. The limits are set before the size, and 200 x 150 lies inside them.
ADMErr Init(ADMDialogRef dialog)
{
    const ADMDialogSuite5* d = gGlobals.dialog;
    d->SetText(dialog, "Resizable");
    d->SetMinWidth(dialog, 160);
    d->SetMinHeight(dialog, 120);
    d->SetMaxWidth(dialog, 400);
    d->SetMaxHeight(dialog, 300);
    d->Size(dialog, 200, 150);
    // Installed after Size, so Notify is not yet in place when the initial size is applied.
    d->SetNotifyProc(dialog, Notify);
    return kADMNoErr;
}

A_Err CommandHook(AEGP_GlobalRefcon, AEGP_CommandRefcon, AEGP_Command command, AEGP_HookPriority, A_Boolean,
                  A_Boolean* handled)
{
    if (command != gGlobals.command) return A_Err_NONE;
    *handled = 1;
    if (!gGlobals.resizable) {
        // Created hidden, so that the first command and later ones go through the same Show call
        // below.
        gGlobals.resizable = gGlobals.dialog->Create("Resizable Dialog", 1, kADMResizingFloatingDialogStyle, Init,
                                                     nullptr, kADMHiddenDialogOption);
        if (!gGlobals.resizable) return A_Err_GENERIC;
    }
    gGlobals.dialog->Show(gGlobals.resizable, true);
    return A_Err_NONE;
}

// The command suite is needed only during this call, so it is held in a local variable. Release
// also copes with the null left by a failed Acquire.
A_Err UpdateMenuHook(AEGP_GlobalRefcon, AEGP_UpdateMenuRefcon, AEGP_WindowType)
{
    const AEGP_CommandSuite1* commands = nullptr;
    A_Err err = Acquire(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    if (!err) err = commands->AEGP_EnableCommand(gGlobals.command);
    Release(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    return err;
}

void ReleaseSuites()
{
    Release(kADMDialogSuite, kADMDialogSuiteVersion5, gGlobals.dialog);
    Release(kADMNotifierSuite, kADMNotifierSuiteVersion2, gGlobals.notifier);
    Release(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, gGlobals.utility);
}

A_Err DeathHook(AEGP_GlobalRefcon, AEGP_DeathRefcon)
{
    // Destroy is called through the dialog suite, so it must come before ReleaseSuites clears that
    // pointer.
    if (gGlobals.resizable) gGlobals.dialog->Destroy(gGlobals.resizable);
    gGlobals.resizable = nullptr;
    ReleaseSuites();
    return A_Err_NONE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) A_Err ResizableMain(
    SPBasicSuite* basic, A_long, A_long, const A_char*, const A_char*, AEGP_PluginID id,
    AEGP_GlobalRefcon* global)
{
    gGlobals = Globals{};
    gGlobals.basic = basic;
    gGlobals.id = id;
    *global = &gGlobals;

    Globals& g = gGlobals;
    A_Err err = Acquire(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, g.utility);
    if (!err) err = Acquire(kADMDialogSuite, kADMDialogSuiteVersion5, g.dialog);
    if (!err) err = Acquire(kADMNotifierSuite, kADMNotifierSuiteVersion2, g.notifier);
    const AEGP_CommandSuite1* commands = nullptr;
    const AEGP_RegisterSuite2* registry = nullptr;
    if (!err) err = Acquire(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    if (!err) err = Acquire(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2, registry);
    // The ID must exist before the menu item and the command hook are tied to it. As in the whole
    // chain, an earlier error skips this step and those after it.
    if (!err) err = commands->AEGP_GetUniqueCommand(&g.command);
    if (!err) err = commands->AEGP_InsertMenuCommand(g.command, "Resizable Dialog", AEGP_Menu_WINDOW,
                                                     AEGP_MENU_INSERT_SORTED);
    if (!err) err = registry->AEGP_RegisterCommandHook(id, AEGP_HP_BeforeAE, g.command, CommandHook, nullptr);
    if (!err) err = registry->AEGP_RegisterUpdateMenuHook(id, UpdateMenuHook, nullptr);
    if (!err) err = registry->AEGP_RegisterDeathHook(id, DeathHook, nullptr);
    Release(kAEGPCommandSuite, kAEGPCommandSuiteVersion1, commands);
    Release(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2, registry);
    // On success the three suites stay held for the hooks until DeathHook; on failure those
    // already acquired are given back here.
    if (err) ReleaseSuites();
    return err;
}
