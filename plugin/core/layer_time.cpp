/*
 * Converts with the layer held in gData->span.layer, so gData and that layer must be set before
 * the call.
 */
#include "plugin/core/layer_time.h"

#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"

bool LayerToCompTime(const AEGP_LayerSuite8& layers, const A_Time& layerTime, A_Time& compTime)
{
    const A_Err err = layers.AEGP_ConvertLayerToCompTime(gData->span.layer, &layerTime, &compTime);
    return !Failed(err, kToCompTimeError);
}
