// The plug-in with the stereo layer loaded and analysed (mixed and stereo), its work layout open,
// for the tests of the views: reading a view's pixels as its window shows them, and pressing,
// dragging and releasing on its items as a person would.
#pragma once

#include "plugin/dialog/tactline_load.h"
#include "tests/unit/plugin/plugin_fixture.h"

namespace plugin_test {

class LoadedViewTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(Enter(), A_Err_NONE);
        ASSERT_TRUE(ChooseCommand());
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemCompositionPopup), "Beat Comp"));
        ASSERT_TRUE(host::adm::Choose(ItemRef(kItemLayerPopup), "stereo.wav - (Stereo)"));
        ASSERT_TRUE(host::adm::Check(ItemRef(kItemStereoChannel), true));
        LoadAndAnalyse();
        ASSERT_EQ(gData->soundReady, 1);
        winlite::PumpMessages();
    }

    // The item's pixel at (x, y) as its window shows it after the pending paints.
    COLORREF Pixel(int32_t id, int x, int y) const
    {
        winlite::PumpMessages();
        HWND window = gData->adm.item->GetWindowRef(ItemRef(id));
        HDC dc = GetDC(window);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return pixel;
    }

    // Paints the item anew: invalidated, then the pending paints.
    void Repaint(int32_t id) const
    {
        gData->adm.item->Invalidate(ItemRef(id));
        winlite::PumpMessages();
    }

    const UnalignedFloat* Stage(int32_t channel, int32_t stage) const
    {
        return gData->analysis.trackValues[channel][stage];
    }

    int32_t Frames() const { return gData->analysis.frameCount; }
};

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace plugin_test
