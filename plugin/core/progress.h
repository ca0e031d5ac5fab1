// The progress window "Stand By...": one line of text and, for work that counts its steps, a bar.
#pragma once

// Makes the window on first use, sets its text and sizes it for the bar or without it (with the bar,
// the bar starts at 0). Does not show the window.
void SetProgressMessage(const char* text, bool withBar);
// Shows the window and repaints it at once.
void OpenProgress();
// Sets the bar to a fraction 0..1.
void SetProgressValue(float fraction);
// Hides the window; takes at least 200 ms.
void CloseProgress();
