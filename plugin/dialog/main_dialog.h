// The main dialog "Tactline": the menu command that builds it once and then shows and hides it,
// its two layouts, and the small procedures its items carry.
#pragma once

#include "sdk/adm.h"
#include "sdk/aegp.h"

// The command hook, for every command of the host: the plug-in's own command builds the main
// dialog the first time (4 when the toolkit gives no dialog; the next command tries again) and
// otherwise toggles it between shown and hidden. Other commands are left alone.
A_Err CommandHook(AEGP_GlobalRefcon global, AEGP_CommandRefcon refcon, AEGP_Command command,
                  AEGP_HookPriority priority, A_Boolean alreadyHandled, A_Boolean* handled);

// Shows or hides every item of the work panel; showing also sizes the dialog to 718 x 408 and
// lays it out again.
void ShowWorkPanel(bool show);

// Shows or hides items 153 to 177; showing also sizes the dialog to 298 x 176 and lays it out
// again.
void ShowSourcePanel(bool show);

// What an abandoned sound leaves behind: "Stop Tactline" keeps the analysis data for the next
// analysis to replace, a reported error releases it.
enum class AnalysisAfterAbandon { kKeep, kRelease };

// Ends the work on the loaded sound: the views go quiet (they ignore input and paint nothing), the
// analysis data goes when asked, a running playback ends, the loaded samples are released and the
// dialog, once it exists, returns to its source layout.
void AbandonSound(AnalysisAfterAbandon analysis);

// Sizes the spectrum display to its grid: columns x cell width by rows x cell height.
void SizeSpectrumDisplay();

// Init procedure of the mode 5 panel's labels: their text is drawn broken at word boundaries.
ADMErr InstallWrappedLabel(ADMItemRef item);
void DrawWrappedLabel(ADMItemRef item, ADMDrawerRef drawer);

// Init procedure and notifier of the three track boxes under the waveform view.
ADMErr InstallTrackBox(ADMItemRef item);
void TrackBoxChanged(ADMItemRef item, ADMNotifierRef notifier);

// Init procedure and notifier of the "Input" radios: the active channel reads the mixed (0), left
// (1) or right (2) spectrum, the radio's user data.
ADMErr InstallInputRadio(ADMItemRef item);
void InputRadioChanged(ADMItemRef item, ADMNotifierRef notifier);

// Init procedure of the "Channel Select" radios: their notifier is ActivateChannel.
ADMErr InstallChannelSelectRadio(ADMItemRef item);
