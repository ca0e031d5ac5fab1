// Menu commands, the three hooks and report-info.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using CommandTest = HostTest;

// Collects one line per hook call, so a single comparison covers order, arguments and number of
// calls.
struct HookLog {
    std::vector<std::string> calls;
};
// The hooks are free functions, so they reach the log through this pointer. It must be set before
// any hook runs.
HookLog* gLog = nullptr;

A_Err Before(AEGP_GlobalRefcon global, AEGP_CommandRefcon refcon, AEGP_Command command,
             AEGP_HookPriority priority, A_Boolean alreadyHandled, A_Boolean* handled)
{
    // Casts both references back to text, so a line such as "before 1000 0 GR" shows that each
    // arrived in its own parameter. The 0 is alreadyHandled.
    gLog->calls.push_back("before " + std::to_string(command) + " " + std::to_string(alreadyHandled) +
                          " " + static_cast<const char*>(global) + static_cast<const char*>(refcon));
    *handled = command == 1000;
    return A_Err_NONE;
}

A_Err After(AEGP_GlobalRefcon, AEGP_CommandRefcon, AEGP_Command command, AEGP_HookPriority,
            A_Boolean alreadyHandled, A_Boolean* handled)
{
    gLog->calls.push_back("after " + std::to_string(command) + " " + std::to_string(alreadyHandled));
    // A non-zero result on purpose: the test looks for it in the transcript as code=3.
    return 3;
}

A_Err Enable(AEGP_GlobalRefcon, AEGP_UpdateMenuRefcon refcon, AEGP_WindowType)
{
    gLog->calls.push_back("update");
    // The suite travels in the hook's reference, so the hook needs no access to the fixture.
    const auto* suite = static_cast<const AEGP_CommandSuite1*>(refcon);
    return suite->AEGP_EnableCommand(1000);
}

A_Err Death(AEGP_GlobalRefcon, AEGP_DeathRefcon)
{
    gLog->calls.push_back("death");
    return A_Err_NONE;
}

TEST_F(CommandTest, CommandsAreNumberedAndInsertedIntoTheTranscript)
{
    AEGP_Command first = 0, second = 0;
    ASSERT_EQ(command_->AEGP_GetUniqueCommand(&first), A_Err_NONE);
    ASSERT_EQ(command_->AEGP_GetUniqueCommand(&second), A_Err_NONE);
    // Ids are handed out consecutively; the hooks' test relies on the first two being 1000 and
    // 1001.
    EXPECT_EQ(first, host::aegp::kFirstCommandId);
    EXPECT_EQ(second, first + 1);
    ASSERT_EQ(command_->AEGP_InsertMenuCommand(first, "Velmora \"Tactline\"", AEGP_Menu_ANIMATION,
                                               AEGP_MENU_INSERT_SORTED),
              A_Err_NONE);
    EXPECT_EQ(command_->AEGP_InsertMenuCommand(999, "Never handed out", 14, -2), A_Err_PARAMETER);
    ASSERT_EQ(utility_->AEGP_ReportInfo(plugin_, "Two\nlines"), A_Err_NONE);
    EXPECT_EQ(utility_->AEGP_ReportInfo(plugin_ + 7, "who?"), A_Err_PARAMETER);

    // The two refused calls leave no line. Quotes and line breaks are escaped, so each event stays
    // on one line.
    const std::vector<std::string> expected = {
        "menu-insert \"Velmora \\\"Tactline\\\"\" menu=14 position=-2",
        "info \"Two\\nlines\"",
    };
    EXPECT_EQ(winlite::Transcript(), expected);
    EXPECT_EQ(host_->FindMenuCommand("Velmora \"Tactline\""), first);
    // The lookup wants the whole label; the beginning of one is not enough.
    EXPECT_EQ(host_->FindMenuCommand("Velmora"), std::nullopt);
}

TEST_F(CommandTest, HooksRunInOrderWithTheirReferencesAndDeathHooksOnce)
{
    HookLog log;
    gLog = &log;
    AEGP_Command id = 0, other = 0;
    command_->AEGP_GetUniqueCommand(&id);
    command_->AEGP_GetUniqueCommand(&other);
    command_->AEGP_InsertMenuCommand(id, "One", AEGP_Menu_ANIMATION, AEGP_MENU_INSERT_SORTED);
    // Writable arrays, because the references are passed as non-const pointers. Their letters
    // appear as "GR" in the log.
    static char global[] = "G";
    static char refcon[] = "R";
    host_->SetGlobalRefcon(plugin_, global);
    // The hook after the host's handling is registered first, yet runs last.
    ASSERT_EQ(register_->AEGP_RegisterCommandHook(plugin_, AEGP_HP_AfterAE, id, After, nullptr), A_Err_NONE);
    // Command 0 registers the hook for every command, which is why it also sees 1001.
    ASSERT_EQ(register_->AEGP_RegisterCommandHook(plugin_, AEGP_HP_BeforeAE, 0, Before, refcon), A_Err_NONE);
    ASSERT_EQ(register_->AEGP_RegisterUpdateMenuHook(plugin_, Enable, const_cast<AEGP_CommandSuite1*>(command_)),
              A_Err_NONE);
    ASSERT_EQ(register_->AEGP_RegisterDeathHook(plugin_, Death, nullptr), A_Err_NONE);
    EXPECT_EQ(register_->AEGP_RegisterDeathHook(plugin_ + 1, Death, nullptr), A_Err_PARAMETER);

    // Enabled by hand first, so the check below proves that UpdateMenus resets it.
    command_->AEGP_EnableCommand(other);
    host_->UpdateMenus();
    EXPECT_TRUE(host_->IsCommandEnabled(id));
    EXPECT_FALSE(host_->IsCommandEnabled(other));  // every command is disabled before the hooks run

    // True because Before marks 1000 as handled, and After then sees alreadyHandled as 1. For 1001
    // nobody sets the mark, so the result is false.
    EXPECT_TRUE(host_->DispatchCommand(id));
    EXPECT_FALSE(host_->DispatchCommand(other));  // only the hook for every command sees it
    host_->RunDeathHooks();
    // The second call must add nothing; the expected list has a single "death".
    host_->RunDeathHooks();
    EXPECT_FALSE(host_->DispatchCommand(id));  // no hook runs after the death hooks

    const std::vector<std::string> expected = {
        "update", "before 1000 0 GR", "after 1000 1", "before 1001 0 GR", "death",
    };
    EXPECT_EQ(log.calls, expected);
    const std::vector<std::string> transcript = winlite::Transcript();
    // The error returned by After is written to the transcript and does not change the result of
    // the dispatch.
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), "hook-error command plugin=1 code=3"),
              transcript.end());
    // The log is a local of this test, so the global pointer must not outlive it.
    gLog = nullptr;
}

}  // namespace
}  // namespace aegp_test
