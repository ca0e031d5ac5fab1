// After a session that painted every view, the death hook deletes every picture the views made
// and quitting leaves nothing behind in the host.
#include <string>
#include <vector>

#include "plugin/dialog/channel_panel.h"
#include "tests/unit/plugin/loaded_views_fixture.h"

namespace plugin_test {
namespace {

// Drags in the spectrum, both meters and both curve editors so that each has made its picture,
// then runs the death hooks and checks that the bitmaps are gone and the host reports no leaks.
TEST_F(LoadedViewTest, TheDeathHookDeletesThePicturesOfEveryView)
{
    GlobalData& g = *gData;
    g.channels[0].manualRange = 1;
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemSpectrum), {0, 100}, {60, 149}));
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemSpectrum), {0, 0}, {60, 30}, 4, host::adm::Button::Middle));
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemPositiveMeter), {19, 138}, {19, 100}));
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemNegativeMeter), {19, 5}, {19, 30}));
    ShowChannelControl(false);
    winlite::PumpMessages();
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemFallOffEditor), {40, 20}, {80, 90}));
    ASSERT_TRUE(host::adm::Drag(ItemRef(kItemFadeInEditor), {150, 20}, {100, 90}));
    winlite::PumpMessages();
    // The handles are copied because gData is null once the hooks have run and could no longer
    // supply them.
    const HBITMAP pictures[] = {g.spectrumPicture, g.fallOff.curvePicture, g.fadeIn.curvePicture,
                                g.positiveMeter.meterPicture, g.negativeMeter.meterPicture};
    // Shows that each bitmap exists beforehand; a null handle would otherwise pass the later check
    // as deleted.
    for (HBITMAP picture : pictures) {
        BITMAP info{};
        ASSERT_NE(GetObjectA(picture, sizeof info, &info), 0);
    }
    host_->RunDeathHooks();
    ASSERT_EQ(gData, nullptr);
    for (HBITMAP picture : pictures) {
        BITMAP info{};
        // GetObjectA returns 0 for a handle that no longer names an object.
        EXPECT_EQ(GetObjectA(picture, sizeof info, &info), 0);
    }
    EXPECT_EQ(host_->LeakLines(), std::vector<std::string>{});
    quit_ = true;
    host::adm::DestroyAllDialogs();
}

}  // namespace
}  // namespace plugin_test
