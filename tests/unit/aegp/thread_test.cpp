// The playback monitor calls the time services from its own thread while the interface thread
// changes the project; every call is served under the host's lock.
#include <atomic>
#include <thread>

#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using ThreadTest = HostTest;

// A monitor thread converts layer times and formats the results in a loop while the test thread
// moves the composition's current time and adds a keyframe in each of 200 rounds. The threads
// share a stop flag and a failure count, both atomic, and the count is checked once the monitor
// has ended.
TEST_F(ThreadTest, TimeServicesFromAnotherThreadWhileTheProjectChanges)
{
    const AEGP_LayerH beat = Layer("Main", 0);
    const AEGP_ItemH main = Item("Main");
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread monitor([&] {
        // The second condition gives the monitor at least 100 rounds even if the other loop
        // finishes before it gets going.
        for (int i = 0; !stop.load() || i < 100; ++i) {
            const A_Time layerTime{i, 44100};
            A_Time compTime{};
            A_char text[PF_MAX_TIME_LEN + 1];
            if (layer_->AEGP_ConvertLayerToCompTime(beat, &layerTime, &compTime) != A_Err_NONE ||
                time_->PF_FormatTimeActiveItem(compTime.value, compTime.scale, 0, text) != A_Err_NONE) {
                ++failures;
            }
        }
    });
    AEGP_StreamRefH opacity = LayerStream(1, 4);
    for (int i = 0; i < 200; ++i) {
        const A_Time now{i, 30};
        EXPECT_EQ(item_->AEGP_SetItemCurrentTime(main, &now), A_Err_NONE);
        AEGP_AddKeyframesInfoH batch = nullptr;
        AEGP_KeyframeIndex index = 0;
        ASSERT_EQ(keyframe_->AEGP_StartAddKeyframes(opacity, &batch), A_Err_NONE);
        EXPECT_EQ(keyframe_->AEGP_AddKeyframes(batch, AEGP_LTimeMode_LayerTime, &now, &index), A_Err_NONE);
        EXPECT_EQ(keyframe_->AEGP_EndAddKeyframes(1, batch), A_Err_NONE);
    }
    stop = true;
    // Joining first makes the count final and ends the thread's use of the locals it captured by
    // reference.
    monitor.join();
    EXPECT_EQ(failures.load(), 0);
    stream_->AEGP_DisposeStream(opacity);
}

}  // namespace
}  // namespace aegp_test
