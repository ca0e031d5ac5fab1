// The host's project: items (folders, footage, compositions) in order, the layers of compositions
// with their streams and effects, and the installed effects. Plain records; the loader checks every
// rule stated here, and the functions below assume a project that passed it.
//
// Items are never added or removed once a project is loaded, so pointers to them stay valid; what
// changes while the host runs is current times, stream values, keyframes, and the layers of
// compositions (a person renames, adds and deletes them; see layer_edit.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/project/effect.h"
#include "host/project/stream.h"
#include "host/project/time.h"

namespace host {

using ItemId = int32_t;
inline constexpr ItemId kRootFolderId = 0;

// The longest chain of compositions, each showing the next, that a project may hold: the sound
// renderer goes no deeper. Loading and adding layers refuse a deeper one.
inline constexpr int kMaxCompositionNesting = 32;

// The host's item type codes.
enum class ItemType : int16_t {
    None = 0,
    Folder = 1,
    Composition = 2,
    Solid = 3,    // footage that is a plain colour
    Footage = 4,  // a sound file, a still picture, or both
};

// The host's item flag bits.
inline constexpr uint32_t kItemFlagHasVideo = 0x10;
inline constexpr uint32_t kItemFlagHasAudio = 0x20;
inline constexpr uint32_t kItemFlagStill = 0x40;  // footage with no duration of its own

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Folder {
    friend bool operator==(const Folder&, const Folder&) = default;
};

// Footage: a sound file, pictures of a given size, or both; a solid is pictures of one colour.
struct Footage {
    std::filesystem::path soundFile;  // absolute and lexically normal; empty without sound
    std::optional<Size> size;         // set when the footage has pictures
    std::optional<std::array<double, 3>> solidColor;  // red, green, blue, 0 to 1: a solid
    // The footage's own length, as the project gives it. Without it, a sound file's length is the
    // file's and pictures are a still.
    std::optional<Time> duration;
    // The sound file's length (its frames at its rate), measured from the file when loading finds
    // no `duration`, and saved with the format so that the project opens again without the file.
    // Unset when the duration is given or the file is empty.
    std::optional<Time> soundLength;
    // The sound file's own rate and channel count, as measured when its length was.
    struct SoundFormat {
        uint32_t rate = 0;
        int channels = 0;
        friend bool operator==(const SoundFormat&, const SoundFormat&) = default;
    };
    std::optional<SoundFormat> soundFormat;

    friend bool operator==(const Footage&, const Footage&) = default;
};

// The host's layer object type codes.
enum class LayerType : int {
    AudioVideo = 0,  // footage or a composition as a layer; the only type with a source
    Light = 1,
    Camera = 2,
    Text = 3,
};

// Identifiers of the standard layer streams (0 to 31; the others are unused). Which of them a layer
// has is decided by IsLayerStreamLegal.
enum LayerStreamId : int {
    kStreamAnchorPoint = 0,
    kStreamPosition = 1,
    kStreamScale = 2,
    kStreamRotation = 3,
    kStreamOpacity = 4,
    kStreamAudioLevels = 5,
    kStreamXRotation = 6,
    kStreamYRotation = 7,
    kStreamOrientation = 8,
    kStreamPointOfInterest = 9,
    kStreamZoom = 10,
    kStreamIntensity = 11,
    kStreamLightColor = 12,
    kStreamMarker = 13,
    kStreamSourceText = 14,
};
inline constexpr int kLayerStreamIdCount = 32;

// One stream of a layer, by its identifier.
struct LayerStream {
    int id = 0;
    Stream stream;
    friend bool operator==(const LayerStream&, const LayerStream&) = default;
};

struct Layer {
    std::string name;  // may be empty: the host then shows the source's name
    std::optional<ItemId> source;  // the footage or composition shown; none for lights, cameras, text
    LayerType type = LayerType::AudioVideo;
    // Times: inPoint and duration are in layer time (the source's own time, for footage); offset
    // is the composition time at which layer time 0 falls. Composition time = layer time * stretch
    // + offset.
    Time inPoint;
    Time duration;
    Time offset;
    Ratio stretch;
    bool hasAudio = false;  // the layer carries sound (never without a source that has sound)
    bool hasVideo = false;  // the layer carries pictures
    bool threeD = false;    // a 3-D layer; lights and cameras always are
    std::vector<LayerStream> streams;  // exactly the legal ones, by increasing id
    std::vector<Effect> effects;

    Stream* FindStream(int id);
    const Stream* FindStream(int id) const;

    friend bool operator==(const Layer&, const Layer&) = default;
};

struct Composition {
    Size size;
    FrameRate frameRate;
    Time duration;
    Time currentTime;  // composition time, 0 to duration
    TimeDisplay timeDisplay = TimeDisplay::NonDropTimecode;
    std::vector<Layer> layers;  // index 0 is the top layer

    friend bool operator==(const Composition&, const Composition&) = default;
};

struct Item {
    ItemId id = kRootFolderId;
    std::string name;
    ItemId parent = kRootFolderId;  // the folder holding the item (the root folder holds itself)
    std::variant<Folder, Footage, Composition> content;

    ItemType Type() const;
    Composition* AsComposition() { return std::get_if<Composition>(&content); }
    const Composition* AsComposition() const { return std::get_if<Composition>(&content); }
    Footage* AsFootage() { return std::get_if<Footage>(&content); }
    const Footage* AsFootage() const { return std::get_if<Footage>(&content); }

    friend bool operator==(const Item&, const Item&) = default;
};

struct Project {
    std::vector<Item> items;  // items[0] is the root folder, id 0, named "Root"
    EffectRegistry effects = BuiltInEffects();
    std::optional<ItemId> activeItem;

    Project();  // a project holding only the root folder

    Item* FindItem(ItemId id);
    const Item* FindItem(ItemId id) const;

    friend bool operator==(const Project&, const Project&) = default;
};

// The item's flags: footage has video when it has a size, audio when it has a sound file, and is a
// still when it has pictures but no duration; a composition always has video, and audio when any of
// its layers carries sound.
uint32_t ItemFlags(const Project& project, const Item& item);
// The item's duration: a composition's, footage's own, its sound file's length, or 0 when there is
// none (a still, an empty sound file).
Time ItemDuration(const Item& item);
// The size of the item's pictures, when it has any.
std::optional<Size> ItemSize(const Item& item);

// Whether layer stream `id` exists on the layer. Anchor point, scale and opacity belong to layers
// with pictures (and text); position and rotation also to lights and cameras; audio levels to
// layers with sound; X and Y rotation and orientation to 3-D layers, lights and cameras; point of
// interest to lights and cameras; zoom to cameras; intensity and colour to lights; source text to
// text layers; markers to every layer.
bool IsLayerStreamLegal(const Layer& layer, int id);
// The description of a legal layer stream; its default value needs the composition's size and the
// layer's source size (anchor point at the source's centre, position at the composition's centre).
StreamInfo LayerStreamInfo(const Layer& layer, int id, Size compSize, std::optional<Size> sourceSize);

// A stream of a layer: one of its layer streams, or parameter `param` of effect `effect`.
struct LayerStreamRef {
    int id = 0;
};
struct EffectParamRef {
    size_t effect = 0;
    size_t param = 0;
};
using StreamAddress = std::variant<LayerStreamRef, EffectParamRef>;

Stream* FindStream(Layer& layer, const StreamAddress& address);
const Stream* FindStream(const Layer& layer, const StreamAddress& address);
// The description of the stream, or nothing when the layer has no such stream.
std::optional<StreamInfo> DescribeStream(const Project& project, const Composition& comp,
                                         const Layer& layer, const StreamAddress& address);

// Composition time from layer time and back, each expressed at the scale of the time given and
// rounded to the nearest tick of it; nothing when the result does not fit.
std::optional<Time> LayerToCompTime(const Layer& layer, Time layerTime);
std::optional<Time> CompToLayerTime(const Layer& layer, Time compTime);
// The layer's in point and duration in composition time, exact whenever a 32-bit scale can hold
// them, otherwise at the scale of the layer's own value.
std::optional<Time> LayerCompInPoint(const Layer& layer);
std::optional<Time> LayerCompDuration(const Layer& layer);

}  // namespace host
