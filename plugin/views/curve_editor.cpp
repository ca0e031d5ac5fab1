#include "plugin/views/curve_editor.h"

#include <cstring>

#include "plugin/analysis/channel.h"
#include "plugin/core/global_data.h"

namespace {

// The curve leaves 20 pixels of the editor's width for its end handles.
constexpr int32_t kHandleRoom = 20;
constexpr int32_t kStartPoints = 5;

void DeletePicture(CurveEditorState& curve)
{
    if (curve.curvePicture) {
        DeleteObject(curve.curvePicture);
        curve.curvePicture = nullptr;
    }
}

}  // namespace

ADMErr InitCurveEditor(ADMItemRef item)
{
    const ADMItemSuite5* items = gData->adm.item;
    auto* curve = static_cast<CurveEditorState*>(items->GetUserData(item));
    if (!curve) {
        return kADMNoErr;
    }
    // 1.
    curve->curveNeedsRender = 1;
    // 2.
    items->Enable(item, true);
    items->Show(item, false);
    // 3.
    items->SetDrawProc(item, DrawCurveEditor);
    items->SetTrackProc(item, TrackCurveEditor);
    // 4.
    ADMRect bounds{};
    items->GetBoundsRect(item, &bounds);
    curve->width = bounds.right - bounds.left;
    curve->height = bounds.bottom - bounds.top;
    curve->curveWidth = curve->width - kHandleRoom;
    // 5.
    std::memset(curve->pointY, 0, sizeof curve->pointY);
    std::memset(curve->pointLevel, 0, sizeof curve->pointLevel);
    // 6.
    for (int32_t c = 0; c < kViewChannels; ++c) {
        SetCurvePointCount(kStartPoints, c, *curve);
    }
    for (int32_t c = 0; c < kViewChannels; ++c) {
        ResetCurve(c, *curve);
    }
    return kADMNoErr;
}

void DrawCurveEditor(ADMItemRef item, ADMDrawerRef drawer) {}

ADMBoolean TrackCurveEditor(ADMItemRef item, ADMTrackerRef tracker)
{
    return false;
}

void ReleaseCurveEditors()
{
    DeletePicture(gData->fallOff);
    DeletePicture(gData->fadeIn);
}
