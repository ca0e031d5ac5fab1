// The plug-in's entry and its update-menu and death hooks. This file is the module's own: the
// module is this file and the static library of everything else.
#include "plugin/session/entry.h"
#include "plugin/core/host_errors.h"

#include <cstring>

#include "plugin/analysis/spectrum.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_suites.h"
#include "plugin/dialog/main_dialog.h"
#include "plugin/dialog/source_panel.h"
#include "plugin/playback/playback.h"
#include "plugin/source/sample_loading.h"
#include "plugin/source/source_time.h"
#include "plugin/views/curve_editor.h"
#include "plugin/views/level_meter.h"
#include "plugin/views/spectrum_display.h"
#include "plugin/views/view_resources.h"
#include "plugin/views/waveform_view.h"

namespace {

const char kGlobalDataName[] = "Global Data";
const char kMenuText[] = "Velmora Tactline";

const char kNoMenuMessage[] = "Unable to add Velmora Tactline to menu.";
const char kNoHooksMessage[] = "Unable to initialize Velmora Tactline command hooks.";

constexpr int32_t kTransformSize = 2048;

const uint16_t kBinsPerBand[kBandGroups] = {1, 6, 8, 16, 32, 64, 128, 128};
const uint16_t kBandsPerGroup[kBandGroups] = {64, 32, 16, 8, 4, 2, 1, 1};

// Two per track: the colour of the track alone and its colour beside the keyframe output.
const COLORREF kTrackColours[kTrackColours] = {0x1EFBEB, 0x0F7E75, 0x33D91F, 0x196D10,
                                               0xEEFA44, 0x777D22, 0x4444FF, 0xFFFFFF};

struct ToolkitSuiteName {
    const char* name;
    A_long version;
};

// Acquired in this order at entry, each into its slot of ToolkitSuites.
enum ToolkitSlot : int32_t {
    kDialogSlot,
    kEntrySlot,
    kItemSlot,
    kListSlot,
    kTrackerSlot,
    kHierarchyListSlot,
    kListEntrySlot,
    kNotifierSlot,
    kBasicSlot,
    kToolkitSlots,
};

const ToolkitSuiteName kToolkitSuites[kToolkitSlots] = {
    {kADMDialogSuite, kADMDialogSuiteVersion5},
    {kADMEntrySuite, kADMEntrySuiteVersion2},
    {kADMItemSuite, kADMItemSuiteVersion5},
    {kADMListSuite, kADMListSuiteVersion2},
    {kADMTrackerSuite, kADMTrackerSuiteVersion1},
    {kADMHierarchyListSuite, kADMHierarchyListSuiteVersion3},
    {kADMListEntrySuite, kADMListEntrySuiteVersion4},
    {kADMNotifierSuite, kADMNotifierSuiteVersion2},
    {kADMBasicSuite, kADMBasicSuiteVersion2},
};

// The death hook's order of release.
const ToolkitSlot kToolkitReleaseOrder[] = {kEntrySlot,     kTrackerSlot,  kDialogSlot,
                                            kItemSlot,      kListSlot,     kHierarchyListSlot,
                                            kListEntrySlot, kNotifierSlot, kBasicSlot};

const void* HeldToolkitSuite(const ToolkitSuites& s, ToolkitSlot slot)
{
    switch (slot) {
    case kDialogSlot: return s.dialog;
    case kEntrySlot: return s.entry;
    case kItemSlot: return s.item;
    case kListSlot: return s.list;
    case kTrackerSlot: return s.tracker;
    case kHierarchyListSlot: return s.hierarchyList;
    case kListEntrySlot: return s.listEntry;
    case kNotifierSlot: return s.notifier;
    case kBasicSlot: return s.basic;
    case kToolkitSlots: break;
    }
    return nullptr;
}

void HoldToolkitSuite(ToolkitSuites& s, ToolkitSlot slot, const void* table)
{
    switch (slot) {
    case kDialogSlot: s.dialog = static_cast<const ADMDialogSuite5*>(table); break;
    case kEntrySlot: s.entry = static_cast<const ADMEntrySuite2*>(table); break;
    case kItemSlot: s.item = static_cast<const ADMItemSuite5*>(table); break;
    case kListSlot: s.list = static_cast<const ADMListSuite2*>(table); break;
    case kTrackerSlot: s.tracker = static_cast<const ADMTrackerSuite1*>(table); break;
    case kHierarchyListSlot:
        s.hierarchyList = static_cast<const ADMHierarchyListSuite3*>(table);
        break;
    case kListEntrySlot: s.listEntry = static_cast<const ADMListEntrySuite4*>(table); break;
    case kNotifierSlot: s.notifier = static_cast<const ADMNotifierSuite2*>(table); break;
    case kBasicSlot: s.basic = static_cast<const ADMBasicSuite2*>(table); break;
    case kToolkitSlots: break;
    }
}

// Gives back the toolkit suites that are held, in the death hook's order.
void ReleaseToolkitSuites()
{
    GlobalData& g = *gData;
    for (ToolkitSlot slot : kToolkitReleaseOrder) {
        if (HeldToolkitSuite(g.adm, slot)) {
            g.basicSuite->ReleaseSuite(kToolkitSuites[slot].name, kToolkitSuites[slot].version);
            HoldToolkitSuite(g.adm, slot, nullptr);
        }
    }
}

// Every toolkit suite into its slot; false at the first that the host does not give.
bool AcquireToolkitSuites()
{
    GlobalData& g = *gData;
    for (int32_t i = 0; i < kToolkitSlots; ++i) {
        const ToolkitSuiteName& suite = kToolkitSuites[i];
        const void* table = nullptr;
        const SPErr err = g.basicSuite->AcquireSuite(suite.name, suite.version, &table);
        if (err != kSPNoError || !table) {
            if (err == kSPNoError) {
                g.basicSuite->ReleaseSuite(suite.name, suite.version);
            }
            return false;
        }
        HoldToolkitSuite(g.adm, static_cast<ToolkitSlot>(i), table);
    }
    return true;
}

// Unlocks and frees the state record's own handle; gData is gone afterwards.
A_Err FreeGlobalData(const AEGP_MemorySuite1& memory)
{
    AEGP_MemHandle self = gData->selfHandle;
    gData = nullptr;
    memory.AEGP_UnlockMemHandle(self);
    return memory.AEGP_FreeMemHandle(self);
}

// Gives back what the entry acquired: the toolkit suites held, the wave-out devices, the view's
// popup menu, the view resources and the state record itself (gData is gone afterwards).
void ReleaseEntryState(const AEGP_MemorySuite1& memory)
{
    GlobalData& g = *gData;
    ReleaseToolkitSuites();
    ClosePlaybackDevices();
    if (g.viewMenu) {
        DestroyMenu(g.viewMenu);
        g.viewMenu = nullptr;
    }
    ReleaseViewResources();
    FreeGlobalData(memory);
}

// The work a reported error abandons: all of it, the analysis data included.
void AbandonSoundAfterError()
{
    AbandonSound(AnalysisAfterAbandon::kRelease);
}

// The starting values that zero does not give, the devices and the popup menu.
void StoreStartValues()
{
    GlobalData& g = *gData;
    // The range bars' change procedures and the meters' stages.
    g.zoomBar.changeProc = ApplyZoomBarToView;
    g.spanBar.changeProc = SpanBarChanged;
    g.zoomBar.liveUpdate = 1;
    g.positiveMeter.meterStage = kStagePositive;
    g.negativeMeter.meterStage = kStageNegative;
    // The buffer header, the wave format and both devices, and the monitor's time display.
    OpenPlaybackDevices();
    SetPointTimeDisplay(ShowCurrentPointTime);
    // The band tables.
    std::memcpy(g.analysis.binsPerBand, kBinsPerBand, sizeof kBinsPerBand);
    std::memcpy(g.analysis.bandsPerGroup, kBandsPerGroup, sizeof kBandsPerGroup);
    std::memcpy(g.trackColours, kTrackColours, sizeof kTrackColours);
    PrepareTransform(kTransformSize);
    // No analysis yet and no peaks.
    g.analysis.spectrumHandle = nullptr;
    std::memset(g.peakLevel, 0, sizeof g.peakLevel);
    g.viewMenu = CreatePopupMenu();
}

// The menu command and the three hooks. Returns the last host error.
A_Err AddCommandAndHooks(CallbackSuites& suites)
{
    GlobalData& g = *gData;
    // The menu command, unless no unique command is given.
    A_Err err = A_Err_NONE;
    const AEGP_CommandSuite1* commands = UseCommandSuite(suites, err);
    AEGP_Command command = 0;
    bool failed = Failed(err, kCommandSuiteError);
    if (!failed) {
        err = commands->AEGP_GetUniqueCommand(&command);
        failed = Failed(err, kUniqueCommandError);
    }
    g.commandId = err == A_Err_NONE ? static_cast<A_u_long>(command) : 0;
    if (failed || g.commandId == 0) {
        ShowHostMessage(kNoMenuMessage);
    } else {
        err = commands->AEGP_InsertMenuCommand(command, kMenuText, AEGP_Menu_ANIMATION,
                                               AEGP_MENU_INSERT_SORTED);
        failed = Failed(err, kInsertMenuError);
    }
    // The three hooks, unless the command failed; stops at the first registration that fails.
    if (err == A_Err_NONE) {
        const AEGP_RegisterSuite2* registry = UseRegisterSuite(suites, err);
        failed = Failed(err, kRegisterSuiteError);
        if (!failed) {
            err = registry->AEGP_RegisterCommandHook(g.pluginId, AEGP_HP_BeforeAE, 0, CommandHook,
                                                     nullptr);
            failed = Failed(err, kCommandHookError);
        }
        if (!failed) {
            err = registry->AEGP_RegisterUpdateMenuHook(g.pluginId, UpdateMenuHook, gData);
            failed = Failed(err, kUpdateMenuHookError);
        }
        if (!failed) {
            err = registry->AEGP_RegisterDeathHook(g.pluginId, DeathHook, nullptr);
            failed = Failed(err, kDeathHookError);
        }
    }
    if (failed) {
        ShowHostMessage(kNoHooksMessage);
    }
    return err;
}

}  // namespace

extern "C" A_Err GPMain_Beatbind(SPBasicSuite* basic, A_long majorVersion, A_long minorVersion,
                                 const A_char* pluginPath, const A_char* resourcePath,
                                 AEGP_PluginID pluginId, AEGP_GlobalRefcon* globalRefcon)
{
    if (!basic || !globalRefcon) {
        return A_Err_PARAMETER;
    }
    CallbackSuites suites;
    // The state record, locked for the plug-in's life.
    A_Err err = A_Err_NONE;
    const auto* memory = static_cast<const AEGP_MemorySuite1*>(
        UseSuite(suites, basic, kAEGPMemorySuite, kAEGPMemorySuiteVersion1, err));
    AEGP_MemHandle handle = nullptr;
    void* block = nullptr;
    if (memory) {
        err = memory->AEGP_NewMemHandle(pluginId, kGlobalDataName, sizeof(GlobalData),
                                        AEGP_MemFlag_NONE, &handle);
    }
    if (err == A_Err_NONE) {
        err = memory->AEGP_LockMemHandle(handle, &block);
        if (err != A_Err_NONE) {
            memory->AEGP_FreeMemHandle(handle);
        }
    }
    if (err != A_Err_NONE) {
        ShowHostMessageWith(basic, pluginId, kAllocationMessage);
        return err;
    }
    gData = StartGlobalData(block);
    GlobalData& g = *gData;
    SetErrorTeardown(AbandonSoundAfterError);
    // The bitmaps and the font. Before the header is filled: the message goes through the suite given here.
    if (!LoadViewResources(pluginPath)) {
        ReportError(ShowHostMessageWith(basic, pluginId, kResourcesMessage), kUtilityError);
    }
    // The header.
    g.selfHandle = handle;
    g.commandId = 0;
    g.pluginId = pluginId;
    g.basicSuite = basic;
    StoreStartValues();
    *globalRefcon = gData;
    // Without the toolkit there is no dialog to offer: everything goes back and no command
    // is added.
    if (!AcquireToolkitSuites()) {
        ShowHostMessage(kToolkitMessage);
        ReleaseEntryState(*memory);
        *globalRefcon = nullptr;
        return A_Err_NONE;
    }
    // The menu command and the hooks. Without all three hooks nothing would give the state back
    // at quit, so a failure gives it back now; hooks already registered then find no state and
    // do nothing.
    const A_Err hooksErr = AddCommandAndHooks(suites);
    if (hooksErr != A_Err_NONE) {
        ReleaseEntryState(*memory);
        *globalRefcon = nullptr;
    }
    return hooksErr;
}

A_Err UpdateMenuHook(AEGP_GlobalRefcon global, AEGP_UpdateMenuRefcon refcon,
                     AEGP_WindowType activeWindow)
{
    if (!gData) {
        return A_Err_NONE;
    }
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const AEGP_CommandSuite1* commands = UseCommandSuite(suites, err);
    if (commands) {
        err = commands->AEGP_EnableCommand(static_cast<AEGP_Command>(gData->commandId));
    }
    return ReportError(err, kEnableCommandError);
}

A_Err DeathHook(AEGP_GlobalRefcon global, AEGP_DeathRefcon refcon)
{
    if (!gData) {
        return A_Err_NONE;
    }
    GlobalData& g = *gData;
    CallbackSuites suites;
    ReleaseAnalysis();
    // The views' pictures and window procedures.
    ReleaseSpectrumDisplay();
    ReleaseWaveformView();
    ReleaseLevelMeters();
    RestoreSourcePopups();
    ReleaseCurveEditors();
    if (g.viewMenu) {
        DestroyMenu(g.viewMenu);
        g.viewMenu = nullptr;
    }
    // A running playback and the devices, then the loaded sound. The devices are closed too: their
    // callback lives in this module, which the host unloads.
    ReleasePlayback();
    UnloadClip();
    ReleaseToolkitSuites();
    ReleaseViewResources();
    // Last the record itself.
    A_Err err = A_Err_NONE;
    const AEGP_MemorySuite1* memory = UseMemorySuite(suites, err);
    if (!memory) {
        return err;
    }
    return FreeGlobalData(*memory);
}
