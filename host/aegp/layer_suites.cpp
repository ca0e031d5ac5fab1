// AEGP Comp Suite 7 and AEGP Layer Suite 8: compositions, their layers, the layers' times and the
// conversions between layer time and composition time.
#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Answers a plug-in's questions about compositions and layers by turning handles into project
// objects and copying out single facts. Each entry point runs inside Serve, refuses null output
// pointers and dead handles, and writes its result through the pointer it was given. Layer queries
// go through WithLayer, which does the handle lookup once for them; LayerTime and Convert build on
// it for the calls that differ only in a field or a conversion function. Nothing here changes the
// layers or compositions. The two tables gather the functions, and the definitions at the end hand
// the tables out.
A_Err AEGP_GetCompFromItem(AEGP_ItemH item, AEGP_CompH* comp)
{
    return Serve("AEGP_GetCompFromItem", [&](HostState& s) -> A_Err {
        if (!comp) return s.Refuse("AEGP_GetCompFromItem", "no place for the composition");
        *comp = nullptr;
        Item* it = s.FindItem(item);
        if (!it) return s.Refuse("AEGP_GetCompFromItem", "not a live item handle");
        // An item handle can stand for footage as well, so the kind is checked before a
        // composition handle is made. The two kinds of handle come from separate tables, though
        // both lead to the same item id.
        if (!it->AsComposition()) {
            return s.Refuse("AEGP_GetCompFromItem", "\"" + it->name + "\" is not a composition");
        }
        *comp = s.CompHandle(it->id);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* item)
{
    return Serve("AEGP_GetItemFromComp", [&](HostState& s) -> A_Err {
        if (!item) return s.Refuse("AEGP_GetItemFromComp", "no place for the item");
        *item = nullptr;
        // FindComp returns an item only if it is a composition. The functions below rely on this
        // when they use AsComposition() without a null test.
        Item* it = s.FindComp(comp);
        if (!it) return s.Refuse("AEGP_GetItemFromComp", "not a live composition handle");
        *item = s.ItemHandle(it->id);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetCompFramerate(AEGP_CompH comp, A_FpLong* framesPerSecond)
{
    return Serve("AEGP_GetCompFramerate", [&](HostState& s) -> A_Err {
        if (!framesPerSecond) return s.Refuse("AEGP_GetCompFramerate", "no place for the rate");
        Item* it = s.FindComp(comp);
        if (!it) return s.Refuse("AEGP_GetCompFramerate", "not a live composition handle");
        *framesPerSecond = ToDouble(it->AsComposition()->frameRate);
        return A_Err_NONE;
    });
}

const AEGP_CompSuite7 kCompSuite7 = {AEGP_GetCompFromItem, AEGP_GetItemFromComp, AEGP_GetCompFramerate};

// ---- Layers --------------------------------------------------------------------------------------

A_Err AEGP_GetCompNumLayers(AEGP_CompH comp, A_long* count)
{
    return Serve("AEGP_GetCompNumLayers", [&](HostState& s) -> A_Err {
        if (!count) return s.Refuse("AEGP_GetCompNumLayers", "no place for the count");
        Item* it = s.FindComp(comp);
        if (!it) return s.Refuse("AEGP_GetCompNumLayers", "not a live composition handle");
        *count = static_cast<A_long>(it->AsComposition()->layers.size());
        return A_Err_NONE;
    });
}

// Indexes count from 0: with 3 layers, 0 to 2 are accepted, while 3 and -1 are refused. Asking
// again for the same layer gives the same handle, since LayerHandle keeps one token for each
// address.
A_Err AEGP_GetCompLayerByIndex(AEGP_CompH comp, A_long index, AEGP_LayerH* layer)
{
    return Serve("AEGP_GetCompLayerByIndex", [&](HostState& s) -> A_Err {
        if (!layer) return s.Refuse("AEGP_GetCompLayerByIndex", "no place for the layer");
        *layer = nullptr;
        Item* it = s.FindComp(comp);
        if (!it) return s.Refuse("AEGP_GetCompLayerByIndex", "not a live composition handle");
        const size_t count = it->AsComposition()->layers.size();
        // The sign is tested before the cast, because a negative index becomes a huge number as
        // size_t.
        if (index < 0 || static_cast<size_t>(index) >= count) {
            return s.Refuse("AEGP_GetCompLayerByIndex", "\"" + it->name + "\" has " +
                                                            std::to_string(count) + " layers, so no layer " +
                                                            std::to_string(index));
        }
        *layer = s.LayerHandle(LayerAddress{it->id, static_cast<size_t>(index)});
        return A_Err_NONE;
    });
}

// Runs `body` on the layer of a handle, refusing a handle that is not a live layer.
template <class F>
A_Err WithLayer(const char* operation, AEGP_LayerH handle, F&& body)
{
    return Serve(operation, [&](HostState& s) -> A_Err {
        LayerAddress address;
        Layer* layer = s.FindLayer(handle, &address);
        if (!layer) return s.Refuse(operation, "not a live layer handle");
        return body(s, *layer, address);
    });
}

// A layer without a source is a success with a null item, not an error, so a plug-in has to test
// the result before using it.
A_Err AEGP_GetLayerSourceItem(AEGP_LayerH layer, AEGP_ItemH* source)
{
    return WithLayer("AEGP_GetLayerSourceItem", layer, [&](HostState& s, Layer& l, const LayerAddress&) -> A_Err {
        if (!source) return s.Refuse("AEGP_GetLayerSourceItem", "no place for the item");
        // Lights, cameras and text layers have no source.
        *source = l.source ? s.ItemHandle(*l.source) : nullptr;
        return A_Err_NONE;
    });
}

// Needs only the address behind the handle: the composition's id is part of it.
A_Err AEGP_GetLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp)
{
    return WithLayer("AEGP_GetLayerParentComp", layer, [&](HostState& s, Layer&, const LayerAddress& at) -> A_Err {
        if (!comp) return s.Refuse("AEGP_GetLayerParentComp", "no place for the composition");
        *comp = s.CompHandle(at.comp);
        return A_Err_NONE;
    });
}

// Both buffers are required, even if the caller wants only one name. Each must have room for
// AEGP_MAX_LAYER_NAME_SIZE characters, the size passed to CopyName.
A_Err AEGP_GetLayerName(AEGP_LayerH layer, A_char layerName[AEGP_MAX_LAYER_NAME_SIZE],
                        A_char sourceName[AEGP_MAX_LAYER_NAME_SIZE])
{
    return WithLayer("AEGP_GetLayerName", layer, [&](HostState& s, Layer& l, const LayerAddress&) -> A_Err {
        if (!layerName || !sourceName) return s.Refuse("AEGP_GetLayerName", "no buffer for the names");
        CopyName(l.name, layerName, AEGP_MAX_LAYER_NAME_SIZE);
        // The source name comes out empty in two cases: the layer has no source, or the source's
        // id no longer leads to an item.
        const Item* source = l.source ? s.ItemById(*l.source) : nullptr;
        CopyName(source ? std::string_view(source->name) : std::string_view(), sourceName,
                 AEGP_MAX_LAYER_NAME_SIZE);
        return A_Err_NONE;
    });
}

// The project's layer type is passed on by a plain cast, so its numbers must agree with those of
// AEGP_ObjectType. A type added to one must get the same number in the other.
A_Err AEGP_GetLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type)
{
    return WithLayer("AEGP_GetLayerObjectType", layer, [&](HostState& s, Layer& l, const LayerAddress&) -> A_Err {
        if (!type) return s.Refuse("AEGP_GetLayerObjectType", "no place for the type");
        *type = static_cast<AEGP_ObjectType>(l.type);
        return A_Err_NONE;
    });
}

// The index is read from the handle's record, which MoveLayers updates on each edit. A handle
// taken for layer 3 reports 2 once layer 1 has been deleted, and 4 if a layer is added instead.
A_Err AEGP_GetLayerIndex(AEGP_LayerH layer, A_long* index)
{
    return WithLayer("AEGP_GetLayerIndex", layer, [&](HostState& s, Layer&, const LayerAddress& at) -> A_Err {
        if (!index) return s.Refuse("AEGP_GetLayerIndex", "no place for the index");
        *index = static_cast<A_long>(at.index);
        return A_Err_NONE;
    });
}

// A layer time in the chosen mode: as kept (layer time) or converted to composition time.
A_Err LayerTime(const char* operation, AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* out,
                Time (Layer::*field), std::optional<Time> (*inComp)(const Layer&))
{
    return WithLayer(operation, layer, [&](HostState& s, Layer& l, const LayerAddress&) -> A_Err {
        if (!out) return s.Refuse(operation, "no place for the time");
        if (mode == AEGP_LTimeMode_LayerTime) {
            *out = ToATime(l.*field);
            return A_Err_NONE;
        }
        // Any mode other than the two known ones is refused rather than treated as one of them.
        if (mode != AEGP_LTimeMode_CompTime) return s.Refuse(operation, "time mode " + std::to_string(mode));
        const std::optional<Time> t = inComp(l);
        // inComp gives no time when the result cannot be held, and that is reported as a general
        // error instead of a cut-off value.
        if (!t) {
            s.Diagnose(std::string(operation) + ": the composition time does not fit in 32 bits");
            return static_cast<A_Err>(A_Err_GENERIC);
        }
        *out = ToATime(*t);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetLayerInPoint(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* inPoint)
{
    return LayerTime("AEGP_GetLayerInPoint", layer, mode, inPoint, &Layer::inPoint, &LayerCompInPoint);
}

// In composition time the value comes from LayerCompDuration, not from the stored duration, so the
// two modes can give different lengths for one layer.
A_Err AEGP_GetLayerDuration(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* duration)
{
    return LayerTime("AEGP_GetLayerDuration", layer, mode, duration, &Layer::duration, &LayerCompDuration);
}

// Takes no time mode: the stored offset is returned as it is.
A_Err AEGP_GetLayerOffset(AEGP_LayerH layer, A_Time* offset)
{
    return WithLayer("AEGP_GetLayerOffset", layer, [&](HostState& s, Layer& l, const LayerAddress&) -> A_Err {
        if (!offset) return s.Refuse("AEGP_GetLayerOffset", "no place for the offset");
        *offset = ToATime(l.offset);
        return A_Err_NONE;
    });
}

// Shared by both directions of conversion; the function passed in decides which. The input is read
// in full before the output is written, so a caller may pass one variable for both.
A_Err Convert(const char* operation, AEGP_LayerH layer, const A_Time* in, A_Time* out,
              std::optional<Time> (*convert)(const Layer&, Time))
{
    return WithLayer(operation, layer, [&](HostState& s, Layer& l, const LayerAddress&) -> A_Err {
        if (!in || !out) return s.Refuse(operation, "no time given or no place for the result");
        // A time is value divided by scale, so a zero scale has no meaning and is stopped before
        // ToTime sees it.
        if (in->scale == 0) return s.Refuse(operation, "a time with scale 0");
        const std::optional<Time> t = convert(l, ToTime(*in));
        if (!t) {
            s.Diagnose(std::string(operation) + ": " + std::to_string(in->value) + "/" +
                       std::to_string(in->scale) + " converted does not fit in 32 bits");
            return static_cast<A_Err>(A_Err_GENERIC);
        }
        *out = ToATime(*t);
        return A_Err_NONE;
    });
}

A_Err AEGP_ConvertLayerToCompTime(AEGP_LayerH layer, const A_Time* layerTime, A_Time* compTime)
{
    return Convert("AEGP_ConvertLayerToCompTime", layer, layerTime, compTime, &LayerToCompTime);
}

A_Err AEGP_ConvertCompToLayerTime(AEGP_LayerH layer, const A_Time* compTime, A_Time* layerTime)
{
    return Convert("AEGP_ConvertCompToLayerTime", layer, compTime, layerTime, &CompToLayerTime);
}

// Filled by position, so the order must match the members of AEGP_LayerSuite8. The two conversion
// functions have the same signature, as do those for in point and duration; swapping either pair
// would still compile and give plug-ins the wrong answers.
const AEGP_LayerSuite8 kLayerSuite8 = {
    AEGP_GetCompNumLayers,     AEGP_GetCompLayerByIndex, AEGP_GetLayerSourceItem,
    AEGP_GetLayerParentComp,   AEGP_GetLayerName,        AEGP_GetLayerObjectType,
    AEGP_GetLayerIndex,        AEGP_GetLayerInPoint,     AEGP_GetLayerDuration,
    AEGP_GetLayerOffset,       AEGP_ConvertLayerToCompTime, AEGP_ConvertCompToLayerTime,
};

}  // namespace

// The definition holds a pointer to kCompSuite7, which has static storage and so outlives the
// definition. The names are listed in the order of the table's entries.
SuiteDefinition CompSuiteDefinition()
{
    return {kAEGPCompSuite,
            kAEGPCompSuiteVersion7,
            &kCompSuite7,
            {"AEGP_GetCompFromItem", "AEGP_GetItemFromComp", "AEGP_GetCompFramerate"}};
}

// The names repeat the order of kLayerSuite8, so a function added to the table needs its name at
// the same place here.
SuiteDefinition LayerSuiteDefinition()
{
    return {kAEGPLayerSuite,
            kAEGPLayerSuiteVersion8,
            &kLayerSuite8,
            {"AEGP_GetCompNumLayers", "AEGP_GetCompLayerByIndex", "AEGP_GetLayerSourceItem",
             "AEGP_GetLayerParentComp", "AEGP_GetLayerName", "AEGP_GetLayerObjectType",
             "AEGP_GetLayerIndex", "AEGP_GetLayerInPoint", "AEGP_GetLayerDuration",
             "AEGP_GetLayerOffset", "AEGP_ConvertLayerToCompTime", "AEGP_ConvertCompToLayerTime"}};
}

}  // namespace host::aegp
