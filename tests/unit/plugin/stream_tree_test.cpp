// The stream tree and its window: the entries built from the project, the targets and the label a
// selection gives, the comparison that detects project changes, the window's layout, and every
// failing host call of building and picking.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/plugin/stream_fixture.h"

namespace plugin_test {
namespace {

using host::adm::TreeEntryState;

// Position of "Ctrl" in the composition's layers. The tree lists the layers in the same order, so
// the same index picks the layer to rename and the top-level entry that must show the new name.
constexpr size_t kCtrlIndex = 1;

// What one tree entry must look like. The check goes one level deep: the children are compared by
// text alone, so their own ids and children need a further ExpectRows call on that level.
struct Row {
    std::string text;
    // The packed address kept in the entry's id. Layers, "Properties", effects and parameter
    // groups address no stream and carry 0.
    StreamRef ref;
    std::vector<std::string> children;  // the texts of the entries below it
};

// Reduces entries to their texts in display order, so that a mismatch prints as a readable list
// and order counts in the comparison.
std::vector<std::string> Texts(const std::vector<TreeEntryState>& entries)
{
    std::vector<std::string> texts;
    for (const TreeEntryState& e : entries) {
        texts.push_back(e.text);
    }
    return texts;
}

// Compares one level of the tree with the expected rows, entry by entry and in order. A wrong
// number of entries ends this function before the loop can index past the shorter list, but the
// calling test goes on, since a fatal assertion returns from its own function only.
void ExpectRows(const std::vector<TreeEntryState>& entries, const std::vector<Row>& rows)
{
    ASSERT_EQ(Texts(entries).size(), rows.size()) << testing::PrintToString(Texts(entries));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(entries[i].text, rows[i].text);
        EXPECT_EQ(static_cast<StreamRef>(entries[i].id), rows[i].ref) << rows[i].text;
        EXPECT_EQ(Texts(entries[i].children), rows[i].children) << rows[i].text;
        // A freshly built tree starts with its entries collapsed, so the rows hold for trees in
        // which nothing has been opened yet.
        EXPECT_FALSE(entries[i].expanded) << rows[i].text;
    }
}

class StreamTreeTest : public StreamTest {
protected:
    // Takes a snapshot of the selection window and returns the entries of the item whose reference
    // matches. The result is a copy: it does not follow later clicks or rebuilds, so a test asks
    // again after each change.
    std::vector<TreeEntryState> TopEntries(ADMItemRef tree) const
    {
        const host::adm::DialogState state = Describe(gData->streams.selectionWindow);
        for (const host::adm::ItemState& item : state.items) {
            if (item.ref == tree) {
                return item.tree;
            }
        }
        ADD_FAILURE() << "no tree";
        return {};
    }

    // Finds a direct child by its exact text. The reference points into the parent entry, so the
    // list from TopEntries must be kept in a variable when the child is used beyond the same
    // expression.
    static const TreeEntryState& Child(const TreeEntryState& entry, const std::string& text)
    {
        for (const TreeEntryState& c : entry.children) {
            if (c.text == text) {
                return c;
            }
        }
        // Static, so that the reference returned after a failed search stays valid. The caller
        // then works on an empty entry, and the recorded failure names the text that was not
        // found.
        static const TreeEntryState none;
        ADD_FAILURE() << "no entry " << text << " under " << entry.text;
        return none;
    }

    // Writes the name straight into the project, so the tree already built keeps the old text
    // until something rebuilds it. LayerAt takes no lock of its own, which is why it is taken
    // here.
    void Rename(size_t layer, const std::string& name)
    {
        auto lock = host_->Lock();
        LayerAt(layer).name = name;
    }
};

TEST(StreamRefTest, PacksAndUnpacksTheThreeFields)
{
    // The parameter takes bits 0 to 15, the layer bits 16 to 23 and the stream or effect index
    // bits 24 to 31. Here 255, 2 and 1 give 0x010200FF.
    EXPECT_EQ(PackStreamRef(255, 2, 1), 255u | (2u << 16) | (1u << 24));
    // The parameter field tells the two kinds apart: 255 stands for a layer stream of several
    // dimensions and 0 for one with a single value, as in the last of these checks, while 3 is an
    // effect's parameter.
    EXPECT_TRUE(IsLayerStreamRef(PackStreamRef(255, 2, 1)));
    EXPECT_EQ(PackStreamRef(3, 0, 1), 3u | (1u << 24));
    EXPECT_FALSE(IsLayerStreamRef(PackStreamRef(3, 0, 1)));
    EXPECT_TRUE(IsLayerStreamRef(PackStreamRef(0, 4, 3)));
    // Only the low bits of each field are kept.
    const StreamRef wide = PackStreamRef(0x12345, 0x1FF, 0x2AB);
    // Each field is masked before it is shifted, or its excess bits would spill into the next one:
    // 0x12345 keeps 0x2345, 0x1FF keeps 0xFF and 0x2AB keeps 0xAB.
    EXPECT_EQ(wide, 0x2345u | (0xFFu << 16) | (0xABu << 24));
    uint16_t param = 0;
    uint8_t layer = 0;
    uint8_t stream = 0;
    UnpackStreamRef(wide, param, layer, stream);
    EXPECT_EQ(param, 0x2345);
    EXPECT_EQ(layer, 0xFF);
    EXPECT_EQ(stream, 0xAB);
}

TEST(ShortenForLabelTest, KeepsTwentyThreeCharactersAndCutsLongerTexts)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // A text of 23 characters just fits the 24-byte buffer with its terminator. One more character
    // and the text is cut to its first 19 plus three dots, 22 in all, so a cut text is shorter
    // than the longest uncut one.
    const Case kCases[] = {
        {"", ""},
        {"12345678901234567890123", "12345678901234567890123"},
        {"123456789012345678901234", "1234567890123456789..."},
        {"Z Only - Position (pixels) - X,Y,& Z", "Z Only - Position (..."},
    };
    for (const Case& c : kCases) {
        char out[24];
        ShortenForLabel(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.text;
    }
}

TEST_F(StreamTreeTest, ListsEveryLayerWithItsAnimatableStreamsAndEffectParameters)
{
    OpenSelection();
    EXPECT_EQ(Describe(gData->streams.selectionWindow).visible, true);
    // Opening the window is what builds the tree in this test; the flag records that it is there
    // for later openings and checks.
    EXPECT_EQ(gData->streams.treeBuilt, 1);
    // Kept in a variable because the references taken from Child below point into it.
    const std::vector<TreeEntryState> top = TopEntries(Tree());
    ExpectRows(top, {{kBeatLayer, 0, {"Properties", "Effects"}},
                     {kCtrlLayer, 0, {"Properties", "Effects"}},
                     {kCopyLayer, 0, {"Properties", "Effects"}},
                     {kCamLayer, 0, {"Properties", "Effects"}},
                     {kMonoLayer, 0, {"Properties", "Effects"}}});
    // The marker cannot vary and is left out; audio levels in "dB" are a pair of channels.
    ExpectRows(Child(top[0], "Properties").children,
               {{"Anchor Point (pixels) - X & Y", PackStreamRef(255, 0, 0), {"X Only", "Y Only"}},
                {kPosition2D, PackStreamRef(255, 0, 1), {"X Only", "Y Only"}},
                {"Scale (percent) - X & Y", PackStreamRef(255, 0, 2), {"X Only", "Y Only"}},
                {"Rotation (degrees)", PackStreamRef(0, 0, 3), {}},
                {"Opacity (percent)", PackStreamRef(0, 0, 4), {}},
                {"Audio Levels (dB) - Left & Right", PackStreamRef(255, 0, 5),
                 {"Left Only", "Right Only"}}});
    // A layer without effects still gets its "Effects" entry, which is then a leaf that addresses
    // no stream. Code that walks the leaves has to expect it.
    EXPECT_TRUE(Child(top[0], "Effects").children.empty());
    // The camera's position has three values and so gets a third dimension entry, where the
    // position of "Beat" has two.
    EXPECT_EQ(Texts(Child(Child(top[3], "Properties"), kPosition3D).children),
              (std::vector<std::string>{"X Only", "Y Only", "Z Only"}));
    // Effects show their own names ("Bass") or the installed effect's; a group nests its
    // parameters, and neither its start nor its end is a stream.
    const TreeEntryState& ctrlEffects = Child(top[1], "Effects");
    // The sliders of "Ctrl" and "Ctrl Copy" come from the same installed effect; only the first
    // was given a name of its own, so only that one reads "Bass".
    EXPECT_EQ(Texts(Child(top[2], "Effects").children),
              (std::vector<std::string>{"Slider Control", "Nest"}));
    ExpectRows(ctrlEffects.children, {{"Bass", 0, {"Slider ()"}},
                                      {"Nest", 0, {"Amount (percent)", "Direction", "On ()"}}});
    const TreeEntryState& nest = ctrlEffects.children[1];
    // For an effect parameter the last field is the effect's index on the layer, from 0, while
    // parameters count from 1: the slider of "Bass" is parameter 1 of effect 0 on layer 1.
    EXPECT_EQ(static_cast<StreamRef>(ctrlEffects.children[0].children[0].id),
              PackStreamRef(1, 1, 0));
    // The parameter numbers count the group's start and end too, although neither is an address of
    // its own: the start is 2, the angle 3, the point 4, the end 5, so the check box is 6.
    ExpectRows(nest.children, {{"Amount (percent)", PackStreamRef(1, 1, 1), {}},
                               {"Direction", 0, {"Angle (degrees)", "Center (pixels) - X & Y"}},
                               {"On ()", PackStreamRef(6, 1, 1), {}}});
    ExpectRows(nest.children[1].children,
               {{"Angle (degrees)", PackStreamRef(3, 1, 1), {}},
                {"Center (pixels) - X & Y", PackStreamRef(4, 1, 1), {"X Only", "Y Only"}}});
    // Only a lower-case "d" and an upper-case "B" make decibels; popups and parameters that cannot
    // vary get no entry.
    ExpectRows(Child(Child(top[4], "Effects"), "Balance").children,
               {{"Pan (DB) - X & Y", PackStreamRef(1, 4, 0), {"X Only", "Y Only"}},
                {"Gain (dB) - Left & Right", PackStreamRef(4, 4, 0), {"Left Only", "Right Only"}}});
}

// Picks one entry after another in the same open window. Every pick here is a plain click, which
// replaces the selection before it, so one target is expected each time.
TEST_F(StreamTreeTest, APickGivesItsTargetDimensionsAndLabel)
{
    struct Case {
        std::vector<std::string> path;
        // Which dimensions the keyframes go to. "Left Only" sets x and "Right Only" sets y; an
        // entry picked as a whole sets all three flags, whether its stream has one, two or three
        // values.
        uint8_t x, y, z;
        int32_t kind;
        uint8_t layer, stream;
        uint16_t param;
        const char* label;
    };
    // In the label the layer line shows the source's name, or the layer's own where it has no
    // source, and the stream line is the shortened text. The dimension comes first so that it
    // survives the cut: "Right Only - Audio " is exactly the 19 characters kept before the dots.
    const Case kCases[] = {
        {{kCamLayer, "Properties", kPosition3D, "Z Only"}, 0, 0, 1, kTargetLayerStream, 3, 1, 255,
         "Layer: Cam\nStream: Z Only - Position (..."},  // no source: the layer's name
        {{kBeatLayer, "Properties", "Audio Levels (dB) - Left & Right", "Right Only"}, 0, 1, 0,
         kTargetLayerStream, 0, 5, 255, "Layer: beat.wav\nStream: Right Only - Audio ..."},
        {{kBeatLayer, "Properties", "Audio Levels (dB) - Left & Right", "Left Only"}, 1, 0, 0,
         kTargetLayerStream, 0, 5, 255, "Layer: beat.wav\nStream: Left Only - Audio L..."},
        {{kBeatLayer, "Properties", kPosition2D}, 1, 1, 1, kTargetLayerStream, 0, 1, 255,
         "Layer: beat.wav\nStream: Position (pixels) -..."},
        {{kBeatLayer, "Properties", "Rotation (degrees)"}, 1, 1, 1, kTargetLayerStream, 0, 3, 0,
         "Layer: beat.wav\nStream: Rotation (degrees)"},
        {{kCtrlLayer, "Effects", "Nest", "Direction", "Center (pixels) - X & Y", "Y Only"}, 0, 1, 0,
         kTargetEffectParam, 1, 1, 4, "Layer: Solid\nStream: Y Only - Center (pi..."},
    };
    OpenSelection();
    for (const Case& c : kCases) {
        Pick(c.path);
        const StreamSelectionState& s = gData->streams;
        // Fatal, because the checks below read the first target, which means nothing without a
        // count of at least one.
        ASSERT_EQ(s.targetCount, 1) << c.path.back();
        const StreamTarget& t = s.targets[0];
        // Converted to int because the test library prints 8-bit values as characters, which would
        // make a failure hard to read.
        EXPECT_EQ(std::vector<int>({t.useX, t.useY, t.useZ}), std::vector<int>({c.x, c.y, c.z}))
            << c.path.back();
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.layerIndex, c.layer);
        // The meaning depends on the kind: for a layer stream it is the stream's number on the
        // layer, for an effect parameter the effect's index. The last case expects 1 for "Nest",
        // the second effect of "Ctrl".
        EXPECT_EQ(t.streamIndex, c.stream);
        EXPECT_EQ(t.paramIndex, c.param);
        EXPECT_EQ(s.extraLayerCount, 0);
        EXPECT_EQ(TargetLabel(), c.label);
    }
    // Looking up a target takes streams, and effects too for a parameter, from the host. Each pick
    // must have given them back by now.
    EXPECT_EQ(HostObjectLeaks(), std::vector<std::string>{});
}

TEST_F(StreamTreeTest, EntriesThatAreNoStreamGiveNoTarget)
{
    OpenSelection();
    // A clicked group is deselected at once.
    Pick({kBeatLayer, "Properties"});
    // A group alone gives its own message, unlike an empty selection, which reads "No Stream
    // Selected".
    EXPECT_EQ(gData->streams.targetCount, 0);
    EXPECT_EQ(TargetLabel(), "Invalid Stream Selected");
    EXPECT_FALSE(TopEntries(Tree())[0].children[0].selected);
    // A stream plus a layer entry: one target and one extra layer.
    Pick({kBeatLayer, "Properties", "Rotation (degrees)"});
    Pick({kCamLayer}, true);
    // A reference to the live state, so the checks after the next click see that click's result
    // without fetching it again.
    const StreamSelectionState& s = gData->streams;
    EXPECT_EQ(s.targetCount, 1);
    EXPECT_EQ(s.targets[0].streamIndex, 3);
    EXPECT_EQ(s.extraLayerCount, 1);
    // The layer stands in slot 1 although the count is 1, as the stream is the first selected
    // entry and the layer the second. The count alone does not tell which slots are filled.
    EXPECT_EQ(s.extraLayers[1], 3);
    // One stream and one layer entry already count as several, so the label does not depend on the
    // number of targets alone.
    EXPECT_EQ(TargetLabel(), "- Multiple Streams Selected -");
    EXPECT_TRUE(TopEntries(Tree())[3].selected);
    // A group clicked ahead of a selected stream in display order leaves the stream its target.
    Pick({kBeatLayer, "Properties"}, true);
    EXPECT_EQ(s.targetCount, 1);
    EXPECT_EQ(s.targets[0].streamIndex, 3);
    EXPECT_EQ(s.extraLayerCount, 1);
}

// Selects 51 entries that would each give a target and expects 50. Dimension entries count singly,
// so "X Only" and "Y Only" of one stream make two targets.
TEST_F(StreamTreeTest, AtMostFiftySelectedEntriesAreExamined)
{
    OpenSelection();
    const ToolkitSuites& adm = gData->adm;
    ADMHierarchyListRef top = adm.item->GetHierarchyList(Tree());
    // The first 51 leaves in display order that are streams or dimensions.
    std::vector<ADMListEntryRef> picked;
    // Stops at 51 picks or at the end of the leaves, whichever comes first; the check after the
    // loop fails if the project has too few of them.
    for (ADMInt32 i = 0; picked.size() < 51 && i < adm.hierarchyList->NumberOfLeafEntriesInHierarchy(top);
         ++i) {
        ADMListEntryRef e = adm.hierarchyList->IndexLeafEntryInHierarchy(top, i);
        char text[kEntryTextSize] = {};
        adm.listEntry->GetText(e, text, sizeof text);
        // The "Effects" entry of a layer without effects is a leaf as well. It gives no target and
        // would spoil the count.
        if (std::string(text) != "Effects") {
            picked.push_back(e);
        }
    }
    ASSERT_EQ(picked.size(), 51u);
    for (ADMListEntryRef e : picked) {
        adm.listEntry->Select(e, true);
    }
    // Called directly, once, with all 51 entries already selected, so that a single pass of the
    // handler meets more entries than it examines.
    OnStreamTreeNotify(picked.back(), nullptr);
    EXPECT_EQ(gData->streams.targetCount, 50);
    EXPECT_EQ(TargetLabel(), "- Multiple Streams Selected -");
}

TEST_F(StreamTreeTest, TreesDifferInStructureInLeafTextsAndInTheLayersThemselves)
{
    OpenSelection();
    // Rebuilds the reference tree from the project as it is now and compares it with the window's
    // tree. The window's tree stays as it was last built, so it is the baseline for each change
    // below.
    auto differs = [this] {
        EXPECT_TRUE(BuildStreamTree(gData->streams.referenceTreeItem));
        return StreamTreesDiffer(Tree(), gData->streams.referenceTreeItem);
    };
    EXPECT_FALSE(differs());
    // A layer's entry is "Solid - (" and the name: every change of the name counts, its case and
    // whatever lies past the 30th character included.
    Rename(1, "CTRL");
    // The texts differ in case only, and that must count as a change.
    EXPECT_TRUE(differs());
    Rename(1, "Ctrl");
    EXPECT_FALSE(differs());
    Rename(2, "Ctrl Copy 1234567890123A");
    // Makes the long name the new baseline; without it the next comparison would differ already by
    // the short name and prove nothing about the last character.
    ASSERT_TRUE(BuildStreamTree(Tree()));
    Rename(2, "Ctrl Copy 1234567890123B");
    // "Solid - (" takes 9 characters, "Ctrl Copy " 10 and the digits 13, so the A or B that
    // differs is the 33rd character of the entry.
    EXPECT_TRUE(differs());
    Rename(2, "Ctrl Kopy 1234567890123B");
    EXPECT_TRUE(differs());
    Rename(2, "Ctrl Copy 1234567890123A");
    // Back at the baseline's name the trees are equal again, which shows that the differences came
    // from the names and not from the rebuilding.
    EXPECT_FALSE(differs());
    {
        auto lock = host_->Lock();
        LayerAt(4).effects.push_back(LayerAt(1).effects[0]);
    }
    EXPECT_TRUE(differs());
    {
        auto lock = host_->Lock();
        // The added effect is taken off first, so that the extra layer is the only thing left to
        // differ.
        LayerAt(4).effects.pop_back();
        project_.FindItem(kBeatComp)->AsComposition()->layers.push_back(LayerAt(3));
    }
    EXPECT_TRUE(differs());
}

// A layer's entry names it as the host shows it: a layer not renamed by its source's name, one
// without a source by its own name alone.
TEST_F(StreamTreeTest, LayerEntriesNameTheLayerAsTheHostShowsIt)
{
    // An empty name stands for a layer that was not renamed. It is set before the window opens, so
    // the first build already meets it.
    Rename(0, "");
    OpenSelection();
    std::vector<std::string> texts;
    for (const TreeEntryState& e : TopEntries(Tree())) {
        texts.push_back(e.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"beat.wav - (beat.wav)", "Solid - (Ctrl)",
                                                "Solid - (Ctrl Copy)", "Cam", "mono.wav - (Mono)"}));
    Pick({"Cam", "Properties", kPosition3D});
    EXPECT_EQ(TargetLabel(), "Layer: Cam\nStream: Position (pixels) -...");
}

// An effect's entry shows its own name where it was renamed, the installed name otherwise; entries
// of one layer that still read the same are numbered by the effect's position on the layer, and
// what each entry addresses stays the effect's index.
TEST_F(StreamTreeTest, EffectEntriesShowTheirOwnNamesAndNumberThoseThatReadTheSame)
{
    {
        auto lock = host_->Lock();
        host::EffectRegistry& installed = project_.effects;
        // A copy of the "Nest" definition, installed under its own match name. It has the same
        // parameters, so both of its entries below list the children of "Nest".
        host::EffectDefinition longer = *installed.FindByMatchName("TEST Nest");
        longer.matchName = "TEST Longer";
        longer.name = "A control whose name is longer than 31 bytes";
        const int32_t longerKey = installed.Install(longer);
        // Appends an effect to "Mono". Without a name the effect keeps what MakeEffect gave it,
        // which is how an effect that was not renamed looks to the plug-in.
        const auto add = [&](const host::EffectDefinition& definition, const char* name) {
            host::Effect effect = host::MakeEffect(definition);
            if (name) {
                effect.name = name;
            }
            LayerAt(4).effects.push_back(effect);
        };
        const host::EffectDefinition& slider = *installed.FindByMatchName("HOST Slider Control");
        add(slider, nullptr);
        add(slider, nullptr);
        add(slider, "Kick");
        add(*installed.FindByMatchName("HOST Angle Control"), nullptr);
        // A renamed effect whose text equals that of two effects which were not renamed. The
        // numbering goes by what the entries read, so this one is numbered with them.
        add(slider, "Slider Control");
        add(*installed.FindByMatchName("HOST Point Control"), "Balance");
        add(*installed.FindByKey(longerKey), nullptr);
        // The given name is the beginning of the installed one, but too short to be its cut form.
        // It must be shown as it is and not be completed to the installed name.
        add(*installed.FindByKey(longerKey), "A control whose name");
    }
    OpenSelection();
    const std::vector<std::string> kNest = {"Amount (percent)", "Direction", "On ()"};
    // The numbers are positions among all effects of the layer, not a count of equal names:
    // "Balance" is the first effect, so the sliders are 2, 3 and 6, and "Kick" and "Angle Control"
    // use up 4 and 5 without showing them.
    ExpectRows(Child(TopEntries(Tree())[4], "Effects").children,
               {{"Balance #1", 0, {"Pan (DB) - X & Y", "Gain (dB) - Left & Right"}},  // as effect 7
                {"Slider Control #2", 0, {"Slider ()"}},
                {"Slider Control #3", 0, {"Slider ()"}},
                {"Kick", 0, {"Slider ()"}},
                {"Angle Control", 0, {"Angle (degrees)"}},  // unique: the text of old
                {"Slider Control #6", 0, {"Slider ()"}},    // renamed to its kind's name
                {"Balance #7", 0, {"Point (pixels) - X & Y"}},
                // The own name comes cut to 31 bytes; the installed name is shown whole.
                {"A control whose name is longer than 31 bytes", 0, kNest},
                {"A control whose name", 0, kNest}});
    Pick({kMonoLayer, "Effects", "Slider Control #3", "Slider ()"});
    ASSERT_EQ(gData->streams.targetCount, 1);
    // The entry says "#3" and the target holds 2: the number shown counts from 1, the effect's
    // index from 0.
    EXPECT_EQ(gData->streams.targets[0].streamIndex, 2);
    EXPECT_EQ(gData->streams.targets[0].paramIndex, 1);
    EXPECT_EQ(TargetLabel(), "Layer: mono.wav\nStream: Slider ()");
    EXPECT_EQ(HostObjectLeaks(), std::vector<std::string>{});
}

// The label follows the selection as it is after each click, also when the last pick is taken
// off again.
TEST_F(StreamTreeTest, TheLabelFollowsEveryClickDownToNoPick)
{
    const std::vector<std::string> kRotation = {kBeatLayer, "Properties", "Rotation (degrees)"};
    const std::vector<std::string> kBass = {kCtrlLayer, "Effects", "Bass", "Slider ()"};
    struct Step {
        const std::vector<std::string>* path;
        bool add;  // control held
        int32_t targets;
        const char* label;
    };
    // The steps build on one another and cannot be reordered. Control on an unselected entry adds
    // it, on a selected one takes it off: after the fourth step both are picked, and taking "Bass"
    // off must bring back the label of the rotation, not of the entry just clicked.
    const Step kSteps[] = {
        {&kRotation, false, 1, "Layer: beat.wav\nStream: Rotation (degrees)"},
        {&kRotation, true, 0, "No Stream Selected"},
        {&kBass, true, 1, "Layer: Solid\nStream: Slider ()"},
        {&kRotation, true, 2, "- Multiple Streams Selected -"},
        {&kBass, true, 1, "Layer: beat.wav\nStream: Rotation (degrees)"},
        {&kRotation, true, 0, "No Stream Selected"},
    };
    OpenSelection();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.label);
        Pick(*step.path, step.add);
        EXPECT_EQ(gData->streams.targetCount, step.targets);
        EXPECT_EQ(TargetLabel(), step.label);
    }
}

// A layer edited while the window is open: the next click finds the project changed, says so,
// and rebuilds the tree; the loaded sound and the work on it stay.
TEST_F(StreamTreeTest, AClickAfterALayerEditRebuildsTheTreeAndKeepsTheWork)
{
    struct Edit {
        const char* name;
        std::function<bool(host::aegp::Host&, std::string&)> apply;
        // Counted from the project's five layers: one deleted leaves 4, a rename keeps 5, one
        // added makes 6.
        size_t layers;  // top-level entries afterwards
    };
    const Edit kEdits[] = {
        {"delete-layer", [](host::aegp::Host& h, std::string& e) {
             return h.DeleteLayer(kBeatComp, 4, e); }, 4},
        {"rename-layer", [](host::aegp::Host& h, std::string& e) {
             return h.RenameLayer(kBeatComp, 2, "Other", e); }, 5},
        {"add-layer", [](host::aegp::Host& h, std::string& e) {
             return h.AddLayer(kBeatComp, 2, e); }, 6},
    };
    const std::string changed = Box("Project change detected. Please re-select streams.");
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(edit.name);
        // Each edit changes the project for good, so the next case starts from a fresh one.
        Restart();
        OpenSelection();
        Pick({kBeatLayer, "Properties", "Rotation (degrees)"});
        // There must be a target before the edit, or the count of 0 after it would show nothing.
        ASSERT_EQ(gData->streams.targetCount, 1);
        std::string error;
        ASSERT_TRUE(edit.apply(*host_, error)) << error;
        winlite::ClearTranscript();
        // None of the edits touches the entry "Solid - (Ctrl)", so the path can still be clicked
        // in the outdated tree. The click itself is lost: after the rebuild neither this pick nor
        // the earlier one is a target.
        Pick({kCtrlLayer, "Effects", "Bass", "Slider ()"}, true);
        // The whole transcript is compared, so a second message or another error beside this one
        // fails the test.
        EXPECT_EQ(Transcript(), std::vector<std::string>{changed});
        EXPECT_EQ(gData->soundReady, 1);
        EXPECT_NE(gData->samples.mixedSound, nullptr);
        EXPECT_NE(gData->analysis.outputHandle, nullptr);
        EXPECT_EQ(gData->streams.targetCount, 0);
        EXPECT_EQ(TargetLabel(), "No Stream Selected");
        EXPECT_EQ(TopEntries(Tree()).size(), edit.layers);
        // The rebuilt tree takes picks again.
        winlite::ClearTranscript();
        Pick({kBeatLayer, "Properties", "Rotation (degrees)"});
        EXPECT_EQ(gData->streams.targetCount, 1);
        EXPECT_TRUE(Transcript().empty()) << testing::PrintToString(Transcript());
    }
}

TEST_F(StreamTreeTest, OpeningAgainRebuildsTheTreeOnlyAfterAProjectChange)
{
    OpenSelection();
    Pick({kBeatLayer, "Properties", "Rotation (degrees)"});
    ASSERT_TRUE(host::adm::Click(gData->streams.okButton));
    EXPECT_FALSE(Describe(gData->streams.selectionWindow).visible);
    OpenSelection();
    // OK hides the window and leaves the tree and its selection in place; with the project
    // unchanged, opening it again must find both as they were.
    EXPECT_EQ(gData->streams.targetCount, 1);
    EXPECT_TRUE(Child(Child(TopEntries(Tree())[0], "Properties"), "Rotation (degrees)").selected);
    ASSERT_TRUE(host::adm::Click(gData->streams.okButton));
    {
        auto lock = host_->Lock();
        project_.FindItem(kBeatComp)->AsComposition()->layers.push_back(LayerAt(3));
    }
    OpenSelection();
    // The old target is dropped with the old tree, since its layer and stream numbers belonged to
    // the project before the change.
    EXPECT_EQ(gData->streams.targetCount, 0);
    EXPECT_EQ(TargetLabel(), "No Stream Selected");
    EXPECT_EQ(TopEntries(Tree()).size(), 6u);
    // The transcript was last cleared in the fixture's set-up, so this covers the whole test. A
    // change found on opening rebuilds the tree silently, while one found by a click is announced.
    EXPECT_TRUE(Transcript().empty()) << "no message on opening";
    // "Stop Tactline" hides the window.
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
    EXPECT_FALSE(Describe(gData->streams.selectionWindow).visible);
}

TEST_F(StreamTreeTest, EveryLoadChecksTheTreeAgainstTheProject)
{
    OpenSelection();
    Pick({kBeatLayer, "Properties", "Rotation (degrees)"});
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
    EXPECT_EQ(gData->streams.targetCount, 1) << "an unchanged project keeps the selection";
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
    // Renamed while the sound is unloaded and no click on the tree follows, so only the check made
    // by the load can notice it.
    Rename(kCtrlIndex, "Renamed");
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
    EXPECT_EQ(gData->streams.targetCount, 0);
    EXPECT_EQ(TargetLabel(), "No Stream Selected");
    EXPECT_EQ(TopEntries(Tree())[kCtrlIndex].text, "Solid - (Renamed)");
    // A failure while checking leaves the source layout, not a work layout without analysis.
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
    winlite::ClearTranscript();
    Fail("AEGP_IsStreamLegal");
    ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
    ExpectReported("Internal Error: Unable to get stream legality.");
    // ExpectReported has checked that the sound is not ready and the dialog is back in its source
    // layout; the analysis made by the same load must be gone as well.
    EXPECT_EQ(gData->analysis.outputHandle, nullptr);
}

TEST_F(StreamTreeTest, ResizingLaysTheWindowOutWithinItsLimits)
{
    struct Case {
        int width, height;
        ADMRect tree, button;
    };
    // The tree ends 6 short of the window's width and 45 short of its height. The button is 76
    // wide, starts 40 above the bottom and is centred with the half rounded down: at width 251 the
    // centre is 125, so it runs from 87 to 163. The last two cases give the layout of the limit,
    // not of the size asked for.
    const Case kCases[] = {
        {300, 400, {0, 3, 294, 355}, {112, 360, 188, 378}},
        {251, 200, {0, 3, 245, 155}, {87, 160, 163, 178}},
        {1000, 1000, {0, 3, 394, 555}, {162, 560, 238, 578}},  // kept at 400 x 600
        {50, 50, {0, 3, 94, 55}, {12, 60, 88, 78}},             // kept at 100 x 100
    };
    OpenSelection();
    for (const Case& c : kCases) {
        ASSERT_TRUE(host::adm::ResizeDialog(gData->streams.selectionWindow, c.width, c.height).ok);
        const host::adm::DialogState state = Describe(gData->streams.selectionWindow);
        // Items are looked up by their number in the window: 3 is the tree and 1 the button.
        const host::adm::ItemState* tree = FindState(state, 3);
        const host::adm::ItemState* button = FindState(state, 1);
        ASSERT_TRUE(tree && button);
        // Compared as lists of four numbers, so that a failure prints all the edges at once.
        EXPECT_EQ(std::vector<int>({tree->bounds.left, tree->bounds.top, tree->bounds.right,
                                    tree->bounds.bottom}),
                  std::vector<int>({c.tree.left, c.tree.top, c.tree.right, c.tree.bottom}))
            << c.width;
        EXPECT_EQ(std::vector<int>({button->bounds.left, button->bounds.top, button->bounds.right,
                                    button->bounds.bottom}),
                  std::vector<int>({c.button.left, c.button.top, c.button.right, c.button.bottom}))
            << c.width;
    }
}

struct FailureCase {
    const char* call;
    // Which call of that name fails, counted from 1. Later calls reach later layers, effects or
    // clean-up paths, where more objects are held.
    uint64_t nth;
    const char* message;
    // A release that fails cannot give its object back, so exactly that one is expected to remain;
    // null means that nothing may be left.
    const char* leak;  // the one object a failed release leaves behind
};

TEST_F(StreamTreeTest, EveryFailingCallOfBuildingIsReportedAndReleasesWhatItHeld)
{
    // The call numbers follow from the project. "Beat" names 6 streams and "Ctrl" 5, having no
    // sound, so name 12 is the first effect's. Streams are released for the marker as well, 7 and
    // 6, so release 14 is the first effect's. The last two cases name a suite: the message is that
    // of the first call which needs it. A change to the fixture's layers or effects shifts these
    // numbers.
    const FailureCase kCases[] = {
        {"AEGP_GetCompFromItem", 1, "Internal Error: Unable to retrieve composition from item.", nullptr},
        {"AEGP_GetCompNumLayers", 1, "Internal Error: Unable to get number of layers from composition.", nullptr},
        {"AEGP_GetCompLayerByIndex", 2, "Internal Error: Unable to get layer from index", nullptr},
        {"AEGP_GetLayerName", 1, "Internal Error: Unable to get layer name.", nullptr},
        {"AEGP_IsStreamLegal", 3, "Internal Error: Unable to get stream legality.", nullptr},
        {"AEGP_GetNewLayerStream", 2, "Internal Error: AEGP_GetNewLayerStream", nullptr},
        {"AEGP_CanVaryOverTime", 1, "Internal Error: AEGP_CanVaryOverTime", nullptr},
        {"AEGP_GetStreamUnitsText", 1, "Internal Error: AEGP_GetStreamUnitsText", nullptr},
        {"AEGP_GetStreamType", 1, "Internal Error: AEGP_GetStreamType", nullptr},
        {"AEGP_GetStreamName", 1, "Internal Error: AEGP_GetStreamName", nullptr},
        {"AEGP_DisposeStream", 1, "Internal Error: AEGP_DisposeStream", "leak stream 1"},
        {"AEGP_GetLayerNumEffects", 2, "Internal Error: AEGP_GetLayerNumEffects", nullptr},
        {"AEGP_GetLayerEffectByIndex", 1, "Internal Error: AEGP_GetLayerEffectByIndex", nullptr},
        {"AEGP_GetInstalledKeyFromLayerEffect", 1, "Internal Error: AEGP_GetInstalledKeyFromLayerEffect", nullptr},
        {"AEGP_GetEffectName", 1, "Internal Error: AEGP_GetEffectName", nullptr},
        {"AEGP_GetNewStreamRefForEffect", 1, "Internal Error: AEGP_GetNewStreamRefForEffect", nullptr},
        // The first effect's own name, after the layer streams of the first two layers.
        {"AEGP_GetStreamName", 12, "Internal Error: AEGP_GetStreamName", nullptr},
        {"AEGP_DisposeStream", 14, "Internal Error: AEGP_DisposeStream", "leak stream 1"},
        {"AEGP_GetEffectNumParamStreams", 1, "Internal Error: AEGP_GetEffectNumParamStreams", nullptr},
        {"AEGP_GetNewEffectStreamByIndex", 1, "Internal Error: AEGP_GetNewEffectStreamByIndex", nullptr},
        // The fourth parameter walked lies inside "Nest"'s group, whose start is still open.
        {"AEGP_GetEffectParamUnionByIndex", 4, "Internal Error: AEGP_GetEffectParamUnionByIndex", nullptr},
        {"AEGP_DisposeEffect", 1, "Internal Error: AEGP_DisposeEffect", "leak effect 1"},
        {"AEGP Stream Suite", 1, "Internal Error: Unable to get stream legality.", nullptr},
        {"AEGP Dynamic Stream Suite", 1, "Internal Error: AEGP_GetNewStreamRefForEffect", nullptr},
    };
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.call);
        Restart();
        // Set after the restart, whose own load has to succeed, and before the window opens, so
        // that the building of the tree meets it.
        Fail(c.call, c.nth);
        OpenSelection();
        // One message, not one for each tree.
        ExpectReported(c.message, c.leak);
    }
}

TEST_F(StreamTreeTest, EveryFailingCallOfAPickIsReported)
{
    // The two paths lead through the two ways of looking up a target: a layer stream, and an
    // effect parameter, which needs the effect as well as its stream.
    const std::vector<std::string> kRotation = {kBeatLayer, "Properties", "Rotation (degrees)"};
    const std::vector<std::string> kAngle = {kCtrlLayer, "Effects", "Nest", "Direction",
                                             "Angle (degrees)"};
    struct Case {
        FailureCase failure;
        const std::vector<std::string>* path;
    };
    // Where a call is listed twice, the second belongs to a later step of the same pick, and the
    // message shows which step failed. The numbers leave out the calls of the project check, which
    // are added below.
    const Case kCases[] = {
        {{"AEGP_GetCompFromItem", 1, "Internal Error: AEGP_GetCompFromItem", nullptr}, &kRotation},
        {{"AEGP_GetCompFromItem", 2, "Internal Error: Unable to retrieve composition from item.", nullptr}, &kRotation},
        {{"AEGP_GetCompLayerByIndex", 1, "Internal Error: AEGP_GetCompLayerByIndex", nullptr}, &kRotation},
        {{"AEGP_GetCompLayerByIndex", 2, "Internal Error: Unable to get layer from index", nullptr}, &kRotation},
        {{"AEGP_GetNewLayerStream", 1, "Internal Error: Unable to get layer stream.", nullptr}, &kRotation},
        {{"AEGP_GetStreamProperties", 1, "Internal Error: Unable to get stream properties.", nullptr}, &kRotation},
        {{"AEGP_DisposeStream", 1, "Internal Error: Unable to release stream", "leak stream 1"}, &kRotation},
        {{"AEGP_GetLayerEffectByIndex", 1, "Internal Error: Unable to get effect.", nullptr}, &kAngle},
        {{"AEGP_GetNewEffectStreamByIndex", 1, "Internal Error: Unable to get effect stream.", nullptr}, &kAngle},
        {{"AEGP_GetStreamProperties", 1, "Internal Error: Unable to get stream properties.", nullptr}, &kAngle},
        {{"AEGP_DisposeEffect", 1, "Internal Error: Unable to release effect", "leak effect 1"}, &kAngle},
    };
    for (const Case& c : kCases) {
        // The number is part of the trace because some calls occur in more than one case.
        SCOPED_TRACE(std::string(c.failure.call) + "@" + std::to_string(c.failure.nth));
        Restart();
        OpenSelection();
        // A click first checks the project, with calls of its own; the pick's calls follow them.
        Fail(c.failure.call, std::numeric_limits<uint64_t>::max());
        // With the failure set out of reach, the check runs to its end while its calls are
        // counted. It must find no change, or a click would rebuild the tree instead of looking up
        // the pick.
        ASSERT_FALSE(CheckProjectChange());
        const uint64_t checkCalls = host_->Failures().Calls(c.failure.call);
        // Removes the counting entry before the real one is set, so that the numbering starts
        // afresh for the click.
        host_->Failures().Clear();
        // If the check makes 5 of these calls, case number 2 fails the 7th, the second one made by
        // the pick itself. Counting the calls keeps the table valid when the project or the check
        // changes.
        Fail(c.failure.call, checkCalls + c.failure.nth);
        Pick(*c.path);
        ExpectReported(c.failure.message, c.failure.leak);
        // A pick that failed part of the way must not leave a half-filled target counted.
        EXPECT_EQ(gData->streams.targetCount, 0);
    }
}

}  // namespace
}  // namespace plugin_test
