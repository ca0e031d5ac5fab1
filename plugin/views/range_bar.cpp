#include "plugin/views/range_bar.h"

#include "plugin/core/global_data.h"

namespace {

// The thumbs take 15 pixels of the bar's width.
constexpr ADMInt32 kThumbRoom = 15;

}  // namespace

ADMErr InitRangeBar(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    auto* bar = static_cast<RangeBar*>(items->GetUserData(item));
    if (!bar) {
        return kADMNoErr;
    }
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    // 1.
    bar->followsLayer = 0;
    bar->low = 0;
    bar->grabOffset = 0;
    // 2.
    bar->max = bounds.right - bounds.left - kThumbRoom;
    bar->high = bar->max;
    bar->dragMode = 0;
    // 3.
    items->SetDrawProc(item, DrawRangeBar);
    items->SetTrackProc(item, TrackRangeBar);
    return kADMNoErr;
}

void DrawRangeBar(ADMItemRef item, ADMDrawerRef drawer) {}

ADMBoolean TrackRangeBar(ADMItemRef item, ADMTrackerRef tracker)
{
    return false;
}
