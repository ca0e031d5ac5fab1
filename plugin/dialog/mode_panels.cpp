/*
 * Runs the four output mode panels: it fills the channel popups, answers their changes, resets
 * every field and decides which panel is visible. A mode number selects a block of item ids, so
 * ShowModePanel needs no list of items per mode. The popups work in pairs, one for each side of a
 * mode, and ChannelPopupChanged compares the two before the keyframe output is computed again.
 * SetOutputDefaults puts all of this back to a known state through the same helpers. The toolkit
 * suites, the item table and the current mode are shared through gData.
 */
#include "plugin/dialog/mode_panels.h"

#include "plugin/analysis/output.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"

namespace {

// Items below this id belong to no mode, and ShowModePanel leaves their visibility as it is.
constexpr int32_t kFirstModeItemId = 250;
constexpr int32_t kItemsPerMode = 100;
// The toolkit's style code of a number field.
constexpr ADMInt32 kNumberFieldStyle = 4;

const char kBasicChannelText[] = "Currently Active Channel: 1";

// One row of the reset table. It carries no limits, because SetOutputDefaults passes 0 for both
// and SetNumberField then leaves them alone.
struct NumberDefault {
    int32_t id;
    float value;
    float step;
};

// Rows are looked up by item id, so their order is free. A field that is missing from the dialog
// is skipped by SetNumberField.
const NumberDefault kNumberDefaults[] = {
    {kItemBasicMax, 100.0f, 1.0f},         {kItemBasicMin, 0.0f, 1.0f},
    {kItemValueStart, 0.0f, 1.0f},         {kItemValueMax, 100.0f, 1.0f},
    {kItemValueMin, -100.0f, 1.0f},        {kItemSpeedStart, 0.0f, 1.0f},
    {kItemSpeedNeutral, 0.0f, 0.1f},       {kItemSpeedMax, 1.0f, 0.1f},
    {kItemSpeedMin, -1.0f, 0.1f},          {kItemSpeedLimitMax, 10000.0f, 1.0f},
    {kItemSpeedLimitMin, -10000.0f, 1.0f}, {kItemAccelInitValue, 0.0f, 1.0f},
    {kItemAccelInitSpeed, 0.0f, 1.0f},     {kItemAccelNeutral, 0.0f, 0.1f},
    {kItemAccelMax, 1.0f, 0.1f},           {kItemAccelMin, -1.0f, 0.1f},
    {kItemAccelMaxValue, 10000.0f, 1.0f},  {kItemAccelMinValue, -10000.0f, 1.0f},
    {kItemAccelMaxSpeed, 100.0f, 1.0f},    {kItemAccelMinSpeed, -100.0f, 1.0f},
};

// The channel is pointer-sized because InitChannelPopup stores it directly as the entry's user
// data, not as an address to follow.
struct ChannelEntry {
    const char* text;
    intptr_t channel;  // 1..3, 0 for "Off"
};

// In the order of insertion; each goes to the front, so the list reads "Off", "3", "2", "1".
const ChannelEntry kChannelEntries[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"Off", 0}};

// The positive and negative popup of modes 5, 3 and 4, in this order.
const int32_t kChannelPopupPairs[][2] = {
    {kItemAccelPositiveChannel, kItemAccelNegativeChannel},
    {kItemValuePositiveChannel, kItemValueNegativeChannel},
    {kItemSpeedPositiveChannel, kItemSpeedNegativeChannel},
};

// Chooses the first entry with that text in a popup.
void ChooseEntry(ADMItemRef popup, const char* text)
{
    const ToolkitSuites& adm = gData->adm;
    if (!popup) {
        return;
    }
    ADMListRef list = adm.item->GetList(popup);
    ADMEntryRef entry = list ? adm.list->FindEntry(list, text) : nullptr;
    // A text that is not in the list leaves the current choice unchanged.
    if (entry) {
        adm.entry->Select(entry, true);
    }
}

// Reads the channel behind a popup's active entry. A missing popup, a missing list and no active
// entry all give null, which is also the user data of "Off", so callers cannot tell these cases
// apart.
ADMUserData ChosenUserData(ADMItemRef popup)
{
    const ToolkitSuites& adm = gData->adm;
    ADMListRef list = popup ? adm.item->GetList(popup) : nullptr;
    ADMEntryRef entry = list ? adm.list->GetActiveEntry(list) : nullptr;
    return entry ? adm.entry->GetUserData(entry) : nullptr;
}

void SetChecked(ADMItemRef item, bool on)
{
    if (item) {
        gData->adm.item->SetBooleanValue(item, on);
    }
}

void SetEnabled(ADMItemRef item, bool enable)
{
    if (item) {
        gData->adm.item->Enable(item, enable);
    }
}

}  // namespace

void ShowModePanel(int32_t mode)
{
    GlobalData& g = *gData;
    // Stored before the checks below, so the mode is recorded even while there is no dialog.
    // Keyframe creation reads it to choose the base of its values.
    g.outputMode = mode;
    const ADMDialogSuite5* dialogs = g.adm.dialog;
    const ADMItemSuite5* items = g.adm.item;
    ADMDialogRef dialog = g.dialogs.mainDialog;
    if (!dialogs || !items || !dialog) {
        return;
    }
    ADMItemRef panelFrame = g.dialogs.item[kItemKeyframeOutputFrame];
    // The frame's visibility stands for the whole work panel, so the panel must be shown before
    // this call. LoadAndAnalyse keeps that order: ShowWorkPanel(true) first, ShowModePanel last.
    const bool workPanelShown = panelFrame && items->IsVisible(panelFrame);
    // Mode 3 gives first = 300 and last = 399: item 320 is shown if the frame is visible, item 450
    // is hidden and item 177 is not touched.
    const int32_t first = mode * kItemsPerMode;
    const int32_t last = first + kItemsPerMode - 1;
    const ADMInt32 count = dialogs->CountItems(dialog);
    for (ADMInt32 i = 0; i < count; ++i) {
        ADMItemRef item = dialogs->IndexItem(dialog, i);
        const ADMInt32 id = items->GetID(item);
        if (id < kFirstModeItemId) {
            continue;
        }
        const bool inPanel = id >= first && id <= last;
        items->Show(item, inPanel && workPanelShown);
    }
}

ADMErr InitChannelPopup(ADMItemRef item)
{
    const ToolkitSuites& adm = gData->adm;
    adm.item->SetNotifyProc(item, ChannelPopupChanged);
    ADMListRef list = adm.item->GetList(item);
    if (!list) {
        return kADMNoErr;
    }
    for (const ChannelEntry& e : kChannelEntries) {
        ADMEntryRef entry = adm.list->InsertEntry(list, 0);
        adm.entry->SetText(entry, e.text);
        adm.entry->SetID(entry, static_cast<ADMInt32>(e.channel));
        adm.entry->SetUserData(entry, reinterpret_cast<ADMUserData>(e.channel));
    }
    ChooseEntry(item, "Off");
    return kADMNoErr;
}

void ChannelPopupChanged(ADMItemRef item, ADMNotifierRef notifier)
{
    GlobalData& g = *gData;
    const ADMItemSuite5* items = g.adm.item;
    // The popup's own user data is its partner popup, while the user data of an entry is a
    // channel. The partner must be stored there before the first notification arrives.
    auto* partner = static_cast<ADMItemRef>(items->GetUserData(item));
    // The same channel on both sides of a mode is refused.
    if (ChosenUserData(item) == ChosenUserData(partner)) {
        AlertUser();
        ChooseEntry(item, "Off");
    } else {
        ComputeKeyframeOutput(true);
        g.view.needsRender = 1;
        if (ADMItemRef view = g.dialogs.item[kItemWaveformView]) {
            items->Invalidate(view);
        }
    }
    items->DefaultNotify(item, notifier);
}

void SetNumberField(ADMItemRef item, float minimum, float maximum, float value, float step)
{
    const ADMItemSuite5* items = gData->adm.item;
    if (!item) {
        return;
    }
    items->SetItemStyle(item, kNumberFieldStyle);
    // Zero means "not given", so a limit of exactly 0 cannot be set through this function.
    if (minimum != 0.0f) {
        items->SetMinFloatValue(item, minimum);
    }
    if (maximum != 0.0f) {
        items->SetMaxFloatValue(item, maximum);
    }
    items->SetFloatValue(item, value);
    items->SetSmallIncrement(item, step);
}

void SetOutputDefaults()
{
    GlobalData& g = *gData;
    ADMItemRef* item = g.dialogs.item;
    if (!g.adm.item || !g.adm.list || !g.adm.entry) {
        return;
    }
    for (const NumberDefault& d : kNumberDefaults) {
        SetNumberField(item[d.id], 0.0f, 0.0f, d.value, d.step);
    }
    // The starting values come from the fields again; the keyframe output track is hidden.
    SetEnabled(item[kItemValueStart], true);
    SetEnabled(item[kItemSpeedStart], true);
    // With this box and the speed mode's box clear, ChosenValueBase yields Output, so keyframes
    // hold the output alone without the stream's own value added.
    SetChecked(item[kItemValueUseCurrent], false);
    SetChecked(g.dialogs.speedModeUseCurrent, false);
    SetChecked(item[kItemShowKeyframeOut], false);
    SetChecked(item[kItemScale], false);
    SetEnabled(item[kItemScale], false);
    if (item[kItemBasicChannelText]) {
        g.adm.item->SetText(item[kItemBasicChannelText], kBasicChannelText);
    }
    ChooseEntry(item[kItemModePopup], "Basic");
    // Sets outputMode as well as the visible items, so the stored mode agrees with the popup entry
    // chosen above. While the work panel is hidden, the items stay hidden.
    ShowModePanel(kModeBasic);
    // Channel 1 drives the positive side of every mode, nothing the negative side.
    for (const auto& pair : kChannelPopupPairs) {
        ChooseEntry(item[pair[0]], "1");
        ChooseEntry(item[pair[1]], "Off");
    }
}
