// The AEGP suites a callback uses are acquired once on first use and all given back when it ends.
#include <string>
#include <vector>

#include "plugin/core/host_suites.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {
namespace {

TEST_F(PluginTest, ACallbacksSuitesAreAcquiredOnceAndReleasedAtItsEnd)
{
    GlobalData state{};
    state.basicSuite = host_->BasicSuite();
    gData = &state;
    Fail("AEGP Item Suite", std::nullopt, A_Err_MISSING_SUITE);
    {
        CallbackSuites suites;
        A_Err err = A_Err_NONE;
        const AEGP_MemorySuite1* memory = UseMemorySuite(suites, err);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(UseMemorySuite(suites, err), memory);
        EXPECT_NE(UseLayerSuite(suites, err), nullptr);
        EXPECT_EQ(err, A_Err_NONE);
        EXPECT_EQ(suites.count, 2);
        EXPECT_EQ(UseItemSuite(suites, err), nullptr);
        EXPECT_EQ(err, A_Err_MISSING_SUITE);
        EXPECT_EQ(suites.count, 2);
        // Held while the callback runs.
        std::vector<std::string> held = host_->LeakLines();
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<std::string>{"leak suite \"AEGP Layer Suite\" 1 version=8",
                                                  "leak suite \"AEGP Memory Suite\" 1 version=1"}));
    }
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    gData = nullptr;
}

}  // namespace
}  // namespace plugin_test
