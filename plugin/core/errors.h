// The one route by which host errors reach the user, and the two smaller message routines.
#pragma once

#include "sdk/aegp.h"

// On a non-zero code: abandons the work under way through the teardown the entry set (the views
// go quiet, a running playback ends, the analysis data and the loaded samples are released, the
// dialog returns to its source layout), then shows the message, or "Velmora Tactline: Unknown Internal Error." when there is none, in a
// message box captioned "Velmora Media" owned by the main dialog. Returns the code unchanged; a code
// of 0 does nothing.
A_Err ReportError(A_Err err, const char* message);

// The procedure ReportError runs before its message. The reporter sits below every room whose work
// it abandons, so the entry, which sees them all, sets it once; without one nothing is abandoned.
using ErrorTeardown = void (*)();
void SetErrorTeardown(ErrorTeardown teardown);

// ReportError for a call site that stops at a failure: true when err was a failure (now reported).
inline bool Failed(A_Err err, const char* message)
{
    // A success is told here, without a call: a loop over host calls checks every one.
    return err != A_Err_NONE && ReportError(err, message) != A_Err_NONE;
}

// Shows a text in a message box captioned "Velmora Media", owned by the main dialog once it exists;
// the box's type (MB_OK, MB_YESNO) and the answer (IDOK, IDYES, ...) are MessageBoxA's.
int ShowPluginMessageBox(const char* text, unsigned int type);

// Shows a text through the host's report-info service; a failure of that service is reported with
// "Utility Error!".
void ShowHostMessage(const char* text);

// The same before the state record exists (the entry's allocation failure): through the given
// basic suite, and a failure is only returned.
A_Err ShowHostMessageWith(SPBasicSuite* basic, AEGP_PluginID plugin, const char* text);

// Signals through the dialog toolkit that the user's choice was refused.
void AlertUser();
