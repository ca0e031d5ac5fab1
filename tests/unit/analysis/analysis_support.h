// Shared pieces of the analysis tests: a state record of the test's own, the plain transform to
// compare against, and a small dialog toolkit whose items hold the values a test gives them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugin/analysis/analysis_state.h"
#include "plugin/analysis/spectrum.h"
#include "plugin/core/global_data.h"
#include "plugin/core/item_ids.h"
#include "sdk/adm.h"

namespace analysis_test {

// Bins per band and bands per group, as the entry stores them.
inline constexpr uint16_t kBinsPerBand[kBandGroups] = {1, 6, 8, 16, 32, 64, 128, 128};
inline constexpr uint16_t kBandsPerGroup[kBandGroups] = {64, 32, 16, 8, 4, 2, 1, 1};

// A zero-filled state record as the entry leaves it for the analysis: band tables, transform
// tables for 2048 points, the spectrum display's height and the starting values of the channels.
inline std::unique_ptr<GlobalData> NewState()
{
    auto state = std::make_unique<GlobalData>();
    gData = state.get();
    std::memcpy(state->analysis.binsPerBand, kBinsPerBand, sizeof kBinsPerBand);
    std::memcpy(state->analysis.bandsPerGroup, kBandsPerGroup, sizeof kBandsPerGroup);
    PrepareTransform(kFftSize);
    state->spectrumHeight = 150;
    state->cellHeight = 3;
    state->stageSelector = kStageOutput;
    state->negativeWeight = 1.0f;
    state->outputMode = kModeBasic;
    for (LevelRange* range : {&state->positiveMeter, &state->negativeMeter}) {
        range->handleMax = 123;
        for (int c = 0; c < kChannels; ++c) {
            range->handleBottom[c] = 123;
            range->topLevel[c] = 1.0f;
            range->levelSpan[c] = 1.0f;
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        state->fallOff.curveLength[c] = 20;
        state->fadeIn.curveLength[c] = 20;
        state->view.thresholdLevel[c] = 0.5f;
        state->channelGain[c] = 1.0f;
    }
    return state;
}

// The transform in its plain order, stage by stage and one butterfly at a time, on the state's
// tables: writes the N / 2 weighted magnitudes of `input`.
inline void PlainTransform(const float* input, float* magnitudes)
{
    const AnalysisState& a = gData->analysis;
    const int n = a.fftSize;
    std::vector<Complex32> element(n, Complex32{0.0f, 0.0f});
    for (int i = 0; i < n; ++i) {
        element[a.bitReverse[i]].re = input[i] * a.window[i];
    }
    int r = 1;
    for (int s = 0; s < a.fftStages; ++s) {
        for (int k = 0; k < r; ++k) {
            const Complex32 t = a.twiddle[s][k];
            for (int d = k; d < n; d += 2 * r) {
                const Complex32 x = element[d + r];
                const Complex32 e = {t.re * x.re - t.im * x.im, t.re * x.im + t.im * x.re};
                element[d + r] = {element[d].re - e.re, element[d].im - e.im};
                element[d] = {element[d].re + e.re, element[d].im + e.im};
            }
        }
        r *= 2;
    }
    for (int k = 0; k < n / 2; ++k) {
        const float magnitude =
            std::sqrt(element[k].re * element[k].re + element[k].im * element[k].im);
        magnitudes[k] = static_cast<float>(magnitude * std::log(k + 2.0) / std::log(n / 2 + 1.0));
    }
}

inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A dialog toolkit whose items hold a number, an on/off state and, for popups, the chosen entry.
struct ToyEntry {
    intptr_t userData = 0;
};

struct ToyItem {
    float value = 0.0f;
    bool on = false;
    ToyEntry* chosen = nullptr;
    int invalidations = 0;
};

class ToyToolkit {
public:
    ToyToolkit()
    {
        itemSuite_.GetFloatValue = [](ADMItemRef item) { return Item(item)->value; };
        itemSuite_.SetFloatValue = [](ADMItemRef item, ADMFloat v) { Item(item)->value = v; };
        itemSuite_.SetIntValue = [](ADMItemRef item, ADMInt32 v) {
            Item(item)->value = static_cast<float>(v);
        };
        itemSuite_.GetBooleanValue = [](ADMItemRef item) -> ADMBoolean { return Item(item)->on; };
        itemSuite_.Invalidate = [](ADMItemRef item) { ++Item(item)->invalidations; };
        itemSuite_.GetList = [](ADMItemRef item) { return reinterpret_cast<ADMListRef>(item); };
        listSuite_.GetActiveEntry = [](ADMListRef list) {
            return reinterpret_cast<ADMEntryRef>(reinterpret_cast<ToyItem*>(list)->chosen);
        };
        entrySuite_.GetUserData = [](ADMEntryRef entry) {
            return reinterpret_cast<ADMUserData>(reinterpret_cast<ToyEntry*>(entry)->userData);
        };
        for (intptr_t c = 0; c <= kChannels; ++c) {
            channelEntries_[c].userData = c;
        }
    }

    // Gives the state record the toolkit's suites and items.
    void Install(GlobalData& g)
    {
        g.adm.item = &itemSuite_;
        g.adm.list = &listSuite_;
        g.adm.entry = &entrySuite_;
        for (int id = 0; id < kItemSlots; ++id) {
            g.dialogs.item[id] = reinterpret_cast<ADMItemRef>(&items_[id]);
        }
    }

    ToyItem& operator[](int id) { return items_[id]; }

    // Chooses channel 1..3 in a "Use Channel:" popup, or "Off" with 0.
    void ChooseChannel(int popupId, int channelNumber)
    {
        items_[popupId].chosen = &channelEntries_[channelNumber];
    }

private:
    static ToyItem* Item(ADMItemRef item) { return reinterpret_cast<ToyItem*>(item); }

    ADMItemSuite5 itemSuite_{};
    ADMListSuite2 listSuite_{};
    ADMEntrySuite2 entrySuite_{};
    ToyItem items_[kItemSlots];
    ToyEntry channelEntries_[kChannels + 1];
};

// Per-frame arrays laid out as in the "Output Data" block, owned by the test, for the channel and
// output procedures to work on without an analysis.
class OutputArrays {
public:
    explicit OutputArrays(int frames) : frames_(frames), bytes_(43 * (frames + 2), 0)
    {
        AnalysisState& a = gData->analysis;
        a.frameCount = frames;
        const size_t entries = frames + 1;
        for (int s = 0; s < kStages; ++s) {
            for (int t = 0; t < kChannels; ++t) {
                a.trackValues[t][s] =
                    reinterpret_cast<UnalignedFloat*>(bytes_.data() + (s * 3 + t) * 4 * entries);
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            a.impulseMarks[c] = bytes_.data() + 36 * entries + c * entries;
        }
        a.keyframeOutput = reinterpret_cast<UnalignedFloat*>(bytes_.data() + 39 * entries);
        for (int s = 0; s < kStages; ++s) {
            a.trackValues[3][s] = a.keyframeOutput;
        }
        // Any non-null handle marks analysis data as present; nothing ever frees this one.
        a.outputHandle = reinterpret_cast<AEGP_MemHandle>(this);
    }

    ~OutputArrays()
    {
        gData->analysis.outputHandle = nullptr;
        gData->analysis.spectrumHandle = nullptr;
    }

    int frames() const { return frames_; }

private:
    int frames_;
    std::vector<uint8_t> bytes_;
};

}  // namespace analysis_test
