// Handles crossing the C boundary: stale ones and ones of another kind are refused, never followed.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using HandleTest = HostTest;

// Passes the suites handles that are stale, of the wrong kind, null or plain addresses, and
// expects A_Err_PARAMETER from each call. The stream and the effect are obtained and disposed of
// first, so their variables still hold the old values when the table is built. The calls run while
// the table is initialised, and the loop afterwards only compares the stored results.
TEST_F(HandleTest, StaleAndForeignHandlesAreRefused)
{
    AEGP_StreamRefH stream = LayerStream(1, 4);
    AEGP_EffectRefH effect = nullptr;
    ASSERT_EQ(effect_->AEGP_GetLayerEffectByIndex(plugin_, Layer("Main", 1), 0, &effect), A_Err_NONE);
    ASSERT_EQ(stream_->AEGP_DisposeStream(stream), A_Err_NONE);
    ASSERT_EQ(effect_->AEGP_DisposeEffect(effect), A_Err_NONE);

    // Its address stands for a pointer that the host never handed out as a handle.
    int local = 0;
    const AEGP_ItemH item = Item("Main");
    const AEGP_LayerH layer = Layer("Main", 0);
    A_Boolean flag = 0;
    A_long count = 0;
    A_Time time{};
    AEGP_ItemType type = 0;
    AEGP_StreamType streamType = 0;
    AEGP_AddKeyframesInfoH batch = nullptr;
    struct Case {
        const char* what;
        A_Err result;
    };
    const Case cases[] = {
        {"disposed stream", stream_->AEGP_CanVaryOverTime(stream, &flag)},
        {"disposed stream for keyframes", keyframe_->AEGP_StartAddKeyframes(stream, &batch)},
        {"disposed effect", stream_->AEGP_GetEffectNumParamStreams(effect, &count)},
        {"disposed effect twice", effect_->AEGP_DisposeEffect(effect)},
        {"layer as item", item_->AEGP_GetItemType(reinterpret_cast<AEGP_ItemH>(layer), &type)},
        {"item as layer", layer_->AEGP_GetLayerInPoint(reinterpret_cast<AEGP_LayerH>(item), 0, &time)},
        {"item as composition", layer_->AEGP_GetCompNumLayers(reinterpret_cast<AEGP_CompH>(item), &count)},
        {"layer as stream", stream_->AEGP_GetStreamType(reinterpret_cast<AEGP_StreamRefH>(layer), &streamType)},
        {"an address", layer_->AEGP_GetLayerOffset(reinterpret_cast<AEGP_LayerH>(&local), &time)},
        {"null layer", layer_->AEGP_GetLayerOffset(nullptr, &time)},
        {"null sound", sound_->AEGP_GetNumSamples(nullptr, &count)},
        {"an address as batch", keyframe_->AEGP_EndAddKeyframes(1, reinterpret_cast<AEGP_AddKeyframesInfoH>(&local))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, A_Err_PARAMETER) << c.what;
    // Two of the calls concern batches, but neither may leave one behind: the refused start has to
    // keep this null.
    EXPECT_EQ(batch, nullptr);
    // The count is exact, so the valid calls made during the setup must not report anything, and
    // one refusal must not report twice.
    EXPECT_EQ(diagnostics_.size(), std::size(cases));  // each refusal says why
}

}  // namespace
}  // namespace aegp_test
