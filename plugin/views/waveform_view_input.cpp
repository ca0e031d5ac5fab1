// The waveform view's window procedure: the current point (clicks, the middle-button scrub and the
// arrow keys), selections, the threshold grip, impulse picking, pan and zoom, and the popup menu.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "plugin/analysis/channel.h"
#include "plugin/analysis/output.h"
#include "plugin/core/errors.h"
#include "plugin/core/global_data.h"
#include "plugin/core/host_errors.h"
#include "plugin/core/host_suites.h"
#include "plugin/core/item_access.h"
#include "plugin/core/progress.h"
#include "plugin/playback/playback.h"
#include "plugin/source/source_time.h"
#include "plugin/views/waveform_view.h"
#include "plugin/views/waveform_view_internal.h"

using namespace waveform;

namespace {

constexpr UINT kLeftArrow = 37;
constexpr UINT kRightArrow = 39;
constexpr int32_t kMarkStripHeight = 20;
constexpr int32_t kThresholdGripWidth = 10;
constexpr int32_t kThresholdGripReach = 7;
constexpr int32_t kMarkSearchReach = 19;
constexpr int32_t kPanZoomThreshold = 7;  // city-block pixels before a right drag pans and zooms
constexpr int32_t kZoomSpeed = 4;
constexpr int32_t kPickedRangeLength = 11000;  // a quarter second at 44.1 kHz
constexpr int32_t kMinViewLength = 2;
constexpr DWORD kOutOfRangeShowMs = 1000;
constexpr DWORD kOutOfRangeAfterMs = 500;

constexpr char kOutOfRangeMessage[] = "Point Out of Range";

bool Live()
{
    return gData && gData->soundReady;
}

LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = gData->view.previousWindowProc;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}

int32_t ActiveChannel()
{
    return std::clamp(gData->activeChannel, 0, kChannels - 1);
}

double SamplesPerFrame()
{
    return gData->analysis.samplesPerFrame;
}

// The view position under x, in sample frames (not yet truncated).
double PositionUnder(int32_t x)
{
    const WaveformViewState& view = gData->view;
    if (view.viewWidth <= 0) {
        return view.viewStart;
    }
    return view.viewStart + static_cast<double>(x) / view.viewWidth * view.viewLength;
}

int32_t SampleUnder(int32_t x)
{
    return TruncToInt(PositionUnder(x));
}

int32_t FrameUnder(int32_t x)
{
    return TruncToInt(PositionUnder(x) / SamplesPerFrame());
}

// The current point under x, kept on the clip and its frames: a scrub or a click that the mouse
// capture reports beyond the view's edges stops at the clip's first or last sample frame.
void SetCurrentPointUnder(int32_t x)
{
    GlobalData& g = *gData;
    const int32_t last = std::max(g.samples.sampleCount - 1, 0);
    g.view.currentPoint.store(std::clamp(SampleUnder(x), 0, last));
    g.currentFrame.store(ClampFrame(FrameUnder(x)));
}

void RefreshOutput()
{
    ComputeKeyframeOutput(true);
}

void InvalidateMeters()
{
    InvalidateDialogItem(kItemPositiveMeter);
    InvalidateDialogItem(kItemNegativeMeter);
}

// The arrow keys step the current point one frame, never below frame 1 nor onto the last frame.
void StepCurrentFrame(UINT key)
{
    GlobalData& g = *gData;
    const int32_t frame = g.currentFrame.load();
    int32_t next = frame;
    if (key == kLeftArrow && frame > 1) {
        next = frame - 1;
    } else if (key == kRightArrow && frame + 1 < g.analysis.frameCount) {
        next = frame + 1;
    } else {
        return;
    }
    g.currentFrame.store(next);
    const double spf = SamplesPerFrame();
    g.view.currentPoint.store(TruncToInt(next * spf + spf / 2.0));
    ShowCurrentPointTime();
    if (!Live()) {
        return;
    }
    g.transportState.store(kTransportPaused);
    g.view.inOutActive = 0;
    ShowInOutRangeTime();
    RefreshOutput();
    RedrawWaveformView();
    InvalidateDialogItem(kItemSpectrum);
    InvalidateMeters();
}

void Scrub(int32_t x)
{
    GlobalData& g = *gData;
    SetCurrentPointUnder(x);
    g.transportState.store(kTransportPaused);
    g.view.inOutActive = 0;
    RefreshOutput();
    g.view.needsRender = 1;
    ShowInOutRangeTime();
    if (!Live()) {
        return;
    }
    InvalidateDialogItem(kItemWaveformView);
    InvalidateDialogItem(kItemSpectrum);
    InvalidateMeters();
    ShowCurrentPointTime();
}

int32_t Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

// Right-button drag: horizontal movement pans, vertical movement zooms about the centre (down
// zooms in, up zooms out, four times faster than the pan). Returns whether the range changed.
bool PanAndZoom(int32_t x, int32_t y)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const int32_t total = g.samples.sampleCount;
    const int32_t oldStart = view.viewStart;
    const int32_t oldLength = view.viewLength;
    const double width = view.viewWidth > 0 ? view.viewWidth : 1;

    const int32_t dx = view.lastDragPoint.x - x;
    int32_t h = TruncToInt(dx * static_cast<double>(view.viewLength) / width + 0.5);
    if (h == 0) {
        h = Sign(dx);
    }
    if (h < 0) {
        view.viewStart = view.viewStart + h > 0 ? view.viewStart + h : 0;
    } else if (h > 0) {
        if (static_cast<int64_t>(view.viewStart) + view.viewLength + h < total) {
            view.viewStart += h;
        } else {
            view.viewStart = total - view.viewLength;
        }
    }

    const int32_t dy = view.lastDragPoint.y - y;
    int32_t z = TruncToInt(dy * static_cast<double>(view.viewLength) / width * kZoomSpeed + 0.5);
    if (z == 0) {
        z = Sign(dy);
    }
    if (z < 0 &&
        static_cast<int64_t>(view.viewLength) + 2 * static_cast<int64_t>(z) > kMinViewLength) {
        view.viewStart -= z;
        view.viewLength += 2 * z;
    } else if (z > 0) {
        view.viewStart = std::max(0, view.viewStart - z);
        if (static_cast<int64_t>(view.viewStart) + view.viewLength + 2 * static_cast<int64_t>(z) <
            total) {
            view.viewLength += 2 * z;
        } else {
            view.viewLength = total - view.viewStart - 1;
        }
    }
    view.lastDragPoint = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return view.viewStart != oldStart || view.viewLength != oldLength;
}

void DragThreshold(int32_t y)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const int32_t c = ActiveChannel();
    ADMRect bounds{};
    g.adm.item->GetBoundsRect(DialogItem(kItemWaveformView), &bounds);
    const PlotRows rows = ViewLayout(bounds);
    view.thresholdY[c] = std::clamp(y - view.anchorX, rows.plotTop, rows.plotBottom - 1);
    view.thresholdLevel[c] = 1.0f - static_cast<float>(view.thresholdY[c] - rows.plotTop) /
                                        static_cast<float>(rows.plotBottom - rows.plotTop);
    ShapeChannel(c);
    RedrawWaveformView();
}

// The selection band, inverted on the dialog between the band's old and new end, within the
// view's edges and the plot's height. Inverting twice restores the screen.
void MoveRubberBand(int32_t x)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    ADMRect bounds{};
    g.adm.item->GetBoundsRect(DialogItem(kItemWaveformView), &bounds);
    const PlotRows rows = ViewLayout(bounds);
    RECT band = {bounds.left + std::min(view.rubberX, x), bounds.top + rows.margin,
                 bounds.left + std::max(view.rubberX, x), bounds.bottom - rows.margin};
    band.left = std::clamp<LONG>(band.left, bounds.left, bounds.right);
    band.right = std::clamp<LONG>(band.right, bounds.left, bounds.right);
    if (band.left < band.right && band.top < band.bottom) {
        HWND dialogWindow = g.adm.dialog->GetWindowRef(g.dialogs.mainDialog);
        if (HDC dc = GetDC(dialogWindow)) {
            InvertRect(dc, &band);
            if (!ReleaseDC(dialogWindow, dc)) {
                ShowHostMessage(kReleaseDcMessage);
            }
        }
    }
    view.rubberX = x;
}

LRESULT OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    if (view.markerClickPending) {
        view.panZoomActive = 0;
        view.anchorX = 0;
        return PassOn(window, WM_MOUSEMOVE, wParam, lParam);
    }
    if (wParam & MK_MBUTTON) {
        Scrub(x);
        if (!Live()) {
            return PassOn(window, WM_MOUSEMOVE, wParam, lParam);
        }
    } else if (wParam & MK_RBUTTON) {
        const LRESULT result = PassOn(window, WM_MOUSEMOVE, wParam, lParam);
        bool changed = false;
        if (view.panZoomActive) {
            changed = PanAndZoom(x, y);
        } else if (std::abs(view.rightPressPoint.x - x) + std::abs(view.rightPressPoint.y - y) >
                   kPanZoomThreshold) {
            view.panZoomActive = 1;
            view.lastDragPoint = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        }
        if (changed) {
            SyncZoomBarFromView();
            ViewSpanChanged();
        }
        return result;
    }
    if (view.thresholdDragging) {
        const LRESULT result = PassOn(window, WM_MOUSEMOVE, wParam, lParam);
        DragThreshold(y);
        return result;
    }
    if (view.selecting && x != view.rubberX) {
        const LRESULT result = PassOn(window, WM_MOUSEMOVE, wParam, lParam);
        MoveRubberBand(x);
        return result;
    }
    return PassOn(window, WM_MOUSEMOVE, wParam, lParam);
}

// The frame of the current channel's nearest impulse mark within 19 frames of c, the forward side
// first at equal distance; -1 when there is none. Frame 0 is found only forward.
int32_t FindMark(int32_t c)
{
    const GlobalData& g = *gData;
    const uint8_t* marks = g.analysis.impulseMarks[ActiveChannel()];
    if (!marks) {
        return -1;
    }
    const int32_t frames = g.analysis.frameCount;
    for (int32_t k = 0; k <= kMarkSearchReach; ++k) {
        const int64_t ahead = static_cast<int64_t>(c) + k;
        const int64_t behind = static_cast<int64_t>(c) - k;
        if (ahead >= 0 && ahead < frames && marks[ahead] != 0) {
            return static_cast<int32_t>(ahead);
        }
        if (behind > 0 && behind < frames && marks[behind] != 0) {
            return static_cast<int32_t>(behind);
        }
    }
    return -1;
}

// A press in the mark strip picks the nearest impulse: it becomes the picked mark, a quarter second
// around it becomes the in/out range and plays, and the composition time moves there. The range is
// kept on the loaded clip: one for an impulse near the clip's start begins at its first sample, one
// near its end stops at its last.
void PickImpulse(int32_t x)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    view.markerClickPending = 1;
    const int32_t clicked = FrameUnder(x);
    g.markClickFrame = clicked;
    const int32_t f = FindMark(clicked);
    const int32_t c = ActiveChannel();
    if (f < 0 || f == g.pickedImpulseFrame[c]) {
        return;
    }
    uint8_t* marks = g.analysis.impulseMarks[c];
    marks[f] = kMarkPicked;
    if (!ReadLayerSource() || !Live()) {
        return;
    }
    const double spf = SamplesPerFrame();
    const int32_t layerTime = TruncToInt(g.samples.clipStart + f * spf - spf / 2.0);
    view.inOutActive = 1;
    g.playback.playRequest.store(kPlayRequestStop);
    view.currentPoint.store(-1);
    int64_t in = TruncToInt(f * spf - spf / 2.0);
    int64_t out = in + kPickedRangeLength;
    in = std::max<int64_t>(in, 0);
    out = std::min<int64_t>(out, g.samples.sampleCount);
    view.inPoint = static_cast<int32_t>(in);
    view.inOutLength = static_cast<int32_t>(std::max<int64_t>(out - in, 0));
    // The range's text follows the range, as after a dragged selection; otherwise it would go on
    // showing no range, or an earlier one, while this range is inverted and plays.
    ShowInOutRangeTime();
    if (!Live()) {
        return;
    }
    StartPlayback();
    if (!Live()) {
        return;
    }
    const int32_t previous = g.pickedImpulseFrame[c];
    if (previous >= 0 && previous <= g.analysis.frameCount && marks[previous] != 0) {
        marks[previous] = kMarkImpulse;
    }
    g.pickedImpulseFrame[c] = f;
    RefreshOutput();
    RedrawWaveformView();
    SetCompositionTime(layerTime);
}

LRESULT OnLeftButtonDown(LPARAM lParam)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    const int32_t c = ActiveChannel();
    const int32_t thresholdY = view.thresholdY[c];
    if (g.channels[c].impulseMode && x < kThresholdGripWidth &&
        thresholdY - kThresholdGripReach < y && y < thresholdY + kThresholdGripReach) {
        view.thresholdDragging = 1;
        g.thresholdPreview = 1;
        view.anchorX = y - thresholdY;
        ShapeChannel(c);
        RedrawWaveformView();
    } else if (y >= kMarkStripHeight) {
        view.selecting = 1;
        view.inOutActive = 0;
        RefreshOutput();
        view.needsRender = 1;
        ShowInOutRangeTime();
        InvalidateDialogItem(kItemWaveformView);
        view.anchorX = view.rubberX = x;
    } else {
        PickImpulse(x);
    }
    return 0;
}

// The end of a selection drag: a click without movement sets the current point, a drag sets the
// in/out range between its ends, cut at the view's edges.
void EndSelection(int32_t x)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    if (x == view.anchorX) {
        SetCurrentPointUnder(x);
        ShowCurrentPointTime();
        if (!Live()) {
            return;
        }
        g.transportState.store(kTransportPaused);
        view.inOutActive = 0;
        ShowInOutRangeTime();
        if (!Live()) {
            return;
        }
        RefreshOutput();
        RedrawWaveformView();
        InvalidateDialogItem(kItemSpectrum);
        // The meters show the current frame's sums, as after the arrow keys and a scrub.
        InvalidateMeters();
        return;
    }
    view.inOutActive = 1;
    if (x < view.anchorX) {
        view.otherX = view.anchorX;
        view.anchorX = x;
    } else {
        view.otherX = x;
    }
    view.anchorX = std::max(view.anchorX, 0);
    view.otherX = std::min(view.otherX, view.viewWidth);
    view.inPoint = SampleUnder(view.anchorX);
    view.inOutLength = view.viewWidth > 0
                           ? TruncToInt(static_cast<double>(view.viewLength) *
                                        (view.otherX - view.anchorX) / view.viewWidth)
                           : 0;
    RefreshOutput();
    view.needsRender = 1;
    ShowInOutRangeTime();
    if (Live()) {
        InvalidateDialogItem(kItemWaveformView);
    }
}

LRESULT OnLeftButtonUp(HWND window, WPARAM wParam, LPARAM lParam)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    if (view.markerClickPending) {
        view.markerClickPending = 0;
        return PassOn(window, WM_LBUTTONUP, wParam, lParam);
    }
    if (view.thresholdDragging) {
        const LRESULT result = PassOn(window, WM_LBUTTONUP, wParam, lParam);
        view.thresholdDragging = 0;
        g.thresholdPreview = 0;
        ShapeChannel(ActiveChannel());
        RedrawWaveformView();
        return result;
    }
    if (view.selecting) {
        // The view takes the keyboard focus, so that the arrow keys reach it next.
        g.adm.item->Activate(DialogItem(kItemWaveformView), true);
        const LRESULT result = PassOn(window, WM_LBUTTONUP, wParam, lParam);
        view.selecting = 0;
        EndSelection(GET_X_LPARAM(lParam));
        return result;
    }
    return PassOn(window, WM_LBUTTONUP, wParam, lParam);
}

void ShowOutOfRange()
{
    SetProgressMessage(kOutOfRangeMessage, false);
    OpenProgress();
    Sleep(kOutOfRangeShowMs);
    CloseProgress();
    Sleep(kOutOfRangeAfterMs);
}

// "Get Composition Time": the composition's current time becomes the current point, or "Point Out
// of Range" shows for a second when it lies outside the loaded sound.
void GetCompositionTime()
{
    GlobalData& g = *gData;
    CallbackSuites suites;
    A_Err err = A_Err_NONE;
    const AEGP_CompSuite7* comps = UseCompSuite(suites, err);
    if (Failed(err, kItemFromCompError)) {
        return;
    }
    AEGP_ItemH compItem = nullptr;
    if (Failed(comps->AEGP_GetItemFromComp(g.span.comp, &compItem), kItemFromCompError)) {
        return;
    }
    const AEGP_ItemSuite4* items = UseItemSuite(suites, err);
    if (Failed(err, kCurrentTimeError)) {
        return;
    }
    A_Time compTime = {0, 1};
    if (Failed(items->AEGP_GetItemCurrentTime(compItem, &compTime), kCurrentTimeError)) {
        return;
    }
    const AEGP_LayerSuite8* layers = UseLayerSuite(suites, err);
    if (Failed(err, kToLayerTimeError)) {
        return;
    }
    A_Time layerTime = {0, 1};
    if (Failed(layers->AEGP_ConvertCompToLayerTime(g.span.layer, &compTime, &layerTime),
               kToLayerTimeError)) {
        return;
    }
    RescaleTime(layerTime, kSampleRate);
    const int32_t p = TruncToInt(static_cast<double>(layerTime.value) - g.samples.clipStart +
                                 SamplesPerFrame() / 2.0);
    if (0 <= p && p < g.samples.sampleCount) {
        // The frame follows the point, as after a click: the meters and the spectrum show it, and
        // the arrow keys step on from it.
        g.view.currentPoint.store(p);
        g.currentFrame.store(ClampFrame(static_cast<int64_t>(p / SamplesPerFrame())));
        if (g.playback.playRequest.load() == kPlayRequestStop) {
            g.transportState.store(kTransportPaused);
        }
        RefreshOutput();
        RedrawWaveformView();
        InvalidateDialogItem(kItemSpectrum);
        InvalidateMeters();
        ShowCurrentPointTime();
    } else {
        ShowOutOfRange();
    }
}

void InsertMenuEntry(HMENU menu, UINT id, const char* text)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    info.fType = MFT_STRING;
    info.wID = id;
    info.dwTypeData = const_cast<char*>(text);
    InsertMenuItemA(menu, 1, TRUE, &info);
}

// The popup menu at a screen point: built anew each time, each entry inserted at position 1, so
// that it reads "Play"/"Stop", "Get Composition Time", "Set Composition Time", "Zoom".
void ShowViewMenu(ADMPoint screen)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    const bool playing = g.playback.playRequest.load() != kPlayRequestStop;
    if (g.viewMenu) {
        DestroyMenu(g.viewMenu);
    }
    g.viewMenu = CreatePopupMenu();
    if (!g.viewMenu) {
        return;
    }
    InsertMenuEntry(g.viewMenu, kViewMenuPlay, playing ? "Stop" : "Play");
    if (view.inOutActive) {
        InsertMenuEntry(g.viewMenu, kViewMenuZoom, "Zoom");
    }
    if (view.currentPoint.load() != -1) {
        InsertMenuEntry(g.viewMenu, kViewMenuSetTime, "Set Composition Time");
    }
    InsertMenuEntry(g.viewMenu, kViewMenuGetTime, "Get Composition Time");
    HWND owner = g.adm.dialog->GetWindowRef(g.dialogs.mainDialog);
    const int command =
        TrackPopupMenuEx(g.viewMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x,
                         screen.y, owner, nullptr);
    const double spf = SamplesPerFrame();
    switch (command) {
    case kViewMenuPlay:
        if (!playing) {
            StartPlayback();
        } else {
            g.playback.playRequest.store(kPlayRequestStop);
            view.inOutActive = 0;
            ShowInOutRangeTime();
            RefreshOutput();
            RedrawWaveformView();
        }
        break;
    case kViewMenuZoom:
        // Never shorter than the shortest view, and kept on the clip.
        view.viewLength = std::min(std::max(view.inOutLength, kShortestViewLength),
                                   std::max(g.samples.sampleCount, 0));
        view.viewStart =
            std::clamp(view.inPoint, 0, std::max(g.samples.sampleCount - view.viewLength, 0));
        view.inOutActive = 0;
        ShowInOutRangeTime();
        RefreshOutput();
        SyncZoomBarFromView();
        ViewSpanChanged();
        break;
    case kViewMenuSetTime:
        SetCompositionTime(TruncToInt(g.samples.clipStart + view.currentPoint.load() - spf / 2.0));
        break;
    case kViewMenuGetTime: GetCompositionTime(); break;
    default: break;
    }
}

LRESULT OnRightButtonUp(HWND window, WPARAM wParam, LPARAM lParam)
{
    GlobalData& g = *gData;
    WaveformViewState& view = g.view;
    ADMPoint screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    g.adm.item->LocalToScreenPoint(DialogItem(kItemWaveformView), &screen);
    const LRESULT result = PassOn(window, WM_RBUTTONUP, wParam, lParam);
    if (!view.panZoomActive) {
        ShowViewMenu(screen);
    }
    view.panZoomActive = 0;
    return result;
}

}  // namespace

LRESULT CALLBACK WaveformViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Live()) {
        return PassOn(window, message, wParam, lParam);
    }
    WaveformViewState& view = gData->view;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == kLeftArrow || wParam == kRightArrow) {
            StepCurrentFrame(static_cast<UINT>(wParam));
        }
        return PassOn(window, message, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(window, wParam, lParam);
    case WM_LBUTTONDOWN:
        // The view holds the mouse for the whole left drag, so that a release outside it still
        // ends the drag here.
        SetCapture(window);
        return OnLeftButtonDown(lParam);
    case WM_LBUTTONUP: {
        const LRESULT result = OnLeftButtonUp(window, wParam, lParam);
        if (GetCapture() == window) {
            ReleaseCapture();
        }
        return result;
    }
    case WM_RBUTTONDOWN: {
        const LRESULT result = PassOn(window, message, wParam, lParam);
        view.rightPressPoint = {static_cast<int16_t>(GET_X_LPARAM(lParam)),
                                static_cast<int16_t>(GET_Y_LPARAM(lParam))};
        view.panZoomActive = 0;
        return result;
    }
    case WM_RBUTTONUP: return OnRightButtonUp(window, wParam, lParam);
    default: return PassOn(window, message, wParam, lParam);
    }
}
