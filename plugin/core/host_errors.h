// The messages the plug-in hands to ReportError (and the report-info service) when a host or
// system call fails, each text once. A message names the call that failed; the texts are the
// plug-in's own, shown exactly so.
#pragma once

// Supplies the message argument for ReportError and Failed as arrays with static storage, so a
// pointer to one stays valid however long it is held. Being inline constexpr, each array is one
// object shared by every source file that includes the header, with no separate definition needed.
// ReportError shows the text but not the numeric code, so the wording is the user's only clue to
// what failed; calls with similar purposes therefore keep distinct texts. The order is roughly
// alphabetical by constant name, which leaves related calls apart.
inline constexpr char kActiveItemError[] = "Internal Error: Unable to get active item.";
// Keyframes go in as a batch: AEGP_StartAddKeyframes opens it, AEGP_AddKeyframes adds a key,
// AEGP_SetAddKeyframeValue gives that key its value and AEGP_EndAddKeyframes commits the batch.
// Each of the four steps has its own text, so the message tells how far the batch got.
inline constexpr char kAddKeyframeError[] = "Internal Error: AEGP_AddKeyframes";
// Worded for a failed allocation at load, when gData is not yet set. ShowHostMessage would return
// silently then, which is why ShowHostMessageWith takes the basic suite and plug-in id as
// arguments.
inline constexpr char kAllocationMessage[] = "ERROR: Unable to allocate global memory on load.";
inline constexpr char kCanVaryError[] = "Internal Error: AEGP_CanVaryOverTime";
inline constexpr char kCommandHookError[] = "Internal Error: AEGP_RegisterCommandHook";
// Names a suite rather than a function: it suits a null from UseCommandSuite, when there is no
// table to call through. kRegisterSuiteError does the same for UseRegisterSuite.
inline constexpr char kCommandSuiteError[] = "Internal Error: AEGP Command Suite";
// The opposite direction, composition to item, is kItemFromCompError. kGetCompFromItemError names
// the host function instead of describing the step, so swapping the two would change what the user
// sees.
inline constexpr char kCompFromItemError[] =
    "Internal Error: Unable to retrieve composition from item.";
inline constexpr char kCurrentTimeError[] = "Internal Error: AEGP_GetItemCurrentTime";
inline constexpr char kDeathHookError[] = "Internal Error: AEGP_RegisterDeathHook";
// The function belongs to PF_AdvTimeSuite1, the table UseTimeSuite returns, hence a PF_ name among
// the AEGP_ ones.
inline constexpr char kDisplayPrefError[] = "Internal Error: PF_GetTimeDisplayPref";
inline constexpr char kDisposeEffectError[] = "Internal Error: AEGP_DisposeEffect";
// A stream reference and a value read from it are released by separate host calls, so this text
// and kDisposeValueError tell which of the two releases failed.
inline constexpr char kDisposeStreamError[] = "Internal Error: AEGP_DisposeStream";
inline constexpr char kDisposeValueError[] = "Internal Error: AEGP_DisposeStreamValue";
inline constexpr char kDurationError[] = "Internal Error: AEGP_GetLayerDuration";
inline constexpr char kEffectByIndexError[] = "Internal Error: AEGP_GetLayerEffectByIndex";
inline constexpr char kEffectCountError[] = "Internal Error: AEGP_GetLayerNumEffects";
inline constexpr char kEffectNameError[] = "Internal Error: AEGP_GetEffectName";
// This call yields a stream for the effect as a whole, while the one in kEffectStreamError yields
// the stream of a single parameter chosen by index.
inline constexpr char kEffectStreamRefError[] = "Internal Error: AEGP_GetNewStreamRefForEffect";
inline constexpr char kEffectStreamError[] = "Internal Error: AEGP_GetNewEffectStreamByIndex";
inline constexpr char kEnableCommandError[] = "Internal Error: AEGP_EnableCommand";
inline constexpr char kEndAddError[] = "Internal Error:AEGP_EndAddKeyframes";
inline constexpr char kFormatTimeError[] = "Internal Error: Unable to format time.";
inline constexpr char kFrameRateError[] = "Internal Error: AEGP_GetCompFramerate";
inline constexpr char kGetCompFromItemError[] = "Internal Error: AEGP_GetCompFromItem";
inline constexpr char kGetCompLayerByIndexError[] = "Internal Error: AEGP_GetCompLayerByIndex";
inline constexpr char kGetItemTypeError[] = "Internal Error: AEGP_GetItemType";
inline constexpr char kInPointError[] = "Internal Error: AEGP_GetLayerInPoint";
inline constexpr char kInsertMenuError[] = "Internal Error: AEGP_InsertMenuCommand";
inline constexpr char kInstalledKeyError[] = "Internal Error: AEGP_GetInstalledKeyFromLayerEffect";
inline constexpr char kItemDurationError[] = "Internal Error: AEGP_GetItemDuration";
inline constexpr char kItemFlagsError[] = "Internal Error: Unable to get item flags";
inline constexpr char kItemFromCompError[] =
    "Internal Error: Unable to retrieve item from composition.";
inline constexpr char kItemNameError[] = "Internal Error: Unable to get item name";
inline constexpr char kItemTypeError[] = "Internal Error: Unable to get item type";
inline constexpr char kLayerByIndexError[] = "Internal Error: Unable to get layer from index";
inline constexpr char kLayerCountError[] =
    "Internal Error: Unable to get number of layers from composition.";
inline constexpr char kLayerNameError[] = "Internal Error: Unable to get layer name.";
inline constexpr char kLayerSourceError[] = "Internal Error: Unable to get layer from source item";
inline constexpr char kLayerTypeError[] = "Internal Error: Unable to get layer type";
inline constexpr char kLegalityError[] = "Internal Error: Unable to get stream legality.";
inline constexpr char kLockError[] = "Internal Error: AEGP_LockSoundDataSamples";
inline constexpr char kMainFootageError[] = "Internal Error: AEGP_GetMainFootageFromItem";
inline constexpr char kMonoDeviceMessage[] = "Error -- Unable to aquire mono wave mapper";
inline constexpr char kNewLayerStreamError[] = "Internal Error: AEGP_GetNewLayerStream";
// The number in brackets is the only difference among these three texts, so it alone tells which
// of them was reported; merging them would lose that.
inline constexpr char kNextItemError1[] = "Internal Error: Unable to get next item (1)";
inline constexpr char kNextItemError2[] = "Internal Error: Unable to get next item (2)";
inline constexpr char kNextItemError3[] = "Internal Error: Unable to get next item (3)";
inline constexpr char kNumSamplesError[] = "Internal Error: AEGP_GetNumSamples";
inline constexpr char kOffsetError[] = "Internal Error: AEGP_GetLayerOffset";
inline constexpr char kOutputAllocationMessage[] =
    "Memory Allocation Error: Free memory and try again";
inline constexpr char kOutputLockMessage[] =
    "ERROR: Insufficient memory. Please shorten clip or raise maximum memory preferences.";
inline constexpr char kOverRunMessage[] = "Fatal Internal Error: Base conversion over-run.";
inline constexpr char kParamCountError[] = "Internal Error: AEGP_GetEffectNumParamStreams";
inline constexpr char kParamUnionError[] = "Internal Error: AEGP_GetEffectParamUnionByIndex";
inline constexpr char kParentCompError[] = "Internal Error: AEGP_GetLayerParentComp";
inline constexpr char kPropertiesError[] = "Internal Error: AEGP_GetStreamProperties";
inline constexpr char kRegisterSuiteError[] = "Internal Error: AEGP Register Suite";
inline constexpr char kReleaseDcMessage[] = "ERROR: Unable to release device context";
// Concerns acquiring the memory suite, which has to come before the free: without its table there
// is no host function to release the memory with.
inline constexpr char kReleaseMemoryMessage[] =
    "Internal Error: Unable to acquire the memory suite to free the analysis data.";
inline constexpr char kRenderError[] =
    "Error: Sound capture stopped. No other operations may be preformed while capture is taking place. Please try again.";
inline constexpr char kResourcesMessage[] = "ERROR: Resources not loaded";
inline constexpr char kSetTimeError[] = "Internal Error: Unable to set time for current item.";
inline constexpr char kSetValueError[] = "Internal Error: AEGP_SetAddKeyframeValue";
inline constexpr char kSoundFormatError[] = "Internal Error: AEGP_GetFootageSoundDataFormat";
inline constexpr char kSourceItemError[] = "Internal Error: AEGP_GetLayerSourceItem";
inline constexpr char kSpanTooLargeMessage[] = "Internal Error: Time span too large.";
// Matches kOutputLockMessage word for word up to "maximum memory", so only the ending tells the
// two apart in a user's report.
inline constexpr char kSpectrumMemoryMessage[] =
    "ERROR: Insufficient memory. Please shorten clip or raise maximum memory";
inline constexpr char kStartAddError[] = "AEGP_StartAddKeyframes";
inline constexpr char kStereoDeviceMessage[] = "Error -- Unable to aquire stereo wave mapper";
inline constexpr char kStreamNameError[] = "Internal Error: AEGP_GetStreamName";
inline constexpr char kStreamTypeError[] = "Internal Error: AEGP_GetStreamType";
inline constexpr char kStreamValueError[] = "Internal Error: AEGP_GetNewStreamValue";
// Covers layer time to composition time; kToLayerTimeError covers the reverse, which is a separate
// host call.
inline constexpr char kToCompTimeError[] = "Internal Error: AEGP_ConvertLayerToCompTime";
inline constexpr char kToLayerTimeError[] = "Internal Error: AEGP_ConvertCompToLayerTime";
inline constexpr char kToolkitMessage[] = "ERROR: Adobe Dialog Manager Suite Failure.";
inline constexpr char kUniqueCommandError[] = "Internal Error: AEGP_GetUniqueCommand";
inline constexpr char kUnitsError[] = "Internal Error: AEGP_GetStreamUnitsText";
inline constexpr char kUpdateMenuHookError[] = "Internal Error: AEGP_RegisterUpdateMenuHook";
// ShowHostMessage passes this to ReportError both when the utility suite cannot be acquired and
// when AEGP_ReportInfo fails. It then appears in a message box, since the host's own report route
// is what failed.
inline constexpr char kUtilityError[] = "Utility Error!";
// The six texts from here on describe the step in words, where kDisposeEffectError,
// kDisposeStreamError and kPropertiesError name the host function for a similar one.
inline constexpr char kVerifyDisposeEffectError[] = "Internal Error: Unable to release effect";
inline constexpr char kVerifyDisposeStreamError[] = "Internal Error: Unable to release stream";
inline constexpr char kVerifyEffectError[] = "Internal Error: Unable to get effect.";
inline constexpr char kVerifyEffectStreamError[] = "Internal Error: Unable to get effect stream.";
inline constexpr char kVerifyLayerStreamError[] = "Internal Error: Unable to get layer stream.";
inline constexpr char kVerifyPropertiesError[] = "Internal Error: Unable to get stream properties.";
