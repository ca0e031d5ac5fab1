// The stream selection window "Velmora Tactline -- Stream Selection": the tree of target streams
// and an "OK" button in a small floating, resizable window made once, hidden, with the main dialog.
#pragma once

#include "sdk/adm.h"

// Builds the window, hidden: its size limits and layout handler, the "OK" button, the hidden
// reference tree and the visible tree; sized 250 x 200.
void CreateStreamSelectionWindow();

// The visible tree's display settings (entry width 600, height 15, text area (0, 0, 500, 15),
// indentation 20, no dividers) and its item style 5 (several entries may be selected; no expander
// for an empty child list).
void ApplyStreamTreeSettings();

// The window's notifier: after the toolkit's own handling, a change of the window's bounds places
// the tree and the button again.
void OnSelectionWindowNotify(ADMDialogRef window, ADMNotifierRef notifier);

// The notifier of the "OK" button and of the visible tree: "OK" hides the window (not during a
// layout); the notification then goes on to the toolkit's own handling.
void OnSelectionItemNotify(ADMItemRef item, ADMNotifierRef notifier);

// "Select Stream": shows the window; builds the stream tree on the first opening, and on later
// ones rebuilds it (emptying the selection) only when the project no longer matches it.
void OpenStreamSelection();
