// The main dialog's event handler.
#pragma once

#include "sdk/adm.h"

// The notifier of every main dialog item without an init procedure (and of the two source popups):
// finds the item among the stored references, does its work, and then, while "Show Keyframe Out"
// is on, brings the keyframe output track up to date.
void MainDialogNotify(ADMItemRef item, ADMNotifierRef notifier);
