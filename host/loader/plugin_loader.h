// Loading general plug-ins: finding their files, reading their property lists from the file alone,
// calling their entries with the host's basic suite, and unloading them at quit.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/aegp/host.h"
#include "host/loader/pipl.h"
#include "sdk/aegp.h"
#include "sdk/win32.h"

namespace host::loader {

// The interface version the host gives every entry.
inline constexpr A_long kInterfaceMajorVersion = 1;
inline constexpr A_long kInterfaceMinorVersion = 0;

// The `*.aex` files of a folder (not of its subfolders), sorted by file name. False with `error`
// set when the folder cannot be read.
bool FindPluginFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files,
                     std::string& error);

// The bytes of a file's property list resource, read without loading the file. False with `error`
// as "PATH: problem" (no resources, no list, an unreadable or damaged file).
bool ReadPiplResource(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Reads, decodes and checks a plug-in file's property list.
bool ReadPluginInfo(const std::string& path, GeneralPluginInfo& info, std::string& error);

struct LoadedPlugin {
    std::string path;
    AEGP_PluginID id = 0;
    GeneralPluginInfo info;
    HMODULE module = nullptr;
    AEGP_GlobalRefcon global = nullptr;
    A_Err entryResult = A_Err_NONE;
};

// The plug-ins of one host. Each file that passes its checks is loaded, given the next plug-in id
// and its entry called once; a file that does not is skipped, with a message on standard error and
// the transcript line `plugin-skipped "PATH" "REASON"`. An entry that returns an error leaves its
// plug-in loaded (its hooks may be registered) and writes `plugin-error "PATH" code=N`.
class PluginSet {
public:
    explicit PluginSet(aegp::Host& host);
    ~PluginSet();  // quits if Quit was not called
    PluginSet(const PluginSet&) = delete;
    PluginSet& operator=(const PluginSet&) = delete;

    // Loads the plug-ins of a folder in file name order; returns how many were loaded.
    size_t LoadFolder(const std::filesystem::path& folder);
    // Loads one file; false when it was skipped.
    bool LoadFile(const std::filesystem::path& path);

    const std::vector<LoadedPlugin>& plugins() const { return plugins_; }
    bool quit() const { return quit_; }

    // Runs the death hooks (each once), then the before-unload step, then unloads every plug-in,
    // the last loaded first.
    void Quit();
    // What the host must do after the death hooks and while the plug-ins' code is still loaded,
    // such as destroying the dialogs whose procedures live in a plug-in.
    void SetBeforeUnload(std::function<void()> step) { beforeUnload_ = std::move(step); }

private:
    void Skip(const std::string& path, const std::string& reason);

    aegp::Host& host_;
    std::vector<LoadedPlugin> plugins_;
    std::function<void()> beforeUnload_;
    bool quit_ = false;
};

}  // namespace host::loader
