// The selected keyframe targets, the extra layers that receive them, and the two trees of the
// stream selection window.
#pragma once

#include <cstdint>

#include "sdk/adm.h"

inline constexpr int32_t kMaxTargets = 50;
inline constexpr int32_t kMaxExtraLayers = 100;

// A tree entry's 32-bit stream reference: paramIndex in bits 0-15, layerIndex in bits 16-23,
// streamIndex in bits 24-31; 0 for an entry that is not a stream.
using StreamRef = uint32_t;

enum StreamTargetKind : int32_t { kTargetNone = 0, kTargetLayerStream = 1, kTargetEffectParam = 2 };

struct StreamTarget {
    uint8_t useX;
    uint8_t useY;
    uint8_t useZ;
    int32_t kind;  // StreamTargetKind
    uint8_t layerIndex;
    uint8_t streamIndex;  // layer stream id, or the effect's index on the layer
    uint16_t paramIndex;  // the effect parameter's index; 0 or 255 for a layer stream
};

struct StreamSelectionState {
    StreamTarget targets[kMaxTargets];
    int32_t targetCount;
    // Element 0 is keyframe creation's working slot; 1..extraLayerCount are selected layers.
    int32_t extraLayers[kMaxExtraLayers];
    int32_t extraLayerCount;
    ADMItemRef streamTreeItem;
    ADMItemRef referenceTreeItem;  // never shown; rebuilt to detect project changes
    uint8_t treeBuilt;
    ADMDialogRef selectionWindow;
    ADMItemRef okButton;
    uint8_t layoutReady;  // 0 while a layout of the window is under way
};
