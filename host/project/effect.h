// Installed effects (what an effect is: its parameters) and effect instances on layers (what an
// applied effect holds: one stream per parameter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/project/stream.h"

namespace host {

// The host's parameter type codes.
enum class ParamType : int {
    Layer = 0,        // a layer input; parameter 0 of every effect is the layer it is applied to
    Slider = 1,
    FixedSlider = 2,
    Angle = 3,        // degrees
    CheckBox = 4,     // 0 or 1
    Color = 5,        // red, green, blue, alpha, each 0 to 1
    Point = 6,        // x, y in pixels
    Popup = 7,        // the number of a choice, 1 to the number of choices
    GroupStart = 13,  // the parameters up to the matching GroupEnd form a named group
    GroupEnd = 14,
};

struct ParamDefinition {
    ParamType type = ParamType::Slider;
    std::string name;
    StreamValue defaultValue{};
    bool canVary = true;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::string units;
    std::vector<std::string> choices;  // popups only

    friend bool operator==(const ParamDefinition&, const ParamDefinition&) = default;
};

// What a parameter's stream is: its name and units, its stream type (1-D for sliders, angles,
// check boxes and popups, 2-D spatial for points, colour, layer reference, no data for group
// markers), whether it can vary, its limits (as defined for sliders and angles; 0 and 1 for check
// boxes and colour components, 1 and the choice count for popups) and how it interpolates (check
// boxes, popups and layers hold).
StreamType StreamTypeOf(ParamType type);
StreamInfo ParamStreamInfo(const ParamDefinition& param, std::string_view effectName);

// Whether parameters of this type can vary by default, and their default value.
bool DefaultCanVary(ParamType type);
StreamValue DefaultParamValue(ParamType type);

// The name of parameter 0, the layer input every effect has.
inline constexpr std::string_view kInputLayerParamName = "Input Layer";

struct EffectDefinition {
    int32_t key = 0;        // the installed key, 1, 2, ... in registry order
    std::string matchName;  // the stable name files refer to the effect by
    std::string name;       // the name the host shows
    std::vector<ParamDefinition> params;  // params[0] is always the layer input
    bool builtIn = false;   // shipped with the host; not written into project files

    friend bool operator==(const EffectDefinition&, const EffectDefinition&) = default;
};

// The installed effects: the host's built-in set first, then those a project defines.
struct EffectRegistry {
    std::vector<EffectDefinition> effects;

    const EffectDefinition* FindByKey(int32_t key) const;
    const EffectDefinition* FindByMatchName(std::string_view matchName) const;
    // Appends a definition under the next key (its params must already start with the layer
    // input) and returns that key.
    int32_t Install(EffectDefinition definition);

    friend bool operator==(const EffectRegistry&, const EffectRegistry&) = default;
};

// The host's built-in effects: "Slider Control", "Point Control", "Color Control",
// "Angle Control", "Checkbox Control" and "Range Control" (a group holding two sliders).
EffectRegistry BuiltInEffects();

// An effect applied to a layer: params[i] is the stream of the definition's parameter i.
struct Effect {
    int32_t key = 0;
    std::string name;  // as shown in the layer's effect list; defaults to the definition's name
    std::vector<Stream> params;

    friend bool operator==(const Effect&, const Effect&) = default;
};

// A fresh instance of `definition` with every parameter at its default value.
Effect MakeEffect(const EffectDefinition& definition);

}  // namespace host
