// Modules and their resources: LoadLibraryA over dlopen plus the file's `.winres` archive,
// reference counted per loaded object as Win32 counts per module; resource lookup by type, name
// and language.
//
// An HMODULE is a registry key, not an address: handles of freed modules are never reused, so a
// stale handle is refused instead of reaching another module. An HRSRC is the address of an entry
// of its module's archive and an HGLOBAL the address of a resource's bytes; both are checked
// against the live modules before use.

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "sdk/win32.h"
#include "winlite/resources.h"

namespace winlite {

namespace {

struct Module {
    std::string path;  // absolute
    void* library = nullptr;
    int references = 1;
    ResourceArchive resources;

    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module()
    {
        if (library != nullptr) {
            dlclose(library);
        }
    }

    const ResourceEntry* Entry(HRSRC resource) const
    {
        const auto at = reinterpret_cast<uintptr_t>(resource);
        const auto first = reinterpret_cast<uintptr_t>(resources.entries.data());
        const uintptr_t span = resources.entries.size() * sizeof(ResourceEntry);
        if (resources.entries.empty() || at < first || at - first >= span ||
            (at - first) % sizeof(ResourceEntry) != 0) {
            return nullptr;
        }
        return &resources.entries[(at - first) / sizeof(ResourceEntry)];
    }

    const void* Data(const ResourceEntry& entry) const
    {
        return resources.bytes.data() + entry.offset;
    }
};

struct Registry {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<Module>> modules;  // by handle value
    uintptr_t serial = 0;

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    // At process exit the libraries stay mapped: code of theirs may still run in other static
    // destructors.
    ~Registry()
    {
        for (auto& entry : modules) {
            entry.second->library = nullptr;
        }
    }

    Module* Find(HMODULE handle)
    {
        auto it = modules.find(reinterpret_cast<uintptr_t>(handle));
        return it == modules.end() ? nullptr : it->second.get();
    }
};

Registry& Modules()
{
    static Registry registry;
    return registry;
}

thread_local std::string tLastError;

HMODULE Fail(std::string message)
{
    tLastError = std::move(message);
    return nullptr;
}

// A type or name argument: MAKEINTRESOURCE(id), "#id" or a string. False for null, id 0, an empty
// string and "#" followed by anything but a decimal id.
bool ToResourceId(LPCSTR value, ResourceId& id)
{
    if (value == nullptr) {
        return false;
    }
    if (IS_INTRESOURCE(value)) {
        id = ResourceId::Number(LOWORD(value));
        return id.id != 0;
    }
    std::string_view text(value);
    if (text.empty()) {
        return false;
    }
    if (text[0] != '#') {
        id = ResourceId::String(std::string(text));
        return true;
    }
    text.remove_prefix(1);
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number == 0 || number > 0xFFFF) {
        return false;
    }
    id = ResourceId::Number(static_cast<uint16_t>(number));
    return true;
}

std::string LoadedPath(void* library, LPCSTR requested)
{
    std::string name = requested;
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        map->l_name[0] != '\0') {
        name = map->l_name;
    }
    std::unique_ptr<char, decltype(&std::free)> absolute(realpath(name.c_str(), nullptr),
                                                         &std::free);
    return absolute ? std::string(absolute.get()) : name;
}

// The module of a resource handle; a null module stands for whichever loaded module holds it.
const Module* ModuleOfResource(Registry& registry, HMODULE module, HRSRC resource,
                               const ResourceEntry*& entry)
{
    if (module != nullptr) {
        const Module* m = registry.Find(module);
        entry = m != nullptr ? m->Entry(resource) : nullptr;
        return entry != nullptr ? m : nullptr;
    }
    for (const auto& [key, m] : registry.modules) {
        if ((entry = m->Entry(resource)) != nullptr) {
            return m.get();
        }
    }
    return nullptr;
}

}  // namespace

std::string LastModuleError()
{
    return tLastError;
}

}  // namespace winlite

using winlite::Module;
using winlite::Modules;
using winlite::Registry;

HMODULE WINAPI LoadLibraryA(LPCSTR path)
{
    if (path == nullptr || path[0] == '\0') {
        return winlite::Fail("LoadLibraryA: no path given");
    }
    // A file named by its path is checked before it is mapped: the loader could crash on a file
    // whose end is missing, while the reader refuses it cleanly. A bare name is looked up by the
    // dynamic loader first, which tells where the file is.
    auto module = std::make_unique<Module>();
    bool haveResources = false;
    std::string error;
    if (std::strchr(path, '/') != nullptr) {
        if (winlite::ReadResourceSection(path, module->resources, error) ==
            winlite::ResourceFileStatus::Failed) {
            return winlite::Fail(error);
        }
        haveResources = true;
    }
    // Outside the lock: the library's constructors may load libraries themselves.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        return winlite::Fail(std::string(path) + ": cannot load: " + (why ? why : "unknown error"));
    }
    module->library = library;

    Registry& registry = Modules();
    auto addReference = [&registry, &module]() -> HMODULE {
        for (auto& [key, m] : registry.modules) {
            if (m->library == module->library) {
                ++m->references;
                return reinterpret_cast<HMODULE>(key);  // `module` drops its extra dlopen
            }
        }
        return nullptr;
    };
    {
        std::lock_guard lock(registry.mutex);
        if (HMODULE existing = addReference()) {
            winlite::tLastError.clear();
            return existing;
        }
    }

    module->path = winlite::LoadedPath(library, path);
    if (!haveResources && winlite::ReadResourceSection(module->path, module->resources, error) ==
                              winlite::ResourceFileStatus::Failed) {
        return winlite::Fail(error);  // `module` closes the library
    }

    std::lock_guard lock(registry.mutex);
    winlite::tLastError.clear();
    if (HMODULE existing = addReference()) {  // loaded by another thread meanwhile
        return existing;
    }
    // Handles look like the load addresses of Win32 modules and are never reused.
    const uintptr_t key = 0x10000000u + (++registry.serial << 16);
    registry.modules.emplace(key, std::move(module));
    return reinterpret_cast<HMODULE>(key);
}

BOOL WINAPI FreeLibrary(HMODULE handle)
{
    std::unique_ptr<Module> unloaded;
    {
        Registry& registry = Modules();
        std::lock_guard lock(registry.mutex);
        auto it = registry.modules.find(reinterpret_cast<uintptr_t>(handle));
        if (it == registry.modules.end()) {
            return FALSE;
        }
        if (--it->second->references > 0) {
            return TRUE;
        }
        unloaded = std::move(it->second);
        registry.modules.erase(it);
    }
    unloaded.reset();  // dlclose outside the lock: the library's destructors run now
    return TRUE;
}

void* WINAPI GetProcAddress(HMODULE handle, LPCSTR name)
{
    if (name == nullptr || IS_INTRESOURCE(name)) {
        return nullptr;  // ELF libraries export no ordinals
    }
    Registry& registry = Modules();
    std::lock_guard lock(registry.mutex);
    Module* module = registry.Find(handle);
    return module != nullptr ? dlsym(module->library, name) : nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    std::string path;
    if (handle == nullptr) {
        char self[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self));
        if (n <= 0) {
            return 0;
        }
        path.assign(self, static_cast<size_t>(n));
    } else {
        Registry& registry = Modules();
        std::lock_guard lock(registry.mutex);
        Module* module = registry.Find(handle);
        if (module == nullptr) {
            return 0;
        }
        path = module->path;
    }
    // As Win32: a path that does not fit is cut to size - 1 characters and the result is `size`.
    const size_t copied = std::min<size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
    return path.size() < size ? static_cast<DWORD>(path.size()) : size;
}

HRSRC WINAPI FindResourceExA(HMODULE handle, LPCSTR type, LPCSTR name, WORD language)
{
    winlite::ResourceId typeId, nameId;
    if (!winlite::ToResourceId(type, typeId) || !winlite::ToResourceId(name, nameId)) {
        return nullptr;
    }
    Registry& registry = Modules();
    std::lock_guard lock(registry.mutex);
    Module* module = registry.Find(handle);
    if (module == nullptr) {
        return nullptr;
    }
    const winlite::ResourceEntry* entry =
        winlite::FindResourceEntry(module->resources, typeId, nameId, language);
    return reinterpret_cast<HRSRC>(const_cast<winlite::ResourceEntry*>(entry));
}

HRSRC WINAPI FindResourceA(HMODULE handle, LPCSTR name, LPCSTR type)
{
    return FindResourceExA(handle, type, name, 0);
}

HGLOBAL WINAPI LoadResource(HMODULE handle, HRSRC resource)
{
    Registry& registry = Modules();
    std::lock_guard lock(registry.mutex);
    const winlite::ResourceEntry* entry = nullptr;
    const Module* module = winlite::ModuleOfResource(registry, handle, resource, entry);
    return module != nullptr ? const_cast<void*>(module->Data(*entry)) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL data)
{
    if (data == nullptr) {
        return nullptr;
    }
    Registry& registry = Modules();
    std::lock_guard lock(registry.mutex);
    for (const auto& [key, module] : registry.modules) {
        for (const winlite::ResourceEntry& entry : module->resources.entries) {
            if (module->Data(entry) == data) {
                return data;
            }
        }
    }
    return nullptr;
}

DWORD WINAPI SizeofResource(HMODULE handle, HRSRC resource)
{
    Registry& registry = Modules();
    std::lock_guard lock(registry.mutex);
    const winlite::ResourceEntry* entry = nullptr;
    return winlite::ModuleOfResource(registry, handle, resource, entry) != nullptr ? entry->size
                                                                                    : 0;
}

// Resources live as long as their module; there is nothing to free. As Win32, the result is
// FALSE (zero), which Win32 documents as success.
BOOL WINAPI FreeResource(HGLOBAL data)
{
    return FALSE;
}
