/*
 * Defines the built-in effects and turns parameter definitions into what the rest of the host
 * works with: ParamStreamInfo describes a parameter as a stream, and MakeEffect creates an effect
 * with a stream for each parameter. EffectRegistry owns the definitions and numbers them in the
 * order Install receives them; an Effect carries that key, by which FindByKey gets back to its
 * definition. An effect's streams and its definition's parameters share the same indexes, with the
 * input layer at index 0 for the built-in ones.
 */
#include "host/project/effect.h"

#include <utility>

namespace host {

// There is no default case, so a compiler can warn when a new ParamType is not handled. The return
// after the switch covers values that match no case.
StreamType StreamTypeOf(ParamType type)
{
    switch (type) {
    case ParamType::Slider:
    case ParamType::FixedSlider:
    case ParamType::Angle:
    case ParamType::CheckBox:
    case ParamType::Popup:
        return StreamType::OneD;
    case ParamType::Point:
        return StreamType::TwoDSpatial;
    case ParamType::Color:
        return StreamType::Color;
    case ParamType::Layer:
        return StreamType::LayerId;
    case ParamType::GroupStart:
    case ParamType::GroupEnd:
        return StreamType::NoData;
    }
    return StreamType::NoData;
}

// Gives only the starting value of `canVary`: ParamStreamInfo reads the flag from the definition,
// so a definition may differ from its type's default.
bool DefaultCanVary(ParamType type)
{
    switch (type) {
    case ParamType::Layer:
    case ParamType::GroupStart:
    case ParamType::GroupEnd:
        return false;
    default:
        return true;
    }
}

StreamValue DefaultParamValue(ParamType type)
{
    switch (type) {
    case ParamType::Color:
        return {1.0, 1.0, 1.0, 1.0};
    case ParamType::Popup:
        // Popup choices are counted from 1, so an all-zero value would lie below the minimum that
        // ParamStreamInfo reports.
        return {1.0, 0.0, 0.0, 0.0};
    default:
        return {};
    }
}

StreamInfo ParamStreamInfo(const ParamDefinition& param, std::string_view effectName)
{
    StreamInfo info;
    info.name = param.name;
    info.units = param.units;
    info.group = std::string(effectName);
    info.type = StreamTypeOf(param.type);
    info.canVary = param.canVary;
    info.minimum = param.minimum;
    info.maximum = param.maximum;
    info.defaultValue = param.defaultValue;
    // Check boxes, popups and colors have ranges fixed by their type, which replace any limits in
    // the definition; other types keep the definition's own, possibly unset. A popup with 3
    // choices gets the range 1 to 3. Check boxes, popups and layers hold their value between
    // keyframes, as a value halfway between two choices or two layer ids has no meaning.
    switch (param.type) {
    case ParamType::CheckBox:
        info.minimum = 0.0;
        info.maximum = 1.0;
        info.interpolation = Interpolation::Hold;
        break;
    case ParamType::Popup:
        info.minimum = 1.0;
        info.maximum = static_cast<double>(param.choices.size());
        info.interpolation = Interpolation::Hold;
        break;
    case ParamType::Color:
        info.minimum = 0.0;
        info.maximum = 1.0;
        break;
    case ParamType::Layer:
        info.interpolation = Interpolation::Hold;
        break;
    default:
        break;
    }
    return info;
}

// The pointer refers into `effects`. Install may reallocate that vector, so look the effect up
// again after installing another one.
const EffectDefinition* EffectRegistry::FindByKey(int32_t key) const
{
    for (const EffectDefinition& effect : effects) {
        if (effect.key == key) {
            return &effect;
        }
    }
    return nullptr;
}

// The comparison is exact, and Install does not test for duplicates, so the earliest definition
// with a given match name is the one found.
const EffectDefinition* EffectRegistry::FindByMatchName(std::string_view matchName) const
{
    for (const EffectDefinition& effect : effects) {
        if (effect.matchName == matchName) {
            return &effect;
        }
    }
    return nullptr;
}

int32_t EffectRegistry::Install(EffectDefinition definition)
{
    // One more than the last key, starting at 1, so keys rise through the vector as long as
    // Install is what adds to it. Whatever key the caller put in the definition is overwritten.
    definition.key = effects.empty() ? 1 : effects.back().key + 1;
    effects.push_back(std::move(definition));
    // Read from the stored copy, since `definition` has been moved from.
    return effects.back().key;
}

namespace {

ParamDefinition InputLayer()
{
    ParamDefinition param;
    param.type = ParamType::Layer;
    param.name = std::string(kInputLayerParamName);
    param.canVary = false;
    return param;
}

// Limits left out stay unset, which is different from a limit of 0. The default value is taken as
// given and is not checked against the limits.
ParamDefinition Param(ParamType type, std::string name, StreamValue value, std::string units = {},
                      std::optional<double> minimum = {}, std::optional<double> maximum = {})
{
    ParamDefinition param;
    param.type = type;
    param.name = std::move(name);
    param.defaultValue = value;
    param.canVary = DefaultCanVary(type);
    param.units = std::move(units);
    param.minimum = minimum;
    param.maximum = maximum;
    return param;
}

EffectDefinition Definition(std::string matchName, std::string name,
                            std::vector<ParamDefinition> params)
{
    EffectDefinition effect;
    effect.matchName = std::move(matchName);
    effect.name = std::move(name);
    // Added before the caller's parameters, so those start at index 1. In Range Control the group
    // start is 1, Minimum 2, Maximum 3 and the group end 4.
    effect.params.push_back(InputLayer());
    for (ParamDefinition& param : params) {
        effect.params.push_back(std::move(param));
    }
    effect.builtIn = true;
    return effect;
}

}  // namespace

// The order of the calls decides the keys: Slider Control gets 1 and Range Control 6. Inserting or
// moving an effect renumbers those after it, so additions belong at the end if existing keys are
// to stay.
EffectRegistry BuiltInEffects()
{
    EffectRegistry registry;
    registry.Install(Definition("HOST Slider Control", "Slider Control",
                                {Param(ParamType::Slider, "Slider", {}, "", -1000000.0, 1000000.0)}));
    registry.Install(Definition("HOST Point Control", "Point Control",
                                {Param(ParamType::Point, "Point", {}, "pixels")}));
    registry.Install(Definition("HOST Color Control", "Color Control",
                                {Param(ParamType::Color, "Color", {1.0, 0.0, 0.0, 1.0})}));
    registry.Install(Definition("HOST Angle Control", "Angle Control",
                                {Param(ParamType::Angle, "Angle", {}, "degrees")}));
    registry.Install(Definition("HOST Checkbox Control", "Checkbox Control",
                                {Param(ParamType::CheckBox, "Checkbox", {})}));
    // A group is a pair of flat entries around its members, not a nested list, so the start and
    // the end must both be present and in this order. Both take up an index.
    registry.Install(Definition("HOST Range Control", "Range Control",
                                {Param(ParamType::GroupStart, "Range", {}),
                                 Param(ParamType::Slider, "Minimum", {}, "", 0.0, 100.0),
                                 Param(ParamType::Slider, "Maximum", {100.0}, "", 0.0, 100.0),
                                 Param(ParamType::GroupEnd, "Range", {})}));
    return registry;
}

Effect MakeEffect(const EffectDefinition& definition)
{
    Effect effect;
    effect.key = definition.key;
    effect.name = definition.name;
    // Every parameter gets a stream, including the input layer and the group marks, which have no
    // value of their own; skipping one would shift the indexes of those after it. Only the value
    // is copied, so changing the definition later does not alter effects already made.
    for (const ParamDefinition& param : definition.params) {
        Stream stream;
        stream.value = param.defaultValue;
        effect.params.push_back(std::move(stream));
    }
    return effect;
}

}  // namespace host
