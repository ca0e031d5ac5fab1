// Adding keyframes in batches: commit, replace at equal instants, drop, and refusals.
#include <cmath>

#include "aegp_fixture.h"

namespace aegp_test {
namespace {

class KeyframeTest : public HostTest {
protected:
    const host::Stream& Opacity() { return *project_.FindItem(6)->AsComposition()->layers[1].FindStream(4); }

    // Adds keyframes of `values` at `times` to the solid's opacity and ends the batch.
    void AddBatch(AEGP_LTimeMode mode, std::vector<A_Time> times, std::vector<double> values, bool commit)
    {
        AEGP_StreamRefH stream = LayerStream(1, 4);
        AEGP_AddKeyframesInfoH batch = nullptr;
        ASSERT_EQ(keyframe_->AEGP_StartAddKeyframes(stream, &batch), A_Err_NONE);
        for (size_t i = 0; i < times.size(); ++i) {
            AEGP_KeyframeIndex index = -1;
            ASSERT_EQ(keyframe_->AEGP_AddKeyframes(batch, mode, &times[i], &index), A_Err_NONE);
            EXPECT_EQ(index, static_cast<AEGP_KeyframeIndex>(i));
            AEGP_StreamValue value{};
            value.streamH = stream;
            value.val.one_d = values[i];
            ASSERT_EQ(keyframe_->AEGP_SetAddKeyframeValue(batch, index, &value), A_Err_NONE);
        }
        // Nothing is written before the batch ends.
        EXPECT_EQ(Opacity().keyframes.size(), written_);
        ASSERT_EQ(keyframe_->AEGP_EndAddKeyframes(commit, batch), A_Err_NONE);
        EXPECT_EQ(keyframe_->AEGP_EndAddKeyframes(commit, batch), A_Err_PARAMETER);  // the batch is gone
        written_ = Opacity().keyframes.size();
        A_long count = -1;
        EXPECT_EQ(keyframe_->AEGP_GetStreamNumKFs(stream, &count), A_Err_NONE);
        EXPECT_EQ(count, static_cast<A_long>(written_));
        stream_->AEGP_DisposeStream(stream);
    }

    size_t written_ = 0;
};

TEST_F(KeyframeTest, CommittedBatchesAddAndReplaceDroppedOnesWriteNothing)
{
    AddBatch(AEGP_LTimeMode_LayerTime, {{0, 1}, {1, 2}, {1, 1}}, {10, 20, 30}, true);
    // 2/4 is the instant of 1/2: it replaces that keyframe; composition time 3 is layer time 1.
    AddBatch(AEGP_LTimeMode_LayerTime, {{2, 4}}, {25}, true);
    AddBatch(AEGP_LTimeMode_CompTime, {{3, 1}}, {35}, true);
    AddBatch(AEGP_LTimeMode_LayerTime, {{1, 4}, {5, 1}}, {99, 99}, false);

    const std::vector<std::pair<double, double>> expected = {{0, 10}, {0.5, 25}, {1, 35}};
    const std::vector<host::Keyframe>& keys = Opacity().keyframes;
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_DOUBLE_EQ(host::ToSeconds(keys[i].time), expected[i].first) << i;
        EXPECT_EQ(keys[i].value[0], expected[i].second) << i;
    }
    EXPECT_TRUE(ObjectLeaks().empty());
}

TEST_F(KeyframeTest, WrittenKeyframesAnimateTheStreamAndAreSavedWithTheProject)
{
    // Frames of 1470 samples at 44100 per second, as keyframe creation writes them.
    AddBatch(AEGP_LTimeMode_LayerTime, {{1470, 44100}, {2940, 44100}, {4410, 44100}}, {10, 70, 40}, true);

    // The value at a time now follows the animation: between two keyframes, and held after the last.
    AEGP_StreamRefH opacity = LayerStream(1, 4);
    const std::pair<A_Time, double> reads[] = {{{2205, 44100}, 40}, {{3675, 44100}, 55}, {{9, 1}, 40}};
    for (const auto& [time, expected] : reads) {
        AEGP_StreamValue value{};
        ASSERT_EQ(stream_->AEGP_GetNewStreamValue(plugin_, opacity, AEGP_LTimeMode_LayerTime, &time, 0, &value),
                  A_Err_NONE);
        EXPECT_DOUBLE_EQ(value.val.one_d, expected) << time.value;
        stream_->AEGP_DisposeStreamValue(&value);
    }
    stream_->AEGP_DisposeStream(opacity);

    // Saved and read back, the keyframes are the same, times and scales included.
    std::string error;
    ASSERT_TRUE(host::SaveProject(project_, File("saved.json"), error)) << error;
    host::Project reloaded;
    ASSERT_TRUE(host::LoadProject(File("saved.json"), reloaded, error)) << error;
    const host::Stream& saved = *reloaded.FindItem(6)->AsComposition()->layers[1].FindStream(4);
    EXPECT_EQ(saved, Opacity());
    EXPECT_EQ(saved.keyframes[0].time, (host::Time{1470, 44100}));
}

TEST_F(KeyframeTest, ValuesBeyondTheLimitsAreSetToTheLimitPassed)
{
    // Opacity keeps 0 to 100.
    AddBatch(AEGP_LTimeMode_LayerTime, {{0, 1}, {1, 1}, {2, 1}}, {130, -5, 42.5}, true);
    const std::vector<host::Keyframe>& keys = Opacity().keyframes;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].value[0], 100);
    EXPECT_EQ(keys[1].value[0], 0);
    EXPECT_EQ(keys[2].value[0], 42.5);
}

TEST_F(KeyframeTest, RefusesWhatTheStreamCannotHold)
{
    AEGP_StreamRefH opacity = LayerStream(1, 4);
    AEGP_StreamRefH marker = LayerStream(1, 13);
    AEGP_StreamRefH position = LayerStream(1, 1);
    AEGP_AddKeyframesInfoH batch = nullptr;
    EXPECT_EQ(keyframe_->AEGP_StartAddKeyframes(marker, &batch), A_Err_PARAMETER);  // cannot vary
    ASSERT_EQ(keyframe_->AEGP_StartAddKeyframes(opacity, &batch), A_Err_NONE);
    const A_Time t{1, 1};
    const A_Time later{2, 1};
    AEGP_KeyframeIndex index = -1;
    ASSERT_EQ(keyframe_->AEGP_AddKeyframes(batch, AEGP_LTimeMode_LayerTime, &t, &index), A_Err_NONE);

    AEGP_StreamValue value{};
    value.streamH = opacity;
    value.val.one_d = std::nan("");
    EXPECT_EQ(keyframe_->AEGP_SetAddKeyframeValue(batch, index, &value), A_Err_PARAMETER);
    value.val.one_d = 50;
    EXPECT_EQ(keyframe_->AEGP_SetAddKeyframeValue(batch, index + 1, &value), A_Err_PARAMETER);
    value.streamH = position;  // a value of another stream
    EXPECT_EQ(keyframe_->AEGP_SetAddKeyframeValue(batch, index, &value), A_Err_PARAMETER);
    // A keyframe whose value was never set holds the stream's value at its time.
    ASSERT_EQ(keyframe_->AEGP_AddKeyframes(batch, AEGP_LTimeMode_LayerTime, &later, &index), A_Err_NONE);
    EXPECT_EQ(keyframe_->AEGP_EndAddKeyframes(1, batch), A_Err_NONE);
    ASSERT_EQ(Opacity().keyframes.size(), 2u);
    EXPECT_EQ(Opacity().keyframes[1].value[0], 100);
    for (AEGP_StreamRefH s : {opacity, marker, position}) stream_->AEGP_DisposeStream(s);
}

}  // namespace
}  // namespace aegp_test
