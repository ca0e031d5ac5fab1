// The plug-in entered with its main dialog open, and what the dialog tests do with it as a person
// would: choose a layer and its channels, press "Stop Tactline", read an item's state.
#pragma once

#include <string>
#include <utility>

#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {

inline constexpr char kStereoLayer[] = "stereo.wav - (Stereo)";
inline constexpr char kMonoLayer[] = "mono.wav - (Mono)";

class DialogTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
    }

    void ChooseLayer(const char* layer, bool stereo, bool mixed)
    {
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), layer));
        if (State(kItemStereoChannel).enabled) {
            ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), stereo));
        }
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemMixedChannel), mixed));
    }

    // "Stop Tactline", as a person presses it, back to the source layout.
    void Stop()
    {
        ASSERT_TRUE(host::adm::Click(ItemRef(kItemStopTactline)));
        ASSERT_EQ(gData->soundReady, 0);
    }

    host::adm::ItemState State(int32_t id) const
    {
        const host::adm::DialogState state = Describe(MainDialog());
        const host::adm::ItemState* item = FindState(state, id);
        EXPECT_NE(item, nullptr) << id;
        return item ? *item : host::adm::ItemState{};
    }

    std::pair<int, int> DialogSize() const
    {
        const host::adm::DialogState state = Describe(MainDialog());
        return {state.bounds.right - state.bounds.left, state.bounds.bottom - state.bounds.top};
    }

    static std::string Chosen(const host::adm::ItemState& popup)
    {
        for (const host::adm::EntryState& e : popup.entries) {
            if (e.chosen) {
                return e.text;
            }
        }
        return {};
    }
};

}  // namespace plugin_test
