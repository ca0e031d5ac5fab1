#include "plugin/dialog/tactline_load.h"

#include "plugin/analysis/spectrum.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/dialog/channel_panel.h"
#include "plugin/dialog/main_dialog.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/dialog/progress.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_time.h"
#include "plugin/views/waveform_view.h"
#include "sdk/win32.h"

namespace {

// Above this estimate a load and analysis takes long enough that the user is asked first.
constexpr int32_t kLongLoadBytes = 20480000;

constexpr char kMessageCaption[] = "Velmora Media";
constexpr char kLongLoadQuestion[] =
    "This operation may take a long time. Do you want to continue?";
constexpr char kLoadFailedMessage[] = "Insufficient memory. Please shorten clip length.";

bool LayerChosen()
{
    const GlobalData& g = *gData;
    ADMItemRef popup = g.dialogs.item[kItemLayerPopup];
    ADMListRef list = popup ? g.adm.item->GetList(popup) : nullptr;
    return list && g.adm.list->GetActiveEntry(list);
}

bool UserAgreesToLongLoad()
{
    const GlobalData& g = *gData;
    HWND owner = nullptr;
    if (g.dialogs.mainDialog && g.adm.dialog) {
        owner = g.adm.dialog->GetWindowRef(g.dialogs.mainDialog);
    }
    return MessageBoxA(owner, kLongLoadQuestion, kMessageCaption, MB_YESNO) == IDYES;
}

}  // namespace

void LoadAndAnalyse()
{
    if (!gData || !gData->adm.item) {
        return;
    }
    GlobalData& g = *gData;
    // 1.
    if (g.span.memoryEstimate > kLongLoadBytes && !UserAgreesToLongLoad()) {
        return;
    }
    // 2.
    if (!LayerChosen()) {
        return;
    }
    // 3. LoadClip has reported its own host error; this says what the user can do about it.
    if (LoadClip() != A_Err_NONE) {
        ShowHostMessage(kLoadFailedMessage);
        return;
    }
    // 4.
    ReadLayerSource();
    // A host error while the source was read again has released the samples (the report did,
    // and closed the progress window): there is nothing left to analyse.
    const SampleBuffers& loaded = g.samples;
    if ((loaded.mixedLoaded && !loaded.mixedSound) || (loaded.stereoLoaded && !loaded.stereoSound)) {
        return;
    }
    AnalyseClip();
    // An analysis that did not get its memory leaves nothing to work on: a reported error has
    // already given the samples back, a refused "Output Data" block has not, and the source panel
    // must be usable again either way.
    if (!g.analysis.outputHandle) {
        UnloadClip();
        CloseProgress();
        return;
    }
    // 5.
    SetInputChoices();
    ResetChannels();
    // 6.
    ApplyZoomBarToView(&g.zoomBar);
    // 7.
    g.soundReady = 1;
    // 8.
    ShowWorkPanel(true);
    ShowSourcePanel(false);
    // 9.
    ShowChannelControl(true);
    ShowModePanel(kModeBasic);
    // 10.
    CloseProgress();
}
