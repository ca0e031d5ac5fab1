// A project holding every kind of value the keyframe text carries, for the export and import tests.
#pragma once

#include <vector>

#include "host/project/keyframe_export.h"

namespace host::testing {

// A 29.97 fps composition with a 2-D layer ("Flat") holding every built-in control kind but the
// check box and the range, and a 3-D layer ("Deep") starting ten frames in. Keyframe times are
// whole frames of 1001/30000 s.
inline const char* kEveryKind = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    {"id": 1, "type": "footage", "name": "Solid", "width": 200, "height": 100, "color": [1, 1, 1]},
    {"id": 2, "type": "composition", "name": "Comp", "width": 1920, "height": 1080,
     "frameRate": {"num": 30000, "den": 1001}, "duration": 10, "layers": [
      {"name": "Flat", "source": 1, "streams": [
        {"id": 1, "keyframes": [{"time": 0, "value": [100, 540]},
                                {"time": {"value": 2002, "scale": 30000}, "value": [676.252258, 0.0000001]}]},
        {"id": 2, "keyframes": [{"time": 0, "value": [100, 50]}]},
        {"id": 3, "keyframes": [{"time": {"value": 1001, "scale": 30000}, "value": -45.5}]},
        {"id": 4, "value": 75}],
       "effects": [
        {"effect": "HOST Slider Control", "name": "Bass", "params": [
          {"index": 1, "keyframes": [{"time": 0, "value": 0},
                                     {"time": {"value": 3003, "scale": 30000}, "value": 117.6049}]}]},
        {"effect": "HOST Point Control", "params": [
          {"index": 1, "keyframes": [{"time": {"value": 1001, "scale": 30000}, "value": [960, 540]}]}]},
        {"effect": "HOST Color Control", "params": [
          {"index": 1, "keyframes": [{"time": 0, "value": [1, 0.5, 0, 1]}]}]},
        {"effect": "HOST Angle Control", "params": [
          {"index": 1, "keyframes": [{"time": {"value": 2002, "scale": 30000}, "value": 90}]}]}]},
      {"name": "Deep", "source": 1, "threeD": true, "offset": {"value": 10010, "scale": 30000}, "streams": [
        {"id": 1, "keyframes": [{"time": 0, "value": [10, 20, 30]}]},
        {"id": 2, "keyframes": [{"time": 0, "value": [50, 60, 70]}]},
        {"id": 4, "keyframes": [{"time": {"value": 1001, "scale": 30000}, "value": 100}]}]}]}]})";

// The streams of the 2-D layer: position, scale, opacity (static), rotation, then the slider, point,
// colour and angle controls.
inline std::vector<KeyframeExportRequest> EveryKindOfFlatLayer()
{
    return {{2, 0, LayerStreamRef{kStreamPosition}}, {2, 0, LayerStreamRef{kStreamScale}},
            {2, 0, LayerStreamRef{kStreamOpacity}},  {2, 0, LayerStreamRef{kStreamRotation}},
            {2, 0, EffectParamRef{0, 1}},            {2, 0, EffectParamRef{1, 1}},
            {2, 0, EffectParamRef{2, 1}},            {2, 0, EffectParamRef{3, 1}}};
}

}  // namespace host::testing
