// GlobalData: the plug-in's one state record. It is allocated through the host's memory suite under
// the name "Global Data", locked for the life of the plug-in and reached through gData. Sections
// follow the header in this order: sound-ready flag, view popup menu, fonts and bitmaps, sample
// buffers with the load format, playback, source span, stream targets, the analysis working set,
// track colours, channel settings with the output mode, dialog toolkit suites, dialogs and items,
// the views' control records, and finally transport, channel selection and channel gains.
//
// The entry zero-fills the host block and starts the record's life in it with StartGlobalData,
// which value-initialises it (zero again, atomics included) and constructs nothing else; nothing is
// ever destroyed but the block itself. Every field therefore starts at zero, and zero must remain a
// valid start for every field: no member may get a constructor or a default member initialiser.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "plugin/analysis/analysis_state.h"
#include "plugin/analysis/channel_settings.h"
#include "plugin/core/toolkit_suites.h"
#include "plugin/dialog/dialog_refs.h"
#include "plugin/keyframes/stream_targets.h"
#include "plugin/playback/playback_state.h"
#include "plugin/source/sample_buffers.h"
#include "plugin/source/source_span.h"
#include "plugin/views/view_records.h"
#include "sdk/aegp.h"
#include "sdk/win32.h"

inline constexpr int32_t kTrackColours = 8;
inline constexpr int32_t kSpectrumColumns = kBands;
inline constexpr int32_t kSpectrumRows = kLevels;

struct GlobalData {
    // ---- Header.
    A_u_long commandId;
    AEGP_PluginID pluginId;
    SPBasicSuite* basicSuite;
    AEGP_MemHandle selfHandle;  // this record's own handle

    // ---- A sound is loaded and analysed and the work panel is live; views ignore input while 0.
    uint8_t soundReady;

    // ---- The waveform view's popup menu.
    HMENU viewMenu;

    // ---- The view font and the bitmaps loaded from the plug-in file.
    ViewResources resources;

    // ---- Sample buffers and the format samples are requested in.
    SampleBuffers samples;
    LoadFormat loadFormat;

    // ---- Playback.
    PlaybackState playback;

    // ---- The chosen layer, its times, parent composition and frame rate.
    SourceSpan span;

    // ---- Stream targets.
    StreamSelectionState streams;

    // ---- Analysis working set.
    AnalysisState analysis;
    int32_t stageSelector;     // ChannelStage the views and the keyframe output read; 2 at start
    float negativeWeight;      // weight of the negative area, 50^(b / 50)
    uint8_t thresholdPreview;  // set while the user drags an impulse threshold line

    // ---- Track colours, packed 0x00BBGGRR, two per track.
    COLORREF trackColours[kTrackColours];

    // ---- Channel settings and output mode.
    ChannelSettings channels[kChannels];
    int32_t outputMode;  // OutputMode

    // ---- Dialog toolkit suites.
    ToolkitSuites adm;

    // ---- Dialogs and items.
    DialogRefs dialogs;

    // ---- Control records.
    LevelRange positiveMeter;  // item 114, stage 0
    LevelRange negativeMeter;  // item 103, stage 1
    RangeBar zoomBar;          // item 110
    RangeBar spanBar;          // item 159
    CurveEditorState fallOff;  // item 91
    CurveEditorState fadeIn;   // item 90
    WaveformViewState view;    // item 111
    // The spectrum display (item 128).
    ShortPoint spectrumLastPoint;  // x = -1 when no drag rectangle is drawn
    ShortPoint spectrumAnchor;
    uint8_t spectrumDragging;
    uint8_t spectrumNeedsRender;
    // Each channel's band mask: [channel][band][level], level 0 the lowest; 0 empty, 1 positive
    // area, 2 negative area.
    uint8_t bandMask[kChannels][kBands][kLevels];
    HBITMAP spectrumPicture;
    WNDPROC spectrumPreviousWindowProc;

    // ---- Transport, channel selection and channel gains.
    std::atomic<int32_t> currentFrame;  // frame of the current point; written by playback
    int32_t activeChannel;
    // The spectrum display's grid geometry.
    int32_t spectrumWidth;
    int32_t spectrumHeight;
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t presetCellWidth;
    int32_t presetCellHeight;
    int32_t spectrumColumns;
    int32_t spectrumRows;
    int32_t peakLevel[kSpectrumColumns];  // falling peak of each bar while playing
    std::atomic<int32_t> transportState;  // TransportState; written by playback
    // Frame of the impulse last picked in the mark strip, -1 for none (as after every load).
    int32_t pickedImpulseFrame[kChannels];
    int32_t markClickFrame;           // frame under the last click in the mark strip
    float channelGain[kChannels];     // display gain, 0.4^((57 - p) / 8)
    int32_t gainPosition[kChannels];  // gain slider position p, 1..56
    WNDPROC compositionPopupProc;     // the popups' own window procedures
    WNDPROC layerPopupProc;
};

// The one process-wide pointer to the state; tests point it at a record of their own.
extern GlobalData* gData;

// Zero-fills a block of sizeof(GlobalData) bytes and starts the record's life in it.
GlobalData* StartGlobalData(void* block);

// The record must stay a zero-fillable block: every section without an atomic is trivially
// default constructible, and the record as a whole is trivially destructible and standard layout.
static_assert(std::is_trivially_default_constructible_v<AnalysisState>);
static_assert(std::is_trivially_default_constructible_v<ChannelSettings>);
static_assert(std::is_trivially_default_constructible_v<SampleBuffers>);
static_assert(std::is_trivially_default_constructible_v<SourceSpan>);
static_assert(std::is_trivially_default_constructible_v<StreamSelectionState>);
static_assert(std::is_trivially_default_constructible_v<ToolkitSuites>);
static_assert(std::is_trivially_default_constructible_v<DialogRefs>);
static_assert(std::is_trivially_default_constructible_v<ViewResources>);
static_assert(std::is_trivially_default_constructible_v<CurveEditorState>);
static_assert(std::is_trivially_default_constructible_v<RangeBar>);
static_assert(std::is_trivially_default_constructible_v<LevelRange>);
static_assert(std::is_trivially_destructible_v<GlobalData>);
static_assert(std::is_standard_layout_v<GlobalData>);
static_assert(std::atomic<uint8_t>::is_always_lock_free &&
              std::atomic<int32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));
