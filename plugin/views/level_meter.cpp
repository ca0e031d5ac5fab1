#include "plugin/views/level_meter.h"

#include "plugin/core/global_data.h"

namespace {

// The handles take 21 pixels of the meter's height.
constexpr ADMInt32 kHandleRoom = 21;

void DeletePicture(LevelRange& meter)
{
    if (meter.meterPicture) {
        DeleteObject(meter.meterPicture);
        meter.meterPicture = nullptr;
    }
}

}  // namespace

ADMErr InitLevelMeter(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    auto* meter = static_cast<LevelRange*>(items->GetUserData(item));
    if (!meter) {
        return kADMNoErr;
    }
    // 1.
    items->SetDrawProc(item, DrawLevelMeter);
    items->SetTrackProc(item, TrackLevelMeter);
    // 2.
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    meter->handleMax = bounds.bottom - bounds.top - kHandleRoom;
    // 3.
    for (int32_t c = 0; c < kViewChannels; ++c) {
        meter->handleTop[c] = 0;
        meter->handleBottom[c] = meter->handleMax;
        meter->topLevel[c] = 1.0f;
        meter->bottomLevel[c] = 0.0f;
        meter->levelSpan[c] = 1.0f;
    }
    return kADMNoErr;
}

void DrawLevelMeter(ADMItemRef item, ADMDrawerRef drawer) {}

ADMBoolean TrackLevelMeter(ADMItemRef item, ADMTrackerRef tracker)
{
    return false;
}

void ReleaseLevelMeters()
{
    DeletePicture(gData->positiveMeter);
    DeletePicture(gData->negativeMeter);
}
