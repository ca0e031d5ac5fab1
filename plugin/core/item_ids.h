// Item ids of the main dialog. The items of output mode m have ids m * 100 .. m * 100 + 99.
#pragma once

#include <cstdint>

enum MainItemId : int32_t {
    // Source panel.
    kItemStereoChannel = 153,
    kItemVersionNotice = 154,
    kItemMixedChannel = 156,
    kItemSpanBar = 159,
    kItemOutPointComp = 160,
    kItemInPointComp = 161,
    kItemOutPointLayer = 162,
    kItemInPointLayer = 163,
    kItemLoad = 164,  // "Tactline"
    kItemCompositionLabel = 165,
    kItemLayerPopup = 166,
    kItemLayerLabel = 167,
    kItemCompositionPopup = 168,
    kItemOutCompLabel = 169,
    kItemResetInOut = 170,
    kItemInCompLabel = 171,
    kItemInLayerLabel = 172,
    kItemOutLayerLabel = 173,
    kItemInPointFrame = 174,
    kItemOutPointFrame = 175,
    kItemMemoryEstimate = 176,
    kItemSourceFrame = 177,

    // Work panel, channel column.
    kItemChannelSelectFrame = 116,
    kItemChannel1Radio = 109,
    kItemChannel2Radio = 108,
    kItemChannel3Radio = 107,
    kItemInputFrame = 102,
    kItemMixedRadio = 101,
    kItemLeftRadio = 100,
    kItemRightRadio = 99,
    kItemOptionsFrame = 133,
    kItemAmplitudeLabel = 106,
    kItemAmplitudeSlider = 115,
    kItemSmootherLabel = 76,
    kItemSmootherSlider = 75,
    kItemImpulseMode = 21,
    kItemImpulseOnly = 67,
    kItemImpulseMax = 72,
    kItemMinMaxFrame = 131,
    kItemRangePopup = 78,
    kItemPositiveFrame = 129,
    kItemPositiveMeter = 114,
    kItemPositiveSolo = 80,
    kItemNegativeFrame = 130,
    kItemNegativeMeter = 103,
    kItemNegativeSolo = 79,
    kItemBalanceLabel = 77,
    kItemBalanceSlider = 123,
    kItemCurveToggle = 89,

    // Work panel, channel area.
    kItemSpectrum = 128,
    kItemFadeInEditor = 90,
    kItemFallOffEditor = 91,
    kItemFadeInEnable = 86,
    kItemFadeInPointsLabel = 82,
    kItemFadeInPoints = 84,
    kItemFadeInReset = 88,
    kItemFallOffEnable = 87,
    kItemFallOffPointsLabel = 83,
    kItemFallOffPoints = 85,
    kItemFallOffReset = 81,
    kItemFadeInLengthLabel = 126,
    kItemFadeInLength = 127,
    kItemFallOffLengthLabel = 125,
    kItemFallOffLength = 124,

    // Work panel, view area.
    kItemWaveformView = 111,
    kItemZoomBar = 110,
    kItemPlay = 120,
    kItemStop = 122,
    kItemCurrentPointFrame = 0,
    kItemCurrentPointTime = 1,
    kItemInOutFrame = 151,
    kItemInOutTime = 152,
    kItemTrack1 = 118,
    kItemTrack2 = 117,
    kItemTrack3 = 119,
    kItemWaveform = 96,
    kItemWaveBrightness = 98,

    // Work panel, keyframe column.
    kItemKeyframeOptionsFrame = 121,
    kItemModeLabel = 93,
    kItemModePopup = 94,
    kItemShowKeyframeOut = 20,
    kItemScale = 16,
    kItemApplyFrame = 134,
    kItemTargetLabel = 74,
    kItemSelectStream = 92,
    kItemKeyframeOutputFrame = 150,
    kItemCreateKeyframes = 53,
    kItemStopTactline = 112,

    // Mode 7, "Basic".
    kItemBasicChannelText = 700,
    kItemBasicMaxLabel = 701,
    kItemBasicMax = 702,
    kItemBasicMinLabel = 703,
    kItemBasicMin = 704,

    // Mode 3, "Output to Keyframe".
    kItemValueMax = 301,
    kItemValueMaxLabel = 303,
    kItemValuePositiveChannelLabel = 304,
    kItemValuePositiveChannel = 305,
    kItemValuePositiveLabel = 306,
    kItemValueNegativeLabel = 307,
    kItemValueNegativeChannelLabel = 308,
    kItemValueNegativeChannel = 309,
    kItemValueMinLabel = 310,
    kItemValueStartLabel = 311,
    kItemValueMin = 312,
    kItemValueStart = 313,
    kItemValueUseCurrent = 314,

    // Mode 4, "Output to Keyframe Speed". The "Use Streams Current Value" check box and the
    // "Neutral Speed:" field share the id 426.
    kItemSpeedStart = 400,
    kItemSpeedStartLabel = 401,
    kItemSpeedPositiveLabel = 402,
    kItemSpeedPositiveChannelLabel = 405,
    kItemSpeedMaxLabel = 410,
    kItemSpeedMax = 411,
    kItemSpeedPositiveChannel = 412,
    kItemSpeedNegativeLabel = 413,
    kItemSpeedNegativeChannelLabel = 414,
    kItemSpeedMinLabel = 415,
    kItemSpeedMin = 416,
    kItemSpeedNegativeChannel = 419,
    kItemSpeedLimitsLabel = 420,
    kItemSpeedLimitMinLabel = 421,
    kItemSpeedLimitMin = 422,
    kItemSpeedLimitMaxLabel = 423,
    kItemSpeedLimitMax = 424,
    kItemSpeedNeutralLabel = 425,
    kItemSpeedNeutral = 426,
    kItemSpeedUseCurrent = 426,

    // Mode 5, "Output to Keyframe Speed Change".
    kItemAccelInitValueLabel = 500,
    kItemAccelInitValue = 501,
    kItemAccelPositiveLabel = 502,
    kItemAccelPositiveChannelLabel = 503,
    kItemAccelPositiveChannel = 504,
    kItemAccelMaxLabel = 507,
    kItemAccelMax = 508,
    kItemAccelNegativeLabel = 509,
    kItemAccelNegativeChannelLabel = 510,
    kItemAccelNegativeChannel = 511,
    kItemAccelMinLabel = 512,
    kItemAccelMin = 513,
    kItemAccelNeutralLabel = 514,
    kItemAccelNeutral = 515,
    kItemAccelLimitsLabel = 516,
    kItemAccelMinValueLabel = 517,
    kItemAccelMinValue = 518,
    kItemAccelMaxValueLabel = 519,
    kItemAccelMaxValue = 520,
    kItemAccelInitSpeedLabel = 523,
    kItemAccelInitSpeed = 524,
    kItemAccelMinSpeedLabel = 525,
    kItemAccelMinSpeed = 526,
    kItemAccelMaxSpeedLabel = 527,
    kItemAccelMaxSpeed = 528,
};

// Every main dialog item id is below this bound.
inline constexpr int32_t kItemSlots = 800;

// Items of the progress window.
enum ProgressItemId : int32_t { kProgressTextId = 1, kProgressBarId = 2 };

// Output modes: the "Mode:" popup entries' values.
enum OutputMode : int32_t {
    kModeKeyframe = 3,     // "Output to Keyframe"
    kModeSpeed = 4,        // "Output to Keyframe Speed"
    kModeSpeedChange = 5,  // "Output to Keyframe Speed Change"
    kModeBasic = 7,        // "Basic"
};
