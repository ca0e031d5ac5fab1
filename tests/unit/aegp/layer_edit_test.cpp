// A person's layer edits while a plug-in holds handles: every handle goes on naming its own layer,
// and those of a deleted layer are refused but can still be disposed of.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

class LayerEditTest : public HostTest {
protected:
    A_long IndexOf(AEGP_LayerH layer)
    {
        A_long index = -1;
        EXPECT_EQ(layer_->AEGP_GetLayerIndex(layer, &index), A_Err_NONE);
        return index;
    }
    host::ItemId kMain = 6;
};

TEST_F(LayerEditTest, HandlesFollowTheirLayersAndThoseOfADeletedLayerAreRefused)
{
    AEGP_LayerH solid = Layer("Main", 1);
    AEGP_LayerH camera = Layer("Main", 2);
    AEGP_StreamRefH position = LayerStream(1, 1);
    AEGP_StreamRefH zoom = LayerStream(2, 10);
    AEGP_EffectRefH slider = nullptr;
    ASSERT_EQ(effect_->AEGP_GetLayerEffectByIndex(plugin_, solid, 0, &slider), A_Err_NONE);
    AEGP_AddKeyframesInfoH batch = nullptr;
    ASSERT_EQ(keyframe_->AEGP_StartAddKeyframes(zoom, &batch), A_Err_NONE);

    // A layer above both goes away: the handles move up with their layers.
    std::string error;
    ASSERT_TRUE(host_->DeleteLayer(kMain, 0, error)) << error;
    EXPECT_EQ(IndexOf(solid), 0);
    EXPECT_EQ(IndexOf(camera), 1);
    EXPECT_EQ(Layer("Main", 0), solid);
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    EXPECT_EQ(stream_->AEGP_GetStreamType(position, &type), A_Err_NONE);
    EXPECT_EQ(type, AEGP_StreamType_TwoD_SPATIAL);
    A_long params = 0;
    EXPECT_EQ(stream_->AEGP_GetEffectNumParamStreams(slider, &params), A_Err_NONE);
    EXPECT_EQ(params, 2);

    // A new layer on top moves them down again.
    ASSERT_TRUE(host_->AddLayer(kMain, 5, error)) << error;
    EXPECT_EQ(IndexOf(solid), 1);
    EXPECT_EQ(IndexOf(camera), 2);
    EXPECT_NE(Layer("Main", 0), solid);

    // The camera is deleted: its layer, its stream and its batch are refused, and disposing works.
    const A_Time t{0, 1};
    AEGP_KeyframeIndex index = 0;
    ASSERT_TRUE(host_->DeleteLayer(kMain, 2, error)) << error;
    A_long gone = 0;
    EXPECT_EQ(layer_->AEGP_GetLayerIndex(camera, &gone), A_Err_PARAMETER);
    EXPECT_EQ(stream_->AEGP_GetStreamType(zoom, &type), A_Err_PARAMETER);
    EXPECT_EQ(keyframe_->AEGP_AddKeyframes(batch, AEGP_LTimeMode_CompTime, &t, &index), A_Err_PARAMETER);
    EXPECT_EQ(keyframe_->AEGP_EndAddKeyframes(1, batch), A_Err_PARAMETER);
    EXPECT_EQ(IndexOf(solid), 1);
    EXPECT_EQ(Layer("Main", 2), Layer("Main", 2));  // the layer now there has a handle of its own
    EXPECT_NE(Layer("Main", 2), camera);

    // Renaming changes what the host shows, nothing else.
    ASSERT_TRUE(host_->RenameLayer(kMain, 1, "Renamed", error)) << error;
    A_char name[AEGP_MAX_LAYER_NAME_SIZE];
    A_char source[AEGP_MAX_LAYER_NAME_SIZE];
    EXPECT_EQ(layer_->AEGP_GetLayerName(solid, name, source), A_Err_NONE);
    EXPECT_STREQ(name, "Renamed");
    EXPECT_FALSE(host_->RenameLayer(kMain, 9, "X", error));

    EXPECT_EQ(effect_->AEGP_DisposeEffect(slider), A_Err_NONE);
    for (AEGP_StreamRefH s : {position, zoom}) EXPECT_EQ(stream_->AEGP_DisposeStream(s), A_Err_NONE);
    EXPECT_TRUE(ObjectLeaks().empty());
}

}  // namespace
}  // namespace aegp_test
