/*
 * Checks the rules of the project model in memory, without reading a file. They cover the value of
 * a stream at a time, the merging of keyframes, the streams a layer has and how they are
 * described, the conversion between layer and composition time, and whether a composition carries
 * sound. The tests build streams, layers and items by hand, and several walk a table of cases. A
 * time is a value over a scale, so one instant can be spelt in several ways, and many cases mix
 * scales on purpose.
 */
#include "host/project/project.h"

#include <gtest/gtest.h>

#include <set>

namespace host {
namespace {

// Stream values have four components. The unused ones are zero here, and comparisons look at all
// four.
StreamValue V(double x, double y = 0.0)
{
    return {x, y, 0.0, 0.0};
}

TEST(Stream, ValueAtInterpolatesBetweenKeyframesAndHoldsOutside)
{
    Stream stream;
    stream.value = V(-1.0);
    // The second key is at 3 s, written as 3000/1000, so the span can be measured only by
    // comparing times of different scales. At 5/2 s the share is (2.5 - 1) / (3 - 1) = 0.75, which
    // gives 10 + 0.75 * 20 = 25.
    stream.keyframes = {{{1, 1}, V(10.0, 100.0)}, {{3000, 1000}, V(30.0, 300.0)}};
    struct Case {
        Time t;
        Interpolation interpolation;
        StreamValue expected;
    };
    // With Hold, 2.5 s still has the first key's value, and the second key takes over exactly at
    // its own time.
    const Case cases[] = {
        {{0, 1}, Interpolation::Linear, V(10.0, 100.0)},   // before the first: its value
        {{1, 1}, Interpolation::Linear, V(10.0, 100.0)},
        {{2, 1}, Interpolation::Linear, V(20.0, 200.0)},
        {{5, 2}, Interpolation::Linear, V(25.0, 250.0)},
        {{3, 1}, Interpolation::Linear, V(30.0, 300.0)},
        {{10, 1}, Interpolation::Linear, V(30.0, 300.0)},  // after the last: its value
        {{5, 2}, Interpolation::Hold, V(10.0, 100.0)},
        {{3, 1}, Interpolation::Hold, V(30.0, 300.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueAt(stream, c.interpolation, c.t), c.expected) << c.t.value << "/" << c.t.scale;
    }
    // The static value -1 lies outside the keys' range of 10 to 30, so it would have shown above
    // had it been used while keys existed.
    stream.keyframes.clear();
    EXPECT_EQ(ValueAt(stream, Interpolation::Linear, {2, 1}), V(-1.0));
}

TEST(Stream, InsertedKeyframesReplaceThoseAtTheSameInstant)
{
    Stream stream;
    stream.keyframes = {{{1, 1}, V(1.0)}, {{2, 1}, V(2.0)}};
    // Given out of time order on purpose: the result has to be sorted whatever the order of the
    // input.
    const Keyframe added[] = {
        {{4, 2}, V(20.0)},  // 2 s in another scale: replaces the old key at 2 s
        {{1, 2}, V(5.0)},
        {{3, 1}, V(30.0)},
        {{5, 10}, V(6.0)},  // 0.5 s again: the later of the two added wins
    };
    InsertKeyframes(stream, added);
    // Two old and four added keys leave four, since two pairs share an instant. A winning key
    // brings its own spelling along, so 2 s is now stored as 4/2 and 0.5 s as 5/10.
    const std::vector<Keyframe> expected = {
        {{5, 10}, V(6.0)}, {{1, 1}, V(1.0)}, {{4, 2}, V(20.0)}, {{3, 1}, V(30.0)}};
    EXPECT_EQ(stream.keyframes, expected);

    // Many keys in time order, as the plug-in writes them, onto an empty stream.
    Stream frames;
    std::vector<Keyframe> perFrame;
    for (int f = 0; f < 1000; ++f) {
        perFrame.push_back({{f * 1001, 30000}, V(f)});
    }
    InsertKeyframes(frames, perFrame);
    EXPECT_EQ(frames.keyframes, perFrame);
}

// Fields not passed keep the defaults of Layer, so each case differs only in what it names.
Layer MakeLayer(LayerType type, bool audio, bool video, bool threeD = false)
{
    Layer layer;
    layer.type = type;
    layer.hasAudio = audio;
    layer.hasVideo = video;
    layer.threeD = threeD;
    return layer;
}

TEST(Layer, StreamLegalityDependsOnWhatTheLayerIs)
{
    struct Case {
        const char* what;
        Layer layer;
        std::set<int> legal;
    };
    // Two ids show the pattern: 5, the audio levels, appears just where the layer has sound, and
    // 13, the marker, is legal for each of these layers.
    const Case cases[] = {
        {"sound only", MakeLayer(LayerType::AudioVideo, true, false), {5, 13}},
        {"2-D pictures and sound", MakeLayer(LayerType::AudioVideo, true, true), {0, 1, 2, 3, 4, 5, 13}},
        {"3-D pictures", MakeLayer(LayerType::AudioVideo, false, true, true), {0, 1, 2, 3, 4, 6, 7, 8, 13}},
        {"camera", MakeLayer(LayerType::Camera, false, false, true), {1, 3, 6, 7, 8, 9, 10, 13}},
        {"light", MakeLayer(LayerType::Light, false, false, true), {1, 3, 6, 7, 8, 9, 11, 12, 13}},
        {"text", MakeLayer(LayerType::Text, false, true), {0, 1, 2, 3, 4, 13, 14}},
    };
    for (const Case& c : cases) {
        std::set<int> legal;
        // Runs from one below the first id to one past the last, so the ids just outside the range
        // are checked to be illegal too.
        for (int id = -1; id <= kLayerStreamIdCount; ++id) {
            if (IsLayerStreamLegal(c.layer, id)) {
                legal.insert(id);
            }
        }
        EXPECT_EQ(legal, c.legal) << c.what;
    }
}

TEST(Layer, StreamDescriptionsFollowTheLayersDimensions)
{
    Size comp{1920, 1080};
    Layer flat = MakeLayer(LayerType::AudioVideo, false, true);
    Layer deep = MakeLayer(LayerType::AudioVideo, false, true, true);
    // The position defaults to the centre of the composition, 1920/2 and 1080/2, while the anchor
    // point below defaults to the centre of the source, 200/2 and 100/2.
    StreamInfo position = LayerStreamInfo(flat, kStreamPosition, comp, Size{200, 100});
    EXPECT_EQ(position.type, StreamType::TwoDSpatial);
    EXPECT_EQ(position.units, "pixels");
    EXPECT_EQ(position.defaultValue, V(960.0, 540.0));
    EXPECT_EQ(LayerStreamInfo(flat, kStreamAnchorPoint, comp, Size{200, 100}).defaultValue, V(100.0, 50.0));
    EXPECT_EQ(LayerStreamInfo(deep, kStreamPosition, comp, std::nullopt).type, StreamType::ThreeDSpatial);
    EXPECT_EQ(LayerStreamInfo(deep, kStreamScale, comp, std::nullopt).type, StreamType::ThreeD);

    StreamInfo opacity = LayerStreamInfo(flat, kStreamOpacity, comp, std::nullopt);
    EXPECT_EQ(opacity.minimum, 0.0);
    EXPECT_EQ(opacity.maximum, 100.0);
    StreamInfo levels = LayerStreamInfo(MakeLayer(LayerType::AudioVideo, true, false), kStreamAudioLevels, comp,
                                        std::nullopt);
    EXPECT_EQ(levels.type, StreamType::TwoD);
    EXPECT_EQ(levels.units, "dB");
    EXPECT_FALSE(LayerStreamInfo(flat, kStreamMarker, comp, std::nullopt).canVary);
}

TEST(Layer, TimeConversionsApplyStretchAndOffset)
{
    struct Case {
        Ratio stretch;
        Time offset;
        Time layerTime;
        std::optional<Time> compTime;
    };
    // Composition time is layer time times stretch plus offset, rounded to the scale of the layer
    // time. An offset of 1001/30000 s is 1471.47 units of 1/44100 s and counts as 1471, which
    // gives 45571. A result outside 32 bits yields no time at all: -2147483000 less a frame of
    // 1470 units is below the least value.
    const Case cases[] = {
        {{1, 1}, {2, 1}, {1, 1}, Time{3, 1}},
        {{1, 1}, {1001, 30000}, {44100, 44100}, Time{45571, 44100}},  // 1 s + 1471.47 ticks
        {{2, 1}, {3, 1}, {3, 2}, Time{12, 2}},                        // 1.5 * 2 + 3
        {{1, 2}, {-1, 1}, {4, 1}, Time{1, 1}},
        {{1, 3}, {0, 1}, {1, 1}, Time{0, 1}},                         // 1/3 s at scale 1
        {{1, 1}, {1, 1}, {2147483647, 1}, std::nullopt},
        {{1, 1}, {2, 30}, {44100, 44100}, Time{47040, 44100}},       // 1 s + two frames at 30 fps
        {{1, 1}, {-1, 30}, {-2147483000, 44100}, std::nullopt},      // a frame before the least value
    };
    for (const Case& c : cases) {
        Layer layer;
        layer.stretch = c.stretch;
        layer.offset = c.offset;
        EXPECT_EQ(LayerToCompTime(layer, c.layerTime), c.compTime) << c.layerTime.value << "/" << c.layerTime.scale;
        // The way back is checked here at stretch 1. With a stretch, rounding may lose the time:
        // 1/3 s became 0 at scale 1, and 0 cannot lead back to 1.
        if (c.compTime && c.stretch == Ratio{1, 1}) {
            EXPECT_EQ(CompToLayerTime(layer, *c.compTime), c.layerTime);
        }
    }
    Layer stretched;
    stretched.stretch = {2, 1};
    stretched.offset = {3, 1};
    // The offset comes off before the stretch is divided out: (6 s - 3 s) / 2 = 1.5 s, kept at the
    // scale 2 of the time passed in.
    EXPECT_EQ(CompToLayerTime(stretched, {12, 2}), (Time{3, 2}));
    stretched.duration = {5, 1};
    EXPECT_EQ(LayerCompDuration(stretched), (Time{10, 1}));
    // The layer's own in point is reported exactly, not rounded to its scale.
    Layer shifted;
    shifted.inPoint = {0, 1};
    shifted.offset = {1, 2};
    EXPECT_EQ(LayerCompInPoint(shifted), (Time{1, 2}));
    shifted.stretch = {1, 3};
    shifted.duration = {1, 1};
    // The duration changes scale to stay exact and comes out as 1/3, where the conversion of a
    // time in the table above rounds the same product to 0.
    EXPECT_EQ(LayerCompDuration(shifted), (Time{1, 3}));
}

TEST(Project, CompositionCarriesSoundWhenALayerDoes)
{
    Project project;
    Item comp;
    comp.id = 1;
    comp.content = Composition{};
    project.items.push_back(comp);
    // Looked up after the push, because the pointer leads into project.items and growing that
    // vector may move its elements.
    Item* item = project.FindItem(1);
    EXPECT_EQ(ItemFlags(project, *item), kItemFlagHasVideo);
    item->AsComposition()->layers.push_back(MakeLayer(LayerType::AudioVideo, true, false));
    EXPECT_EQ(ItemFlags(project, *item), kItemFlagHasVideo | kItemFlagHasAudio);
    EXPECT_EQ(item->Type(), ItemType::Composition);
    // The composition was appended, yet index 0 is a folder: a new Project already holds an item
    // of its own.
    EXPECT_EQ(project.items[0].Type(), ItemType::Folder);
    EXPECT_EQ(project.FindItem(7), nullptr);
}

}  // namespace
}  // namespace host
