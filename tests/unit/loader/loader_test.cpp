// Loading plug-in files: the test plug-ins of tests/plugins, end to end through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/aegp/host.h"
#include "host/loader/plugin_loader.h"
#include "winlite/winlite.h"

namespace {

// Each test picks a subfolder: "broken" holds files the loader must pass over, "hello" one that it
// loads and runs.
const std::filesystem::path kPlugins = TACTLINE_TEST_PLUGIN_DIR;

// Matches a fragment anywhere in a line, so a caller may give a whole transcript line or just a
// piece of it. An empty transcript gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(Loader, FindsPluginFilesSortedByName)
{
    std::vector<std::filesystem::path> files;
    std::string error;
    ASSERT_TRUE(host::loader::FindPluginFiles(kPlugins / "broken", files, error)) << error;
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().string());
    // The transcript test on this same folder pairs line i with file i, so it depends on this
    // order.
    EXPECT_EQ(names, (std::vector<std::string>{"badlayout.aex", "noentry.aex", "nopipl.aex", "wrongkind.aex"}));
    EXPECT_FALSE(host::loader::FindPluginFiles(kPlugins / "nowhere", files, error));
    EXPECT_NE(error.find("nowhere"), std::string::npos);
}

TEST(Loader, LoadsAPluginCallsItsEntryAndRunsItsHooksUntilQuit)
{
    // The transcript is shared state, and the exact count near the end of this test holds only if
    // it starts empty.
    winlite::ClearTranscript();
    host::Project project;
    host::aegp::Host host(project);
    {
        // The inner block destroys the plug-in set while the host is still alive, so what the
        // destructor does can be checked afterwards.
        host::loader::PluginSet plugins(host);
        ASSERT_EQ(plugins.LoadFolder(kPlugins / "hello"), 1u);
        const host::loader::LoadedPlugin& hello = plugins.plugins().at(0);
        EXPECT_EQ(hello.id, 1);
        EXPECT_EQ(hello.info.entry, "HelloMain");
        EXPECT_EQ(hello.entryResult, A_Err_NONE);

        const std::string path = (kPlugins / "hello" / "hello.aex").string();
        std::vector<std::string> transcript = winlite::Transcript();
        EXPECT_TRUE(Contains(transcript, "info \"hello entry 1.0 id=1 path=" + path + " resources=" +
                                             (kPlugins / "hello").string() + "\""));
        EXPECT_TRUE(Contains(transcript, "menu-insert \"Hello\" menu=14 position=-2"));

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(host.ReadNewestMemoryBlock("Hello Data", bytes));
        // The block holds one byte more than the text, so the last byte is left out of the
        // comparison: six bytes in the block, five compared.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), "hello");

        // The menu update comes first, so that the update hook has had its turn before the enabled
        // state is read.
        host.UpdateMenus();
        const std::optional<AEGP_Command> command = host.FindMenuCommand("Hello");
        ASSERT_TRUE(command);
        EXPECT_TRUE(host.IsCommandEnabled(*command));
        EXPECT_TRUE(host.DispatchCommand(*command));
        EXPECT_TRUE(Contains(winlite::Transcript(), "info \"Hello from the command hook\""));

        plugins.Quit();
        EXPECT_TRUE(Contains(winlite::Transcript(), "info \"Goodbye from the death hook\""));
    }  // the set's destructor does not run the death hooks again
    const std::vector<std::string> transcript = winlite::Transcript();
    // std::count compares whole lines, unlike Contains, so a second run of the hook would give 2
    // and fail.
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "info \"Goodbye from the death hook\""), 1);
    EXPECT_TRUE(host.LeakLines().empty());
}

TEST(Loader, SkipsFilesWithoutAUsablePropertyListOrEntry)
{
    winlite::ClearTranscript();
    host::Project project;
    host::aegp::Host host(project);
    host::loader::PluginSet plugins(host);
    EXPECT_EQ(plugins.LoadFolder(kPlugins / "broken"), 0u);
    struct Case {
        const char* file;
        // A piece of the line as the transcript writes it, where a quote inside an argument
        // appears as backslash and quote. The reasons that begin with quote, space, quote also pin
        // the text to the start of the reason argument.
        const char* reason;
    };
    const Case cases[] = {
        {"badlayout.aex", "property list: property 5 (8BIM wx86) at byte 110: its 12 bytes of data run past"},
        {"noentry.aex", "exports no entry function \\\"MissingMain\\\""},
        {"nopipl.aex", "\" \"it has no resources, so no property list\""},
        {"wrongkind.aex", "\" \"property list: kind \\\"eFKT\\\" is not a general plug-in"},
    };
    const std::vector<std::string> transcript = winlite::Transcript();
    // One line per file and nothing else; this must stop the test on a mismatch, since the loop
    // indexes both lists together.
    ASSERT_EQ(transcript.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = (kPlugins / "broken" / cases[i].file).string();
        // rfind with position 0 can match only at the start of the line, so a result of 0 means
        // that the line begins with this text.
        EXPECT_EQ(transcript[i].rfind("plugin-skipped \"" + path + "\" \"", 0), 0u) << transcript[i];
        EXPECT_NE(transcript[i].find(cases[i].reason), std::string::npos) << transcript[i];
    }
    EXPECT_TRUE(plugins.plugins().empty());
}

}  // namespace
