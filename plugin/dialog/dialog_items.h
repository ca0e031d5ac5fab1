// How the main dialog's items are described and created: a table row per item with its id, kind,
// bounds, text, init procedure and user data.
#pragma once

#include <cstdint>
#include <span>

#include "sdk/adm.h"

enum DialogItemKind : int32_t {
    kFrameItem,     // "ADM Frame Type"
    kTextItem,      // "ADM Text Static Type"
    kNumberItem,    // "ADM Spin Edit Type"
    kCheckBoxItem,  // "ADM Text Check Box Type"
    kRadioItem,     // "ADM Text Radio Button Type"
    kPopupItem,     // "ADM Scrolling Popup List Type"
    kSliderItem,    // "ADM Slider Type"
    kButtonItem,    // "ADM Text Push Button Type"
};

// The user data an item is created with: a number, or one of the views' records in GlobalData.
enum DialogUserData : int32_t {
    kNoUserData,
    kUserDataOne,
    kUserDataTwo,
    kZoomBarData,
    kSpanBarData,
    kPositiveMeterData,
    kNegativeMeterData,
    kFadeInData,
    kFallOffData,
    kWaveformViewData,
    kSpectrumData,
};

struct DialogItemRow {
    int32_t id;
    DialogItemKind kind;
    ADMRect bounds;  // dialog pixels
    const char* text;
    ADMItemInitProc init;  // null: the item's notifications go to MainDialogNotify
    DialogUserData data;
};

// The one-line product and version notice under the source panel.
inline constexpr char kVersionNotice[] = "Velmora Tactline 3.0  -  Velmora Media";

ADMItemType DialogItemKindName(DialogItemKind kind);

// Creates the items in the main dialog in table order and keeps their references in gData (the
// mode 4 check box that shares the id 426 goes to speedModeUseCurrent); every item without an init
// procedure gets MainDialogNotify, and every item gets its text.
void CreateDialogItems(std::span<const DialogItemRow> rows);

// The reference kept for a table row.
ADMItemRef& StoredItem(const DialogItemRow& row);
