/*
 * Holds the layout of the work panel as one constant table and hands it out as a read-only span.
 * Nothing is created here: whoever walks the rows gets, for each item, its id, kind, bounds,
 * label, optional init procedure and user data. The rows go through the panel column by column
 * from left to right and end with the four mode panels. Those panels share the same space inside
 * the "Keyframe Output" frame, so their rows overlap on purpose and the id decides which of them
 * ShowModePanel leaves visible.
 */
#include "plugin/dialog/work_panel.h"

#include "plugin/dialog/channel_panel.h"
#include "plugin/dialog/main_dialog.h"
#include "plugin/dialog/mode_panels.h"
#include "plugin/views/curve_editor.h"
#include "plugin/views/level_meter.h"
#include "plugin/views/range_bar.h"
#include "plugin/views/spectrum_display.h"
#include "plugin/views/waveform_view.h"

namespace {

// Bounds are left, top, right, bottom: {2, 4, 82, 58} is 80 wide and 54 high. Rows must stay
// inside the 718 x 408 work layout; they now reach 710 and 401. The hundreds of an id tie an item
// to its mode, as 702 to mode 7, and ShowModePanel hides other ids from 250 up, so an item meant
// for every mode, such as 53, needs a lower one. The spectrum display (128) covers the same area
// as the curve editors (90, 91), so these are not meant to be seen together. Where rows share an
// init procedure, user data tells them apart, as with the two level meters.
const DialogItemRow kWorkPanel[] = {
    // The channel column.
    {116, kFrameItem, {2, 4, 82, 58}, "Channel Select", nullptr, kNoUserData},
    {109, kRadioItem, {4, 18, 80, 30}, "Channel 1", InstallChannelSelectRadio, kNoUserData},
    {108, kRadioItem, {4, 30, 80, 42}, "Channel 2", InstallChannelSelectRadio, kUserDataOne},
    {107, kRadioItem, {4, 42, 80, 54}, "Channel 3", InstallChannelSelectRadio, kUserDataTwo},
    {102, kFrameItem, {82, 4, 150, 58}, "Input", nullptr, kNoUserData},
    {101, kRadioItem, {84, 18, 142, 30}, "Mixed", InstallInputRadio, kNoUserData},
    {100, kRadioItem, {84, 30, 142, 42}, "Left", InstallInputRadio, kUserDataOne},
    {99, kRadioItem, {84, 42, 142, 54}, "Right", InstallInputRadio, kUserDataTwo},
    {133, kFrameItem, {2, 60, 146, 138}, "Channel 1 Options", nullptr, kNoUserData},
    {106, kTextItem, {6, 74, 54, 86}, "Amplitude:", nullptr, kNoUserData},
    {115, kSliderItem, {56, 78, 144, 86}, "", nullptr, kNoUserData},
    {76, kTextItem, {6, 86, 56, 98}, "Smoother:", nullptr, kNoUserData},
    {75, kSliderItem, {56, 90, 144, 98}, "", nullptr, kNoUserData},
    {21, kCheckBoxItem, {8, 98, 124, 114}, "Impulse Mode", nullptr, kNoUserData},
    {67, kCheckBoxItem, {8, 116, 96, 132}, "Impulse Only", nullptr, kNoUserData},
    {72, kCheckBoxItem, {98, 116, 140, 132}, "Max", nullptr, kNoUserData},
    {131, kFrameItem, {2, 138, 144, 384}, "Channel 1 Min/Max", nullptr, kNoUserData},
    {78, kPopupItem, {6, 150, 140, 171}, "", nullptr, kNoUserData},
    {129, kFrameItem, {6, 170, 72, 346}, "Positive", nullptr, kNoUserData},
    {114, kFrameItem, {22, 180, 60, 324}, "", InitLevelMeter, kPositiveMeterData},
    {80, kCheckBoxItem, {26, 326, 66, 342}, "Solo", nullptr, kNoUserData},
    {130, kFrameItem, {74, 170, 140, 346}, "Negative", nullptr, kNoUserData},
    {103, kFrameItem, {90, 180, 128, 324}, "", InitLevelMeter, kNegativeMeterData},
    {79, kCheckBoxItem, {92, 326, 132, 342}, "Solo", nullptr, kNoUserData},
    {77, kTextItem, {10, 354, 136, 364}, "Balance:", nullptr, kNoUserData},
    {123, kSliderItem, {4, 368, 142, 376}, "", nullptr, kNoUserData},
    {89, kButtonItem, {12, 386, 138, 400}, "Show  Fall Off/Fade In", nullptr, kNoUserData},

    // The channel area: the spectrum display or the two curve editors with their controls.
    {128, kFrameItem, {150, 4, 536, 156}, "", InitSpectrumDisplay, kSpectrumData},
    {90, kFrameItem, {156, 4, 348, 126}, "", InitCurveEditor, kFadeInData},
    {91, kFrameItem, {348, 4, 540, 126}, "", InitCurveEditor, kFallOffData},
    {86, kCheckBoxItem, {154, 128, 212, 140}, "Enable", nullptr, kNoUserData},
    {82, kTextItem, {214, 128, 234, 142}, "pts.", nullptr, kNoUserData},
    {84, kNumberItem, {236, 128, 278, 142}, "", nullptr, kNoUserData},
    {88, kButtonItem, {282, 128, 344, 142}, "Reset", nullptr, kNoUserData},
    {87, kCheckBoxItem, {348, 128, 406, 140}, "Enable", nullptr, kNoUserData},
    {83, kTextItem, {408, 128, 430, 142}, "pts.", nullptr, kNoUserData},
    {85, kNumberItem, {432, 128, 472, 142}, "", nullptr, kNoUserData},
    {81, kButtonItem, {478, 128, 540, 142}, "Reset", nullptr, kNoUserData},
    {126, kTextItem, {156, 140, 194, 154}, "Length:", nullptr, kNoUserData},
    {127, kSliderItem, {200, 144, 346, 152}, "", nullptr, kNoUserData},
    {125, kTextItem, {350, 140, 388, 154}, "Length:", nullptr, kNoUserData},
    {124, kSliderItem, {392, 144, 536, 152}, "", nullptr, kNoUserData},

    // The view area.
    {111, kFrameItem, {150, 156, 534, 346}, "", InstallWaveformView, kWaveformViewData},
    {110, kFrameItem, {152, 348, 538, 364}, "", InitRangeBar, kZoomBarData},
    {120, kButtonItem, {154, 366, 218, 382}, "Play", nullptr, kNoUserData},
    {122, kButtonItem, {220, 366, 284, 382}, "Stop", nullptr, kNoUserData},
    {0, kFrameItem, {286, 364, 392, 384}, "", nullptr, kNoUserData},
    {1, kTextItem, {290, 366, 388, 382}, "", nullptr, kNoUserData},
    {151, kFrameItem, {394, 364, 536, 384}, "", nullptr, kNoUserData},
    {152, kTextItem, {396, 366, 534, 382}, "", nullptr, kNoUserData},
    {118, kCheckBoxItem, {152, 385, 214, 401}, "Channel 1", InstallTrackBox, kNoUserData},
    {117, kCheckBoxItem, {214, 385, 276, 401}, "Channel 2", InstallTrackBox, kNoUserData},
    {119, kCheckBoxItem, {276, 385, 338, 401}, "Channel 3", InstallTrackBox, kNoUserData},
    {96, kCheckBoxItem, {338, 385, 412, 401}, "Waveform", nullptr, kNoUserData},
    {98, kSliderItem, {422, 389, 534, 397}, "", nullptr, kNoUserData},

    // The keyframe column.
    {121, kFrameItem, {542, 4, 710, 62}, " Keyframe Options", nullptr, kNoUserData},
    {93, kTextItem, {548, 24, 580, 42}, "Mode:", nullptr, kNoUserData},
    {94, kPopupItem, {580, 22, 706, 43}, "Keyframe Value", nullptr, kNoUserData},
    {20, kCheckBoxItem, {547, 44, 660, 60}, "Show Keyframe Out", nullptr, kNoUserData},
    {16, kCheckBoxItem, {660, 44, 706, 60}, "Scale", nullptr, kNoUserData},
    {134, kFrameItem, {542, 64, 710, 120}, "Apply Output To...", nullptr, kNoUserData},
    {74, kTextItem, {548, 77, 706, 102}, "No Stream Selected", nullptr, kNoUserData},
    {92, kButtonItem, {584, 101, 678, 117}, "Select Stream", nullptr, kNoUserData},
    {150, kFrameItem, {542, 122, 710, 362}, "Keyframe Output", nullptr, kNoUserData},
    {53, kButtonItem, {574, 336, 686, 352}, "Create Keyframes", nullptr, kNoUserData},
    {112, kButtonItem, {558, 365, 692, 381}, "Stop Tactline", nullptr, kNoUserData},

    // Mode 7, "Basic".
    {700, kTextItem, {558, 202, 700, 215}, "CurrentlyActive Channel: 1", nullptr, kNoUserData},
    {701, kTextItem, {562, 229, 624, 241}, "Max Value:", nullptr, kNoUserData},
    {702, kNumberItem, {624, 227, 686, 245}, "", nullptr, kNoUserData},
    {703, kTextItem, {562, 259, 624, 271}, "Min Value:", nullptr, kNoUserData},
    {704, kNumberItem, {624, 257, 686, 275}, "", nullptr, kNoUserData},

    // Mode 3, "Output to Keyframe".
    {314, kCheckBoxItem, {556, 151, 696, 167}, "Use Streams Current Value", nullptr, kNoUserData},
    {311, kTextItem, {562, 175, 630, 189}, "Starting Value:", nullptr, kNoUserData},
    {313, kNumberItem, {634, 173, 694, 193}, "", nullptr, kNoUserData},
    {306, kTextItem, {552, 194, 664, 208}, "Possitive Movement:", nullptr, kNoUserData},
    {304, kTextItem, {578, 214, 638, 228}, "Use Channel:", nullptr, kNoUserData},
    {305, kPopupItem, {641, 211, 682, 232}, "", InitChannelPopup, kNoUserData},
    {303, kTextItem, {578, 237, 632, 251}, "Max Value", nullptr, kNoUserData},
    {301, kNumberItem, {641, 235, 701, 255}, "", nullptr, kNoUserData},
    {307, kTextItem, {551, 262, 663, 276}, "Negative Movement:", nullptr, kNoUserData},
    {308, kTextItem, {578, 282, 638, 296}, "Use Channel:", nullptr, kNoUserData},
    {309, kPopupItem, {641, 279, 682, 300}, "", InitChannelPopup, kNoUserData},
    {310, kTextItem, {578, 305, 632, 319}, "Min Value:", nullptr, kNoUserData},
    {312, kNumberItem, {641, 303, 701, 323}, "", nullptr, kNoUserData},

    // Mode 4, "Output to Keyframe Speed".
    {426, kCheckBoxItem, {556, 136, 696, 152}, "Use Streams Current Value", nullptr, kNoUserData},
    {401, kTextItem, {558, 153, 628, 169}, "Stating Value:", nullptr, kNoUserData},
    {400, kNumberItem, {629, 151, 677, 169}, "", nullptr, kNoUserData},
    {425, kTextItem, {558, 172, 628, 188}, "Neutral Speed:", nullptr, kNoUserData},
    {426, kNumberItem, {629, 170, 677, 188}, "", nullptr, kNoUserData},
    {402, kTextItem, {550, 192, 638, 204}, "Possitive Speed:", nullptr, kNoUserData},
    {405, kTextItem, {580, 210, 644, 222}, "Use Channel:", nullptr, kNoUserData},
    {412, kPopupItem, {646, 204, 708, 225}, "", InitChannelPopup, kNoUserData},
    {410, kTextItem, {580, 228, 642, 240}, "Max Speed:", nullptr, kNoUserData},
    {411, kNumberItem, {646, 226, 688, 244}, "", nullptr, kNoUserData},
    {413, kTextItem, {550, 245, 640, 257}, "Negative Speed:", nullptr, kNoUserData},
    {414, kTextItem, {580, 263, 643, 275}, "Use Channel:", nullptr, kNoUserData},
    {419, kPopupItem, {646, 257, 708, 278}, "", InitChannelPopup, kNoUserData},
    {415, kTextItem, {580, 281, 642, 293}, "Min Speed:", nullptr, kNoUserData},
    {416, kNumberItem, {646, 280, 688, 298}, "", nullptr, kNoUserData},
    {420, kTextItem, {550, 300, 662, 312}, "Position Limits:", nullptr, kNoUserData},
    {421, kTextItem, {549, 314, 572, 326}, "Min:", nullptr, kNoUserData},
    {422, kNumberItem, {572, 312, 626, 330}, "", nullptr, kNoUserData},
    {423, kTextItem, {628, 314, 651, 326}, "Max:", nullptr, kNoUserData},
    {424, kNumberItem, {652, 312, 706, 330}, "", nullptr, kNoUserData},

    // Mode 5, "Output to Keyframe Speed Change".
    {500, kTextItem, {561, 149, 587, 173}, "Init Val:", InstallWrappedLabel, kNoUserData},
    {501, kNumberItem, {587, 151, 627, 169}, "", nullptr, kNoUserData},
    {523, kTextItem, {632, 149, 666, 173}, "Init Speed:", InstallWrappedLabel, kNoUserData},
    {524, kNumberItem, {666, 151, 706, 169}, "", nullptr, kNoUserData},
    {514, kTextItem, {589, 177, 663, 189}, "Neutral Accel:", InstallWrappedLabel, kNoUserData},
    {515, kNumberItem, {666, 173, 706, 191}, "", nullptr, kNoUserData},
    {502, kTextItem, {552, 195, 674, 207}, "Possitive Channel:", InstallWrappedLabel, kNoUserData},
    {503, kTextItem, {546, 211, 588, 235}, "Use Channel:", InstallWrappedLabel, kNoUserData},
    {504, kPopupItem, {588, 213, 636, 234}, "", InitChannelPopup, kNoUserData},
    {507, kTextItem, {636, 211, 666, 233}, "Max Accel:", InstallWrappedLabel, kNoUserData},
    {508, kNumberItem, {666, 214, 706, 232}, "", nullptr, kNoUserData},
    {509, kTextItem, {552, 237, 648, 249}, "Negative Channel:", InstallWrappedLabel, kNoUserData},
    {510, kTextItem, {547, 253, 589, 277}, "Use Channel:", InstallWrappedLabel, kNoUserData},
    {511, kPopupItem, {588, 255, 636, 276}, "", InitChannelPopup, kNoUserData},
    {512, kTextItem, {636, 252, 666, 277}, "Min Accel:", InstallWrappedLabel, kNoUserData},
    {513, kNumberItem, {666, 257, 706, 275}, "", nullptr, kNoUserData},
    {516, kTextItem, {548, 279, 640, 291}, "Limits:", InstallWrappedLabel, kNoUserData},
    {517, kTextItem, {553, 290, 586, 312}, "Min Val:", InstallWrappedLabel, kNoUserData},
    {518, kNumberItem, {587, 293, 629, 311}, "", nullptr, kNoUserData},
    {519, kTextItem, {633, 290, 665, 312}, "Max Val:", InstallWrappedLabel, kNoUserData},
    {520, kNumberItem, {666, 293, 706, 311}, "", nullptr, kNoUserData},
    {525, kTextItem, {553, 313, 586, 335}, "Min Speed:", InstallWrappedLabel, kNoUserData},
    {526, kNumberItem, {587, 315, 629, 333}, "", nullptr, kNoUserData},
    {527, kTextItem, {633, 313, 665, 335}, "Max Speed:", InstallWrappedLabel, kNoUserData},
    {528, kNumberItem, {666, 315, 706, 333}, "", nullptr, kNoUserData},
};

}  // namespace

// The span refers to the table itself, which lives as long as the plugin is loaded, so a caller
// may keep it and has nothing to free. The rows are constant; anything that changes while the
// dialog is open, such as a value, a label or whether an item is visible, has to be changed on the
// created item and not here. Keep the order of the rows when adding one, since it is also the
// order of creation.
std::span<const DialogItemRow> WorkPanelItems()
{
    // The array turns into a span that takes its length from the declaration, so a new row needs
    // no count to be updated.
    return kWorkPanel;
}
