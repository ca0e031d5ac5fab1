// A person's layer edits: renaming, deleting and adding layers keep the project as loading would
// have made it, and effect layer inputs follow the layers they chose.
#include "host/project/layer_edit.h"

#include <gtest/gtest.h>

#include "host/project/project_file.h"

namespace host {
namespace {

// A solid, a composition "Inner" showing it, and "Main" (item 3) with three layers of the solid;
// the last one's layer input chooses layer 2 (counted from 1).
const char* kProject = R"({
  "format": "tactline-project", "version": 1,
  "effects": [ { "matchName": "TEST Follow", "name": "Follow",
                 "params": [ { "type": "layer", "name": "Target" } ] } ],
  "items": [
    {"id": 1, "type": "footage", "name": "Solid", "width": 20, "height": 10, "color": [1, 1, 1]},
    {"id": 2, "type": "composition", "name": "Inner", "width": 20, "height": 10, "frameRate": 30, "duration": 2,
     "layers": [{"source": 1}]},
    {"id": 3, "type": "composition", "name": "Main", "width": 100, "height": 50, "frameRate": 30, "duration": 10,
     "layers": [{"name": "A", "source": 1}, {"name": "B", "source": 1},
                {"name": "C", "source": 1, "effects": [{"effect": "TEST Follow", "params": [{"index": 1, "value": 2}]}]}]},
    {"id": 4, "type": "folder", "name": "Folder"}]})";

class LayerEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ParseProject(kProject, "/data/edit.json", project_, error)) << error;
    }
    std::vector<Layer>& Layers() { return project_.FindItem(3)->AsComposition()->layers; }
    double FollowTarget(size_t layer) { return Layers()[layer].effects[0].params[1].value[0]; }

    Project project_;
};

TEST_F(LayerEdit, RenameDeleteAndAddAsAPersonWould)
{
    std::string error;
    ASSERT_TRUE(RenameLayer(project_, 3, 0, "Renamed", error)) << error;
    EXPECT_EQ(Layers()[0].name, "Renamed");

    // Deleting the top layer moves the others up; the input that chose B follows it to 1.
    ASSERT_TRUE(DeleteLayer(project_, 3, 0, error)) << error;
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_EQ(Layers()[0].name, "B");
    EXPECT_EQ(FollowTarget(1), 1);

    // A new layer goes on top, as loading would have made it from {"source": 2}; the input follows.
    ASSERT_TRUE(AddLayer(project_, 3, 2, error)) << error;
    ASSERT_EQ(Layers().size(), 3u);
    EXPECT_EQ(FollowTarget(2), 2);
    Project loaded;
    std::string text = kProject;
    text.replace(text.find(R"({"name": "A", "source": 1})"), 26, R"({"source": 2})");
    ASSERT_TRUE(ParseProject(text, "/data/edit.json", loaded, error)) << error;
    EXPECT_EQ(Layers()[0], loaded.FindItem(3)->AsComposition()->layers[0]);
    EXPECT_EQ(Compare(Layers()[0].duration, Time{2, 1}), 0);  // the nested composition's length

    // Deleting the layer an input chose leaves it choosing none; the project still saves and loads.
    ASSERT_TRUE(DeleteLayer(project_, 3, 1, error)) << error;
    EXPECT_EQ(FollowTarget(1), 0);
    Project reloaded;
    ASSERT_TRUE(ParseProject(ProjectToText(project_, "/data/edit.json"), "/data/edit.json", reloaded, error))
        << error;
    EXPECT_EQ(reloaded, project_);
}

TEST_F(LayerEdit, RefusesWhatAPersonCouldNotDo)
{
    struct Case {
        const char* what;
        std::function<bool(std::string&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"rename past the last layer", [&](std::string& e) { return RenameLayer(project_, 3, 3, "X", e); },
         "'Main' has 3 layers, so no layer 4"},
        {"rename to a name that is not UTF-8", [&](std::string& e) { return RenameLayer(project_, 3, 0, "B\xFF", e); },
         "the name \"B\\xFF\" is not valid UTF-8, which a project file cannot hold"},
        {"delete in a folder", [&](std::string& e) { return DeleteLayer(project_, 4, 0, e); },
         "item 4 is not a composition"},
        {"add a folder", [&](std::string& e) { return AddLayer(project_, 3, 4, e); },
         "'Folder' is neither footage nor a composition"},
        {"add a composition to itself", [&](std::string& e) { return AddLayer(project_, 3, 3, e); },
         "'Main' cannot be a layer of 'Main'"},
        {"add a composition to one it shows", [&](std::string& e) {
             return AddLayer(project_, 3, 2, e) && AddLayer(project_, 2, 3, e);
         },
         "'Main' cannot be a layer of 'Inner'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t innerLayers = project_.FindItem(2)->AsComposition()->layers.size();
        std::string error;
        EXPECT_FALSE(c.edit(error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(project_.FindItem(2)->AsComposition()->layers.size(), innerLayers);
    }
    for (const Layer& layer : Layers()) {
        EXPECT_NE(layer.name, "B\xFF");
    }
}

// Thirty compositions, each showing the next through two layers: 2^30 ways down from the top. An
// edit is judged after looking into each composition once, whether it would close a circle or not.
TEST(LayerEditNesting, ADiamondOfNestingsIsSearchedOnce)
{
    constexpr int kDepth = 30;
    constexpr ItemId kTop = 2;
    constexpr ItemId kBottom = 1 + kDepth;
    constexpr ItemId kApart = 2 + kDepth;
    std::string items = R"({"id": 1, "type": "footage", "name": "Solid", "width": 4, "height": 4, "color": [1, 1, 1]})";
    for (ItemId id = kTop; id <= kBottom; ++id) {
        const std::string next = std::to_string(id == kBottom ? 1 : id + 1);
        items += R"(, {"id": )" + std::to_string(id) + R"(, "type": "composition", "name": "C)" + std::to_string(id) +
                 R"(", "width": 4, "height": 4, "frameRate": 30, "duration": 1, "layers": [{"source": )" + next +
                 R"(}, {"source": )" + next + "}]}";
    }
    items += R"(, {"id": )" + std::to_string(kApart) +
             R"(, "type": "composition", "name": "Apart", "width": 4, "height": 4, "frameRate": 30, "duration": 1})";
    Project project;
    std::string error;
    ASSERT_TRUE(ParseProject(R"({"format": "tactline-project", "version": 1, "items": [)" + items + "]}",
                             "/data/diamond.json", project, error))
        << error;
    ASSERT_TRUE(AddLayer(project, kApart, kTop, error)) << error;
    EXPECT_EQ(project.FindItem(kApart)->AsComposition()->layers.size(), 1u);
    EXPECT_FALSE(AddLayer(project, kBottom, kApart, error));
    EXPECT_EQ(error, "'Apart' cannot be a layer of 'C31': it would show itself");
}

}  // namespace
}  // namespace host
