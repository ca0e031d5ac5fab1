/*
 * Starts the state record in a caller's block; setting gData is left to the caller.
 */
#include "plugin/core/global_data.h"

#include <cstring>
#include <new>

GlobalData* gData = nullptr;

GlobalData* StartGlobalData(void* block)
{
    std::memset(block, 0, sizeof(GlobalData));
    return ::new (block) GlobalData();
}
