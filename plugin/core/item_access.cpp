/*
 * Looks up main dialog items by id in gData and passes reads and writes to the toolkit's item
 * suite. The setters go through DialogItem and then SuiteFor, so a bad id, an empty slot or an
 * absent suite ends the call quietly. The two readers take a reference the caller already holds.
 */
#include "plugin/core/item_access.h"

#include "plugin/core/global_data.h"

ADMItemRef DialogItem(int32_t id)
{
    // Ids run from 0 to 799, as kItemSlots is 800; 800 or -1 gives null before the array is
    // indexed.
    if (!gData || id < 0 || id >= kItemSlots) {
        return nullptr;
    }
    return gData->dialogs.item[id];
}

namespace {

// The item suite, when both it and the item are there.
const ADMItemSuite5* SuiteFor(ADMItemRef item)
{
    // The item is tested first, so the null that DialogItem returns without gData never leads to
    // reading gData here.
    return item && gData->adm.item ? gData->adm.item : nullptr;
}

}  // namespace

bool IsItemOn(ADMItemRef item)
{
    const ADMItemSuite5* items = SuiteFor(item);
    return items && items->GetBooleanValue(item);
}

int32_t ItemIntValue(ADMItemRef item)
{
    const ADMItemSuite5* items = SuiteFor(item);
    return items ? items->GetIntValue(item) : 0;
}

void SetItemOn(int32_t id, bool on)
{
    ADMItemRef item = DialogItem(id);
    if (const ADMItemSuite5* items = SuiteFor(item)) {
        items->SetBooleanValue(item, on);
    }
}

void SetItemEnabled(int32_t id, bool enable)
{
    ADMItemRef item = DialogItem(id);
    if (const ADMItemSuite5* items = SuiteFor(item)) {
        items->Enable(item, enable);
    }
}

void SetItemShown(int32_t id, bool show)
{
    ADMItemRef item = DialogItem(id);
    if (const ADMItemSuite5* items = SuiteFor(item)) {
        items->Show(item, show);
    }
}

void SetItemIntValue(int32_t id, int32_t value)
{
    ADMItemRef item = DialogItem(id);
    if (const ADMItemSuite5* items = SuiteFor(item)) {
        items->SetIntValue(item, value);
    }
}

void SetDialogItemText(int32_t id, const char* text)
{
    ADMItemRef item = DialogItem(id);
    if (const ADMItemSuite5* items = SuiteFor(item)) {
        items->SetText(item, text);
    }
}

void InvalidateDialogItem(int32_t id)
{
    ADMItemRef item = DialogItem(id);
    if (const ADMItemSuite5* items = SuiteFor(item)) {
        items->Invalidate(item);
    }
}

void RedrawWaveformView()
{
    // The flag is written before the guarded lookup, so gData must already exist.
    gData->view.needsRender = 1;
    InvalidateDialogItem(kItemWaveformView);
}

void RedrawMainDialog()
{
    GlobalData& g = *gData;
    if (g.dialogs.mainDialog && g.adm.dialog) {
        g.adm.dialog->Invalidate(g.dialogs.mainDialog);
    }
}
