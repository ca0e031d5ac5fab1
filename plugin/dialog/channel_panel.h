// The channel panel's choice of the active channel.
#pragma once

#include "sdk/adm.h"

// Notifier of the three "Channel Select" radios. Copying the chosen channel's settings into the
// panel is still to be written: for now a choice changes nothing.
void ActivateChannel(ADMItemRef item, ADMNotifierRef notifier);
