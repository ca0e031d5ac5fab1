/*
 * Turns a host error code into a message box and hands the code back, so a caller can report and
 * return in one expression. Once gData is set, ReportError runs the registered teardown, shows the
 * box and then calls CloseProgress. ShowHostMessage goes through the host's utility suite instead
 * and falls back on ReportError when that fails.
 */
#include "plugin/core/errors.h"

#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/core/progress.h"
#include "sdk/win32.h"

namespace {

const char kUnknownError[] = "Velmora Tactline: Unknown Internal Error.";
const char kMessageCaption[] = "Velmora Media";

ErrorTeardown gTeardown = nullptr;

}  // namespace

A_Err ReportError(A_Err err, const char* message)
{
    if (err == A_Err_NONE) {
        return err;
    }
    const char* text = message ? message : kUnknownError;
    // Without the state record, teardown and CloseProgress are both skipped and the box has no
    // owner.
    if (!gData) {
        ShowPluginMessageBox(text, MB_OK);
        return err;
    }
    // MessageBoxA dispatches window messages while it is open, so the work must be abandoned
    // before the box appears.
    if (gTeardown) {
        gTeardown();
    }
    ShowPluginMessageBox(text, MB_OK);
    CloseProgress();
    return err;
}

void SetErrorTeardown(ErrorTeardown teardown)
{
    gTeardown = teardown;
}

int ShowPluginMessageBox(const char* text, unsigned int type)
{
    HWND owner = nullptr;
    // The owner window needs both the dialog and its suite; lacking either, the box is unowned.
    if (gData && gData->dialogs.mainDialog && gData->adm.dialog) {
        owner = gData->adm.dialog->GetWindowRef(gData->dialogs.mainDialog);
    }
    return MessageBoxA(owner, text, kMessageCaption, type);
}

A_Err ShowHostMessageWith(SPBasicSuite* basic, AEGP_PluginID plugin, const char* text)
{
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const void* found = UseSuite(suites, basic, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, err);
    const auto* utility = static_cast<const AEGP_UtilitySuite5*>(found);
    if (utility) {
        err = utility->AEGP_ReportInfo(plugin, text);
    }
    return err;
}

void ShowHostMessage(const char* text)
{
    if (!gData) {
        return;
    }
    // ReportError ignores a code of 0, so success needs no branch.
    const A_Err err = ShowHostMessageWith(gData->basicSuite, gData->pluginId, text);
    ReportError(err, kUtilityError);
}

void AlertUser()
{
    if (!gData || !gData->basicSuite) {
        return;
    }
    SPBasicSuite* basic = gData->basicSuite;
    const void* suite = nullptr;
    if (basic->AcquireSuite(kADMBasicSuite, kADMBasicSuiteVersion8, &suite) != kSPNoError) {
        return;
    }
    if (suite) {
        static_cast<const ADMBasicSuite8*>(suite)->Beep();
    }
    // Released even when the table was null, because the acquire itself succeeded.
    basic->ReleaseSuite(kADMBasicSuite, kADMBasicSuiteVersion8);
}
