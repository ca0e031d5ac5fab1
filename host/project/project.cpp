/*
 * Answers questions about a project's records: which item or stream an id or address names, what
 * an item carries, which streams a layer has and how each is described, and where a layer lies in
 * composition time. Lookups hand out pointers into the project's own vectors, null when nothing
 * matches, so a pointer ends when its vector reallocates. Legality and description are two
 * separate switches over the same stream ids, and a new stream needs a case in both.
 * DescribeStream joins the parts: it finds the stream, works out the source's size and picks the
 * layer's or the effect's description.
 */
#include "host/project/project.h"

#include <cstdint>

#include "host/project/exact.h"

namespace host {

Project::Project()
{
    // The root is its own parent, so a walk up the folders must stop at kRootFolderId; it would
    // never meet an item without a parent.
    Item root;
    root.id = kRootFolderId;
    root.name = "Root";
    root.parent = kRootFolderId;
    root.content = Folder{};
    items.push_back(std::move(root));
}

Item* Project::FindItem(ItemId id)
{
    // A walk over the whole list, returning the first match. The loader refuses duplicate ids, so
    // there is no second one to miss.
    for (Item& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

const Item* Project::FindItem(ItemId id) const
{
    // The cast is harmless because the other overload only reads, and the result becomes const
    // again on return.
    return const_cast<Project*>(this)->FindItem(id);
}

ItemType Item::Type() const
{
    if (std::holds_alternative<Folder>(content)) {
        return ItemType::Folder;
    }
    if (std::holds_alternative<Composition>(content)) {
        return ItemType::Composition;
    }
    // A solid is no content kind of its own but footage with a colour. std::get cannot throw here,
    // since the other two alternatives have been ruled out.
    return std::get<Footage>(content).solidColor ? ItemType::Solid : ItemType::Footage;
}

Stream* Layer::FindStream(int id)
{
    // An id is not an index, because a layer holds only its legal streams. A camera has ids 1, 3,
    // 6, 7, 8, 9, 10 and 13, so its zoom, id 10, sits at index 6.
    for (LayerStream& entry : streams) {
        if (entry.id == id) {
            return &entry.stream;
        }
    }
    return nullptr;
}

const Stream* Layer::FindStream(int id) const
{
    return const_cast<Layer*>(this)->FindStream(id);
}

uint32_t ItemFlags(const Project& project, const Item& item)
{
    uint32_t flags = 0;
    if (const Footage* footage = item.AsFootage()) {
        if (footage->size) {
            flags |= kItemFlagHasVideo;
            // Only the footage's own duration counts here, not soundLength: pictures with a sound
            // file and no given duration are a still that has audio.
            if (!footage->duration) {
                flags |= kItemFlagStill;
            }
        }
        if (!footage->soundFile.empty()) {
            flags |= kItemFlagHasAudio;
        }
    } else if (const Composition* comp = item.AsComposition()) {
        flags |= kItemFlagHasVideo;
        // Reads the flags of the layers, not of their sources. A composition whose layers are not
        // filled in yet therefore counts as silent, which is why the loader reads nested
        // compositions first.
        for (const Layer& layer : comp->layers) {
            if (layer.hasAudio) {
                flags |= kItemFlagHasAudio;
                break;
            }
        }
    }
    return flags;
}

Time ItemDuration(const Item& item)
{
    if (const Composition* comp = item.AsComposition()) {
        return comp->duration;
    }
    if (const Footage* footage = item.AsFootage()) {
        if (footage->duration) {
            return *footage->duration;
        }
        if (footage->soundLength) {
            return *footage->soundLength;
        }
    }
    // Folders end here too. Callers take a value of 0 to mean that the item has no length of its
    // own.
    return Time{0, 1};
}

std::optional<Size> ItemSize(const Item& item)
{
    if (const Composition* comp = item.AsComposition()) {
        return comp->size;
    }
    if (const Footage* footage = item.AsFootage()) {
        return footage->size;
    }
    return std::nullopt;
}

namespace {

bool HasPictures(const Layer& layer)
{
    // Text counts as pictures whatever its hasVideo says; an audio-video layer counts only while
    // that flag is set.
    return (layer.type == LayerType::AudioVideo && layer.hasVideo) || layer.type == LayerType::Text;
}

bool IsLightOrCamera(const Layer& layer)
{
    return layer.type == LayerType::Light || layer.type == LayerType::Camera;
}

}  // namespace

bool IsLayerStreamLegal(const Layer& layer, int id)
{
    switch (id) {
    case kStreamAnchorPoint:
    case kStreamScale:
    case kStreamOpacity:
        return HasPictures(layer);
    case kStreamPosition:
    case kStreamRotation:
        return HasPictures(layer) || IsLightOrCamera(layer);
    case kStreamAudioLevels:
        return layer.type == LayerType::AudioVideo && layer.hasAudio;
    case kStreamXRotation:
    case kStreamYRotation:
    case kStreamOrientation:
        return (HasPictures(layer) && layer.threeD) || IsLightOrCamera(layer);
    case kStreamPointOfInterest:
        return IsLightOrCamera(layer);
    case kStreamZoom:
        return layer.type == LayerType::Camera;
    case kStreamIntensity:
    case kStreamLightColor:
        return layer.type == LayerType::Light;
    case kStreamMarker:
        return true;
    case kStreamSourceText:
        return layer.type == LayerType::Text;
    default:
        return false;
    }
}

StreamInfo LayerStreamInfo(const Layer& layer, int id, Size compSize, std::optional<Size> sourceSize)
{
    // Does not check legality: the loader also asks about streams the layer lacks, to name them in
    // messages. An unknown id comes back with an empty name, which the loader uses as its test.
    bool threeD = layer.threeD || IsLightOrCamera(layer);
    StreamType spatial = threeD ? StreamType::ThreeDSpatial : StreamType::TwoDSpatial;
    // Dividing by 2.0 keeps half pixels: a width of 1921 has its centre at 960.5, not 960.
    double centreX = compSize.width / 2.0;
    double centreY = compSize.height / 2.0;

    StreamInfo info;
    info.group = "Transform";
    info.canVary = true;
    switch (id) {
    case kStreamAnchorPoint:
        info.name = "Anchor Point";
        info.units = "pixels";
        info.type = spatial;
        if (sourceSize) {
            info.defaultValue = {sourceSize->width / 2.0, sourceSize->height / 2.0, 0.0, 0.0};
        }
        break;
    case kStreamPosition:
        info.name = "Position";
        info.units = "pixels";
        info.type = spatial;
        info.defaultValue = {centreX, centreY, 0.0, 0.0};
        break;
    case kStreamScale:
        info.name = "Scale";
        info.units = "percent";
        info.type = threeD ? StreamType::ThreeD : StreamType::TwoD;
        info.defaultValue = {100.0, 100.0, threeD ? 100.0 : 0.0, 0.0};
        break;
    case kStreamRotation:
        info.name = "Rotation";
        info.units = "degrees";
        info.type = StreamType::OneD;
        break;
    case kStreamOpacity:
        info.name = "Opacity";
        info.units = "percent";
        info.type = StreamType::OneD;
        info.minimum = 0.0;
        info.maximum = 100.0;
        info.defaultValue = {100.0, 0.0, 0.0, 0.0};
        break;
    case kStreamAudioLevels:
        info.name = "Audio Levels";
        info.units = "dB";
        info.group = "Audio";
        info.type = StreamType::TwoD;
        break;
    case kStreamXRotation:
        info.name = "X Rotation";
        info.units = "degrees";
        info.type = StreamType::OneD;
        break;
    case kStreamYRotation:
        info.name = "Y Rotation";
        info.units = "degrees";
        info.type = StreamType::OneD;
        break;
    case kStreamOrientation:
        info.name = "Orientation";
        info.units = "degrees";
        info.type = StreamType::ThreeD;
        break;
    case kStreamPointOfInterest:
        info.name = "Point of Interest";
        info.units = "pixels";
        info.type = StreamType::ThreeDSpatial;
        info.defaultValue = {centreX, centreY, 0.0, 0.0};
        break;
    case kStreamZoom:
        info.name = "Zoom";
        info.units = "pixels";
        info.group = "Camera Options";
        info.type = StreamType::OneD;
        info.minimum = 1.0;
        // The fallback of 1 keeps the default from falling below the minimum set just above when
        // the composition has no width.
        info.defaultValue = {compSize.width > 0 ? static_cast<double>(compSize.width) : 1.0, 0.0, 0.0, 0.0};
        break;
    case kStreamIntensity:
        info.name = "Intensity";
        info.units = "percent";
        info.group = "Light Options";
        info.type = StreamType::OneD;
        info.minimum = 0.0;
        info.defaultValue = {100.0, 0.0, 0.0, 0.0};
        break;
    case kStreamLightColor:
        info.name = "Color";
        info.group = "Light Options";
        info.type = StreamType::Color;
        info.minimum = 0.0;
        info.maximum = 1.0;
        info.defaultValue = {1.0, 1.0, 1.0, 1.0};
        break;
    case kStreamMarker:
        info.name = "Marker";
        info.group = "";
        info.type = StreamType::Marker;
        info.canVary = false;
        break;
    case kStreamSourceText:
        info.name = "Source Text";
        info.group = "Text";
        info.type = StreamType::TextDocument;
        info.interpolation = Interpolation::Hold;
        break;
    default:
        info.canVary = false;
        break;
    }
    return info;
}

Stream* FindStream(Layer& layer, const StreamAddress& address)
{
    if (const LayerStreamRef* ref = std::get_if<LayerStreamRef>(&address)) {
        return layer.FindStream(ref->id);
    }
    const EffectParamRef& ref = std::get<EffectParamRef>(address);
    // The effect index has to be tested first; the second test reads that effect's parameters and
    // is skipped when the first one fails.
    if (ref.effect >= layer.effects.size() || ref.param >= layer.effects[ref.effect].params.size()) {
        return nullptr;
    }
    return &layer.effects[ref.effect].params[ref.param];
}

const Stream* FindStream(const Layer& layer, const StreamAddress& address)
{
    return FindStream(const_cast<Layer&>(layer), address);
}

std::optional<StreamInfo> DescribeStream(const Project& project, const Composition& comp,
                                         const Layer& layer, const StreamAddress& address)
{
    // Beyond finding missing streams, this proves the effect index valid for the unchecked
    // layer.effects[ref.effect] further down.
    if (FindStream(layer, address) == nullptr) {
        return std::nullopt;
    }
    if (const LayerStreamRef* ref = std::get_if<LayerStreamRef>(&address)) {
        std::optional<Size> sourceSize;
        if (layer.source) {
            if (const Item* source = project.FindItem(*layer.source)) {
                sourceSize = ItemSize(*source);
            }
        }
        return LayerStreamInfo(layer, ref->id, comp.size, sourceSize);
    }
    const EffectParamRef& ref = std::get<EffectParamRef>(address);
    const Effect& effect = layer.effects[ref.effect];
    const EffectDefinition* definition = project.effects.FindByKey(effect.key);
    // The parameter was found in the layer's effect, but its description comes from the installed
    // definition, whose list has a length of its own and needs its own check.
    if (definition == nullptr || ref.param >= definition->params.size()) {
        return std::nullopt;
    }
    return ParamStreamInfo(definition->params[ref.param], effect.name);
}

std::optional<Time> LayerToCompTime(const Layer& layer, Time layerTime)
{
    // With a stretch of 2/1 and an offset of 1 s, layer time 10/30 becomes 20/30 + 30/30 = 50/30.
    return MultiplyAdd(layerTime, layer.stretch, layer.offset, layerTime.scale);
}

std::optional<Time> CompToLayerTime(const Layer& layer, Time compTime)
{
    // Undoes LayerToCompTime only up to rounding. At a stretch of 1/2, layer time 1/30 falls on
    // half a tick of 1/30, and the rounded tick does not lead back to 1/30.
    return SubtractDivide(compTime, layer.offset, layer.stretch, compTime.scale);
}

namespace {

// t * stretch + offset exactly, whenever a 32-bit scale can hold it (an in point of 0/1 with an
// offset of 1/2 s is 1/2 s, not a whole second); otherwise rounded at the scale of t.
std::optional<Time> ExactCompTime(Time t, Ratio stretch, Time offset)
{
    std::optional<Time> rounded = MultiplyAdd(t, stretch, offset, t.scale);
    if (!rounded) return std::nullopt;
    // Both terms are brought over one denominator: for 0/1, stretch 1/1 and offset 1/2 that is
    // (0*1*2 + 1*1*1) / (1*1*2) = 1/2. Three 32-bit factors can need about 96 bits, hence the
    // 128-bit arithmetic.
    const detail::Exact x = detail::MakeExact(
        detail::Int128{t.value} * stretch.num * offset.scale + detail::Int128{offset.value} * t.scale * stretch.den,
        detail::Int128{t.scale} * stretch.den * offset.scale);
    // Without this test the cast to 32 bits could cut the denominator short. The value itself may
    // still not fit, in which case the rounded time is used.
    if (x.den <= detail::Int128{UINT32_MAX}) {
        if (std::optional<Time> exact = detail::ToTime(x, static_cast<uint32_t>(x.den), Rounding::Nearest)) {
            return exact;
        }
    }
    return rounded;
}

}  // namespace

std::optional<Time> LayerCompInPoint(const Layer& layer)
{
    return ExactCompTime(layer.inPoint, layer.stretch, layer.offset);
}

std::optional<Time> LayerCompDuration(const Layer& layer)
{
    // A duration is a length, not a position, so the offset is left out: 3 s at a stretch of 2
    // lasts 6 s wherever the layer starts.
    return ExactCompTime(layer.duration, layer.stretch, Time{0, 1});
}

}  // namespace host
