// Project files: any bytes either load into a project that saves and loads back equal, or fail
// with a message that names the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/project/project.h"
#include "host/project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host::Project project;
    std::string error;
    if (!host::ParseProject(text, "/fuzz/project.json", project, error)) {
        if (error.rfind("/fuzz/project.json", 0) != 0) std::abort();  // every error names the file
        return 0;
    }
    const std::string saved = host::ProjectToText(project, "/fuzz/project.json");
    host::Project again;
    if (!host::ParseProject(saved, "/fuzz/project.json", again, error) || !(again == project)) {
        std::abort();  // a loaded project must survive its own save
    }
    return 0;
}
