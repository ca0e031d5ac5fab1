// A project with streams and effects to pick keyframe targets from, loaded and analysed, with the
// stream selection window at hand. The tests read the keyframes the plug-in wrote straight from the
// host's project.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/project/stream.h"
#include "plugin/keyframes/stream_tree.h"
#include "plugin/keyframes/stream_window.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {

// "Beat Comp" (30 fps), top layer first:
//   0 "Beat"       beat.wav (pictures and the stereo sound), 2 s; Position and Rotation animated
//   1 "Ctrl"       a solid starting at 0.5 s, with "Slider Control" ("Bass") and "Nest"
//   2 "Ctrl Copy"  a solid laid out like "Ctrl"
//   3 "Cam"        a camera; its Position animated
//   4 "Mono"       mono.wav, with "Balance"
// "Nest": 1 slider 0..100, 2 group start "Direction", 3 angle, 4 point, 5 group end, 6 check box.
// "Balance": 1 point in "DB", 2 popup, 3 slider that cannot vary, 4 point in "dB".
inline const char kStreamProjectText[] = R"({
  "format": "tactline-project", "version": 1,
  "effects": [
    { "matchName": "TEST Nest", "name": "Nest", "params": [
        { "type": "slider", "name": "Amount", "min": 0, "max": 100, "units": "percent" },
        { "type": "groupStart", "name": "Direction" },
        { "type": "angle", "name": "Angle", "units": "degrees" },
        { "type": "point", "name": "Center", "units": "pixels" },
        { "type": "groupEnd" },
        { "type": "checkbox", "name": "On" } ] },
    { "matchName": "TEST Balance", "name": "Balance", "params": [
        { "type": "point", "name": "Pan", "units": "DB" },
        { "type": "popup", "name": "Shape", "choices": ["Sine", "Saw"] },
        { "type": "slider", "name": "Fixed", "canVary": false },
        { "type": "point", "name": "Gain", "units": "dB" } ] }
  ],
  "items": [
    { "id": 1, "type": "footage", "name": "beat.wav", "file": "stereo.wav", "width": 64, "height": 36 },
    { "id": 2, "type": "footage", "name": "mono.wav", "file": "mono.wav" },
    { "id": 3, "type": "footage", "name": "Solid", "width": 64, "height": 36, "color": [0, 0, 0] },
    { "id": 4, "type": "composition", "name": "Beat Comp", "width": 64, "height": 36,
      "frameRate": 30, "duration": 4,
      "layers": [
        { "name": "Beat", "source": 1, "duration": 2, "streams": [
            { "id": 1, "keyframes": [ { "time": 0, "value": [0, 10] }, { "time": 1, "value": [30, 40] } ] },
            { "id": 3, "keyframes": [ { "time": 0, "value": 0 }, { "time": 1, "value": 90 } ] } ] },
        { "name": "Ctrl", "source": 3, "offset": 0.5,
          "effects": [ { "effect": "HOST Slider Control", "name": "Bass" }, { "effect": "TEST Nest" } ] },
        { "name": "Ctrl Copy", "source": 3,
          "effects": [ { "effect": "HOST Slider Control" }, { "effect": "TEST Nest" } ] },
        { "type": "camera", "name": "Cam", "streams": [
            { "id": 1, "keyframes": [ { "time": 0, "value": [1, 2, 3] }, { "time": 1, "value": [5, 6, 7] } ] } ] },
        { "name": "Mono", "source": 2, "effects": [ { "effect": "TEST Balance" } ] }
      ] }
  ]
})";

inline constexpr char kBeatLayer[] = "beat.wav - (Beat)";
inline constexpr char kCtrlLayer[] = "Solid - (Ctrl)";
inline constexpr char kCopyLayer[] = "Solid - (Ctrl Copy)";
inline constexpr char kCamLayer[] = "Cam";  // no source: the name alone
inline constexpr char kMonoLayer[] = "mono.wav - (Mono)";
inline constexpr char kPosition2D[] = "Position (pixels) - X & Y";
inline constexpr char kPosition3D[] = "Position (pixels) - X,Y,& Z";
inline constexpr size_t kBeatComp = 4;

class StreamTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        host::Project parsed;
        std::string error;
        ASSERT_TRUE(host::ParseProject(kStreamProjectText, folder_ / "streams.json", parsed, error))
            << error;
        {
            auto lock = host_->Lock();
            project_ = parsed;
        }
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), kBeatLayer));
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemLoad)));
        ASSERT_EQ(gData->soundReady, 1);
        winlite::ClearTranscript();
    }

    ADMItemRef Tree() const { return gData->streams.streamTreeItem; }

    // "Select Stream", as a person presses it.
    void OpenSelection() { ASSERT_TRUE(host::adm::Click(ItemRef(kItemSelectStream))); }

    // Clicks an entry by its path of texts; `add` holds control.
    void Pick(std::vector<std::string> path, bool add = false)
    {
        const host::adm::Outcome outcome =
            host::adm::SelectTreeEntry(Tree(), path, add ? kADMControlModifier : 0);
        ASSERT_TRUE(outcome.ok) << outcome.error;
    }

    void PressCreate() { ASSERT_TRUE(host::adm::Click(ItemRef(kItemCreateKeyframes))); }

    std::string TargetLabel() const
    {
        char text[128] = {};
        gData->adm.item->GetText(ItemRef(kItemTargetLabel), text, sizeof text);
        return text;
    }

    host::Layer& LayerAt(size_t index)
    {
        return project_.FindItem(kBeatComp)->AsComposition()->layers[index];
    }

    std::vector<host::Keyframe> LayerKeyframes(size_t layer, int id)
    {
        auto lock = host_->Lock();
        return LayerAt(layer).FindStream(id)->keyframes;
    }

    std::vector<host::Keyframe> ParamKeyframes(size_t layer, size_t effect, size_t param)
    {
        auto lock = host_->Lock();
        return LayerAt(layer).effects[effect].params[param].keyframes;
    }

    // The lines the host would write at quit for objects handed out and not given back.
    std::vector<std::string> HostObjectLeaks() const
    {
        std::vector<std::string> leaks;
        for (const std::string& line : host_->LeakLines()) {
            // The toolkit's suites, the state record and a loaded sound are held on purpose.
            if (line.rfind("leak suite", 0) != 0 && line.rfind("leak memory", 0) != 0 &&
                line.rfind("leak sound-data", 0) != 0) {
                leaks.push_back(line);
            }
        }
        return leaks;
    }

    // A fresh host, project and load, for the next case of a table.
    void Restart()
    {
        TearDown();
        quit_ = false;
        SetUp();
    }

    // After a reported host error: the message shown once, the main dialog back in its source
    // layout, and no host object held but the ones named.
    void ExpectReported(const std::string& message, const char* leak = nullptr)
    {
        const std::vector<std::string> lines = Transcript();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), Box(message)), 1)
            << testing::PrintToString(lines);
        EXPECT_EQ(gData->soundReady, 0);
        const host::adm::DialogState state = Describe(MainDialog());
        EXPECT_EQ(state.bounds.right - state.bounds.left, 298);
        EXPECT_EQ(state.bounds.bottom - state.bounds.top, 176);
        EXPECT_EQ(HostObjectLeaks(), leak ? std::vector<std::string>{leak} : std::vector<std::string>{});
    }

    // The source layer time of frame f, as the plug-in computes it.
    double SourceFrameSeconds(int32_t f) const
    {
        const GlobalData& g = *gData;
        const double samples = std::trunc(f * static_cast<double>(g.analysis.samplesPerFrame));
        return (samples + g.samples.clipStart) / 44100.0;
    }
};

}  // namespace plugin_test
