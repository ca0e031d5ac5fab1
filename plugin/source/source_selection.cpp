#include "plugin/source/source_selection.h"

#include <cstdio>
#include <cstring>

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/source/sample_loading.h"

namespace {

ADMListRef PopupList(ADMItemRef popup)
{
    // The item suite is used untested here, so callers pass ToolkitReady first. A popup that was
    // not created gives null, which they treat as nothing to fill.
    return popup ? gData->adm.item->GetList(popup) : nullptr;
}

// The user data of the popup's chosen entry, null when none is chosen.
ADMUserData ChosenUserData(ADMListRef list)
{
    const ToolkitSuites& adm = gData->adm;
    ADMEntryRef chosen = adm.list->GetActiveEntry(list);
    return chosen ? adm.entry->GetUserData(chosen) : nullptr;
}

void RemoveAllEntries(ADMListRef list)
{
    const ADMListSuite2* lists = gData->adm.list;
    // The count is read once and index 0 is removed that many times, since the entries behind it
    // move up: with three entries, three removals at 0 empty the list. An empty list skips the
    // loop.
    for (ADMInt32 n = lists->NumberOfEntries(list); n > 0; --n) {
        lists->RemoveEntry(list, 0);
    }
}

// Inserts an entry at `index` with a text and user data; chooses it when asked.
void AddEntry(ADMListRef list, ADMInt32 index, const char* text, ADMUserData userData, bool choose)
{
    const ToolkitSuites& adm = gData->adm;
    ADMEntryRef entry = adm.list->InsertEntry(list, index);
    adm.entry->SetText(entry, text);
    // This is the handle ChosenUserData reads back at the next refill, so it must be the same
    // value the fill compares with the remembered one.
    adm.entry->SetUserData(entry, userData);
    if (choose) {
        adm.entry->Select(entry, true);
    }
}

// The layer list's entries: one entry per audio/video layer with sound of the
// composition item, inserted at the front. Returns whether the remembered layer was among them;
// stops at the first report.
bool AddSoundLayers(ADMListRef list, AEGP_ItemH compItem, ADMUserData remembered)
{
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const AEGP_CompSuite7* compSuite = UseCompSuite(suites, err);
    if (Failed(err, kCompFromItemError)) {
        return false;
    }
    const AEGP_LayerSuite8* layerSuite = UseLayerSuite(suites, err);
    if (Failed(err, kLayerCountError)) {
        return false;
    }
    const AEGP_ItemSuite4* itemSuite = UseItemSuite(suites, err);
    if (Failed(err, kItemFlagsError)) {
        return false;
    }
    // The composition and its layers, each layer with the names of its source and itself.
    AEGP_CompH comp = nullptr;
    err = compSuite->AEGP_GetCompFromItem(compItem, &comp);
    if (Failed(err, kCompFromItemError)) {
        return false;
    }
    gData->span.comp = comp;
    A_long count = 0;
    err = layerSuite->AEGP_GetCompNumLayers(comp, &count);
    if (Failed(err, kLayerCountError)) {
        return false;
    }
    bool found = false;
    for (A_long i = 0; i < count; ++i) {
        AEGP_LayerH layer = nullptr;
        err = layerSuite->AEGP_GetCompLayerByIndex(comp, i, &layer);
        if (Failed(err, kLayerByIndexError)) {
            return false;
        }
        AEGP_ObjectType type = AEGP_ObjectType_NONE;
        err = layerSuite->AEGP_GetLayerObjectType(layer, &type);
        if (Failed(err, kLayerTypeError)) {
            return false;
        }
        if (type != AEGP_ObjectType_AV) {
            continue;
        }
        AEGP_ItemH source = nullptr;
        err = layerSuite->AEGP_GetLayerSourceItem(layer, &source);
        if (Failed(err, kLayerSourceError)) {
            return false;
        }
        if (!source) {
            continue;
        }
        AEGP_ItemFlags flags = 0;
        err = itemSuite->AEGP_GetItemFlags(source, &flags);
        if (Failed(err, kItemFlagsError)) {
            return false;
        }
        if ((flags & AEGP_ItemFlag_HAS_AUDIO) == 0) {
            continue;
        }
        // "source - (layer)".
        A_char layerName[AEGP_MAX_LAYER_NAME_SIZE] = {};
        A_char sourceName[AEGP_MAX_LAYER_NAME_SIZE] = {};
        err = layerSuite->AEGP_GetLayerName(layer, layerName, sourceName);
        if (Failed(err, kItemNameError)) {
            return false;
        }
        char text[2 * AEGP_MAX_LAYER_NAME_SIZE + 8];
        std::snprintf(text, sizeof text, "%s - (%s)", sourceName, layerName);
        // The remembered layer is chosen again.
        const bool same = layer == remembered;
        AddEntry(list, 0, text, layer, same);
        found = found || same;
    }
    return found;
}

// Both fills ask this first, so a press that arrives without the toolkit suites or the main dialog
// changes nothing.
bool ToolkitReady()
{
    const ToolkitSuites& adm = gData->adm;
    return adm.item && adm.list && adm.entry && gData->dialogs.mainDialog;
}

}  // namespace

void FillCompositionList()
{
    if (!ToolkitReady()) {
        return;
    }
    ADMListRef list = PopupList(gData->dialogs.item[kItemCompositionPopup]);
    if (!list) {
        return;
    }
    // The remembered choice.
    const ADMUserData remembered = ChosenUserData(list);
    gData->adm.list->SetUserData(list, remembered);
    RemoveAllEntries(list);
    // The first item (the root folder) is never listed.
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const AEGP_ItemSuite4* itemSuite = UseItemSuite(suites, err);
    if (Failed(err, kNextItemError1)) {
        return;
    }
    AEGP_ItemH item = nullptr;
    err = itemSuite->AEGP_GetNextItem(nullptr, &item);
    if (Failed(err, kNextItemError1) || !item) {
        return;
    }
    err = itemSuite->AEGP_GetNextItem(item, &item);
    if (Failed(err, kNextItemError2)) {
        return;
    }
    while (item) {
        AEGP_ItemType type = AEGP_ItemType_NONE;
        err = itemSuite->AEGP_GetItemType(item, &type);
        if (Failed(err, kItemTypeError)) {
            return;
        }
        if (type == AEGP_ItemType_COMP) {
            A_char name[AEGP_MAX_ITEM_NAME_SIZE] = {};
            err = itemSuite->AEGP_GetItemName(item, name);
            if (Failed(err, kItemNameError)) {
                return;
            }
            AddEntry(list, 1, name, item, item == remembered);
        }
        err = itemSuite->AEGP_GetNextItem(item, &item);
        if (Failed(err, kNextItemError3)) {
            return;
        }
    }
}

bool FillLayerList(ADMItemRef popup)
{
    if (!ToolkitReady()) {
        return false;
    }
    GlobalData& g = *gData;
    ADMListRef list = PopupList(popup);
    ADMListRef compositions = PopupList(g.dialogs.item[kItemCompositionPopup]);
    if (!list || !compositions) {
        return false;
    }
    // The remembered choice.
    const ADMUserData remembered = ChosenUserData(list);
    g.adm.list->SetUserData(list, remembered);
    bool found = false;
    RemoveAllEntries(list);
    if (g.adm.list->GetActiveEntry(compositions)) {
        found = AddSoundLayers(list, static_cast<AEGP_ItemH>(g.adm.list->GetUserData(compositions)),
                               remembered);
    }
    // The button follows whether the remembered layer is still there and a rendering is chosen.
    // After a report the dialog no longer holds the button's state of this fill.
    if (g.dialogs.item[kItemLoad]) {
        g.adm.item->Enable(g.dialogs.item[kItemLoad], found && RenderingChosen());
    }
    return found;
}
