// The chosen layer's times in its composition, the one conversion that the source panel, the
// waveform view's time labels and keyframe creation share.
#pragma once

#include "sdk/aegp.h"

// The chosen layer's time `layerTime` in its composition's time, through the host (which adds the
// layer's offset and stretch). A failure is reported with "Internal Error:
// AEGP_ConvertLayerToCompTime" and gives false.
bool LayerToCompTime(const AEGP_LayerSuite8& layers, const A_Time& layerTime, A_Time& compTime);
