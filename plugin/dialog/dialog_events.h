// The main dialog's event handler.
#pragma once

#include "sdk/adm.h"

// The notifier of every main dialog item without an init procedure (and of the two source popups):
// finds the item among the stored references, does its work, and then, while "Show Keyframe Out"
// is on, brings the keyframe output track up to date. Leaving a "pts." field does nothing at all,
// and a "Tactline" that ended early (a refused large load, a failed load, an error reported after
// it) leaves the output track alone.
void MainDialogNotify(ADMItemRef item, ADMNotifierRef notifier);
