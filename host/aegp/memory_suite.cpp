// AEGP Memory Suite 1: named blocks that stay at one address, with nested locks, under the host's
// memory budget. New blocks are always zero-filled.
#include <cstdlib>
#include <cstring>

#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Hands out zero-filled memory blocks by handle and keeps count of the bytes they take. A block is
// made, locked to learn its address, unlocked, and freed; HostState's memory table owns it
// throughout. The counter bytesInUse is shared with the sound rendering, so blocks and sound
// buffers draw on one limit. Creation adds the block's size to it and freeing takes the same size
// off again.
A_Err AEGP_NewMemHandle(AEGP_PluginID plugin, const A_char* what, AEGP_MemSize size, A_long flags,
                        AEGP_MemHandle* memH)
{
    return Serve("AEGP_NewMemHandle", [&](HostState& s) -> A_Err {
        if (!memH) return s.Refuse("AEGP_NewMemHandle", "no place for the handle");
        *memH = nullptr;
        if (!s.IsPlugin(plugin)) {
            return s.Refuse("AEGP_NewMemHandle", "unknown plug-in id " + std::to_string(plugin));
        }
        if (!what) return s.Refuse("AEGP_NewMemHandle", "the block has no name");
        // Checked before the allocation, so a request over the limit never reaches the system. The
        // message reads memoryLimit directly and so relies on FitsBudget refusing only when a
        // limit is set.
        if (!s.FitsBudget(size)) {
            s.Diagnose("AEGP_NewMemHandle: \"" + std::string(what) + "\" of " + std::to_string(size) +
                       " bytes does not fit: " + std::to_string(s.bytesInUse) + " of " +
                       std::to_string(*s.options.memoryLimit) + " bytes are in use");
            return A_Err_ALLOC;
        }
        MemoryBlock block;
        block.name = what;
        block.plugin = plugin;
        block.size = size;
        // Zero-filled whatever the flags say. One byte for an empty block, so that its address is
        // a real one.
        block.bytes.reset(static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1)));
        if (!block.bytes) {
            s.Diagnose("AEGP_NewMemHandle: \"" + std::string(what) + "\" of " + std::to_string(size) +
                       " bytes: the system has no memory for it");
            return A_Err_ALLOC;
        }
        // Taken only once the allocation has succeeded, so failed requests use up no serial
        // number.
        block.serial = s.nextBlockSerial++;
        *memH = ToHandle<AEGP_MemHandle>(s.memory.Add(std::move(block)));
        // Charges the size asked for: an empty block adds 0, although one byte was allocated for
        // it.
        s.bytesInUse += size;
        return A_Err_NONE;
    });
}

A_Err AEGP_FreeMemHandle(AEGP_MemHandle memH)
{
    return Serve("AEGP_FreeMemHandle", [&](HostState& s) -> A_Err {
        MemoryBlock* block = s.memory.Find(memH);
        if (!block) return s.Refuse("AEGP_FreeMemHandle", "not a live memory handle");
        // Freeing a locked block is allowed: the lock ends with it.
        s.bytesInUse -= block->size;
        // The size has to be taken off the counter first, because Remove ends the block that the
        // pointer refers to.
        s.memory.Remove(memH);
        return A_Err_NONE;
    });
}

// Locks are counted, and each one returns the same address. The count does not keep the block
// alive: AEGP_FreeMemHandle ignores it, and the address is dead from then on.
A_Err AEGP_LockMemHandle(AEGP_MemHandle memH, void** address)
{
    return Serve("AEGP_LockMemHandle", [&](HostState& s) -> A_Err {
        if (!address) return s.Refuse("AEGP_LockMemHandle", "no place for the address");
        *address = nullptr;
        MemoryBlock* block = s.memory.Find(memH);
        if (!block) return s.Refuse("AEGP_LockMemHandle", "not a live memory handle");
        ++block->locks;
        *address = block->bytes.get();
        return A_Err_NONE;
    });
}

A_Err AEGP_UnlockMemHandle(AEGP_MemHandle memH)
{
    return Serve("AEGP_UnlockMemHandle", [&](HostState& s) -> A_Err {
        MemoryBlock* block = s.memory.Find(memH);
        if (!block) return s.Refuse("AEGP_UnlockMemHandle", "not a live memory handle");
        // An unlock without a matching lock is refused, so the count cannot drop below 0. Two
        // locks need two unlocks; a third is an error.
        if (block->locks == 0) {
            return s.Refuse("AEGP_UnlockMemHandle", "\"" + block->name + "\" is not locked");
        }
        --block->locks;
        return A_Err_NONE;
    });
}

// Reports the size that was requested, so an empty block gives 0 and not the one byte behind it.
A_Err AEGP_GetMemHandleSize(AEGP_MemHandle memH, AEGP_MemSize* size)
{
    return Serve("AEGP_GetMemHandleSize", [&](HostState& s) -> A_Err {
        if (!size) return s.Refuse("AEGP_GetMemHandleSize", "no place for the size");
        MemoryBlock* block = s.memory.Find(memH);
        if (!block) return s.Refuse("AEGP_GetMemHandleSize", "not a live memory handle");
        *size = static_cast<AEGP_MemSize>(block->size);
        return A_Err_NONE;
    });
}

// The order must match the struct's members. Free and unlock have the same signature, so the
// compiler would not notice if they were swapped.
const AEGP_MemorySuite1 kMemorySuite1 = {
    AEGP_NewMemHandle, AEGP_FreeMemHandle, AEGP_LockMemHandle, AEGP_UnlockMemHandle,
    AEGP_GetMemHandleSize,
};

}  // namespace

SuiteDefinition MemorySuiteDefinition()
{
    return {kAEGPMemorySuite,
            kAEGPMemorySuiteVersion1,
            &kMemorySuite1,
            {"AEGP_NewMemHandle", "AEGP_FreeMemHandle", "AEGP_LockMemHandle", "AEGP_UnlockMemHandle",
             "AEGP_GetMemHandleSize"}};
}

}  // namespace host::aegp
