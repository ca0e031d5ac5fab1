// The channel panel: the choice of the active channel, the reset of all three channels after a
// load, the "Input" radios that follow what was loaded, and the switch between the spectrum display
// and the two curve editors.
#pragma once

#include "sdk/adm.h"

// Notifier of the three "Channel Select" radios (user data 0, 1, 2). A radio turned on for another
// channel than the active one makes that channel active: its settings go into the panel's controls
// (the "pts." fields, "Impulse Mode", the amplitude, length and smoother sliders, the "Enable"
// boxes, "Max" and "Impulse Only", with the impulse boxes and the smoother enabled as its impulse
// settings allow), the titles name it, its "Input" radio is checked, the range popup shows its
// range with "Solo" and "Balance:" enabled only for a manual one, and the channel is recomputed.
// A radio going off, or the active channel's own radio, changes nothing.
void ActivateChannel(ADMItemRef item, ADMNotifierRef notifier);

// Brings all three channels back to a clean state after a load and analysis: empty band masks,
// straight five-point curves of length 20 that are switched off, no impulse mode and no smoothing,
// the automatic range, the output defaults with "Basic", channel 1 active, the threshold lines at
// their start, no current point and no in/out range, and the zoom bar over the whole clip.
void ResetChannels();

// With `show`, shows the spectrum display and hides the two curve editors with their controls
// (the "Enable" boxes, the "Reset" buttons, the "Length:" labels and sliders, the "pts." fields and
// labels); without, the reverse. Then redraws the dialog.
void ShowChannelControl(bool show);

// Makes the "Input" radios offer what was loaded: "Left" and "Right" with the stereo rendering,
// "Mixed" with the mixed one. Every channel reads Mixed when it was loaded, otherwise Left.
void SetInputChoices();
