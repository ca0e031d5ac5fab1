// AEGP Item Suite 4: the project's items in order, their kinds, names, flags, lengths and current
// times, the active item, and the rendering of an item's sound.
#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Walks the project by position: a null item starts at the first entry, and the handle of entry i
// gives entry i + 1. With three items the calls give entries 0, 1, 2 and then null, still with
// A_Err_NONE, so a caller ends its loop on the null handle and not on an error. The item is passed
// by value, so one variable may serve as both arguments.
A_Err AEGP_GetNextItem(AEGP_ItemH item, AEGP_ItemH* next)
{
    return Serve("AEGP_GetNextItem", [&](HostState& s) -> A_Err {
        if (!next) return s.Refuse("AEGP_GetNextItem", "no place for the item");
        *next = nullptr;
        size_t index = 0;  // the root folder comes first
        if (item) {
            const Item* current = s.FindItem(item);
            if (!current) return s.Refuse("AEGP_GetNextItem", "not a live item handle");
            // The subtraction needs FindItem to return a pointer into the project's own item
            // array, not to a copy. For the third item the offset is 2, so index becomes 3.
            index = static_cast<size_t>(current - s.project.items.data()) + 1;
        }
        if (index < s.project.items.size()) *next = s.ItemHandle(s.project.items[index].id);
        return A_Err_NONE;
    });
}

// Having no active item is no error: the caller gets a null handle with A_Err_NONE and must test
// the handle itself.
A_Err AEGP_GetActiveItem(AEGP_ItemH* item)
{
    return Serve("AEGP_GetActiveItem", [&](HostState& s) -> A_Err {
        if (!item) return s.Refuse("AEGP_GetActiveItem", "no place for the item");
        Item* active = s.ActiveItem();
        *item = active ? s.ItemHandle(active->id) : nullptr;
        return A_Err_NONE;
    });
}

// Runs `body` on the item of a handle, refusing a handle that is not a live item.
template <class F>
A_Err WithItem(const char* operation, AEGP_ItemH handle, F&& body)
{
    // The lookup runs inside Serve, so one hold of the lock covers both finding the item and using
    // it; the reference must not be kept after the body returns. A body must not call another
    // suite operation, because Serve would lock the same non-recursive mutex again. The handle is
    // checked before the body looks at its output pointers.
    return Serve(operation, [&](HostState& s) -> A_Err {
        Item* item = s.FindItem(handle);
        if (!item) return s.Refuse(operation, "not a live item handle");
        return body(s, *item);
    });
}

// The project's item type is passed on by its number, so its values have to agree with the SDK's
// AEGP_ItemType codes.
A_Err AEGP_GetItemType(AEGP_ItemH item, AEGP_ItemType* type)
{
    return WithItem("AEGP_GetItemType", item, [&](HostState& s, Item& it) -> A_Err {
        if (!type) return s.Refuse("AEGP_GetItemType", "no place for the type");
        *type = static_cast<AEGP_ItemType>(it.Type());
        return A_Err_NONE;
    });
}

A_Err AEGP_GetItemName(AEGP_ItemH item, A_char name[AEGP_MAX_ITEM_NAME_SIZE])
{
    return WithItem("AEGP_GetItemName", item, [&](HostState& s, Item& it) -> A_Err {
        if (!name) return s.Refuse("AEGP_GetItemName", "no buffer for the name");
        // The array parameter is really a pointer, so the buffer's true size cannot be checked:
        // the caller must provide AEGP_MAX_ITEM_NAME_SIZE bytes. A longer name is cut and the call
        // still succeeds.
        CopyName(it.name, name, AEGP_MAX_ITEM_NAME_SIZE);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetItemFlags(AEGP_ItemH item, AEGP_ItemFlags* flags)
{
    return WithItem("AEGP_GetItemFlags", item, [&](HostState& s, Item& it) -> A_Err {
        if (!flags) return s.Refuse("AEGP_GetItemFlags", "no place for the flags");
        uint32_t bits = ItemFlags(s.project, it);
        // Footage whose sound file cannot be opened is missing, as the host marks lost footage.
        if (const Footage* footage = it.AsFootage()) {
            const auto file = s.SoundFileOf(*footage);
            // Only a file object that reports a failure adds the flag; a null result leaves the
            // bits as ItemFlags gave them. The flag goes into this answer alone and is not stored
            // in the project.
            if (file && !file->ok()) bits |= AEGP_ItemFlag_MISSING;
        }
        *flags = static_cast<AEGP_ItemFlags>(bits);
        return A_Err_NONE;
    });
}

A_Err AEGP_GetItemDuration(AEGP_ItemH item, A_Time* duration)
{
    return WithItem("AEGP_GetItemDuration", item, [&](HostState& s, Item& it) -> A_Err {
        if (!duration) return s.Refuse("AEGP_GetItemDuration", "no place for the duration");
        *duration = ToATime(ItemLength(s, it));
        return A_Err_NONE;
    });
}

A_Err AEGP_GetItemCurrentTime(AEGP_ItemH item, A_Time* time)
{
    return WithItem("AEGP_GetItemCurrentTime", item, [&](HostState& s, Item& it) -> A_Err {
        if (!time) return s.Refuse("AEGP_GetItemCurrentTime", "no place for the time");
        const Composition* comp = it.AsComposition();
        if (!comp) return s.Refuse("AEGP_GetItemCurrentTime", "\"" + it.name + "\" is not a composition");
        *time = ToATime(comp->currentTime);
        return A_Err_NONE;
    });
}

A_Err AEGP_SetItemCurrentTime(AEGP_ItemH item, const A_Time* time)
{
    return WithItem("AEGP_SetItemCurrentTime", item, [&](HostState& s, Item& it) -> A_Err {
        // The scale is the divisor of the time, so zero is refused before any comparison uses it.
        if (!time || time->scale == 0) return s.Refuse("AEGP_SetItemCurrentTime", "no valid time");
        Composition* comp = it.AsComposition();
        if (!comp) return s.Refuse("AEGP_SetItemCurrentTime", "\"" + it.name + "\" is not a composition");
        // The current time stays within the composition, as the host's time marker does.
        const Time t = ToTime(*time);
        // Times outside the composition are moved to its nearest end and the call succeeds. A time
        // of -5/30 becomes 0/30, keeping the caller's scale, while one past the end takes the
        // duration's own value and scale. A time equal to the duration is kept.
        if (Compare(t, Time{0, 1}) < 0) {
            comp->currentTime = Time{0, t.scale};
        } else if (Compare(t, comp->duration) > 0) {
            comp->currentTime = comp->duration;
        } else {
            comp->currentTime = t;
        }
        return A_Err_NONE;
    });
}

// An item without a size reports 0 by 0 with A_Err_NONE. Both pointers are required, even by a
// caller that wants one number.
A_Err AEGP_GetItemDimensions(AEGP_ItemH item, A_long* width, A_long* height)
{
    return WithItem("AEGP_GetItemDimensions", item, [&](HostState& s, Item& it) -> A_Err {
        if (!width || !height) return s.Refuse("AEGP_GetItemDimensions", "no place for the size");
        const std::optional<Size> size = ItemSize(it);
        *width = size ? size->width : 0;
        *height = size ? size->height : 0;
        return A_Err_NONE;
    });
}

// The whole rendering runs under the host's lock, so other suite calls wait for it. On success the
// sound stays in the host's table and the caller holds only its handle; on failure the handle is
// null.
A_Err AEGP_RenderNewItemSoundData(AEGP_ItemH item, const A_Time* start, const A_Time* duration,
                                  const AEGP_SoundDataFormat* format, AEGP_SoundDataH* sound)
{
    return WithItem("AEGP_RenderNewItemSoundData", item, [&](HostState& s, Item& it) -> A_Err {
        if (!sound) return s.Refuse("AEGP_RenderNewItemSoundData", "no place for the sound");
        *sound = nullptr;
        if (!start || !duration || !format) {
            return s.Refuse("AEGP_RenderNewItemSoundData", "no span or no format");
        }
        SoundRecord record;
        std::string error;
        const A_Err err = RenderItemSoundData(s, it, *start, *duration, *format, true, record.data, error);
        if (err != A_Err_NONE) {
            // The rendering's own code is returned instead of going through Refuse, which would
            // turn a lack of memory into A_Err_PARAMETER.
            s.Diagnose("AEGP_RenderNewItemSoundData: " + error);
            return err;
        }
        // Counted only after the rendering succeeded, and before the record is moved into the
        // table, since record.data is null after the move.
        s.bytesInUse += record.data->byteCount();
        *sound = ToHandle<AEGP_SoundDataH>(s.sounds.Add(std::move(record)));
        return A_Err_NONE;
    });
}

// The entries are matched to the struct's members by position. AEGP_GetItemDuration and
// AEGP_GetItemCurrentTime have the same signature, so swapping them would compile and give
// plug-ins the wrong time.
const AEGP_ItemSuite4 kItemSuite4 = {
    AEGP_GetNextItem,         AEGP_GetActiveItem,      AEGP_GetItemType,
    AEGP_GetItemName,         AEGP_GetItemFlags,       AEGP_GetItemDuration,
    AEGP_GetItemCurrentTime,  AEGP_SetItemCurrentTime, AEGP_GetItemDimensions,
    AEGP_RenderNewItemSoundData,
};

}  // namespace

// The operation names must be spelled as in the Serve and WithItem calls above, because Serve asks
// the failure rules by that same text.
SuiteDefinition ItemSuiteDefinition()
{
    return {kAEGPItemSuite,
            kAEGPItemSuiteVersion4,
            &kItemSuite4,
            {"AEGP_GetNextItem", "AEGP_GetActiveItem", "AEGP_GetItemType", "AEGP_GetItemName",
             "AEGP_GetItemFlags", "AEGP_GetItemDuration", "AEGP_GetItemCurrentTime",
             "AEGP_SetItemCurrentTime", "AEGP_GetItemDimensions", "AEGP_RenderNewItemSoundData"}};
}

}  // namespace host::aegp
