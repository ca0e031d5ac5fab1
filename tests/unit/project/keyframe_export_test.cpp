/*
 * Checks the keyframe text made from a small parsed project, both as a string from
 * FormatKeyframeData and as a file from ExportKeyframes. Expected texts are written out in full,
 * so tabs, column titles and number forms all count. Keyframe times pass from layer time through
 * stretch and offset to composition frames, and most of the arithmetic lies there. Requests that
 * cannot be written must return false with a telling message and leave the caller's text alone.
 */
#include "host/project/keyframe_export.h"

#include <gtest/gtest.h>

#include "host/project/project_file.h"
#include "tests/unit/project/temp_folder.h"

namespace host {
namespace {

// A 30 fps composition (item 2) with a 200 x 100 solid shifted by one second (layer 0) and the
// same solid at half speed from 0.5 s with a slider named "Bass" (layer 1).
const char* kProject = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    {"id": 1, "type": "footage", "name": "Solid", "width": 200, "height": 100, "color": [1, 1, 1]},
    {"id": 2, "type": "composition", "name": "Comp", "width": 1920, "height": 1080, "frameRate": 30,
     "duration": 10, "layers": [
      {"name": "Dot", "source": 1, "offset": 1, "streams": [
        {"id": 1, "keyframes": [{"time": 0, "value": [100, 540]},
                                {"time": {"value": 1, "scale": 60}, "value": [960.25, 540]},
                                {"time": 0.5, "value": [0.333333333, -20]}]},
        {"id": 3, "value": 10}]},
      {"source": 1, "offset": 0.5, "stretch": 2, "effects": [
        {"effect": "HOST Slider Control", "name": "Bass", "params": [
          {"index": 1, "keyframes": [{"time": 0, "value": 0}, {"time": 0.1, "value": 12.5},
                                     {"time": 1, "value": -3}]}]}]}]}]})";

// The lines before the stream blocks, for this composition and a layer of the 200 x 100 solid.
const std::string kHeader =
    "Adobe After Effects 8.0 Keyframe Data\n"
    "\n"
    "\tUnits Per Second\t30\n"
    "\tSource Width\t200\n"
    "\tSource Height\t100\n"
    "\tSource Pixel Aspect Ratio\t1\n"
    "\tComp Pixel Aspect Ratio\t1\n"
    "\n";

// The project is parsed anew for each test, so a test may edit layers and keyframes without
// affecting the others.
class KeyframeExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ParseProject(kProject, "/data/export.json", project_, error)) << error;
    }
    Project project_;
};

TEST_F(KeyframeExport, TwoDimensionalPositionInCompositionFrames)
{
    // Frames are (layer time + offset of 1 s) x 30: 0 s gives 30, 1/60 s gives 30.5 and 0.5 s
    // gives 45. Fractions of a frame are kept. The project stores two values per key, and the
    // missing Z is written as 0.
    const std::string expected =
        kHeader +
        "Transform\tPosition\n"
        "\tFrame\tX pixels\tY pixels\tZ pixels\t\n"
        "\t30\t100\t540\t0\t\n"
        "\t30.5\t960.25\t540\t0\t\n"
        "\t45\t0.333333\t-20\t0\t\n"
        "\n"
        "End of Keyframe Data\n";
    KeyframeExportRequest request{2, 0, LayerStreamRef{kStreamPosition}};
    std::string text;
    std::string error;
    ASSERT_TRUE(FormatKeyframeData(project_, request, text, error)) << error;
    EXPECT_EQ(text, expected);

    testing::TempFolder folder;
    // The single request is passed as a span of one, and the file must hold the same text as the
    // string.
    ASSERT_TRUE(ExportKeyframes(project_, {&request, 1}, folder / "keys.txt", error)) << error;
    EXPECT_EQ(testing::ReadText(folder / "keys.txt"), expected);
}

TEST_F(KeyframeExport, EffectSliderThroughStretchAndOffset)
{
    // Layer time t shows at composition time 2t + 0.5 s.
    const std::string expected =
        kHeader +
        "Bass\tSlider\n"
        "\tFrame\tSlider\t\n"
        "\t15\t0\t\n"
        "\t21\t12.5\t\n"
        "\t75\t-3\t\n"
        "\n"
        "End of Keyframe Data\n";
    std::string text;
    std::string error;
    // Effect 0, parameter 1 on the stretched layer: the key at 0.1 s falls at 2 x 0.1 + 0.5 = 0.7
    // s, frame 21, and the one at 1 s falls at 2.5 s, frame 75.
    ASSERT_TRUE(FormatKeyframeData(project_, {2, 1, EffectParamRef{0, 1}}, text, error)) << error;
    EXPECT_EQ(text, expected);
}

TEST_F(KeyframeExport, ACopyFromSeveralLayersGivesEachItsLayerBlock)
{
    // Rotation keyframes on both layers: the second layer is stretched and shifted.
    Composition& comp = *project_.FindItem(2)->AsComposition();
    // Time is a value over a scale, so {2, 1} is two seconds. Of the four numbers in a key,
    // rotation writes only the first.
    comp.layers[0].FindStream(kStreamRotation)->keyframes = {{Time{0, 1}, {90, 0, 0, 0}}};
    comp.layers[1].FindStream(kStreamRotation)->keyframes = {{Time{1, 1}, {-45, 0, 0, 0}},
                                                             {Time{2, 1}, {45, 0, 0, 0}}};
    // With two requests each block begins with a "Layer" line, which the single exports above do
    // not have. The second layer's keys at 1 s and 2 s land at 2.5 s and 4.5 s, frames 75 and 135.
    const std::string expected =
        kHeader +
        "Layer\n"
        "Transform\tRotation\n"
        "\tFrame\tdegrees\t\n"
        "\t30\t90\t\n"
        "\n"
        "Layer\n"
        "Transform\tRotation\n"
        "\tFrame\tdegrees\t\n"
        "\t75\t-45\t\n"
        "\t135\t45\t\n"
        "\n"
        "End of Keyframe Data\n";
    const KeyframeExportRequest requests[] = {{2, 0, LayerStreamRef{kStreamRotation}},
                                              {2, 1, LayerStreamRef{kStreamRotation}}};
    testing::TempFolder folder;
    std::string error;
    ASSERT_TRUE(ExportKeyframes(project_, requests, folder / "keys.txt", error)) << error;
    EXPECT_EQ(testing::ReadText(folder / "keys.txt"), expected);

    // Every layer of the copy must have keyframes, and all belong to one composition.
    comp.layers[1].FindStream(kStreamRotation)->keyframes.clear();
    // A marker value: the check at the end covers all three refusals, none of which may touch the
    // text.
    std::string text = "unchanged";
    EXPECT_FALSE(FormatKeyframeData(project_, requests, text, error));
    EXPECT_NE(error.find("layer 1 ('Solid'), 'Rotation' has no keyframes"), std::string::npos) << error;
    // The second request names another item, and this is refused for mixing compositions.
    const KeyframeExportRequest mixed[] = {{2, 0, LayerStreamRef{kStreamRotation}}, {1, 0, LayerStreamRef{3}}};
    EXPECT_FALSE(FormatKeyframeData(project_, mixed, text, error));
    EXPECT_NE(error.find("one composition"), std::string::npos) << error;
    // An empty copy is an error, not a file with only a header.
    EXPECT_FALSE(FormatKeyframeData(project_, std::span<const KeyframeExportRequest>(), text, error));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(KeyframeExport, RefusesWhatItCannotWrite)
{
    struct Case {
        KeyframeExportRequest request;
        const char* expected;
    };
    // The cases go inwards from a missing item to the layer and its streams, and end with streams
    // that exist but have nothing to write. The second layer has no name of its own, so messages
    // call it by its source, 'Solid'.
    const Case cases[] = {
        {{9, 0, LayerStreamRef{1}}, "there is no item 9"},
        {{1, 0, LayerStreamRef{1}}, "item 1 ('Solid') is not a composition"},
        {{2, 5, LayerStreamRef{1}}, "composition 'Comp' has no layer 5 (it has 2)"},
        {{2, 0, LayerStreamRef{kStreamAudioLevels}}, "composition 'Comp', layer 0 ('Dot') has no stream 5"},
        {{2, 1, EffectParamRef{0, 4}}, "layer 1 ('Solid') has no parameter 4 of effect 0"},
        {{2, 0, LayerStreamRef{kStreamRotation}}, "layer 0 ('Dot'), 'Rotation' has no keyframes"},
        {{2, 0, LayerStreamRef{kStreamMarker}}, "'Marker' holds no numbers"},
    };
    for (const Case& c : cases) {
        std::string text = "unchanged";
        std::string error;
        EXPECT_FALSE(FormatKeyframeData(project_, c.request, text, error));
        // Only part of the message is compared, so the wording around it may differ.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(KeyframeNumbers, SixDecimalsAtMost)
{
    EXPECT_EQ(FormatKeyframeNumber(960.0), "960");
    // Rounds to zero at six decimals, and the minus sign must go as well, so "-0" is never
    // written.
    EXPECT_EQ(FormatKeyframeNumber(-0.0000001), "0");
    EXPECT_EQ(FormatKeyframeNumber(2.0 / 3.0), "0.666667");
    EXPECT_EQ(FormatKeyframeNumber(-12.5), "-12.5");
    // Six decimals would give 29.970030; the trailing zero is dropped.
    EXPECT_EQ(FormatKeyframeNumber(29.97002997002997), "29.97003");
    // Large numbers are written out in digits, without an exponent.
    EXPECT_EQ(FormatKeyframeNumber(1e15), "1000000000000000");
}

}  // namespace
}  // namespace host
