/*
 * Checks that keyframe text copied from a layer is parsed into blocks and pasted back onto
 * streams. ParseKeyframeText turns the text into a KeyframeText; then PasteKeyframes puts one
 * chosen block onto one stream, or PasteKeyframeText finds a block for each target by its stream
 * line. The text comes from FormatKeyframeData or is spelt out by hand. Each fixture test starts
 * from a newly loaded project and changes it in place, so values needed later are copied first.
 * Refusals are checked by their message, which names the file and, where there is one, the line.
 */
#include "host/project/keyframe_import.h"

#include <gtest/gtest.h>

#include "host/project/keyframe_export.h"
#include "host/project/project_file.h"
#include "tests/unit/project/keyframe_fixture.h"

namespace host {
namespace {

class KeyframeImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests do not go on to
        // dereference items of a project that did not load.
        ASSERT_TRUE(ParseProject(testing::kEveryKind, "/data/kinds.json", project_, error)) << error;
    }
    // Item 2 is the fixture's composition: index 0 is the 2-D layer, index 1 the 3-D one. The
    // reference points into project_, so writing through it edits the project under test.
    Layer& LayerAt(size_t index) { return project_.FindItem(2)->AsComposition()->layers[index]; }
    Project project_;
};

// Every stream of the 2-D layer, exported, cleared and pasted back, holds what it held; so does the
// 3-D layer's scale pasted from a copy of both layers.
TEST_F(KeyframeImport, WhatTheExportWritesReadsBackToTheSameKeyframes)
{
    const std::vector<KeyframeExportRequest> requests = testing::EveryKindOfFlatLayer();
    std::string text;
    std::string error;
    ASSERT_TRUE(FormatKeyframeData(project_, requests, text, error)) << error;
    // Copied before the loop below empties the streams, since this is where the expected values
    // come from afterwards.
    const Layer before = LayerAt(0);

    KeyframeText parsed;
    ASSERT_TRUE(ParseKeyframeText(text, "copy.txt", parsed, error)) << error;
    // Blocks come out in the order of the requests, which lets the loop pair block i with request
    // i.
    ASSERT_EQ(parsed.blocks.size(), requests.size());
    EXPECT_EQ(parsed.layerCount, 1u);
    for (size_t i = 0; i < requests.size(); ++i) {
        Stream& stream = *FindStream(LayerAt(0), requests[i].stream);
        // Resets the whole stream, not just its keyframes. Opacity has no keyframes, so its static
        // 75 has to come back out of the text as well.
        stream = Stream{};
        ASSERT_TRUE(PasteKeyframes(project_, 2, 0, requests[i].stream, parsed, parsed.blocks[i], error)) << error;
    }
    // The values the text rounds to six digits come back rounded; everything else exactly.
    Layer expected = before;
    // Rounding is to six significant digits, not decimals: 676.252258 becomes 676.252 and 117.6049
    // becomes 117.605, while 0.0000001 has a single digit and stays 1e-7.
    expected.FindStream(kStreamPosition)->keyframes[1].value = {676.252, 1e-7, 0, 0};
    expected.effects[0].params[1].keyframes[1].value = {117.605, 0, 0, 0};
    const Layer& after = LayerAt(0);
    for (const KeyframeExportRequest& request : requests) {
        const Stream& want = *FindStream(expected, request.stream);
        const Stream& got = *FindStream(after, request.stream);
        ASSERT_EQ(got.keyframes.size(), want.keyframes.size());
        for (size_t k = 0; k < want.keyframes.size(); ++k) {
            // Compares moments, not value and scale pairs. The text holds frame numbers, so a
            // pasted key gets a scale of its own, which need not be the one the fixture wrote.
            EXPECT_TRUE(SameInstant(got.keyframes[k].time, want.keyframes[k].time)) << k;
            EXPECT_EQ(got.keyframes[k].value, want.keyframes[k].value) << k;
        }
        // The static value matters only while a stream has no keyframes, which here is the case
        // for opacity.
        if (want.keyframes.empty()) {
            EXPECT_EQ(got.value, want.value);
        }
    }
    std::string again;
    ASSERT_TRUE(FormatKeyframeData(project_, requests, again, error)) << error;
    // Rounding has to settle after one pass: 676.252 prints as 676.252 again, so a second export
    // matches the first byte for byte.
    EXPECT_EQ(again, text);

    // A copy of two layers: "Layer" lines number the copy's layers; the 3-D layer starts ten frames
    // in, and its pasted scale lands at its own time 0.
    const KeyframeExportRequest both[] = {{2, 0, LayerStreamRef{kStreamPosition}},
                                          {2, 1, LayerStreamRef{kStreamScale}}};
    ASSERT_TRUE(FormatKeyframeData(project_, both, text, error)) << error;
    ASSERT_TRUE(ParseKeyframeText(text, "copy.txt", parsed, error)) << error;
    ASSERT_EQ(parsed.blocks.size(), 2u);
    EXPECT_EQ(parsed.layerCount, 2u);
    // The layer number of a block counts the layers of the copy from 0; it is not an index into
    // the project.
    EXPECT_EQ(parsed.blocks[1].layer, 1u);
    // Emptied first, so that the single key counted after the paste must have come from the text.
    LayerAt(1).FindStream(kStreamScale)->keyframes.clear();
    ASSERT_TRUE(PasteKeyframes(project_, 2, 1, both[1].stream, parsed, parsed.blocks[1], error)) << error;
    ASSERT_EQ(LayerAt(1).FindStream(kStreamScale)->keyframes.size(), 1u);
    // The layer starts at 10010/30000 s, and that is where its time 0 stands in the copy. Pasting
    // takes the offset off again, which leaves 0 at the scale 30000.
    EXPECT_EQ(LayerAt(1).FindStream(kStreamScale)->keyframes[0].time, (Time{0, 30000}));
    EXPECT_EQ(LayerAt(1).FindStream(kStreamScale)->keyframes[0].value, (StreamValue{50, 60, 70, 0}));
}

// The forms tools, editors and older hosts write: a byte order mark, "\r\n" and "\r" line ends,
// rows without their closing
// tab, a stream line of one field, a static row, blocks of one layer without "Layer", an expression
// block, a column row with fewer headings than numbers.
TEST_F(KeyframeImport, ReadsTheFormsOtherWritersUse)
{
    const std::string text =
        "\xEF\xBB\xBF"
        "Adobe After Effects 6.0 Keyframe Data\r\n"
        "\r\n"
        "\tUnits Per Second\t25\t\r\n"
        "\tSource Width\t100\r\n"
        "\tSource Pixel Aspect Ratio\t1.0\r\n"
        "\r\n"
        "Position\r\n"
        "\tFrame\tX pixels\tY pixels\tZ pixels\r\n"
        "\t1\t631.721\t60.102\t0\r\n"
        "\t2.5\t631.638\t67.4154\t0\r\n"
        "\r\n"
        "Transform\tRotation\r\n"
        "Expression Data\r\n"
        "time * 10;\r\n"
        "End of Expression Data\r\n"
        "\r"
        "Transform\tOrientation\r"
        "\tFrame\tX degrees\t\r"
        "\t\t353.258\t68.5708\t352.791\t\r"
        "\r\r\r"
        "End of Keyframe Data\r\n";
    KeyframeText parsed;
    std::string error;
    ASSERT_TRUE(ParseKeyframeText(text, "mocha.txt", parsed, error)) << error;
    ASSERT_EQ(parsed.blocks.size(), 3u);
    EXPECT_EQ(parsed.unitsPerSecond, "25");
    EXPECT_EQ(parsed.blocks[0].streamLine, "Position");
    // Lines count from 1, blank ones included, and a "\r\n" pair is one line end. The header, its
    // three fields and two blank lines take up six, so the first stream line is the seventh.
    EXPECT_EQ(parsed.blocks[0].line, 7);
    ASSERT_EQ(parsed.blocks[0].rows.size(), 2u);
    EXPECT_EQ(parsed.blocks[0].rows[1].frame, 2.5);
    // The parser keeps all three numbers although a 2-D position takes two; dropping z is left to
    // the paste, which knows the stream.
    EXPECT_EQ(parsed.blocks[0].rows[1].numbers, (std::vector<double>{631.638, 67.4154, 0}));
    EXPECT_TRUE(parsed.blocks[1].expression);
    // The column row names one heading while the row below carries three numbers. The numbers are
    // read by themselves, so their count is not bound to the headings.
    EXPECT_EQ(parsed.blocks[2].headings, (std::vector<std::string>{"X degrees"}));
    ASSERT_EQ(parsed.blocks[2].rows.size(), 1u);
    // An empty first cell means the row has no frame: it gives a static value, and the optional
    // stays unset.
    EXPECT_FALSE(parsed.blocks[2].rows[0].frame);
    EXPECT_EQ(parsed.blocks[2].rows[0].line, 19);

    // Pasted at 25 fps onto the 29.97 fps composition's 2-D position: frame 2.5 is 0.1 s exactly;
    // x and y are taken, z is dropped.
    Stream& position = *LayerAt(0).FindStream(kStreamPosition);
    // The fixture already has two position keys. Left in place, they could be mistaken for the two
    // pasted ones in the count below.
    position.keyframes.clear();
    ASSERT_TRUE(PasteKeyframes(project_, 2, 0, LayerStreamRef{kStreamPosition}, parsed, parsed.blocks[0], error))
        << error;
    ASSERT_EQ(position.keyframes.size(), 2u);
    EXPECT_EQ(position.keyframes[0].time, (Time{1, 25}));
    EXPECT_EQ(position.keyframes[1].time, (Time{1, 10}));
    EXPECT_EQ(position.keyframes[1].value, (StreamValue{631.638, 67.4154, 0, 0}));

    // An expression block passes the parser, so the blocks after it can still be read; the refusal
    // comes when it is pasted. The message quotes the stream line with its real tab.
    EXPECT_FALSE(PasteKeyframes(project_, 2, 0, LayerStreamRef{kStreamRotation}, parsed, parsed.blocks[1], error));
    EXPECT_EQ(error, "mocha.txt:12: the block of \"Transform\tRotation\" holds an expression, not keyframes");
}

// A copy of several blocks gives each stream the block of its own stream line; one that has none
// leaves the project as it was.
TEST_F(KeyframeImport, ACopyGoesOntoTheStreamsOfItsBlocks)
{
    // The second reference is effect 3, parameter 1, the angle control. Both streams turn by
    // degrees, so the stream line has to tell their blocks apart.
    const KeyframeExportRequest copied[] = {{2, 0, LayerStreamRef{kStreamRotation}}, {2, 0, EffectParamRef{3, 1}}};
    std::string text;
    std::string error;
    ASSERT_TRUE(FormatKeyframeData(project_, copied, text, error)) << error;
    KeyframeText parsed;
    ASSERT_TRUE(ParseKeyframeText(text, "copy.txt", parsed, error)) << error;

    // Pasted onto the 3-D layer ten frames later: its rotation takes the rotation's block.
    const KeyframeExportRequest onto[] = {{2, 1, LayerStreamRef{kStreamRotation}}};
    // One target for a copy of two blocks: the angle control's block finds no target here and does
    // not stop the paste.
    ASSERT_TRUE(PasteKeyframeText(project_, parsed, onto, error)) << error;
    ASSERT_EQ(LayerAt(1).FindStream(kStreamRotation)->keyframes.size(), 1u);
    // The copied key stands at 1001/30000 s in the composition. This layer starts at 10010/30000
    // s, so its own time is 1001 - 10010 = -9009, and a key before the layer's start is kept.
    EXPECT_TRUE(SameInstant(LayerAt(1).FindStream(kStreamRotation)->keyframes[0].time, Time{-9009, 30000}));
    EXPECT_EQ(LayerAt(1).FindStream(kStreamRotation)->keyframes[0].value[0], -45.5);

    const Project before = project_;
    // The rotation has a block in the copy and the scale has none, so the call as a whole is
    // refused and the message names the scale.
    const KeyframeExportRequest missing[] = {{2, 0, LayerStreamRef{kStreamRotation}}, {2, 0, LayerStreamRef{kStreamScale}}};
    EXPECT_FALSE(PasteKeyframeText(project_, parsed, missing, error));
    EXPECT_EQ(error, "copy.txt: the copy has no block \"Transform\\tScale\" to paste onto layer 0");
    EXPECT_EQ(project_, before);
}

TEST(KeyframeTextErrors, NameTheLineAndWhatWasExpected)
{
    const std::string header =
        "Adobe After Effects 8.0 Keyframe Data\n\n\tUnits Per Second\t30\n\n";
    struct Case {
        std::string text;
        const char* error;
    };
    // Columns are counted after the leading tab, with the frame as column 1 and the first value as
    // column 2. Where the text simply stops, the error names the line after its last line end:
    // three lines appended to the header end at 7, and the report says 8.
    const Case cases[] = {
        {"", "k.txt:1: the text is empty"},
        {"Keyframes\n", "k.txt:1: expected \"Adobe After Effects <version> Keyframe Data\", found \"Keyframes\""},
        {"Adobe After Effects 8.0 Keyframe Data\n\tSource Width\t100\nTransform\tPosition\n",
         "k.txt:3: the header gives no \"Units Per Second\""},
        {"Adobe After Effects 8.0 Keyframe Data\n\tUnits Per Second\t-3\n",
         "k.txt:2: \"Units Per Second\" must be a positive number, not \"-3\""},
        {"Adobe After Effects 8.0 Keyframe Data\n\tUnits Per Second\n", "k.txt:2: expected a header line"},
        {header + "Transform\tOpacity\n\tFrame\tpercent\t\n\t0\t50\t\n",
         "k.txt:8: the text ends before \"End of Keyframe Data\""},
        {header + "Transform\tOpacity\n\t0\t50\t\n", "k.txt:6: expected the column row"},
        {header + "Transform\tOpacity\n\tFrame\tpercent\t\n\t0\tfifty\t\n",
         "k.txt:7: expected a number in column 2, found \"fifty\""},
        {header + "Transform\tOpacity\n\tFrame\tpercent\t\n\tone\t50\t\n", "k.txt:7: expected a frame number"},
        {header + "Transform\tOpacity\n\tFrame\tpercent\t\n\t3\t\n", "k.txt:7: the row holds no value"},
        {header + "\tFrame\tpercent\t\n", "k.txt:5: expected a stream line"},
        {header + "Transform\tRotation\nExpression Data\ntime\n", "k.txt:8: the expression of line 5 has no"},
    };
    for (const Case& c : cases) {
        KeyframeText parsed;
        std::string error;
        EXPECT_FALSE(ParseKeyframeText(c.text, "k.txt", parsed, error)) << c.text;
        // Finding the expected text at position 0 is a prefix check, so a case may leave out the
        // rest of a long message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST_F(KeyframeImport, PastingRefusesWhatTheStreamCannotTakeAndLeavesItAlone)
{
    const std::string header = "Adobe After Effects 8.0 Keyframe Data\n\n\tUnits Per Second\t29.97\n\n";
    struct Case {
        std::string body;
        StreamAddress stream;
        const char* error;
    };
    const Case cases[] = {
        {"Transform\tOpacity\n\tFrame\tpercent\t\n\t0\t50\t\n\t1\t150\t\n", LayerStreamRef{kStreamOpacity},
         "k.txt:8: 150 lies outside the range of 'Opacity'"},
        {"Transform\tScale\n\tFrame\tpercent\t\n\t0\t50\t\n", LayerStreamRef{kStreamScale},
         "k.txt:7: 'Scale' takes 2 numbers a row, the row has 1"},
        {"Effects\tColor Control #3\tColor #2\n\tFrame\talpha \tred \tgreen \tblue \t\n\t0\t255\t300\t0\t0\t\n",
         EffectParamRef{2, 1}, "k.txt:7: 300 lies outside the range of 'Color'"},
        {"Transform\tOpacity\n\tFrame\tpercent\t\n", LayerStreamRef{kStreamOpacity},
         "k.txt:5: the block of \"Transform\tOpacity\" holds no rows"},
        {"Transform\tOpacity\n\tFrame\tpercent\t\n\t1e12\t50\t\n", LayerStreamRef{kStreamOpacity},
         "k.txt:7: frame 1e+12 lies beyond the times the host can hold"},
    };
    for (const Case& c : cases) {
        KeyframeText parsed;
        std::string error;
        // The closing line is added here, so each text parses and the refusal can come only from
        // the paste.
        ASSERT_TRUE(ParseKeyframeText(header + c.body + "\nEnd of Keyframe Data\n", "k.txt", parsed, error)) << error;
        // A copy, not a reference: it has to keep the old contents while the paste works on the
        // stream itself.
        const Stream before = *FindStream(LayerAt(0), c.stream);
        EXPECT_FALSE(PasteKeyframes(project_, 2, 0, c.stream, parsed, parsed.blocks[0], error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(*FindStream(LayerAt(0), c.stream), before);
    }
}

}  // namespace
}  // namespace host
