// transform_check: the plug-in's transform on 32-bit Windows (run under Wine by the windows preset)
// gives the bits of the Linux build: the fingerprint of its tables and of the magnitudes of fixed
// frames is the one the Linux tests check (tests/support/transform_fingerprint.h). Prints
// the fingerprint and exits with 1 when it differs.
#include <cstdio>
#include <memory>

#include "plugin/core/global_data.h"
#include "tests/support/transform_fingerprint.h"

int main()
{
    auto state = std::make_unique<GlobalData>();
    gData = state.get();
    const transform_fingerprint::Fingerprint fingerprint =
        transform_fingerprint::TransformFingerprint();
    gData = nullptr;
    const bool same = fingerprint.hash == transform_fingerprint::kTransformFingerprint;
    std::printf("%s: the transform's fingerprint is 0x%016llx (Linux: 0x%016llx)\n",
                same ? "ok" : "FAIL", static_cast<unsigned long long>(fingerprint.hash),
                static_cast<unsigned long long>(transform_fingerprint::kTransformFingerprint));
    std::printf("%s: the %d transform paths this processor runs give the same bytes\n",
                fingerprint.pathsAgree ? "ok" : "FAIL", fingerprint.paths);
    return same && fingerprint.pathsAgree ? 0 : 1;
}
