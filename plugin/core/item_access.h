// Small reads and writes of the main dialog's items by item id, for the procedures that drive the
// work panel. Each does nothing for an item that was never created (and reads off or 0), so that a
// dialog whose item creation failed stays usable as far as it goes.
#pragma once

#include <cstdint>

#include "sdk/adm.h"

// The stored reference of a main dialog item, null when it was never created.
ADMItemRef DialogItem(int32_t id);

bool IsItemOn(ADMItemRef item);
int32_t ItemIntValue(ADMItemRef item);

void SetItemOn(int32_t id, bool on);
void SetItemEnabled(int32_t id, bool enable);
void SetItemShown(int32_t id, bool show);
void SetItemIntValue(int32_t id, int32_t value);
void SetDialogItemText(int32_t id, const char* text);
void InvalidateDialogItem(int32_t id);

// Marks the waveform view's picture for redrawing and invalidates the view.
void RedrawWaveformView();

// Has the toolkit repaint the whole main dialog.
void RedrawMainDialog();
