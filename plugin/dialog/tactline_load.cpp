#include "plugin/dialog/tactline_load.h"

#include "plugin/analysis/spectrum.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/progress.h"
#include "plugin/dialog/channel_panel.h"
#include "plugin/dialog/main_dialog.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_time.h"
#include "plugin/views/waveform_view.h"
#include "sdk/win32.h"

namespace {

// Above this estimate a load and analysis takes long enough that the user is asked first.
constexpr int32_t kLongLoadBytes = 20480000;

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
    return ShowPluginMessageBox(kLongLoadQuestion, MB_YESNO) == IDYES;
}

// Whether nothing is loaded any more: a host error reported since the load gives every loaded
// rendering back (and the analysis data with it) and returns the dialog to its source layout, so
// nothing that follows may read the samples or open the work layout.
bool NothingLoaded()
{
    const SampleBuffers& s = gData->samples;
    return !(s.mixedLoaded && s.mixedSound) && !(s.stereoLoaded && s.stereoSound);
}

// Gives back what is still loaded, so that the source panel can load again.
void AbandonLoad()
{
    UnloadClip();
    CloseProgress();
}

}  // namespace

bool LoadAndAnalyse()
{
    if (!gData || !gData->adm.item) {
        return true;
    }
    GlobalData& g = *gData;
    if (g.span.memoryEstimate > kLongLoadBytes && !UserAgreesToLongLoad()) {
        return false;
    }
    if (!LayerChosen()) {
        return true;
    }
    // Without a rendering to load there would be no samples behind the work layout.
    if (!RenderingChosen()) {
        return false;
    }
    // A new load may give the same buffer address with other samples.
    ForgetWaveformColumns();
    // LoadClip has reported its own host error; this says what the user can do about it.
    if (LoadClip() != A_Err_NONE) {
        ShowHostMessage(kLoadFailedMessage);
        return false;
    }
    // A load that loaded nothing is refused before anything reads it.
    if (NothingLoaded()) {
        AbandonLoad();
        return false;
    }
    const bool layerRead = ReadLayerSource();
    if (NothingLoaded()) {
        return false;
    }
    // A layer that could not be read again without a report (its span no longer fits the time
    // base) is not analysed either.
    if (!layerRead) {
        AbandonLoad();
        return false;
    }
    AnalyseClip();
    if (NothingLoaded()) {
        return false;
    }
    // An analysis that did not get its "Output Data" block leaves nothing to work on; the source
    // panel must be usable again.
    if (!g.analysis.outputHandle) {
        AbandonLoad();
        return false;
    }
    SetInputChoices();
    ResetChannels();
    if (NothingLoaded()) {
        return false;
    }
    ApplyZoomBarToView(&g.zoomBar);
    g.soundReady = 1;
    ShowWorkPanel(true);
    ShowSourcePanel(false);
    ShowChannelControl(true);
    ShowModePanel(kModeBasic);
    CloseProgress();
    return true;
}
