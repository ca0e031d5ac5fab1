// The compositing host's plug-in interface as the plug-in uses it: host types, the basic suite, the
// AEGP suites and the PF advanced time suite, each a struct of function pointers acquired by name
// and version. Written from what the plug-in needs; every function returns an error code, 0 for
// none. Output parameters come last. Names are copied into caller buffers of the documented sizes,
// zero-terminated and cut to fit.
#pragma once

#include <cstdint>

#include "sdk/hostapi.h"

extern "C" {

// ---- Basic types ---------------------------------------------------------------------------------

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;

// Seconds = value / scale.
typedef struct {
    A_long value;
    A_u_long scale;
} A_Time;

typedef struct {
    A_long num;
    A_u_long den;
} A_Ratio;

static_assert(sizeof(A_Time) == 8 && sizeof(A_Ratio) == 8);

enum {
    A_Err_NONE = 0,
    A_Err_GENERIC = 1,
    A_Err_STRUCT = 2,
    A_Err_PARAMETER = 3,
    A_Err_ALLOC = 4,
    A_Err_WRONG_THREAD = 5,
    A_Err_CONST_PROJECT_MODIFICATION = 6,
    A_Err_MISSING_SUITE = 7,
};

typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
typedef void* AEGP_CommandRefcon;
typedef void* AEGP_UpdateMenuRefcon;
typedef void* AEGP_DeathRefcon;
typedef A_long AEGP_Command;
typedef A_long AEGP_InstalledEffectKey;
typedef A_long AEGP_EffectIndex;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;

typedef struct AEGP_Item* AEGP_ItemH;
typedef struct AEGP_Comp* AEGP_CompH;
typedef struct AEGP_Layer* AEGP_LayerH;
typedef struct AEGP_Footage* AEGP_FootageH;
typedef struct AEGP_SoundData* AEGP_SoundDataH;
typedef struct AEGP_StreamRef* AEGP_StreamRefH;
typedef struct AEGP_EffectRef* AEGP_EffectRefH;
typedef struct AEGP_MemHandleRec* AEGP_MemHandle;
typedef struct AEGP_AddKeyframesInfo* AEGP_AddKeyframesInfoH;

// Buffer sizes, terminating zero included.
#define AEGP_MAX_ITEM_NAME_SIZE 32
#define AEGP_MAX_LAYER_NAME_SIZE 32
#define AEGP_MAX_STREAM_NAME_SIZE 32
#define AEGP_MAX_STREAM_UNITS_SIZE 32
#define AEGP_MAX_EFFECT_NAME_SIZE 48
#define PF_MAX_TIME_LEN 31

// ---- The basic suite -----------------------------------------------------------------------------

typedef A_long SPErr;
#define kSPNoError 0
#define kSPSuiteNotFoundError 0x21537574  // '!Sut'
#define kSPBadParameterError 0x2150726d   // '!Prm'

typedef struct SPBasicSuite {
    SPErr (HOSTAPI* AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (HOSTAPI* ReleaseSuite)(const char* name, A_long version);
} SPBasicSuite;

// ---- Memory --------------------------------------------------------------------------------------

#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

enum { AEGP_MemFlag_NONE = 0, AEGP_MemFlag_CLEAR = 1 };
typedef A_u_long AEGP_MemSize;

typedef struct AEGP_MemorySuite1 {
    // `what` names the block (the host shows and dumps blocks by this name).
    A_Err (HOSTAPI* AEGP_NewMemHandle)(AEGP_PluginID plugin, const A_char* what, AEGP_MemSize size,
                                       A_long flags, AEGP_MemHandle* memH);
    A_Err (HOSTAPI* AEGP_FreeMemHandle)(AEGP_MemHandle memH);
    // Locks nest; the address stays fixed while the handle is locked.
    A_Err (HOSTAPI* AEGP_LockMemHandle)(AEGP_MemHandle memH, void** address);
    A_Err (HOSTAPI* AEGP_UnlockMemHandle)(AEGP_MemHandle memH);
    A_Err (HOSTAPI* AEGP_GetMemHandleSize)(AEGP_MemHandle memH, AEGP_MemSize* size);
} AEGP_MemorySuite1;

// ---- Commands and hooks --------------------------------------------------------------------------

#define kAEGPCommandSuite "AEGP Command Suite"
#define kAEGPCommandSuiteVersion1 1
#define kAEGPRegisterSuite "AEGP Register Suite"
#define kAEGPRegisterSuiteVersion2 2

typedef A_long AEGP_MenuID;
enum {
    AEGP_Menu_NONE = 0,
    AEGP_Menu_FILE = 2,
    AEGP_Menu_EDIT = 3,
    AEGP_Menu_COMPOSITION = 4,
    AEGP_Menu_LAYER = 5,
    AEGP_Menu_EFFECT = 6,
    AEGP_Menu_WINDOW = 7,
    AEGP_Menu_ANIMATION = 14,
};
#define AEGP_MENU_INSERT_SORTED (-2)
#define AEGP_MENU_INSERT_AT_BOTTOM (-1)
#define AEGP_MENU_INSERT_AT_TOP 0

typedef A_long AEGP_HookPriority;
enum { AEGP_HP_BeforeAE = 1, AEGP_HP_AfterAE = 2 };

typedef A_long AEGP_WindowType;
enum {
    AEGP_WindType_NONE = 0,
    AEGP_WindType_PROJECT = 1,
    AEGP_WindType_COMP = 2,
    AEGP_WindType_TIME_LAYOUT = 3,
    AEGP_WindType_LAYER = 4,
    AEGP_WindType_FOOTAGE = 5,
    AEGP_WindType_OTHER = 8,
};

typedef A_Err (HOSTAPI* AEGP_CommandHook)(AEGP_GlobalRefcon global, AEGP_CommandRefcon refcon,
                                          AEGP_Command command, AEGP_HookPriority priority,
                                          A_Boolean alreadyHandled, A_Boolean* handled);
typedef A_Err (HOSTAPI* AEGP_UpdateMenuHook)(AEGP_GlobalRefcon global,
                                             AEGP_UpdateMenuRefcon refcon,
                                             AEGP_WindowType activeWindow);
typedef A_Err (HOSTAPI* AEGP_DeathHook)(AEGP_GlobalRefcon global, AEGP_DeathRefcon refcon);

typedef struct AEGP_CommandSuite1 {
    A_Err (HOSTAPI* AEGP_GetUniqueCommand)(AEGP_Command* command);
    A_Err (HOSTAPI* AEGP_InsertMenuCommand)(AEGP_Command command, const A_char* name,
                                            AEGP_MenuID menu, A_long afterItem);
    A_Err (HOSTAPI* AEGP_RemoveMenuCommand)(AEGP_Command command);
    A_Err (HOSTAPI* AEGP_EnableCommand)(AEGP_Command command);
    A_Err (HOSTAPI* AEGP_DisableCommand)(AEGP_Command command);
} AEGP_CommandSuite1;

typedef struct AEGP_RegisterSuite2 {
    // command 0 hooks every command.
    A_Err (HOSTAPI* AEGP_RegisterCommandHook)(AEGP_PluginID plugin, AEGP_HookPriority priority,
                                              AEGP_Command command, AEGP_CommandHook hook,
                                              AEGP_CommandRefcon refcon);
    A_Err (HOSTAPI* AEGP_RegisterUpdateMenuHook)(AEGP_PluginID plugin, AEGP_UpdateMenuHook hook,
                                                 AEGP_UpdateMenuRefcon refcon);
    A_Err (HOSTAPI* AEGP_RegisterDeathHook)(AEGP_PluginID plugin, AEGP_DeathHook hook,
                                            AEGP_DeathRefcon refcon);
} AEGP_RegisterSuite2;

// ---- Utility -------------------------------------------------------------------------------------

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion5 5

typedef struct AEGP_UtilitySuite5 {
    // Shows a text in the host's message window.
    A_Err (HOSTAPI* AEGP_ReportInfo)(AEGP_PluginID plugin, const A_char* info);
} AEGP_UtilitySuite5;

// ---- Items ---------------------------------------------------------------------------------------

#define kAEGPItemSuite "AEGP Item Suite"
#define kAEGPItemSuiteVersion4 4

typedef A_short AEGP_ItemType;
enum {
    AEGP_ItemType_NONE = 0,
    AEGP_ItemType_FOLDER = 1,
    AEGP_ItemType_COMP = 2,
    AEGP_ItemType_SOLID = 3,
    AEGP_ItemType_FOOTAGE = 4,
};

typedef A_long AEGP_ItemFlags;
enum {
    AEGP_ItemFlag_MISSING = 0x1,
    AEGP_ItemFlag_HAS_VIDEO = 0x10,
    AEGP_ItemFlag_HAS_AUDIO = 0x20,
    AEGP_ItemFlag_STILL = 0x40,
};

typedef A_long AEGP_SoundEncoding;
enum {
    AEGP_SoundEncoding_UNSIGNED_PCM = 3,
    AEGP_SoundEncoding_SIGNED_PCM = 4,
    AEGP_SoundEncoding_FLOAT = 5,
};

typedef struct {
    A_FpLong sample_rateF;
    AEGP_SoundEncoding encoding;
    A_long bytes_per_sampleL;  // 1, 2 or 4
    A_long num_channelsL;      // 1 or 2
} AEGP_SoundDataFormat;

// The sample rate is aligned to 8 bytes on every target (as 32-bit Windows compilers lay it out),
// so the record is 24 bytes wide.
static_assert(sizeof(AEGP_SoundDataFormat) == 24 && alignof(AEGP_SoundDataFormat) == 8);

typedef struct AEGP_ItemSuite4 {
    // The project item after `item` in the host's order; with a null `item` the first one (the
    // root folder). `next` is null after the last item.
    A_Err (HOSTAPI* AEGP_GetNextItem)(AEGP_ItemH item, AEGP_ItemH* next);
    A_Err (HOSTAPI* AEGP_GetActiveItem)(AEGP_ItemH* item);  // null when no item is active
    A_Err (HOSTAPI* AEGP_GetItemType)(AEGP_ItemH item, AEGP_ItemType* type);
    A_Err (HOSTAPI* AEGP_GetItemName)(AEGP_ItemH item, A_char name[AEGP_MAX_ITEM_NAME_SIZE]);
    A_Err (HOSTAPI* AEGP_GetItemFlags)(AEGP_ItemH item, AEGP_ItemFlags* flags);
    A_Err (HOSTAPI* AEGP_GetItemDuration)(AEGP_ItemH item, A_Time* duration);
    A_Err (HOSTAPI* AEGP_GetItemCurrentTime)(AEGP_ItemH item, A_Time* time);
    A_Err (HOSTAPI* AEGP_SetItemCurrentTime)(AEGP_ItemH item, const A_Time* time);
    A_Err (HOSTAPI* AEGP_GetItemDimensions)(AEGP_ItemH item, A_long* width, A_long* height);
    // Renders the item's sound over [start, start + duration) of the item's time into a new sound
    // data object in the given format; the caller disposes of it.
    A_Err (HOSTAPI* AEGP_RenderNewItemSoundData)(AEGP_ItemH item, const A_Time* start,
                                                 const A_Time* duration,
                                                 const AEGP_SoundDataFormat* format,
                                                 AEGP_SoundDataH* sound);
} AEGP_ItemSuite4;

// ---- Compositions --------------------------------------------------------------------------------

#define kAEGPCompSuite "AEGP Comp Suite"
#define kAEGPCompSuiteVersion7 7

typedef struct AEGP_CompSuite7 {
    A_Err (HOSTAPI* AEGP_GetCompFromItem)(AEGP_ItemH item, AEGP_CompH* comp);
    A_Err (HOSTAPI* AEGP_GetItemFromComp)(AEGP_CompH comp, AEGP_ItemH* item);
    A_Err (HOSTAPI* AEGP_GetCompFramerate)(AEGP_CompH comp, A_FpLong* framesPerSecond);
} AEGP_CompSuite7;

// ---- Layers --------------------------------------------------------------------------------------

#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion8 8

typedef A_long AEGP_ObjectType;
enum {
    AEGP_ObjectType_NONE = -1,
    AEGP_ObjectType_AV = 0,
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
    AEGP_ObjectType_TEXT = 3,
};

typedef A_long AEGP_LTimeMode;
enum { AEGP_LTimeMode_LayerTime = 0, AEGP_LTimeMode_CompTime = 1 };

typedef struct AEGP_LayerSuite8 {
    A_Err (HOSTAPI* AEGP_GetCompNumLayers)(AEGP_CompH comp, A_long* count);
    A_Err (HOSTAPI* AEGP_GetCompLayerByIndex)(AEGP_CompH comp, A_long index, AEGP_LayerH* layer);
    A_Err (HOSTAPI* AEGP_GetLayerSourceItem)(AEGP_LayerH layer, AEGP_ItemH* source);
    A_Err (HOSTAPI* AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH* comp);
    // The layer's own name (empty when it has none) and its source's name.
    A_Err (HOSTAPI* AEGP_GetLayerName)(AEGP_LayerH layer,
                                       A_char layerName[AEGP_MAX_LAYER_NAME_SIZE],
                                       A_char sourceName[AEGP_MAX_LAYER_NAME_SIZE]);
    A_Err (HOSTAPI* AEGP_GetLayerObjectType)(AEGP_LayerH layer, AEGP_ObjectType* type);
    A_Err (HOSTAPI* AEGP_GetLayerIndex)(AEGP_LayerH layer, A_long* index);
    A_Err (HOSTAPI* AEGP_GetLayerInPoint)(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* inPoint);
    A_Err (HOSTAPI* AEGP_GetLayerDuration)(AEGP_LayerH layer, AEGP_LTimeMode mode,
                                           A_Time* duration);
    A_Err (HOSTAPI* AEGP_GetLayerOffset)(AEGP_LayerH layer, A_Time* offset);
    A_Err (HOSTAPI* AEGP_ConvertLayerToCompTime)(AEGP_LayerH layer, const A_Time* layerTime,
                                                 A_Time* compTime);
    A_Err (HOSTAPI* AEGP_ConvertCompToLayerTime)(AEGP_LayerH layer, const A_Time* compTime,
                                                 A_Time* layerTime);
} AEGP_LayerSuite8;

// ---- Footage and sound data ----------------------------------------------------------------------

#define kAEGPFootageSuite "AEGP Footage Suite"
#define kAEGPFootageSuiteVersion5 5
#define kAEGPSoundDataSuite "AEGP Sound Data Suite"
#define kAEGPSoundDataSuiteVersion1 1

typedef struct AEGP_FootageSuite5 {
    A_Err (HOSTAPI* AEGP_GetMainFootageFromItem)(AEGP_ItemH item, AEGP_FootageH* footage);
    // The format of the footage's own sound (its file's rate and channel count).
    A_Err (HOSTAPI* AEGP_GetFootageSoundDataFormat)(AEGP_FootageH footage,
                                                    AEGP_SoundDataFormat* format);
} AEGP_FootageSuite5;

typedef struct AEGP_SoundDataSuite1 {
    A_Err (HOSTAPI* AEGP_DisposeSoundData)(AEGP_SoundDataH sound);
    A_Err (HOSTAPI* AEGP_GetSoundDataFormat)(AEGP_SoundDataH sound, AEGP_SoundDataFormat* format);
    // Samples interleaved by channel; valid until unlocked.
    A_Err (HOSTAPI* AEGP_LockSoundDataSamples)(AEGP_SoundDataH sound, void** samples);
    A_Err (HOSTAPI* AEGP_UnlockSoundDataSamples)(AEGP_SoundDataH sound);
    // Sample frames (one sample of each channel).
    A_Err (HOSTAPI* AEGP_GetNumSamples)(AEGP_SoundDataH sound, A_long* count);
} AEGP_SoundDataSuite1;

// ---- Streams -------------------------------------------------------------------------------------

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion4 4

typedef A_long AEGP_LayerStream;  // 0..31; which are legal depends on the layer

typedef A_long AEGP_StreamType;
enum {
    AEGP_StreamType_NO_DATA = 0,
    AEGP_StreamType_ThreeD_SPATIAL = 1,
    AEGP_StreamType_ThreeD = 2,
    AEGP_StreamType_TwoD_SPATIAL = 3,
    AEGP_StreamType_TwoD = 4,
    AEGP_StreamType_OneD = 5,
    AEGP_StreamType_COLOR = 6,
    AEGP_StreamType_ARB = 7,
    AEGP_StreamType_MARKER = 8,
    AEGP_StreamType_LAYER_ID = 9,
    AEGP_StreamType_MASK_ID = 10,
    AEGP_StreamType_MASK = 11,
    AEGP_StreamType_TEXT_DOCUMENT = 12,
};

typedef A_long AEGP_StreamFlags;
enum { AEGP_StreamFlag_HAS_MIN = 1, AEGP_StreamFlag_HAS_MAX = 2, AEGP_StreamFlag_IS_SPATIAL = 4 };

typedef A_FpLong AEGP_OneDVal;
typedef struct {
    A_FpLong x, y;
} AEGP_TwoDVal;
typedef struct {
    A_FpLong x, y, z;
} AEGP_ThreeDVal;
typedef struct {
    A_FpLong alpha, red, green, blue;
} AEGP_ColorVal;

typedef union {
    AEGP_OneDVal one_d;
    AEGP_TwoDVal two_d;
    AEGP_ThreeDVal three_d;
    AEGP_ColorVal color;
} AEGP_StreamVal;

typedef struct {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal val;
} AEGP_StreamValue;

typedef struct AEGP_StreamSuite4 {
    A_Err (HOSTAPI* AEGP_IsStreamLegal)(AEGP_LayerH layer, AEGP_LayerStream which,
                                        A_Boolean* legal);
    A_Err (HOSTAPI* AEGP_CanVaryOverTime)(AEGP_StreamRefH stream, A_Boolean* canVary);
    A_Err (HOSTAPI* AEGP_GetNewLayerStream)(AEGP_PluginID plugin, AEGP_LayerH layer,
                                            AEGP_LayerStream which, AEGP_StreamRefH* stream);
    A_Err (HOSTAPI* AEGP_GetEffectNumParamStreams)(AEGP_EffectRefH effect, A_long* count);
    A_Err (HOSTAPI* AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin, AEGP_EffectRefH effect,
                                                    PF_ParamIndex index, AEGP_StreamRefH* stream);
    A_Err (HOSTAPI* AEGP_DisposeStream)(AEGP_StreamRefH stream);
    A_Err (HOSTAPI* AEGP_GetStreamName)(AEGP_StreamRefH stream, A_Boolean forceEnglish,
                                        A_char name[AEGP_MAX_STREAM_NAME_SIZE]);
    A_Err (HOSTAPI* AEGP_GetStreamUnitsText)(AEGP_StreamRefH stream, A_Boolean forceEnglish,
                                             A_char units[AEGP_MAX_STREAM_UNITS_SIZE]);
    A_Err (HOSTAPI* AEGP_GetStreamProperties)(AEGP_StreamRefH stream, AEGP_StreamFlags* flags,
                                              A_FpLong* minimum, A_FpLong* maximum);
    A_Err (HOSTAPI* AEGP_GetStreamType)(AEGP_StreamRefH stream, AEGP_StreamType* type);
    // The stream's value at a time, keyframes interpolated; dispose with AEGP_DisposeStreamValue.
    A_Err (HOSTAPI* AEGP_GetNewStreamValue)(AEGP_PluginID plugin, AEGP_StreamRefH stream,
                                            AEGP_LTimeMode mode, const A_Time* time,
                                            A_Boolean preExpression, AEGP_StreamValue* value);
    A_Err (HOSTAPI* AEGP_DisposeStreamValue)(AEGP_StreamValue* value);
} AEGP_StreamSuite4;

// ---- Effects -------------------------------------------------------------------------------------

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion1 1

enum {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
};

// A parameter's current definition; which member is meaningful follows from its type.
typedef union {
    struct {
        A_FpLong value, minimum, maximum;
    } slider;  // sliders, fixed sliders and angles
    struct {
        A_long value;
    } checkbox;
    struct {
        A_FpLong x, y;
    } point;
    struct {
        A_u_char alpha, red, green, blue;
    } color;
    struct {
        A_long value, count;
    } popup;
    A_u_char reserved[64];
} PF_ParamDefUnion;

typedef struct AEGP_EffectSuite1 {
    A_Err (HOSTAPI* AEGP_GetLayerNumEffects)(AEGP_LayerH layer, A_long* count);
    A_Err (HOSTAPI* AEGP_GetLayerEffectByIndex)(AEGP_PluginID plugin, AEGP_LayerH layer,
                                                AEGP_EffectIndex index, AEGP_EffectRefH* effect);
    A_Err (HOSTAPI* AEGP_GetInstalledKeyFromLayerEffect)(AEGP_EffectRefH effect,
                                                         AEGP_InstalledEffectKey* key);
    A_Err (HOSTAPI* AEGP_GetEffectParamUnionByIndex)(AEGP_PluginID plugin, AEGP_EffectRefH effect,
                                                     PF_ParamIndex index, PF_ParamType* type,
                                                     PF_ParamDefUnion* definition);
    A_Err (HOSTAPI* AEGP_GetEffectName)(AEGP_InstalledEffectKey key,
                                        A_char name[AEGP_MAX_EFFECT_NAME_SIZE]);
    A_Err (HOSTAPI* AEGP_DisposeEffect)(AEGP_EffectRefH effect);
} AEGP_EffectSuite1;

// ---- Streams of a layer's groups ----------------------------------------------------------------

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion1 1

typedef struct AEGP_DynamicStreamSuite1 {
    // A new stream for the effect itself, the group that holds its parameter streams: its stream
    // name (AEGP_GetStreamName) is the effect's own name as the layer shows it, which a person may
    // have changed from the installed effect's; it has no value and cannot vary. Dispose with
    // AEGP_DisposeStream.
    A_Err (HOSTAPI* AEGP_GetNewStreamRefForEffect)(AEGP_PluginID plugin, AEGP_EffectRefH effect,
                                                   AEGP_StreamRefH* stream);
} AEGP_DynamicStreamSuite1;

// ---- Keyframes -----------------------------------------------------------------------------------

#define kAEGPKeyframeSuite "AEGP Keyframe Suite"
#define kAEGPKeyframeSuiteVersion2 2

typedef A_long AEGP_KeyframeIndex;

typedef struct AEGP_KeyframeSuite2 {
    A_Err (HOSTAPI* AEGP_StartAddKeyframes)(AEGP_StreamRefH stream, AEGP_AddKeyframesInfoH* info);
    // Reserves a keyframe at a time; its index is the one to give AEGP_SetAddKeyframeValue.
    A_Err (HOSTAPI* AEGP_AddKeyframes)(AEGP_AddKeyframesInfoH info, AEGP_LTimeMode mode,
                                       const A_Time* time, AEGP_KeyframeIndex* index);
    A_Err (HOSTAPI* AEGP_SetAddKeyframeValue)(AEGP_AddKeyframesInfoH info,
                                              AEGP_KeyframeIndex index,
                                              const AEGP_StreamValue* value);
    // With add true the reserved keyframes are written (a keyframe at the time of an existing
    // one replaces it); with false they are dropped. Frees `info` in both cases.
    A_Err (HOSTAPI* AEGP_EndAddKeyframes)(A_Boolean add, AEGP_AddKeyframesInfoH info);
    A_Err (HOSTAPI* AEGP_GetStreamNumKFs)(AEGP_StreamRefH stream, A_long* count);
} AEGP_KeyframeSuite2;

// ---- Time display --------------------------------------------------------------------------------

#define kPFAdvTimeSuite "PF AE Adv Time Suite"
#define kPFAdvTimeSuiteVersion1 1

typedef A_long PF_Err;
typedef A_Boolean PF_Boolean;

enum { PF_TimeDisplay_TIMECODE = 0, PF_TimeDisplay_FRAMES = 1 };

typedef struct {
    A_u_char displayMode;  // PF_TimeDisplay_TIMECODE or PF_TimeDisplay_FRAMES
    A_u_char timebase;     // frames per second the timecode counts in, rounded
    A_u_char nonDropFrame; // 0: drop-frame timecode numbering
    A_u_char reserved;
    A_long framesPerFoot;
} PF_TimeDisplayPref;

typedef struct PF_AdvTimeSuite1 {
    // The active composition's time display preference and its starting frame number.
    PF_Err (HOSTAPI* PF_GetTimeDisplayPref)(PF_TimeDisplayPref* pref, A_long* startingFrame);
    // Formats a time as the host shows it for the active item; `text` holds PF_MAX_TIME_LEN + 1.
    PF_Err (HOSTAPI* PF_FormatTimeActiveItem)(A_long value, A_u_long scale, PF_Boolean duration,
                                              A_char* text);
} PF_AdvTimeSuite1;

// ---- The entry -----------------------------------------------------------------------------------

// A general plug-in's entry, named by the "wx86" property of its PIPL resource.
typedef A_Err (HOSTAPI* AEGP_PluginEntry)(SPBasicSuite* basic, A_long majorVersion,
                                          A_long minorVersion, const A_char* pluginPath,
                                          const A_char* resourcePath, AEGP_PluginID pluginId,
                                          AEGP_GlobalRefcon* globalRefcon);

}  // extern "C"
