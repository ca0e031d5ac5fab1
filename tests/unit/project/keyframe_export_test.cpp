/*
 * Checks the tab-separated keyframe text that After Effects uses on its clipboard, character by
 * character, since tabs and blank lines are part of the format. Projects are parsed from JSON,
 * then requests naming an item, a layer and a stream or effect parameter go through
 * FormatKeyframeData, or through ExportKeyframes into a file that is read back. Expected frames
 * come from moving layer time to composition time by stretch and offset and multiplying by the
 * frame rate. Failing requests must give a telling error and leave the output string as it was.
 * The number and rate formatters are also tested alone.
 */
#include "host/project/keyframe_export.h"

#include <gtest/gtest.h>

#include "host/project/project_file.h"
#include "tests/unit/project/keyframe_fixture.h"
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

// Each test gets its own freshly parsed project, so a test may edit project_ without affecting the
// others.
class KeyframeExport : public ::testing::Test {
protected:
    // Parsing is done here and not in a constructor because ASSERT_TRUE returns from the function,
    // which a constructor does not allow. When it fails, the test body is not run.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ParseProject(kProject, "/data/export.json", project_, error)) << error;
    }
    Project project_;
};

// The offset of 1 s adds 30 frames, so 0 s gives 30, 1/60 s gives 30.5 and 0.5 s gives 45. Frames
// between whole ones are kept, not rounded. The values have two components, and the missing z is
// written as 0.
TEST_F(KeyframeExport, TwoDimensionalPositionInCompositionFrames)
{
    const std::string expected =
        kHeader +
        "Transform\tPosition\n"
        "\tFrame\tX pixels\tY pixels\tZ pixels\t\n"
        "\t30\t100\t540\t0\t\n"
        "\t30.5\t960.25\t540\t0\t\n"
        "\t45\t0.333333\t-20\t0\t\n"
        "\n"
        "\n"
        "End of Keyframe Data\n";
    KeyframeExportRequest request{2, 0, LayerStreamRef{kStreamPosition}};
    std::string text;
    std::string error;
    ASSERT_TRUE(FormatKeyframeData(project_, request, text, error)) << error;
    EXPECT_EQ(text, expected);

    testing::TempFolder folder;
    // The braces make a span of one request over the local variable. The file has to hold the same
    // text as the string above.
    ASSERT_TRUE(ExportKeyframes(project_, {&request, 1}, folder / "keys.txt", error)) << error;
    EXPECT_EQ(testing::ReadText(folder / "keys.txt"), expected);
}

// With 30 fps, the key at 0.1 s shows at 2 * 0.1 + 0.5 = 0.7 s, frame 21, and the key at 1 s at
// 2.5 s, frame 75. The heading numbers count from one, so effect 0 is written as #1 and parameter
// 1 as #2. The heading takes neither the name "Bass" nor the "HOST " prefix.
TEST_F(KeyframeExport, EffectSliderThroughStretchAndOffset)
{
    // Layer time t shows at composition time 2t + 0.5 s; the slider is the layer's first effect,
    // its parameter 1 follows the layer input, and the heading of a value without units is empty.
    const std::string expected =
        kHeader +
        "Effects\tSlider Control #1\tSlider #2\n"
        "\tFrame\t\t\n"
        "\t15\t0\t\n"
        "\t21\t12.5\t\n"
        "\t75\t-3\t\n"
        "\n"
        "\n"
        "End of Keyframe Data\n";
    std::string text;
    std::string error;
    ASSERT_TRUE(FormatKeyframeData(project_, {2, 1, EffectParamRef{0, 1}}, text, error)) << error;
    EXPECT_EQ(text, expected);
}

// Differs from kHeader in the rate alone, which is not a whole number here.
const std::string kEveryKindHeader =
    "Adobe After Effects 8.0 Keyframe Data\n"
    "\n"
    "\tUnits Per Second\t29.97\n"
    "\tSource Width\t200\n"
    "\tSource Height\t100\n"
    "\tSource Pixel Aspect Ratio\t1\n"
    "\tComp Pixel Aspect Ratio\t1\n"
    "\n";

// Covers the column headings and the number of columns for each kind of value, first for one layer
// and then for two layers in one call.
TEST(KeyframeExportKinds, EveryKindOfValueOnTwoAndThreeDimensionalLayers)
{
    Project project;
    std::string error;
    ASSERT_TRUE(ParseProject(testing::kEveryKind, "/data/kinds.json", project, error)) << error;

    // All of the 2-D layer's streams in one copy: one block each, no "Layer" line.
    const std::vector<KeyframeExportRequest> flat = testing::EveryKindOfFlatLayer();
    std::string text;
    ASSERT_TRUE(FormatKeyframeData(project, flat, text, error)) << error;
    // A row with a blank frame field, as for Opacity, carries the value of a stream without
    // keyframes. The flat layer's missing z is 0 for position but 100 for scale, the value that
    // leaves size unchanged. Colors are written alpha first on a scale to 255, with fractions
    // kept, as in 127.5. Each block ends with a blank line, and one more comes before the closing
    // line.
    EXPECT_EQ(text, kEveryKindHeader +
                        "Transform\tPosition\n"
                        "\tFrame\tX pixels\tY pixels\tZ pixels\t\n"
                        "\t0\t100\t540\t0\t\n"
                        "\t2\t676.252\t1e-07\t0\t\n"
                        "\n"
                        "Transform\tScale\n"
                        "\tFrame\tX percent\tY percent\tZ percent\t\n"
                        "\t0\t100\t50\t100\t\n"
                        "\n"
                        "Transform\tOpacity\n"
                        "\tFrame\tpercent\t\n"
                        "\t\t75\t\n"
                        "\n"
                        "Transform\tRotation\n"
                        "\tFrame\tdegrees\t\n"
                        "\t1\t-45.5\t\n"
                        "\n"
                        "Effects\tSlider Control #1\tSlider #2\n"
                        "\tFrame\t\t\n"
                        "\t0\t0\t\n"
                        "\t3\t117.605\t\n"
                        "\n"
                        "Effects\tPoint Control #2\tPoint #2\n"
                        "\tFrame\tX pixels\tY pixels\t\n"
                        "\t1\t960\t540\t\n"
                        "\n"
                        "Effects\tColor Control #3\tColor #2\n"
                        "\tFrame\talpha \tred \tgreen \tblue \t\n"
                        "\t0\t255\t255\t127.5\t0\t\n"
                        "\n"
                        "Effects\tAngle Control #4\tAngle #2\n"
                        "\tFrame\tdegrees\t\n"
                        "\t2\t90\t\n"
                        "\n"
                        "\n"
                        "End of Keyframe Data\n");

    // Both layers: each layer's run of streams follows one "Layer" line; the 3-D layer's scale has
    // its own z, its rotation has no keyframes and its frames start ten in.
    const KeyframeExportRequest both[] = {
        {2, 0, LayerStreamRef{kStreamPosition}}, {2, 1, LayerStreamRef{kStreamPosition}},
        {2, 1, LayerStreamRef{kStreamScale}},    {2, 1, LayerStreamRef{kStreamRotation}},
        {2, 1, LayerStreamRef{kStreamOpacity}},
    };
    // Reuses text, which still holds the first result: the call has to replace the string, not
    // append to it.
    ASSERT_TRUE(FormatKeyframeData(project, both, text, error)) << error;
    // The header is written once for the whole copy, and the blocks follow the order of the
    // requests. The "Layer" line comes when the layer changes, so five requests give two such
    // lines, not five.
    EXPECT_EQ(text, kEveryKindHeader +
                        "Layer\n"
                        "Transform\tPosition\n"
                        "\tFrame\tX pixels\tY pixels\tZ pixels\t\n"
                        "\t0\t100\t540\t0\t\n"
                        "\t2\t676.252\t1e-07\t0\t\n"
                        "\n"
                        "Layer\n"
                        "Transform\tPosition\n"
                        "\tFrame\tX pixels\tY pixels\tZ pixels\t\n"
                        "\t10\t10\t20\t30\t\n"
                        "\n"
                        "Transform\tScale\n"
                        "\tFrame\tX percent\tY percent\tZ percent\t\n"
                        "\t10\t50\t60\t70\t\n"
                        "\n"
                        "Transform\tRotation\n"
                        "\tFrame\tdegrees\t\n"
                        "\t\t0\t\n"
                        "\n"
                        "Transform\tOpacity\n"
                        "\tFrame\tpercent\t\n"
                        "\t11\t100\t\n"
                        "\n"
                        "\n"
                        "End of Keyframe Data\n");
}

// Checks that each layer's own offset and stretch apply to its keys when one file holds both, and
// then that requests which cannot share a header are refused.
TEST_F(KeyframeExport, ACopyFromSeveralLayersGivesEachItsLayerBlock)
{
    // Rotation keyframes on both layers: the second layer is stretched and shifted.
    Composition& comp = *project_.FindItem(2)->AsComposition();
    // The JSON gives the second layer no streams, yet its rotation stream has to exist after
    // parsing, because the pointers from FindStream are used here unchecked. Only the first of the
    // four components reaches the output, as rotation has one column.
    comp.layers[0].FindStream(kStreamRotation)->keyframes = {{Time{0, 1}, {90, 0, 0, 0}}};
    comp.layers[1].FindStream(kStreamRotation)->keyframes = {{Time{1, 1}, {-45, 0, 0, 0}},
                                                             {Time{2, 1}, {45, 0, 0, 0}}};
    // On the first layer, 0 s plus the offset of 1 s is frame 30. On the second, 1 s becomes 2 * 1
    // + 0.5 = 2.5 s, frame 75, and 2 s becomes 4.5 s, frame 135.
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
        "\n"
        "End of Keyframe Data\n";
    const KeyframeExportRequest requests[] = {{2, 0, LayerStreamRef{kStreamRotation}},
                                              {2, 1, LayerStreamRef{kStreamRotation}}};
    testing::TempFolder folder;
    std::string error;
    ASSERT_TRUE(ExportKeyframes(project_, requests, folder / "keys.txt", error)) << error;
    EXPECT_EQ(testing::ReadText(folder / "keys.txt"), expected);

    // All requests belong to one composition.
    std::string text = "unchanged";
    // Item 1 is the solid, not a composition, but the error expected is about mixing items, unlike
    // the one a lone request for item 1 gets.
    const KeyframeExportRequest mixed[] = {{2, 0, LayerStreamRef{kStreamRotation}}, {1, 0, LayerStreamRef{3}}};
    EXPECT_FALSE(FormatKeyframeData(project_, mixed, text, error));
    EXPECT_NE(error.find("one composition"), std::string::npos) << error;
    // An empty list is refused too, rather than giving a header with no blocks. The check below
    // covers both failed calls, as text is not reset between them.
    EXPECT_FALSE(FormatKeyframeData(project_, std::span<const KeyframeExportRequest>(), text, error));
    EXPECT_EQ(text, "unchanged");
}

// Each refusal has to name what was wrong, down to the item, layer or parameter, and must not
// leave partial output.
TEST_F(KeyframeExport, RefusesWhatItCannotWrite)
{
    struct Case {
        KeyframeExportRequest request;
        const char* expected;
    };
    // The cases go one step deeper each time: item, kind of item, layer, stream, effect parameter,
    // and finally a stream that exists but has no numeric value. Layer 1 has no name in the JSON,
    // so its error shows the name of its source, 'Solid'.
    const Case cases[] = {
        {{9, 0, LayerStreamRef{1}}, "there is no item 9"},
        {{1, 0, LayerStreamRef{1}}, "item 1 ('Solid') is not a composition"},
        {{2, 5, LayerStreamRef{1}}, "composition 'Comp' has no layer 5 (it has 2)"},
        {{2, 0, LayerStreamRef{kStreamAudioLevels}}, "composition 'Comp', layer 0 ('Dot') has no stream 5"},
        {{2, 1, EffectParamRef{0, 4}}, "layer 1 ('Solid') has no parameter 4 of effect 0"},
        {{2, 0, LayerStreamRef{kStreamMarker}}, "'Marker' holds no numbers"},
    };
    for (const Case& c : cases) {
        // Both strings are new for each case, so a message left by an earlier case cannot satisfy
        // the search, and any write to text shows up.
        std::string text = "unchanged";
        std::string error;
        EXPECT_FALSE(FormatKeyframeData(project_, c.request, text, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(text, "unchanged");
    }
}

// Values and frame rates are rounded by different rules, so each formatter has its own checks.
TEST(KeyframeNumbers, SixSignificantDigitsAndRatesToThreeDecimals)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The limit counts significant digits, not decimals: 117.6049 keeps three decimals, 86.08012
    // keeps four. Very small and very large values switch to exponent form, as printf's %g does,
    // but negative zero loses its sign, which %g would print.
    const Case numbers[] = {
        {960.0, "960"},          {676.252258, "676.252"}, {117.6049, "117.605"}, {2.0 / 3.0, "0.666667"},
        {-12.5, "-12.5"},        {1e-7, "1e-07"},         {-0.0, "0"},           {1234567.0, "1.23457e+06"},
        {86.08012, "86.0801"},
    };
    for (const Case& c : numbers) {
        EXPECT_EQ(FormatKeyframeNumber(c.value), c.expected) << c.value;
    }
    // Rates are fractions: 30000/1001 is 29.97003, which rounds to 29.970 and drops the trailing
    // zero, while 24000/1001 is 23.97602 and needs all three decimals. A whole rate such as 25/1
    // has no decimal point.
    EXPECT_EQ(FormatKeyframeRate({30000, 1001}), "29.97");
    EXPECT_EQ(FormatKeyframeRate({60000, 1001}), "59.94");
    EXPECT_EQ(FormatKeyframeRate({24000, 1001}), "23.976");
    EXPECT_EQ(FormatKeyframeRate({25, 1}), "25");
}

}  // namespace
}  // namespace host
