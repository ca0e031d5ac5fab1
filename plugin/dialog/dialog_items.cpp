/*
 * Turns the rows of a dialog table into toolkit items. CreateDialogItems walks the rows in order:
 * the row's kind picks the toolkit type name, its data code picks the user data pointer, and the
 * new reference goes into the slot that StoredItem finds. gData and its mainDialog must be set
 * first, as each item is created in that dialog. Later lookups go through the same slots, so a
 * slot may hold null.
 */
#include "plugin/dialog/dialog_items.h"

#include "plugin/core/global_data.h"
#include "plugin/dialog/dialog_events.h"

namespace {

ADMUserData UserDataOf(DialogUserData data)
{
    GlobalData& g = *gData;
    switch (data) {
    case kNoUserData: return nullptr;
    case kUserDataOne: return reinterpret_cast<ADMUserData>(intptr_t{1});
    case kUserDataTwo: return reinterpret_cast<ADMUserData>(intptr_t{2});
    case kZoomBarData: return &g.zoomBar;
    case kSpanBarData: return &g.spanBar;
    case kPositiveMeterData: return &g.positiveMeter;
    case kNegativeMeterData: return &g.negativeMeter;
    case kFadeInData: return &g.fadeIn;
    case kFallOffData: return &g.fallOff;
    case kWaveformViewData: return &g.view;
    case kSpectrumData:
        // The display's fields begin with the last drag corner.
        return &g.spectrumLastPoint;
    }
    return nullptr;
}

}  // namespace

ADMItemType DialogItemKindName(DialogItemKind kind)
{
    switch (kind) {
    case kFrameItem: return kADMFrameType;
    case kTextItem: return kADMTextStaticType;
    case kNumberItem: return kADMSpinEditType;
    case kCheckBoxItem: return kADMTextCheckBoxType;
    case kRadioItem: return kADMTextRadioButtonType;
    case kPopupItem: return kADMScrollingPopupListType;
    case kSliderItem: return kADMSliderType;
    case kButtonItem: return kADMTextPushButtonType;
    }
    return kADMFrameType;
}

ADMItemRef& StoredItem(const DialogItemRow& row)
{
    DialogRefs& refs = gData->dialogs;
    // The id alone is ambiguous here, as the "Neutral Speed:" field has the same one; the kind
    // tells them apart. Without this test the later row would overwrite the earlier reference.
    if (row.id == kItemSpeedUseCurrent && row.kind == kCheckBoxItem) {
        return refs.speedModeUseCurrent;
    }
    return refs.item[row.id];
}

void CreateDialogItems(std::span<const DialogItemRow> rows)
{
    const ADMItemSuite5* items = gData->adm.item;
    for (const DialogItemRow& row : rows) {
        ADMItemRef item =
            items->Create(gData->dialogs.mainDialog, row.id, DialogItemKindName(row.kind),
                          &row.bounds, row.init, UserDataOf(row.data));
        StoredItem(row) = item;
        // Single items are not verified: one the toolkit did not make is simply absent.
        if (!item) {
            continue;
        }
        // An init procedure may install its own notifier, which this must not replace.
        if (!row.init) {
            items->SetNotifyProc(item, MainDialogNotify);
        }
        items->SetText(item, row.text);
    }
}
