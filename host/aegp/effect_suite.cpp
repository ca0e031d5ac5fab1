// AEGP Effect Suite 1: the effects applied to a layer, their installed effects and the current
// definitions of their parameters.
#include <cmath>
#include <cstring>

#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Turns an effect handle into its record and the effect that the record leads to, then runs the
// body on both. A handle that leads to no effect is refused before the body runs, so bodies need
// no null tests for either. The body's own result goes back through Serve.
template <class F>
A_Err WithEffect(const char* operation, AEGP_EffectRefH handle, F&& body)
{
    return Serve(operation, [&](HostState& s) -> A_Err {
        EffectRecord* record = nullptr;
        Effect* effect = s.FindEffect(handle, &record);
        if (!effect) return s.Refuse(operation, "not a live effect handle");
        return body(s, *record, *effect);
    });
}

// The result bounds the index that AEGP_GetLayerEffectByIndex takes. A refusal leaves the caller's
// count as it was.
A_Err AEGP_GetLayerNumEffects(AEGP_LayerH layer, A_long* count)
{
    return Serve("AEGP_GetLayerNumEffects", [&](HostState& s) -> A_Err {
        if (!count) return s.Refuse("AEGP_GetLayerNumEffects", "no place for the count");
        const Layer* l = s.FindLayer(layer);
        if (!l) return s.Refuse("AEGP_GetLayerNumEffects", "not a live layer handle");
        *count = static_cast<A_long>(l->effects.size());
        return A_Err_NONE;
    });
}

// Makes a handle from the layer's address and the effect's index, not from a pointer to the
// effect, so each later use looks the effect up again through FindEffect. A success adds a record
// to the effects table; until AEGP_DisposeEffect removes it, Host::LeakLines counts it under
// "effect".
A_Err AEGP_GetLayerEffectByIndex(AEGP_PluginID plugin, AEGP_LayerH layer, AEGP_EffectIndex index,
                                 AEGP_EffectRefH* effect)
{
    return Serve("AEGP_GetLayerEffectByIndex", [&](HostState& s) -> A_Err {
        if (!effect) return s.Refuse("AEGP_GetLayerEffectByIndex", "no place for the effect");
        *effect = nullptr;
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_GetLayerEffectByIndex", "unknown plug-in id " + std::to_string(plugin));
        }
        LayerAddress address;
        const Layer* l = s.FindLayer(layer, &address);
        if (!l) return s.Refuse("AEGP_GetLayerEffectByIndex", "not a live layer handle");
        // Indices start at 0: with 3 effects 0 to 2 pass and 3 is refused, and a layer without
        // effects accepts none.
        if (index < 0 || static_cast<size_t>(index) >= l->effects.size()) {
            return s.Refuse("AEGP_GetLayerEffectByIndex", "the layer has " + std::to_string(l->effects.size()) +
                                                              " effects, so no effect " + std::to_string(index));
        }
        *effect = ToHandle<AEGP_EffectRefH>(s.effects.Add(EffectRecord{address, static_cast<size_t>(index)}));
        return A_Err_NONE;
    });
}

// The key belongs to the installed effect, not to this use of it on a layer, and is what
// AEGP_GetEffectName takes.
A_Err AEGP_GetInstalledKeyFromLayerEffect(AEGP_EffectRefH effect, AEGP_InstalledEffectKey* key)
{
    return WithEffect("AEGP_GetInstalledKeyFromLayerEffect", effect,
                      [&](HostState& s, EffectRecord&, Effect& e) -> A_Err {
                          if (!key) return s.Refuse("AEGP_GetInstalledKeyFromLayerEffect", "no place for the key");
                          *key = e.key;
                          return A_Err_NONE;
                      });
}

uint8_t ColorByte(double v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Joins two sources: the installed definition gives the type, range and choices, the effect on the
// layer gives the value.
A_Err AEGP_GetEffectParamUnionByIndex(AEGP_PluginID plugin, AEGP_EffectRefH effect, PF_ParamIndex index,
                                      PF_ParamType* type, PF_ParamDefUnion* definition)
{
    return WithEffect("AEGP_GetEffectParamUnionByIndex", effect,
                      [&](HostState& s, EffectRecord& record, Effect& e) -> A_Err {
        const char* op = "AEGP_GetEffectParamUnionByIndex";
        if (!type || !definition) return s.Refuse(op, "no place for the type or the definition");
        if (!s.IsPlugin(plugin)) return s.Refuse(op, "unknown plug-in id " + std::to_string(plugin));
        const EffectDefinition* installed = s.project.effects.FindByKey(e.key);
        // Both lists are indexed below, so the index must lie within each: with 5 installed
        // parameters and 3 on the effect, index 3 is refused.
        if (!installed || index < 0 || static_cast<size_t>(index) >= installed->params.size() ||
            static_cast<size_t>(index) >= e.params.size()) {
            return s.Refuse(op, "the effect has no parameter " + std::to_string(index));
        }
        const ParamDefinition& param = installed->params[index];
        *type = static_cast<PF_ParamType>(param.type);
        // Runs after the last test, so a refused call leaves the caller's union untouched. Fields
        // that no case below sets read as zero.
        std::memset(definition, 0, sizeof *definition);

        // The parameter's value at the composition's current time.
        const Composition& comp = s.CompOf(record.layer);
        const std::optional<Time> now = CompToLayerTime(s.LayerAt(record.layer), comp.currentTime);
        const StreamInfo info = ParamStreamInfo(param, installed->name);
        // A composition time that has no layer time falls back to time 0/1 instead of failing the
        // call.
        const StreamValue v = ValueAt(e.params[index], info.interpolation, now.value_or(Time{0, 1}));
        switch (param.type) {
        // The three types share the slider member. A bound that the definition lacks is reported
        // as 0.
        case ParamType::Slider:
        case ParamType::FixedSlider:
        case ParamType::Angle:
            definition->slider.value = v[0];
            definition->slider.minimum = param.minimum.value_or(0.0);
            definition->slider.maximum = param.maximum.value_or(0.0);
            break;
        case ParamType::CheckBox:
            definition->checkbox.value = v[0] != 0 ? 1 : 0;
            break;
        case ParamType::Point:
            definition->point.x = v[0];
            definition->point.y = v[1];
            break;
        case ParamType::Color:
            definition->color.red = ColorByte(v[0]);
            definition->color.green = ColorByte(v[1]);
            definition->color.blue = ColorByte(v[2]);
            definition->color.alpha = ColorByte(v[3]);
            break;
        case ParamType::Popup:
            // The cast drops any fraction, so 2.7 would be reported as 2.
            definition->popup.value = static_cast<A_long>(v[0]);
            definition->popup.count = static_cast<A_long>(param.choices.size());
            break;
        // Other types still succeed: the caller gets the type and an all-zero union.
        default:
            break;
        }
        return A_Err_NONE;
    });
}

// Works from the installed key alone, so no effect handle is needed. CopyName shortens a name that
// does not fit and always ends it with a zero byte.
A_Err AEGP_GetEffectName(AEGP_InstalledEffectKey key, A_char name[AEGP_MAX_EFFECT_NAME_SIZE])
{
    return Serve("AEGP_GetEffectName", [&](HostState& s) -> A_Err {
        if (!name) return s.Refuse("AEGP_GetEffectName", "no buffer for the name");
        const EffectDefinition* installed = s.project.effects.FindByKey(key);
        if (!installed) return s.Refuse("AEGP_GetEffectName", "no installed effect has key " + std::to_string(key));
        CopyName(installed->name, name, AEGP_MAX_EFFECT_NAME_SIZE);
        return A_Err_NONE;
    });
}

// Asks only the handle table, without looking up the layer or the effect. It drops the record; the
// effect stays on the layer.
A_Err AEGP_DisposeEffect(AEGP_EffectRefH effect)
{
    return Serve("AEGP_DisposeEffect", [&](HostState& s) -> A_Err {
        if (!s.effects.Remove(effect)) return s.Refuse("AEGP_DisposeEffect", "not a live effect handle");
        return A_Err_NONE;
    });
}

// The entries are positional, so their order must follow the members of AEGP_EffectSuite1.
const AEGP_EffectSuite1 kEffectSuite1 = {
    AEGP_GetLayerNumEffects,        AEGP_GetLayerEffectByIndex, AEGP_GetInstalledKeyFromLayerEffect,
    AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectName,        AEGP_DisposeEffect,
};

}  // namespace

// Each listed name is the string its function passes to Serve or WithEffect. The HostState
// constructor enters them in failureNames, so a new function needs its name here too.
SuiteDefinition EffectSuiteDefinition()
{
    return {kAEGPEffectSuite,
            kAEGPEffectSuiteVersion1,
            &kEffectSuite1,
            {"AEGP_GetLayerNumEffects", "AEGP_GetLayerEffectByIndex",
             "AEGP_GetInstalledKeyFromLayerEffect", "AEGP_GetEffectParamUnionByIndex",
             "AEGP_GetEffectName", "AEGP_DisposeEffect"}};
}

}  // namespace host::aegp
