// The time display preference and times formatted as the host shows them.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using TimeDisplayTest = HostTest;

// Makes one item after another the active one and checks that the display preference and the
// formatted text both follow it, then that a zero time scale is refused.
TEST_F(TimeDisplayTest, FollowsTheActiveComposition)
{
    struct Case {
        std::optional<host::ItemId> active;
        A_u_char mode, timebase, nonDrop;
        A_Time time;
        const char* text;
    };
    // 61/30 is frame 61 at 30 per second, so 2 seconds and 1 frame. 1800 * 1001 / 30000 is frame
    // 1800 at 29.97; drop-frame counting skips labels 00 and 01 at that minute, which gives
    // 00;01;00;02.
    const Case cases[] = {
        {std::nullopt, PF_TimeDisplay_TIMECODE, 30, 1, {61, 30}, "00:00:02:01"},  // Main, by default
        {7, PF_TimeDisplay_TIMECODE, 30, 0, {1800 * 1001, 30000}, "00;01;00;02"}, // Silent, drop-frame
        {2, PF_TimeDisplay_TIMECODE, 30, 1, {1, 1}, "00:00:01:00"},               // footage: the default
    };
    for (const Case& c : cases) {
        project_.activeItem = c.active;
        PF_TimeDisplayPref pref{};
        // Starts at -1 so that the 0 expected below must come from the call.
        A_long start = -1;
        ASSERT_EQ(time_->PF_GetTimeDisplayPref(&pref, &start), A_Err_NONE);
        EXPECT_EQ(pref.displayMode, c.mode);
        EXPECT_EQ(pref.timebase, c.timebase);
        EXPECT_EQ(pref.nonDropFrame, c.nonDrop);
        EXPECT_EQ(start, 0);
        A_char text[PF_MAX_TIME_LEN + 1];
        ASSERT_EQ(time_->PF_FormatTimeActiveItem(c.time.value, c.time.scale, 0, text), A_Err_NONE);
        EXPECT_STREQ(text, c.text);
    }
    A_char text[PF_MAX_TIME_LEN + 1];
    EXPECT_EQ(time_->PF_FormatTimeActiveItem(1, 0, 0, text), A_Err_PARAMETER);
}

}  // namespace
}  // namespace aegp_test
