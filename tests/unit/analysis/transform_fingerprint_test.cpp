// The transform's bits on this target are the ones the Windows build is checked against (the same
// fingerprint, tests/windows/transform_check.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "plugin/core/global_data.h"
#include "tests/support/transform_fingerprint.h"

TEST(TransformFingerprint, IsTheOneBothTargetsShare)
{
    auto state = std::make_unique<GlobalData>();
    gData = state.get();
    const transform_fingerprint::Fingerprint fingerprint =
        transform_fingerprint::TransformFingerprint();
    gData = nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx",
                  static_cast<unsigned long long>(fingerprint.hash));
    EXPECT_EQ(fingerprint.hash, transform_fingerprint::kTransformFingerprint)
        << "fingerprint " << text;
    EXPECT_TRUE(fingerprint.pathsAgree) << fingerprint.paths << " paths";
}
