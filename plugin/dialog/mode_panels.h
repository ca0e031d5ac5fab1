// The panels of the four output modes in the "Keyframe Output" frame: their number fields, their
// "Use Channel:" popups and which panel is shown.
#pragma once

#include <cstdint>

#include "sdk/adm.h"

// Sets outputMode and shows the items of that mode (ids m * 100 .. m * 100 + 99) while hiding every
// other item with an id of 250 or more. The chosen panel is only shown while the work panel is (the
// "Keyframe Output" frame is visible), so that the source layout shows nothing else.
void ShowModePanel(int32_t mode);

// Init procedure of the six "Use Channel:" popups: the notifier ChannelPopupChanged and the entries
// "Off", "3", "2", "1" (user data and value 0, 3, 2, 1), with "Off" chosen.
ADMErr InitChannelPopup(ADMItemRef item);

// The notifier of the "Use Channel:" popups: the same channel may not drive both sides of a mode,
// so a choice equal to the partner popup's is refused and "Off" chosen instead; otherwise the
// keyframe output is recomputed and the waveform view redrawn.
void ChannelPopupChanged(ADMItemRef item, ADMNotifierRef notifier);

// Makes an item a number field with a value and an arrow step; a minimum or maximum of 0 leaves
// that limit as it is.
void SetNumberField(ADMItemRef item, float minimum, float maximum, float value, float step);

// Every mode panel back to its defaults: the number fields, the "Use Streams Current Value" boxes,
// "Show Keyframe Out" and "Scale", the "Basic" text, the channel popups, and "Basic" chosen.
void SetOutputDefaults();
