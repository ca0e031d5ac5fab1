// The dialogs and their stored item references.
#pragma once

#include "plugin/core/item_ids.h"
#include "sdk/adm.h"

struct DialogRefs {
    ADMDialogRef mainDialog;
    // The main dialog's items, indexed by item id (MainItemId). The "Neutral Speed:" field is kept
    // at item[426]; the mode 4 "Use Streams Current Value" check box, which has the same id, is kept
    // in speedModeUseCurrent. The mode 3 check box is item[kItemValueUseCurrent].
    ADMItemRef item[kItemSlots];
    ADMItemRef speedModeUseCurrent;
    // The progress window and its two items.
    ADMDialogRef progressDialog;
    ADMItemRef progressText;
    ADMItemRef progressBar;
};
