// The work layout with the stereo layer loaded both mixed and stereo and analysed, ready to play;
// the playback procedures are called as the dialog's buttons and the waveform view call them.
#pragma once

#include <chrono>
#include <cstring>
#include <string>

#include "plugin/core/item_ids.h"
#include "plugin/dialog/tactline_load.h"
#include "plugin/playback/playback.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {

// The view, the current point and the in/out range that choose the region.
struct Placement {
    bool inOut;
    int32_t viewStart;
    int32_t viewLength;
    int32_t point;
    int32_t inPoint;
    int32_t inOutLength;
};

class PlaybackFixture : public PluginTest {
protected:
    // Enters, opens the dialog and loads; the wave-out backend and its clock are the caller's.
    void EnterAndLoad()
    {
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), true));
        LoadAndAnalyse();
        ASSERT_EQ(gData->soundReady, 1);
        ASSERT_EQ(gData->samples.sampleCount, 4 * 44100);  // the layer spans the 4 s composition
    }

    void Place(const Placement& at)
    {
        WaveformViewState& view = gData->view;
        view.inOutActive = at.inOut ? 1 : 0;
        view.viewStart = at.viewStart;
        view.viewLength = at.viewLength;
        view.currentPoint = at.point;
        view.inPoint = at.inPoint;
        view.inOutLength = at.inOutLength;
    }

    void SetInput(ChannelInput input) { gData->channels[gData->activeChannel].input = input; }

    // Pumps the user-interface thread's messages until `done` holds, for at most ten seconds.
    template <typename Done>
    static bool WaitFor(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            winlite::PumpMessages();
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Sleep(1);
        }
    }

    // Until the monitor has ended, and its last display updates are made.
    static bool WaitForMonitorEnd()
    {
        const bool ended = WaitFor([] { return gData->playback.monitorRunning.load() == 0; });
        winlite::PumpMessages();
        return ended;
    }

    std::string Text(int32_t id) const
    {
        const host::adm::DialogState state = Describe(MainDialog());
        const host::adm::ItemState* item = FindState(state, id);
        return item ? item->text : std::string("(no item)");
    }

    static bool HeaderPrepared()
    {
        return (gData->playback.header.dwFlags & WHDR_PREPARED) != 0;
    }
};

}  // namespace plugin_test
