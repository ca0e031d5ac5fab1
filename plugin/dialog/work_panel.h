// The work panel of the main dialog: every item shown once a sound is loaded and analysed.
#pragma once

#include <span>

#include "plugin/dialog/dialog_items.h"

// The channel column, the channel area, the view area, the keyframe column and the four mode
// panels, in creation order.
std::span<const DialogItemRow> WorkPanelItems();
