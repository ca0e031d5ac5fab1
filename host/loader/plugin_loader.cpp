/*
 * Takes plug-in files from a folder to running code and back out again. A file's property list is
 * read and checked before the file is loaded, because the list names the entry function to look
 * up. LoadFile then resolves that entry, obtains an id, calls the entry and records the plug-in in
 * plugins_, which Quit later walks backwards to unload. Once quit_ is set it stays set, and
 * further files are skipped.
 */
#include "host/loader/plugin_loader.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "host/platform/platform.h"

namespace host::loader {

bool FindPluginFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files,
                     std::string& error)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        error = "cannot read the plug-in folder '" + folder.string() + "': " + ec.message();
        return false;
    }
    std::vector<std::filesystem::path> found;
    for (const std::filesystem::directory_entry& entry : it) {
        // The extension match is exact, so "a.AEX" is not picked up.
        if (entry.path().extension() == ".aex" && !entry.is_directory(ec)) found.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the load order, and with it the
    // order in which ids are requested, repeatable. The comparison is on the string's bytes, so
    // "B.aex" comes before "a.aex".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    // The caller's list is replaced only here, so a folder that cannot be opened leaves it as it
    // was.
    files = std::move(found);
    return true;
}

bool ReadPiplResource(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    switch (platform::ReadPluginResource(path, kPiplResourceType, kPiplResourceId, kPiplLanguage, bytes,
                                         error)) {
    case platform::ResourceStatus::Read:
        return true;
    case platform::ResourceStatus::NoResources:
        error = path + ": it has no resources, so no property list";
        return false;
    case platform::ResourceStatus::NotFound:
        error = path + ": it has no property list (resource \"" + std::string(kPiplResourceType) +
                "\" " + std::to_string(kPiplResourceId) + ", language " +
                std::to_string(kPiplLanguage) + ")";
        return false;
    case platform::ResourceStatus::Failed:
        // The error text here is whatever ReadPluginResource put in it; the two cases above write
        // their own.
        break;
    }
    return false;
}

bool ReadPluginInfo(const std::string& path, GeneralPluginInfo& info, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadPiplResource(path, bytes, error)) return false;
    Pipl pipl;
    std::string problem;
    // Decoding and checking share one problem string, and the check runs only on a list that
    // decoded, so the message comes from the step that failed first.
    if (!DecodePipl(bytes, pipl, problem) || !ReadGeneralPlugin(pipl, info, problem)) {
        error = path + ": property list: " + problem;
        return false;
    }
    return true;
}

PluginSet::PluginSet(aegp::Host& host) : host_(host) {}

PluginSet::~PluginSet()
{
    if (!quit_) Quit();
}

size_t PluginSet::LoadFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::string error;
    if (!FindPluginFiles(folder, files, error)) {
        std::fprintf(stderr, "tactline-host: %s\n", error.c_str());
        return 0;
    }
    size_t loaded = 0;
    for (const std::filesystem::path& file : files) {
        if (LoadFile(file)) ++loaded;
    }
    return loaded;
}

void PluginSet::Skip(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "tactline-host: skipping plug-in '%s': %s\n", path.c_str(), reason.c_str());
    platform::AppendTranscript("plugin-skipped \"" + platform::EscapeTranscriptText(path) + "\" \"" +
                              platform::EscapeTranscriptText(reason) + "\"");
}

namespace {

// A message without the "PATH: " it starts with, for lines that name the file already.
std::string WithoutPath(const std::string& message, const std::string& path)
{
    const std::string prefix = path + ": ";
    // rfind with position 0 can match only at the start, so this is a prefix test. With path
    // "a.aex", "a.aex: it has no resources" becomes "it has no resources", while a message without
    // the prefix passes through whole.
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

bool PluginSet::LoadFile(const std::filesystem::path& file)
{
    const std::string path = file.string();
    if (quit_) {
        Skip(path, "the host has quit");
        return false;
    }
    LoadedPlugin plugin;
    plugin.path = path;
    std::string error;
    if (!ReadPluginInfo(path, plugin.info, error)) {
        Skip(path, WithoutPath(error, path));
        return false;
    }
    plugin.module = platform::LoadPlugin(path, error);
    if (!plugin.module) {
        Skip(path, "cannot load it: " + error);
        return false;
    }
    auto entry = reinterpret_cast<AEGP_PluginEntry>(
        reinterpret_cast<void*>(GetProcAddress(plugin.module, plugin.info.entry.c_str())));
    if (!entry) {
        // The module is not yet in plugins_, so Quit would never reach it; it has to be released
        // on this path.
        FreeLibrary(plugin.module);
        Skip(path, "it exports no entry function \"" + plugin.info.entry + "\"");
        return false;
    }

    // The id is requested only after every check has passed, so a skipped file never takes one.
    plugin.id = host_.AddPlugin(path);
    // The resource path is the plug-in's folder.
    const std::string resourcePath = file.parent_path().string();
    plugin.entryResult = entry(host_.BasicSuite(), kInterfaceMajorVersion, kInterfaceMinorVersion,
                               path.c_str(), resourcePath.c_str(), plugin.id, &plugin.global);
    // The entry writes its global through the pointer passed above, so the host can be given the
    // value only after the call returns. This happens even when the entry reports an error.
    host_.SetGlobalRefcon(plugin.id, plugin.global);
    if (plugin.entryResult != A_Err_NONE) {
        std::fprintf(stderr, "tactline-host: the entry of plug-in '%s' returned error %d\n",
                     path.c_str(), static_cast<int>(plugin.entryResult));
        platform::AppendTranscript("plugin-error \"" + platform::EscapeTranscriptText(path) +
                                  "\" code=" + std::to_string(plugin.entryResult));
    }
    // A plug-in whose entry failed is recorded too and counts as loaded, which keeps its module
    // mapped until Quit frees it.
    plugins_.push_back(std::move(plugin));
    return true;
}

void PluginSet::Quit()
{
    if (quit_) return;
    // Set before the hooks run, so a hook that leads back into Quit returns at once, and one that
    // tries to load a file is refused.
    quit_ = true;
    host_.RunDeathHooks();
    if (beforeUnload_) beforeUnload_();
    for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
        if (it->module) FreeLibrary(it->module);
        // The records stay in plugins_ after unloading; a null module marks those whose code is
        // gone.
        it->module = nullptr;
    }
}

}  // namespace host::loader
