/*
 * Carries out edits of a composition's layer list: setting a name, removing a layer, and inserting
 * a new one at the top. Each edit first looks up the composition, makes its checks, and touches
 * the project only once they have passed, so a refusal leaves nothing half done. Effects refer to
 * layers by their number in the list, so removal and insertion also rewrite those numbers.
 * Insertion additionally walks the graph of which composition shows which, first to rule out a
 * loop and then to measure depth; the second walk relies on the first having found none.
 */
#include "host/project/layer_edit.h"
#include "host/project/json_values.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

namespace host {
namespace {

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// An unknown id and an item of another kind give the same message. The result points into the
// project's items.
Composition* FindComposition(Project& project, ItemId compId, std::string& error)
{
    Item* item = project.FindItem(compId);
    Composition* comp = item ? item->AsComposition() : nullptr;
    if (comp == nullptr) {
        error = "item " + std::to_string(compId) + " is not a composition";
    }
    return comp;
}

// The composition holding layer `index`, or null with `error` set.
Composition* FindLayerComposition(Project& project, ItemId compId, size_t index, std::string& error)
{
    Composition* comp = FindComposition(project, compId, error);
    // An empty composition refuses every index here, so callers may use the index unchecked once
    // they get a non-null result.
    if (comp != nullptr && index >= comp->layers.size()) {
        error = Quoted(project.FindItem(compId)->name) + " has " + std::to_string(comp->layers.size()) +
                " layers, so no layer " + std::to_string(index + 1);  // as a person counts them
        return nullptr;
    }
    return comp;
}

// Rewrites the layer numbers (counted from 1, 0 for none) that effect layer inputs of the
// composition hold, values and keyframes alike. Parameter 0, each effect's own input, holds none.
void RenumberLayerInputs(const Project& project, Composition& comp, const std::function<double(double)>& renumber)
{
    for (Layer& layer : comp.layers) {
        for (Effect& effect : layer.effects) {
            const EffectDefinition* definition = project.effects.FindByKey(effect.key);
            // Only the definition tells which parameters are layer inputs, so an effect whose key
            // is not registered keeps its numbers unchanged.
            if (definition == nullptr) {
                continue;
            }
            // Both bounds are needed because the effect's parameter list and the definition's are
            // separate vectors, indexed here in step.
            for (size_t p = 1; p < effect.params.size() && p < definition->params.size(); ++p) {
                if (definition->params[p].type != ParamType::Layer) {
                    continue;
                }
                Stream& stream = effect.params[p];
                stream.value[0] = renumber(stream.value[0]);
                for (Keyframe& key : stream.keyframes) {
                    key.value[0] = renumber(key.value[0]);
                }
            }
        }
    }
}

// Whether composition `outer` shows `inner` through its layers, directly or nested. Each
// composition is looked into once (`seen`), so compositions shared by many others (a diamond of
// nestings) cost no more than a chain.
bool Shows(const Project& project, ItemId outer, ItemId inner, std::unordered_set<ItemId>& seen)
{
    // Marking before descending also ends the walk if compositions form a loop. Answering false
    // for a repeat loses nothing: the first visit reports any match itself.
    if (!seen.insert(outer).second) {
        return false;
    }
    const Item* item = project.FindItem(outer);
    const Composition* comp = item ? item->AsComposition() : nullptr;
    if (comp == nullptr) {
        return false;
    }
    for (const Layer& layer : comp->layers) {
        if (layer.source && (*layer.source == inner || Shows(project, *layer.source, inner, seen))) {
            return true;
        }
    }
    return false;
}

// Looks only at the sources of layers, so asking about one composition twice, as both outer and
// inner, does not give true by itself. AddLayer therefore compares the two ids separately.
bool Shows(const Project& project, ItemId outer, ItemId inner)
{
    std::unordered_set<ItemId> seen;
    return Shows(project, outer, inner, seen);
}

// The longest chain of compositions that `id` starts (0 for footage), and the longest that ends at
// composition `id` coming down from the compositions that show it (1 for one that none shows).
// Each item is measured once (`known`), so compositions shared by many others cost no more.
int NestingBelow(const Project& project, ItemId id, std::map<ItemId, int>& known)
{
    if (auto it = known.find(id); it != known.end()) {
        return it->second;
    }
    const Item* item = project.FindItem(id);
    const Composition* comp = item ? item->AsComposition() : nullptr;
    if (comp == nullptr) {
        // Footage counts 0, so a composition showing only footage measures 1, and one showing that
        // composition measures 2.
        return known[id] = 0;
    }
    int deepest = 0;
    for (const Layer& layer : comp->layers) {
        if (layer.source) {
            deepest = std::max(deepest, NestingBelow(project, *layer.source, known));
        }
    }
    return known[id] = deepest + 1;
}

// Climbs from a composition to those in `users` that show it. The result is stored only after the
// recursion returns, so a loop of compositions would never end; the same holds for NestingBelow.
int NestingAbove(const Project& project, ItemId id, const std::multimap<ItemId, ItemId>& users,
                 std::map<ItemId, int>& known)
{
    if (auto it = known.find(id); it != known.end()) {
        return it->second;
    }
    int deepest = 0;
    const auto [first, last] = users.equal_range(id);
    for (auto it = first; it != last; ++it) {
        deepest = std::max(deepest, NestingAbove(project, it->second, users, known));
    }
    return known[id] = deepest + 1;
}

// The length of the longest chain of compositions once `comp` shows `source`.
int NestingWith(const Project& project, ItemId comp, ItemId source)
{
    std::multimap<ItemId, ItemId> users;  // item -> the compositions whose layers show it
    for (const Item& item : project.items) {
        if (const Composition* c = item.AsComposition()) {
            for (const Layer& layer : c->layers) {
                if (layer.source) {
                    users.emplace(*layer.source, item.id);
                }
            }
        }
    }
    std::map<ItemId, int> above;
    std::map<ItemId, int> below;
    // The two counts do not overlap: the first includes `comp`, the second starts at `source`. If
    // one composition shows `comp` and `source` holds only footage, the result is 2 + 1 = 3. Only
    // chains through the new link are measured, since the edit lengthens no others.
    return NestingAbove(project, comp, users, above) + NestingBelow(project, source, below);
}

}  // namespace

std::vector<LayerStream> DefaultLayerStreams(const Layer& layer, Size compSize, std::optional<Size> sourceSize)
{
    std::vector<LayerStream> streams;
    // Counting upwards yields the increasing id order that a layer's streams must keep. Legality
    // is read from the layer, so its type and its sound, picture and 3-D flags must be set before
    // the call.
    for (int id = 0; id < kLayerStreamIdCount; ++id) {
        if (IsLayerStreamLegal(layer, id)) {
            LayerStream entry;
            entry.id = id;
            entry.stream.value = LayerStreamInfo(layer, id, compSize, sourceSize).defaultValue;
            streams.push_back(entry);
        }
    }
    return streams;
}

bool RenameLayer(Project& project, ItemId compId, size_t index, std::string name, std::string& error)
{
    Composition* comp = FindLayerComposition(project, compId, index, error);
    if (comp == nullptr) {
        return false;
    }
    if (!detail::IsValidUtf8(name)) {
        error = "the name \"" + detail::EscapedBytes(name) + "\" is not valid UTF-8, which a project file cannot hold";
        return false;
    }
    comp->layers[index].name = std::move(name);
    return true;
}

bool DeleteLayer(Project& project, ItemId compId, size_t index, std::string& error)
{
    Composition* comp = FindLayerComposition(project, compId, index, error);
    if (comp == nullptr) {
        return false;
    }
    // Erasing shifts the later layers, so pointers to them or their streams no longer hold.
    comp->layers.erase(comp->layers.begin() + static_cast<std::ptrdiff_t>(index));
    const double removed = static_cast<double>(index + 1);
    // Deleting index 1 of three layers makes `removed` 2: an input of 1 stays, 2 becomes 0 and 3
    // becomes 2. An input of 0 stays 0.
    RenumberLayerInputs(project, *comp, [removed](double n) { return n == removed ? 0.0 : n > removed ? n - 1 : n; });
    return true;
}

bool AddLayer(Project& project, ItemId compId, ItemId sourceId, std::string& error)
{
    Composition* comp = FindComposition(project, compId, error);
    if (comp == nullptr) {
        return false;
    }
    const Item* compItem = project.FindItem(compId);
    const Item* source = project.FindItem(sourceId);
    if (source == nullptr || (!source->AsFootage() && !source->AsComposition())) {
        error = (source ? Quoted(source->name) : "item " + std::to_string(sourceId)) +
                " is neither footage nor a composition, so it cannot be a layer";
        return false;
    }
    // Must come before the nesting count, whose recursion ends only when there is no loop.
    if (sourceId == compId || Shows(project, sourceId, compId)) {
        error = Quoted(source->name) + " cannot be a layer of " + Quoted(compItem->name) +
                ": it would show itself";
        return false;
    }
    if (const int nesting = NestingWith(project, compId, sourceId); nesting > kMaxCompositionNesting) {
        error = Quoted(source->name) + " cannot be a layer of " + Quoted(compItem->name) +
                ": compositions would nest " + std::to_string(nesting) + " deep; the host renders at most " +
                std::to_string(kMaxCompositionNesting);
        return false;
    }

    Layer layer;
    layer.source = sourceId;
    layer.type = LayerType::AudioVideo;
    const uint32_t flags = ItemFlags(project, *source);
    layer.hasAudio = (flags & kItemFlagHasAudio) != 0;
    layer.hasVideo = (flags & kItemFlagHasVideo) != 0;
    layer.inPoint = Time{0, 1};
    layer.offset = Time{0, 1};
    const Time sourceDuration = ItemDuration(*source);
    // A still or an empty sound file has duration 0, and then the composition's length is used.
    layer.duration = sourceDuration.value > 0 ? sourceDuration : comp->duration;
    layer.streams = DefaultLayerStreams(layer, comp->size, ItemSize(*source));

    // Every existing layer moves down one, so an input of 2 becomes 3, while 0 still means none.
    RenumberLayerInputs(project, *comp, [](double n) { return n >= 1 ? n + 1 : n; });
    comp->layers.insert(comp->layers.begin(), std::move(layer));
    return true;
}

}  // namespace host
