// The choice of composition and layer in the source panel: two popups refilled from the project
// whenever the user presses on either of them.
#pragma once

#include "sdk/adm.h"
#include "sdk/win32.h"

// Creates the source panel's items (153 to 177, in the order of their ids) in the main dialog,
// with their texts and starting states.
void BuildSourcePanel();

// Refills the composition popup with the project's compositions (the first found on top, the later
// ones after it in reverse order); the entry chosen before is chosen again when it still exists.
void FillCompositionList();

// Refills the layer popup with the audio/video layers that carry sound of the remembered
// composition (written to `comp`), last layer first; chooses the layer chosen before when it still
// exists, and enables the "Tactline" button exactly then. Returns whether it was found.
bool FillLayerList(ADMItemRef popup);

// Init procedures of the two popups: their notifications go to the dialog's event handler, and
// SourcePopupWindowProc is placed in front of their windows.
ADMErr InstallCompositionPopup(ADMItemRef item);
ADMErr InstallLayerPopup(ADMItemRef item);

// Refills both popups on a left button press, then hands every message to the popup's own
// procedure.
LRESULT CALLBACK SourcePopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Gives both popups their own window procedures back (the death hook).
void RestoreSourcePopups();
