// The source panel of the main dialog: its items, the two source popups' wiring and the span bar's
// change procedure. What fills the popups from the project is the source room's.
#pragma once

#include "plugin/views/view_records.h"
#include "sdk/adm.h"
#include "sdk/win32.h"

// Creates the source panel's items (153 to 177, in the order of their ids) in the main dialog,
// with their texts and starting states.
void BuildSourcePanel();

// Init procedures of the two popups: their notifications go to the dialog's event handler, and
// SourcePopupWindowProc is placed in front of their windows.
ADMErr InstallCompositionPopup(ADMItemRef item);
ADMErr InstallLayerPopup(ADMItemRef item);

// Refills both popups on a left button press, then hands every message to the popup's own
// procedure.
LRESULT CALLBACK SourcePopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Gives both popups their own window procedures back (the death hook).
void RestoreSourcePopups();

// The span bar's change procedure: refills the popups (the composition popup only when no drag is
// under way) and, while the chosen layer is still there, shows the new span and its estimate.
void SpanBarChanged(RangeBar* bar);
