// The choice of composition and layer in the source panel: two popups refilled from the project
// whenever the user presses on either of them.
#pragma once

#include "sdk/adm.h"

// Refills the composition popup with the project's compositions (the first found on top, the later
// ones after it in reverse order); the entry chosen before is chosen again when it still exists.
void FillCompositionList();

// Refills the layer popup with the audio/video layers that carry sound of the remembered
// composition (written to `comp`), last layer first; chooses the layer chosen before when it still
// exists, and enables the "Tactline" button exactly then. Returns whether it was found.
bool FillLayerList(ADMItemRef popup);
