// The keyframe clipboard export: every stream of every layer of a fuzzed project is exported (or
// refused with a message), and what is exported reads back as keyframe text; nothing else may
// happen.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/project/keyframe_export.h"
#include "host/project/keyframe_import.h"
#include "host/project/project.h"
#include "host/project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host::Project project;
    std::string error;
    if (!host::ParseProject(text, "/fuzz/project.json", project, error)) return 0;
    for (const host::Item& item : project.items) {
        const host::Composition* comp = item.AsComposition();
        if (!comp) continue;
        for (size_t layer = 0; layer < comp->layers.size(); ++layer) {
            auto exportOne = [&](const host::StreamAddress& address) {
                std::string exported;
                std::string why;
                const host::KeyframeExportRequest request{item.id, layer, address};
                if (!host::FormatKeyframeData(project, request, exported, why)) {
                    if (why.empty()) std::abort();  // a refusal says why
                    return;
                }
                host::KeyframeText parsed;
                if (!host::ParseKeyframeText(exported, "export", parsed, why) || parsed.blocks.size() != 1) {
                    std::abort();  // the reader takes what the export writes
                }
            };
            for (int id = 0; id < host::kLayerStreamIdCount; ++id) exportOne(host::LayerStreamRef{id});
            const std::vector<host::Effect>& effects = comp->layers[layer].effects;
            for (size_t e = 0; e < effects.size(); ++e) {
                for (size_t p = 0; p <= effects[e].params.size(); ++p) exportOne(host::EffectParamRef{e, p});
            }
        }
    }
    return 0;
}
