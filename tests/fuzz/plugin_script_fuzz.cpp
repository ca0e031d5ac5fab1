// Host scripts run against the loaded plug-in: the bytes are a script of any of the host's
// commands (the dialog's included), run on a small fixed project with the built plug-in loaded as
// tactline-host loads it, then the session quits. Whatever the script does, nothing may crash, no
// sanitizer may report, and when no failure rule was set nothing may be left behind at quit (no
// "leak" line in the transcript).
//
// The run time is bounded: a script of more than 64 commands, or one that waits (wait,
// wait-until) for more than 50 ms, is not run. Files the commands write stay in a temporary
// folder: a script that names a path with a '/' in it is not run either.
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_commands.h"
#include "app/dialog_toolkit.h"
#include "app/script.h"
#include "app/script_context.h"
#include "host/aegp/host.h"
#include "host/loader/plugin_loader.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "sdk/win32.h"
#include "winlite/winlite.h"

namespace {

constexpr size_t kMostCommands = 64;
constexpr int64_t kMostWaitMilliseconds = 50;

// A beat of half a second, stereo at 44100 Hz: a click every 0.125 s over a quiet tone.
void WriteBeat(const std::filesystem::path& path)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const int frames = 22050;
    std::vector<int16_t> samples(2 * frames);
    for (int i = 0; i < frames; ++i) {
        const int16_t click = (i % 5512) < 200 ? 12000 : 0;
        samples[2 * i] = static_cast<int16_t>(click + (i * 37) % 800 - 400);
        samples[2 * i + 1] = static_cast<int16_t>(click / 2 - (i * 53) % 600 + 300);
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) std::abort();
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

// The sound, a solid "Dot" with a keyframed position and a slider effect, and "Beat Comp" (30 fps,
// 1 s) holding both.
const char kProject[] = R"({
  "format": "tactline-project", "version": 1,
  "items": [
    { "id": 1, "type": "footage", "name": "beat.wav", "file": "beat.wav" },
    { "id": 2, "type": "footage", "name": "Dot", "width": 8, "height": 8, "color": [1, 0, 0] },
    { "id": 3, "type": "composition", "name": "Beat Comp", "width": 64, "height": 36, "frameRate": 30,
      "duration": 1,
      "layers": [ { "name": "Beat", "source": 1 },
                  { "name": "Dot", "source": 2,
                    "streams": [ { "id": 1, "keyframes": [ { "time": 0, "value": [0, 18] },
                                                           { "time": 0.5, "value": [64, 18] } ] } ],
                    "effects": [ { "effect": "HOST Slider Control", "name": "Bass" } ] } ] }
  ]
})";

struct Setup {
    std::filesystem::path folder;
    host::Project project;
    tactline::CommandTable table;
};

const Setup& TheSetup()
{
    static const Setup* setup = [] {
        auto* made = new Setup;
        std::string pattern = (std::filesystem::temp_directory_path() / "plugin-script-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        made->folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TheSetup().folder, ignored);
        });
        WriteBeat(made->folder / "beat.wav");
        std::string error;
        if (!host::ParseProject(kProject, made->folder / "project.json", made->project, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        // Held for the whole run, so that each session's unload leaves the module mapped: loading
        // it again costs nothing, and its coverage counters stay where libFuzzer found them.
        if (!LoadLibraryA(TACTLINE_PLUGIN_DIR "/Velmora Tactline.aex")) std::abort();
        tactline::AddHostCommands(made->table);
        tactline::AddDialogCommands(made->table);
        return made;
    }();
    return *setup;
}

// Whether the commands stay within the run-time and file bounds.
bool Bounded(std::string_view text, const std::vector<tactline::ScriptCommand>& commands)
{
    if (commands.size() > kMostCommands || text.find('/') != std::string_view::npos) return false;
    for (const tactline::ScriptCommand& command : commands) {
        if ((command.name == "wait" || command.name == "wait-until") && !command.args.empty()) {
            const std::string& ms = command.args[0].text;
            if (ms.size() > 3 || ms.empty() || ms.find_first_not_of("0123456789") != std::string::npos ||
                std::stoll(ms) > kMostWaitMilliseconds) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Setup& setup = TheSetup();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tactline::ScriptCommand> commands;
    std::string error;
    if (!tactline::ParseScript(text, "fuzz.script", setup.table, commands, error) || !Bounded(text, commands)) {
        return 0;
    }

    // Files the scripts write land in the temporary folder; libFuzzer's own paths stay relative to
    // where it was started, so the folder is left again before returning.
    const int started = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (started < 0 || ::chdir(setup.folder.c_str()) != 0) std::abort();
    host::Project project = setup.project;
    winlite::ClearTranscript();
    winlite::ClearAnswers();
    winlite::SetWaveBackend(winlite::WaveBackend::Virtual);
    host::aegp::HostOptions options;
    options.memoryLimit = uint64_t{256} << 20;
    options.diagnostics = [](const std::string&) {};
    host::aegp::Host host(project, options);
    tactline::ServeDialogToolkit(host);
    bool failuresSet = false;
    {
        host::loader::PluginSet plugins(host);
        plugins.SetBeforeUnload(tactline::CloseDialogToolkit);
        plugins.LoadFolder(TACTLINE_PLUGIN_DIR);
        tactline::ScriptContext context{host, plugins, [](const std::string&) {}};
        tactline::RunCommands(setup.table, context, commands, [](const std::string&) {});
        failuresSet = !host.Failures().Empty();
        tactline::Quit(context);
    }
    std::string leaked;
    for (const std::string& line : winlite::Transcript()) {
        if (!failuresSet && leaked.empty() && line.rfind("leak ", 0) == 0) leaked = line;
    }
    winlite::ClearTranscript();
    if (::fchdir(started) != 0) std::abort();
    ::close(started);
    if (!leaked.empty()) {
        std::fprintf(stderr, "left behind at quit: %s\n", leaked.c_str());
        std::abort();
    }
    return 0;
}
