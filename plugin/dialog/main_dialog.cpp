/*
 * Builds the main dialog the first time its command is chosen, toggles it afterwards, and switches
 * it between the source layout and the work layout. Building creates the items first and then
 * gives them their starting states, because those steps reach the items through the references
 * stored in gData. The two layouts share one window: each panel function shows or hides its own
 * items, and only showing sets the window size. The procedures at the end are installed on single
 * items by their init procedures; they draw wrapped labels and answer the track boxes and the
 * "Input" radios.
 */
#include "plugin/dialog/main_dialog.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "plugin/analysis/channel.h"
#include "plugin/analysis/spectrum.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/dialog/channel_panel.h"
#include "plugin/dialog/dialog_items.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/dialog/source_panel.h"
#include "plugin/dialog/work_panel.h"
#include "plugin/keyframes/stream_window.h"
#include "plugin/playback/playback.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_time.h"
#include "plugin/views/waveform_view.h"
#include "sdk/win32.h"

namespace {

const char kDialogName[] = "Tactline";
// The dialog is created hidden, so the command that builds it also finds it invisible and shows
// it.
constexpr ADMInt32 kDialogOptions = kADMHiddenDialogOption;

// This size lasts only during the build: ShowSourcePanel(true) sets 298 by 176 before the dialog
// is first shown.
constexpr ADMInt32 kBuildWidth = 296;
constexpr ADMInt32 kBuildHeight = 197;
constexpr ADMInt32 kWorkWidth = 718;
constexpr ADMInt32 kWorkHeight = 408;
constexpr ADMInt32 kSourceWidth = 298;
constexpr ADMInt32 kSourceHeight = 176;

// ShowSourcePanel walks every id from the first to the last, so the source panel's ids must stay
// contiguous, and an id added between them is shown and hidden with the panel.
constexpr int32_t kFirstSourceItem = kItemStereoChannel;
constexpr int32_t kLastSourceItem = kItemSourceFrame;

constexpr int32_t kGridColumns = 128;
constexpr int32_t kGridRows = 50;
constexpr int32_t kGridCell = 3;

// This position and kStartCurveLength repeat the start values 28 and 20 in kSliders; change them
// together, or the stored channel values and the sliders disagree at start.
constexpr int32_t kStartGainPosition = 28;
constexpr int32_t kStartThresholdY = 95;
constexpr float kStartThresholdLevel = 0.5f;
constexpr int32_t kStartCurveLength = 20;

constexpr ADMInt32 kNoUnits = 0;
constexpr ADMInt32 kCentred = 1;
constexpr ADMInt32 kHeadingFont = 9;
constexpr ADMInt32 kCentredTitleFrame = 3;

constexpr int kLabelTextSize = 1000;

// One slider's range and start value in whole slider steps; the start value has to lie within the
// range.
struct SliderStart {
    int32_t id;
    ADMInt32 minimum;
    ADMInt32 maximum;
    ADMInt32 value;
};

const SliderStart kSliders[] = {
    {kItemAmplitudeSlider, 1, 56, 28}, {kItemSmootherSlider, 0, 50, 0},
    {kItemBalanceSlider, -50, 50, 0},  {kItemFadeInLength, 2, 100, 20},
    {kItemFallOffLength, 2, 100, 20},  {kItemWaveBrightness, 0, 100, 80},
};

// The check boxes and radios that start checked; every other one starts unchecked.
const int32_t kCheckedAtStart[] = {kItemTrack1, kItemWaveform, kItemChannel1Radio};
// The mode 4 "Use Streams Current Value" box cannot be listed here, as its id leads to the
// "Neutral Speed:" field in the item array; SetItemStartStates clears it separately.
const int32_t kUncheckedAtStart[] = {
    kItemTrack2,          kItemTrack3,        kItemShowKeyframeOut, kItemScale,
    kItemValueUseCurrent, kItemImpulseMode,   kItemImpulseOnly,     kItemImpulseMax,
    kItemPositiveSolo,    kItemNegativeSolo,  kItemFadeInEnable,    kItemFallOffEnable,
    kItemChannel2Radio,   kItemChannel3Radio,
};

const int32_t kHeadingLabels[] = {kItemSpeedPositiveLabel, kItemSpeedNegativeLabel,
                                  kItemSpeedLimitsLabel,   kItemAccelPositiveLabel,
                                  kItemAccelNegativeLabel, kItemAccelLimitsLabel};

struct TipText {
    int32_t id;
    const char* tip;
};

const TipText kTips[] = {
    {kItemModePopup, "Sets the method used for applying the  keyframe value"},
    {kItemShowKeyframeOut, "Shows Keyframe Values In Output"},
    {kItemValueMax, "The maximum value the keyframe will assign"},
    {kItemValueMin, "The lowest value the output will assign"},
};

struct PopupEntry {
    const char* text;
    ADMInt32 value;
};

// In the order of insertion at the front of the list.
const PopupEntry kRangeEntries[] = {{"Manual", 0}, {"Automatic", 1}};
// Since each entry goes in at the front, the popup shows these in reverse: "Basic" at the top and
// "Output to Keyframe Speed Change" at the bottom.
const PopupEntry kModeEntries[] = {{"Output to Keyframe Speed Change", kModeSpeedChange},
                                   {"Output to Keyframe Speed", kModeSpeed},
                                   {"Output to Keyframe", kModeKeyframe},
                                   {"Basic", kModeBasic}};

// Each "Use Channel:" popup knows its partner on the other side of its mode.
const int32_t kPartnerPopups[][2] = {
    {kItemValuePositiveChannel, kItemValueNegativeChannel},
    {kItemSpeedPositiveChannel, kItemSpeedNegativeChannel},
    {kItemAccelPositiveChannel, kItemAccelNegativeChannel},
};

// Fills a popup from the front: every entry is inserted before the earlier ones, with its value
// as entry id and user data; the entry named `chosen` is chosen.
void FillPopupFromFront(ADMItemRef popup, std::span<const PopupEntry> entries, const char* chosen)
{
    const ToolkitSuites& adm = gData->adm;
    ADMListRef list = popup ? adm.item->GetList(popup) : nullptr;
    if (!list) {
        return;
    }
    // For the range popup, "Manual" goes in at index 0, then "Automatic" at index 0 pushes it down
    // to index 1.
    for (const PopupEntry& e : entries) {
        ADMEntryRef entry = adm.list->InsertEntry(list, 0);
        adm.entry->SetText(entry, e.text);
        adm.entry->SetID(entry, e.value);
        adm.entry->SetUserData(entry, reinterpret_cast<ADMUserData>(intptr_t{e.value}));
    }
    // The entry is looked up by its text, so `chosen` must match an entry's text exactly; when
    // nothing is found, no entry is selected here.
    if (ADMEntryRef entry = adm.list->FindEntry(list, chosen)) {
        adm.entry->Select(entry, true);
    }
}

// What the views need before their items exist.
void StoreViewStartValues()
{
    GlobalData& g = *gData;
    g.view.needsRender = 1;
    // SizeSpectrumDisplay multiplies and divides by these counts, so they must be set, and not be
    // zero, before it runs.
    g.spectrumColumns = kGridColumns;
    g.spectrumRows = kGridRows;
    g.presetCellWidth = kGridCell;
    g.presetCellHeight = kGridCell;
    g.cellWidth = kGridCell;
    g.cellHeight = kGridCell;
    g.spectrumNeedsRender = 1;
}

// The channels' starting values that the dialog's defaults give.
void StoreChannelStartValues()
{
    GlobalData& g = *gData;
    // 0.4^3.5, which is not what the amplitude slider's start position gives.
    const float startGain = static_cast<float>(std::pow(0.4, 3.5));
    for (int32_t c = 0; c < kChannels; ++c) {
        // The stored gain is about 0.0405, while the stored position is the middle of the slider's
        // range, 28 of 1 to 56.
        g.channelGain[c] = startGain;
        g.gainPosition[c] = kStartGainPosition;
        g.channels[c].speedScale = 1.0f;
        g.channels[c].smoothing = 0.0f;
        g.channels[c].impulseMax = 0;
        g.fallOff.curveEnabled[c] = 0;
        g.fadeIn.curveEnabled[c] = 0;
        g.fallOff.curveLength[c] = kStartCurveLength;
        g.fadeIn.curveLength[c] = kStartCurveLength;
        g.view.thresholdY[c] = kStartThresholdY;
        g.view.thresholdLevel[c] = kStartThresholdLevel;
    }
    g.thresholdPreview = 0;
    g.view.thresholdDragging = 0;
    ADMItemRef* item = g.dialogs.item;
    // These copy the item references, so the items must already exist when this runs; copied
    // earlier, they would stay null.
    g.view.trackBoxes[0] = item[kItemTrack1];
    g.view.trackBoxes[1] = item[kItemTrack2];
    g.view.trackBoxes[2] = item[kItemTrack3];
    g.view.trackBoxes[3] = item[kItemShowKeyframeOut];
    // Both curve editors use the same kind of record, and this flag tells which of the two a
    // record belongs to.
    g.fallOff.isFadeIn = 0;
    g.fadeIn.isFadeIn = 1;
}

// The items' ranges, states, codes and the remaining starting values.
void SetItemStartStates()
{
    GlobalData& g = *gData;
    const ADMItemSuite5* items = g.adm.item;
    ADMItemRef* item = g.dialogs.item;
    // Gives null for an item the toolkit did not make; every use below tests for that and skips
    // the item.
    auto each = [](int32_t id) { return gData->dialogs.item[id]; };
    for (const SliderStart& s : kSliders) {
        if (ADMItemRef slider = each(s.id)) {
            // The range goes in before the value, so that the value is not set against a range the
            // slider had before.
            items->SetMinIntValue(slider, s.minimum);
            items->SetMaxIntValue(slider, s.maximum);
            items->SetIntValue(slider, s.value);
        }
    }
    for (int32_t id : {kItemFadeInPoints, kItemFallOffPoints}) {
        if (ADMItemRef field = each(id)) {
            // A curve has 2 to 10 points and starts with 5, the same count that ResetChannels
            // returns to.
            items->SetMinIntValue(field, 2);
            items->SetMaxIntValue(field, 10);
            items->SetIntValue(field, 5);
            items->SetUnits(field, kNoUnits);
        }
    }
    for (int32_t id : kCheckedAtStart) {
        if (ADMItemRef box = each(id)) {
            items->SetBooleanValue(box, true);
        }
    }
    for (int32_t id : kUncheckedAtStart) {
        if (ADMItemRef box = each(id)) {
            items->SetBooleanValue(box, false);
        }
    }
    if (g.dialogs.speedModeUseCurrent) {
        items->SetBooleanValue(g.dialogs.speedModeUseCurrent, false);
    }
    for (int32_t id : {kItemCurrentPointTime, kItemInOutTime}) {
        if (ADMItemRef text = each(id)) {
            items->SetJustify(text, kCentred);
        }
    }
    for (int32_t id : kHeadingLabels) {
        if (ADMItemRef label = each(id)) {
            items->SetFont(label, kHeadingFont);
        }
    }
    for (int32_t id : {kItemPositiveFrame, kItemNegativeFrame}) {
        if (ADMItemRef frame = each(id)) {
            items->SetItemStyle(frame, kCentredTitleFrame);
        }
    }
    for (const TipText& t : kTips) {
        if (ADMItemRef tipped = each(t.id)) {
            items->SetTipString(tipped, t.tip);
            items->EnableTip(tipped, true);
        }
    }
    for (const auto& pair : kPartnerPopups) {
        // The partners are linked only when both exist. Each popup's user data becomes the other's
        // reference, replacing the user data from its table row, so nothing else may be kept
        // there.
        if (item[pair[0]] && item[pair[1]]) {
            items->SetUserData(item[pair[0]], item[pair[1]]);
            items->SetUserData(item[pair[1]], item[pair[0]]);
        }
    }
    StoreChannelStartValues();
    // "Impulse Mode" starts unchecked, so the two boxes that belong to it start disabled.
    for (int32_t id : {kItemImpulseMax, kItemImpulseOnly}) {
        if (ADMItemRef box = each(id)) {
            items->Enable(box, false);
        }
    }
}

void ShowItem(ADMItemRef item, bool show)
{
    if (item) {
        gData->adm.item->Show(item, show);
    }
}

// The dialog and every item with its starting state.
A_Err BuildMainDialog()
{
    GlobalData& g = *gData;
    const ADMDialogSuite5* dialogs = g.adm.dialog;
    const ADMItemSuite5* items = g.adm.item;
    ADMItemRef* item = g.dialogs.item;
    // When this fails, mainDialog stays null, so the next use of the command tries the whole build
    // again.
    ADMDialogRef dialog =
        dialogs->Create(kDialogName, 0, kADMFloatingDialogStyle, nullptr, nullptr, kDialogOptions);
    if (!dialog) {
        return A_Err_ALLOC;
    }
    // Stored before any item is made, because CreateDialogItems and the panel functions take the
    // dialog from gData.
    g.dialogs.mainDialog = dialog;
    dialogs->SetText(dialog, kDialogName);
    dialogs->Size(dialog, kBuildWidth, kBuildHeight);
    // Comes before the items, whose init procedures and views may already rely on these values.
    StoreViewStartValues();
    // The work panel's items, then the source panel's.
    CreateDialogItems(WorkPanelItems());
    BuildSourcePanel();
    // The source layout.
    ShowWorkPanel(false);
    ShowSourcePanel(true);
    UpdateMemoryEstimate();
    // Needs both the grid values from StoreViewStartValues and the display item, which returns
    // early if it does not exist.
    SizeSpectrumDisplay();
    CreateStreamSelectionWindow();
    g.stageSelector = kStageOutput;
    g.negativeWeight = 1.0f;
    ApplyStreamTreeSettings();
    SetItemStartStates();
    FillPopupFromFront(item[kItemRangePopup], kRangeEntries, "Automatic");
    if (item[kItemTargetLabel]) {
        items->SetText(item[kItemTargetLabel], "No Stream Selected");
    }
    FillPopupFromFront(item[kItemModePopup], kModeEntries, "Basic");
    SetOutputDefaults();
    // The range starts as "Automatic", and "Solo" and the balance slider are for a manual range
    // only.
    for (int32_t id : {kItemPositiveSolo, kItemNegativeSolo, kItemBalanceSlider}) {
        if (item[id]) {
            items->Enable(item[id], false);
        }
    }
    if (item[kItemSpectrum]) {
        items->Invalidate(item[kItemSpectrum]);
    }
    // Repeats the smoother's row in kSliders and runs after it, so a change to that row alone
    // would be overwritten here.
    if (ADMItemRef smoother = item[kItemSmootherSlider]) {
        items->SetMinIntValue(smoother, 0);
        items->SetMaxIntValue(smoother, 50);
        items->SetIntValue(smoother, 0);
    }
    // The layer chosen at start, if the project offers one.
    ReadLayerSource();
    return A_Err_NONE;
}

}  // namespace

A_Err CommandHook(AEGP_GlobalRefcon global, AEGP_CommandRefcon refcon, AEGP_Command command,
                  AEGP_HookPriority priority, A_Boolean alreadyHandled, A_Boolean* handled)
{
    // Another plug-in's command, or the host's, is left alone.
    if (!gData || command != static_cast<AEGP_Command>(gData->commandId)) {
        return A_Err_NONE;
    }
    GlobalData& g = *gData;
    // Set before the build, so the command counts as handled even when the build fails and the
    // error is returned.
    if (handled) {
        *handled = true;
    }
    const ADMDialogSuite5* dialogs = g.adm.dialog;
    if (!g.dialogs.mainDialog) {
        const A_Err err = BuildMainDialog();
        if (err != A_Err_NONE) {
            return err;
        }
    }
    // The command toggles the dialog.
    ADMDialogRef dialog = g.dialogs.mainDialog;
    // Visibility is asked from the toolkit rather than remembered, so a dialog hidden by other
    // means is shown by the next command.
    if (dialogs->IsVisible(dialog)) {
        dialogs->Activate(dialog, false);
        dialogs->Show(dialog, false);
    } else {
        dialogs->Activate(dialog, true);
        dialogs->Show(dialog, true);
    }
    return A_Err_NONE;
}

void ShowWorkPanel(bool show)
{
    GlobalData& g = *gData;
    // Goes through StoredItem rather than the ids, so that both items sharing id 426 are reached.
    for (const DialogItemRow& row : WorkPanelItems()) {
        ShowItem(StoredItem(row), show);
    }
    // Hiding leaves the window's size alone. A switch of layout therefore hides one panel and then
    // shows the other, and the shown one sets the size.
    if (show && g.dialogs.mainDialog) {
        g.adm.dialog->Size(g.dialogs.mainDialog, kWorkWidth, kWorkHeight);
        g.adm.dialog->Relayout(g.dialogs.mainDialog);
    }
}

void ShowSourcePanel(bool show)
{
    GlobalData& g = *gData;
    for (int32_t id = kFirstSourceItem; id <= kLastSourceItem; ++id) {
        ShowItem(g.dialogs.item[id], show);
    }
    if (show && g.dialogs.mainDialog) {
        g.adm.dialog->Size(g.dialogs.mainDialog, kSourceWidth, kSourceHeight);
        g.adm.dialog->Relayout(g.dialogs.mainDialog);
    }
}

void AbandonSound(AnalysisAfterAbandon analysis)
{
    GlobalData& g = *gData;
    // From here on the views ignore input and paint nothing.
    g.soundReady = 0;
    // With kKeep the analysis data outlives the sound, although soundReady is already 0; "Stop
    // Tactline" uses this.
    if (analysis == AnalysisAfterAbandon::kRelease) {
        ReleaseAnalysis();
    }
    // The device stops reading the sample buffer before the buffer goes.
    EndPlayback();
    UnloadClip();
    // The sound can be abandoned without a dialog; then there is no layout to switch.
    if (g.dialogs.mainDialog && g.adm.dialog) {
        ShowWorkPanel(false);
        ShowSourcePanel(true);
    }
}

void SizeSpectrumDisplay()
{
    GlobalData& g = *gData;
    ADMItemRef display = g.dialogs.item[kItemSpectrum];
    if (!display) {
        return;
    }
    ADMRect bounds{};
    g.adm.item->GetBoundsRect(display, &bounds);
    // Only the right and bottom edges move. With the starting grid, 128 columns of 3 pixels give a
    // width of 384, and 50 rows of 3 give a height of 150.
    bounds.right = bounds.left + g.spectrumColumns * g.presetCellWidth;
    bounds.bottom = bounds.top + g.spectrumRows * g.presetCellHeight;
    g.adm.item->SetBoundsRect(display, &bounds);
    // The display takes its geometry from its bounds at every paint; the first analysis runs
    // before the display has ever painted and divides by its height, so it is set here too.
    g.spectrumWidth = bounds.right - bounds.left;
    g.spectrumHeight = bounds.bottom - bounds.top;
    // Divides back to whole pixels per cell, here 384 / 128 = 3 and 150 / 50 = 3.
    g.cellWidth = g.spectrumWidth / g.spectrumColumns;
    g.cellHeight = g.spectrumHeight / g.spectrumRows;
}

ADMErr InstallWrappedLabel(ADMItemRef item)
{
    gData->adm.item->SetDrawProc(item, DrawWrappedLabel);
    return kADMNoErr;
}

void DrawWrappedLabel(ADMItemRef item, ADMDrawerRef drawer)
{
    // Nothing is drawn once the death hook has released the state.
    if (!gData) {
        return;
    }
    const ADMItemSuite5* items = gData->adm.item;
    char text[kLabelTextSize] = {};
    items->GetText(item, text, kLabelTextSize);
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    // The text is laid out from the corner 0, 0 with the item's width and height, as the device
    // context belongs to the item's own window and not to the dialog.
    RECT rect = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    HWND window = items->GetWindowRef(item);
    HDC dc = GetDC(window);
    if (!dc) {
        return;
    }
    HFONT font = gData->resources.viewFont;
    // The previous font is kept so that it can go back before the context is released; without a
    // view font, the context's own font is used and nothing needs restoring.
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(face);
    // Clears the old text first, in the same colour as the text background, so that a shorter new
    // text leaves no remains.
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, face);
    DrawTextA(dc, text, -1, &rect, DT_WORDBREAK);
    if (previousFont) {
        SelectObject(dc, previousFont);
    }
    if (!ReleaseDC(window, dc)) {
        ShowHostMessage(kReleaseDcMessage);
    }
}

// Its table row has an init procedure, so CreateDialogItems does not install MainDialogNotify over
// this notifier.
ADMErr InstallTrackBox(ADMItemRef item)
{
    gData->adm.item->SetNotifyProc(item, TrackBoxChanged);
    return kADMNoErr;
}

void TrackBoxChanged(ADMItemRef item, ADMNotifierRef notifier)
{
    GlobalData& g = *gData;
    // The toolkit's focus goes back to the first track box, away from the box just clicked.
    if (g.dialogs.item[kItemTrack1]) {
        g.adm.item->Activate(g.dialogs.item[kItemTrack1], true);
    }
    // The flag asks for a new rendering and the invalidation below for a paint; the box's new
    // state is not read here, as the view holds references to the boxes.
    g.view.needsRender = 1;
    if (g.dialogs.item[kItemWaveformView]) {
        g.adm.item->Invalidate(g.dialogs.item[kItemWaveformView]);
    }
}

ADMErr InstallInputRadio(ADMItemRef item)
{
    gData->adm.item->SetNotifyProc(item, InputRadioChanged);
    return kADMNoErr;
}

void InputRadioChanged(ADMItemRef item, ADMNotifierRef notifier)
{
    GlobalData& g = *gData;
    // A radio going off is ignored, so a change from one input to another recomputes the channel
    // once, for the radio that came on.
    if (!g.adm.item->GetBooleanValue(item)) {
        return;
    }
    const intptr_t input = reinterpret_cast<intptr_t>(g.adm.item->GetUserData(item));
    // The user data must be one of the input codes; the check also keeps the narrowing to uint8_t
    // below from changing the value.
    if (input < kInputMixed || input > kInputRight) {
        return;
    }
    // The input belongs to the active channel alone, and it is stored first because the
    // recomputation and the view work from it.
    g.channels[g.activeChannel].input = static_cast<uint8_t>(input);
    RecomputeActiveChannel();
    ViewSpanChanged();  // the view shows the channel's input
}

// As with the other init procedures here, the notifier set stays in place, so these radios go
// straight to ActivateChannel and never pass through DoItemWork.
ADMErr InstallChannelSelectRadio(ADMItemRef item)
{
    gData->adm.item->SetNotifyProc(item, ActivateChannel);
    return kADMNoErr;
}
