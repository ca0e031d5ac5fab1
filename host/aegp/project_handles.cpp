// The fixed handles of project objects and the way back from a handle to the object.
#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Gives each project object one lasting token and finds the object again from its handle.
// FixedToken looks the key up in a map and adds it to the handle table only the first time, so
// repeated requests return equal handles. The tables store ids and layer addresses rather than
// pointers, and each lookup goes through ItemById to the present project. When layers shift,
// MoveLayers rewrites the stored addresses and the token map together.
template <class Key>
uintptr_t FixedToken(std::map<Key, uintptr_t>& tokens, HandleTable<Key>& table, const Key& key)
{
    auto it = tokens.find(key);
    if (it != tokens.end()) return it->second;
    const uintptr_t token = table.Add(key);
    tokens.emplace(key, token);
    return token;
}

}  // namespace

AEGP_ItemH HostState::ItemHandle(ItemId id)
{
    return ToHandle<AEGP_ItemH>(FixedToken(itemTokens, items, id));
}

AEGP_CompH HostState::CompHandle(ItemId id)
{
    return ToHandle<AEGP_CompH>(FixedToken(compTokens, comps, id));
}

AEGP_LayerH HostState::LayerHandle(LayerAddress address)
{
    return ToHandle<AEGP_LayerH>(FixedToken(layerTokens, layers, address));
}

AEGP_FootageH HostState::FootageHandle(ItemId id)
{
    return ToHandle<AEGP_FootageH>(FixedToken(footageTokens, footage, id));
}

// Tries the last item found, then the position index, then rebuilds the index and tries once more.
// The pointer leads into project.items, so it must not be kept across a change to that list.
Item* HostState::ItemById(ItemId id)
{
    // The remembered position is only a hint: the item there must still carry the id, as the list
    // may have changed since.
    if (id == lastItemId && lastItemPosition < project.items.size() &&
        project.items[lastItemPosition].id == id) {
        return &project.items[lastItemPosition];
    }
    const auto at = [&]() -> Item* {
        auto it = itemPositions.find(id);
        if (it == itemPositions.end() || it->second >= project.items.size()) return nullptr;
        Item& item = project.items[it->second];
        // An index entry can be out of date too, so a mismatch counts as not found and leads to
        // the rebuild.
        if (item.id != id) return nullptr;
        lastItemId = id;
        lastItemPosition = it->second;
        return &item;
    };
    if (Item* item = at()) return item;
    // Unknown here, or the items moved: index them afresh. An id the project does not hold costs
    // this walk each time, which only a stale handle's lookup makes.
    itemPositions.clear();
    itemPositions.reserve(project.items.size());
    for (size_t i = 0; i < project.items.size(); ++i) itemPositions.emplace(project.items[i].id, i);
    return at();
}

Item* HostState::FindItem(AEGP_ItemH handle)
{
    const ItemId* id = items.Find(handle);
    return id ? ItemById(*id) : nullptr;
}

Item* HostState::FindComp(AEGP_CompH handle)
{
    const ItemId* id = comps.Find(handle);
    Item* item = id ? ItemById(*id) : nullptr;
    return item && item->AsComposition() ? item : nullptr;
}

// Returns null for a dead handle, a missing composition or an index past the last layer. The last
// test also turns away deleted layers, which relies on kGoneLayer being no smaller than any layer
// count. The address is written only on success.
Layer* HostState::FindLayer(AEGP_LayerH handle, LayerAddress* address)
{
    const LayerAddress* found = layers.Find(handle);
    if (!found) return nullptr;
    Item* item = ItemById(found->comp);
    Composition* comp = item ? item->AsComposition() : nullptr;
    if (!comp || found->index >= comp->layers.size()) return nullptr;
    if (address) *address = *found;
    return &comp->layers[found->index];
}

Item* HostState::FindFootageItem(AEGP_FootageH handle)
{
    const ItemId* id = footage.Find(handle);
    Item* item = id ? ItemById(*id) : nullptr;
    return item && item->AsFootage() ? item : nullptr;
}

// Checks nothing: the address must already be known to name an existing composition, and for
// LayerAt an existing layer as well.
Composition& HostState::CompOf(const LayerAddress& address)
{
    return *ItemById(address.comp)->AsComposition();
}

Layer& HostState::LayerAt(const LayerAddress& address)
{
    return CompOf(address).layers[address.index];
}

// The record handed back through found is the table's own entry, not a copy, unlike the address
// from FindLayer.
Effect* HostState::FindEffect(AEGP_EffectRefH handle, EffectRecord** found)
{
    EffectRecord* record = effects.Find(handle);
    if (!record) return nullptr;
    Item* item = ItemById(record->layer.comp);
    Composition* comp = item ? item->AsComposition() : nullptr;
    if (!comp || record->layer.index >= comp->layers.size()) return nullptr;
    Layer& layer = comp->layers[record->layer.index];
    if (record->index >= layer.effects.size()) return nullptr;
    if (found) *found = record;
    return &layer.effects[record->index];
}

// Call it after the project's layers have changed, with a function from old index to new. Deleting
// layer 1 of 4 maps 0 to 0, 1 to kGoneLayer, 2 to 1 and 3 to 2.
void HostState::MoveLayers(ItemId comp, const std::function<size_t(size_t)>& moved)
{
    const auto move = [&](LayerAddress& address) {
        // Gone layers are skipped, or the shift by one in AddLayer would turn the marker into
        // another number.
        if (address.comp == comp && address.index != kGoneLayer) address.index = moved(address.index);
    };
    // Each table whose records hold a layer address must be visited here, or its handles would
    // lead to the wrong layer.
    layers.ForEach(move);
    streams.ForEach([&](StreamRecord& record) { move(record.layer); });
    effects.ForEach([&](EffectRecord& record) { move(record.layer); });
    keyframeAdds.ForEach([&](KeyframeAddRecord& record) { move(record.stream.layer); });
    // A layer's token now stands for its new address; a gone layer's token for none, so that a new
    // layer at its old index gets a token of its own.
    std::map<LayerAddress, uintptr_t> rekeyed;
    // Built as a new map, since map keys cannot be changed in place and a moved address may equal
    // one not yet moved.
    for (const auto& [oldAddress, token] : layerTokens) {
        LayerAddress address = oldAddress;
        move(address);
        if (address.index != kGoneLayer) rekeyed.emplace(address, token);
    }
    layerTokens = std::move(rekeyed);
}

// Falls back to the first composition in project order when no active item is set or its id leads
// nowhere; null if there is none.
Item* HostState::ActiveItem()
{
    if (project.activeItem) {
        if (Item* item = ItemById(*project.activeItem)) return item;
    }
    for (Item& item : project.items) {
        if (item.AsComposition()) return &item;
    }
    return nullptr;
}

// Keeps whatever Open returned, so a path is opened once. SameSound relies on one path giving one
// object, as it compares files by pointer.
std::shared_ptr<const audio::SoundFile> HostState::SoundFileOf(const Footage& footage)
{
    if (footage.soundFile.empty()) return nullptr;
    auto it = soundFiles.find(footage.soundFile);
    if (it != soundFiles.end()) return it->second;
    std::shared_ptr<const audio::SoundFile> file = audio::SoundFile::Open(footage.soundFile.string());
    soundFiles.emplace(footage.soundFile, file);
    return file;
}

}  // namespace host::aegp
