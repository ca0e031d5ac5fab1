// A test host for the plug-in's spine: a project with a stereo and a mono sound file, the host's
// suites and dialog toolkit, and the plug-in entered as the host enters it, all in this process.
// The tests reach the plug-in's state through gData, as its own callbacks do.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/adm/drive.h"
#include "host/adm/toolkit.h"
#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "plugin/core/global_data.h"
#include "plugin/session/entry.h"
#include "sdk/adm.h"
#include "sdk/aegp.h"
#include "winlite/winlite.h"

namespace plugin_test {

inline constexpr char kModulePath[] = TACTLINE_MODULE_PATH;
inline constexpr char kMenuText[] = "Velmora Tactline";

// Items: Root, stereo.wav (1 s), mono.wav (1 s), the composition "Beat Comp" (30 fps, 4 s) with
//   0 "Stereo"  stereo.wav at offset 0.5, lasting 4 s (silence after its sound's end)
//   1 "Mono"    mono.wav, lasting 4 s
//   2 "Cam"     a camera
// and the composition "Quiet" without sound.
inline const char kProjectText[] = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    { "id": 1, "type": "footage", "name": "stereo.wav", "file": "stereo.wav" },
    { "id": 2, "type": "footage", "name": "mono.wav", "file": "mono.wav" },
    { "id": 3, "type": "composition", "name": "Beat Comp", "width": 64, "height": 36,
      "frameRate": 30, "duration": 4,
      "layers": [ { "name": "Stereo", "source": 1, "duration": 4, "offset": 0.5 },
                  { "name": "Mono", "source": 2, "duration": 4 },
                  { "type": "camera", "name": "Cam" } ] },
    { "id": 4, "type": "composition", "name": "Quiet", "width": 10, "height": 10,
      "frameRate": 25, "duration": 2, "layers": [] }
  ]
})";

inline void WriteSine(const std::filesystem::path& path, int channels)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<int16_t> samples(static_cast<size_t>(44100) * channels);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_short(file, samples.data(), 44100);
    sf_close(file);
}

// Transcript lines: a message box of the plug-in, a report-info text.
inline std::string Box(const std::string& text)
{
    return "box \"Velmora Media\" \"" + text + "\" ok -> ok";
}
inline std::string Info(const std::string& text)
{
    return "info \"" + text + "\"";
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plugin-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        WriteSine(folder_ / "stereo.wav", 2);
        WriteSine(folder_ / "mono.wav", 1);
        std::string error;
        ASSERT_TRUE(host::ParseProject(kProjectText, folder_ / "project.json", project_, error))
            << error;
        winlite::ClearTranscript();
        winlite::ClearAnswers();
        winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
        host::aegp::HostOptions options;
        options.diagnostics = [this](const std::string& line) { diagnostics_.push_back(line); };
        host_ = std::make_unique<host::aegp::Host>(project_, options);
        for (const host::adm::SuiteName& suite : host::adm::Suites()) {
            host_->RegisterSuite(suite.name, suite.version,
                                 host::adm::FindSuite(suite.name, suite.version));
        }
        static constexpr std::string_view kCalls[] = {"ADM Dialog Suite.Create",
                                                      "ADM Item Suite.Create"};
        host_->AddFailureNames(kCalls);
        host::adm::SetFailureQuery(
            [](std::string_view call) { return host::aegp::ShouldFail(call).has_value(); });
        plugin_ = host_->AddPlugin(kModulePath);
        refusedAtStart_ = host::adm::RefusedCalls();
    }

    void TearDown() override
    {
        Quit();
        host::adm::SetFailureQuery({});
        host_.reset();
        gData = nullptr;
        winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Calls the entry as the host's loader does.
    A_Err Enter(const char* path = kModulePath)
    {
        refcon_ = nullptr;
        const A_Err err = GPMain_Beatbind(host_->BasicSuite(), 1, 0, path,
                                          folder_.string().c_str(), plugin_, &refcon_);
        host_->SetGlobalRefcon(plugin_, refcon_);
        return err;
    }

    void Fail(std::string name, std::optional<uint64_t> nth = std::nullopt,
              int32_t code = A_Err_GENERIC)
    {
        host_->Failures().Add({std::move(name), nth, code});
    }

    std::optional<AEGP_Command> Command() const { return host_->FindMenuCommand(kMenuText); }

    // Chooses the menu command as a person does: the menus are updated first.
    bool ChooseCommand()
    {
        host_->UpdateMenus();
        const std::optional<AEGP_Command> command = Command();
        if (!command || !host_->IsCommandEnabled(*command)) {
            return false;
        }
        host_->DispatchCommand(*command);
        winlite::PumpMessages();
        return true;
    }

    // The death hooks, then the toolkit's dialogs, as the host quits; once.
    void Quit()
    {
        if (quit_ || !host_) {
            return;
        }
        quit_ = true;
        host_->RunDeathHooks();
        host::adm::DestroyAllDialogs();
    }

    ADMDialogRef MainDialog() const { return gData ? gData->dialogs.mainDialog : nullptr; }
    ADMItemRef ItemRef(int32_t id) const { return gData->dialogs.item[id]; }

    host::adm::DialogState Describe(ADMDialogRef dialog) const
    {
        host::adm::DialogState state;
        EXPECT_TRUE(host::adm::Describe(dialog, state));
        return state;
    }

    static const host::adm::ItemState* FindState(const host::adm::DialogState& state, int32_t id,
                                                 std::string_view kind = {})
    {
        for (const host::adm::ItemState& item : state.items) {
            if (item.id == id && (kind.empty() || item.kind == kind)) {
                return &item;
            }
        }
        return nullptr;
    }

    static std::vector<std::string> Transcript() { return winlite::Transcript(); }

    static bool HasLine(const std::string& line)
    {
        const std::vector<std::string> lines = winlite::Transcript();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    size_t RefusedToolkitCalls() const { return host::adm::RefusedCalls() - refusedAtStart_; }

    std::filesystem::path folder_;
    host::Project project_;
    std::unique_ptr<host::aegp::Host> host_;
    AEGP_PluginID plugin_ = 0;
    AEGP_GlobalRefcon refcon_ = nullptr;
    std::vector<std::string> diagnostics_;
    size_t refusedAtStart_ = 0;
    bool quit_ = false;
};

}  // namespace plugin_test
