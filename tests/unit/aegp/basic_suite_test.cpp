// The basic suite: suites by name and version, counted acquires and releases, and the leak report.
#include "aegp_fixture.h"

namespace aegp_test {
namespace {

using BasicSuiteTest = HostTest;

// Each accepted pair is released at once, so the loop leaves the counts as the fixture set them.
// The closing leak check depends on that balance.
TEST_F(BasicSuiteTest, ServesEverySuiteByNameAndVersionAndRefusesOtherPairs)
{
    struct Pair {
        const char* name;
        A_long version;
        SPErr expected;
    };
    const Pair pairs[] = {
        {kAEGPMemorySuite, 1, kSPNoError},       {kAEGPCommandSuite, 1, kSPNoError},
        {kAEGPRegisterSuite, 2, kSPNoError},     {kAEGPUtilitySuite, 5, kSPNoError},
        {kAEGPItemSuite, 4, kSPNoError},         {kAEGPCompSuite, 7, kSPNoError},
        {kAEGPLayerSuite, 8, kSPNoError},        {kAEGPFootageSuite, 5, kSPNoError},
        {kAEGPSoundDataSuite, 1, kSPNoError},    {kAEGPStreamSuite, 4, kSPNoError},
        {kAEGPEffectSuite, 1, kSPNoError},       {kAEGPKeyframeSuite, 2, kSPNoError},
        {kPFAdvTimeSuite, 1, kSPNoError},        {kAEGPDynamicStreamSuite, 1, kSPNoError},
        {kAEGPItemSuite, 3, kSPSuiteNotFoundError},  // a version the host does not serve
        {"AEGP Item Suitee", 4, kSPSuiteNotFoundError},
        {"ADM Dialog Suite", 5, kSPSuiteNotFoundError},  // until the toolkit registers it
    };
    for (const Pair& pair : pairs) {
        // A non-null start value makes the refusal check meaningful: the host itself must write
        // null, since an untouched pointer would fail.
        const void* suite = reinterpret_cast<const void*>(1);
        EXPECT_EQ(basic_->AcquireSuite(pair.name, pair.version, &suite), pair.expected)
            << pair.name << " " << pair.version;
        if (pair.expected == kSPNoError) {
            EXPECT_NE(suite, nullptr);
            EXPECT_EQ(basic_->ReleaseSuite(pair.name, pair.version), kSPNoError);
        } else {
            EXPECT_EQ(suite, nullptr);
            // Releasing an unserved pair gives the same not-found error as acquiring it. A served
            // suite with no outstanding acquire gives kSPBadParameterError instead, as the next
            // test shows.
            EXPECT_EQ(basic_->ReleaseSuite(pair.name, pair.version), kSPSuiteNotFoundError);
        }
    }
    EXPECT_EQ(basic_->AcquireSuite(nullptr, 1, nullptr), kSPBadParameterError);
    for (const auto& [name, version] : acquired_) basic_->ReleaseSuite(name, version);
    // Clearing the list keeps TearDown from releasing the same suites a second time.
    acquired_.clear();
    EXPECT_TRUE(host_->LeakLines().empty());
}

// The layer suite is acquired three times, once by the fixture and twice here, and released once,
// which leaves 2. The utility suite has two acquires and two releases, so it gets no line.
TEST_F(BasicSuiteTest, AnImbalanceIsReportedPerNameAndVersion)
{
    const void* suite = nullptr;
    ASSERT_EQ(basic_->AcquireSuite(kAEGPLayerSuite, 8, &suite), kSPNoError);
    ASSERT_EQ(basic_->AcquireSuite(kAEGPLayerSuite, 8, &suite), kSPNoError);
    ASSERT_EQ(basic_->AcquireSuite(kAEGPUtilitySuite, 5, &suite), kSPNoError);
    ASSERT_EQ(basic_->ReleaseSuite(kAEGPUtilitySuite, 5), kSPNoError);

    // The fixture holds one of each suite; two more of the layer suite are outstanding.
    const std::vector<std::string> expected = {"leak suite \"AEGP Layer Suite\" 2 version=8"};
    for (const auto& [name, version] : acquired_) basic_->ReleaseSuite(name, version);
    acquired_.clear();
    EXPECT_EQ(host_->LeakLines(), expected);

    // A release without an acquire is refused and does not hide the imbalance.
    EXPECT_EQ(basic_->ReleaseSuite(kAEGPUtilitySuite, 5), kSPBadParameterError);
    EXPECT_EQ(host_->LeakLines(), expected);
}

TEST_F(BasicSuiteTest, ServesSuitesRegisteredByOtherPartsOfTheHost)
{
    // The table is static because the host outlives the test body and would otherwise keep a
    // dangling pointer. Its content is irrelevant: the check below compares addresses, showing
    // that the host hands back the registered pointer itself.
    static const int kTable = 42;
    host_->RegisterSuite("ADM Basic Suite", 8, &kTable);
    const void* suite = nullptr;
    ASSERT_EQ(basic_->AcquireSuite("ADM Basic Suite", 8, &suite), kSPNoError);
    EXPECT_EQ(suite, &kTable);
    // Registration covers one version only, so the same name with version 2 is still refused.
    EXPECT_EQ(basic_->AcquireSuite("ADM Basic Suite", 2, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(basic_->ReleaseSuite("ADM Basic Suite", 8), kSPNoError);
    EXPECT_TRUE(host_->IsKnownFailureName("ADM Basic Suite"));
}

// This uses plain TEST because HostTest already holds a live host, and the first construction here
// would throw.
TEST(HostLifetime, OneHostAtATime)
{
    host::Project project;
    {
        host::aegp::Host first(project);
        EXPECT_EQ(host::aegp::Host::Current(), &first);
        // The refused constructor must leave the first host in place. The inner scope then
        // destroys that host, which has to clear Current() before another can be built.
        EXPECT_THROW(host::aegp::Host second(project), std::logic_error);
    }
    EXPECT_EQ(host::aegp::Host::Current(), nullptr);
    host::aegp::Host again(project);
    EXPECT_EQ(host::aegp::Host::Current(), &again);
}

}  // namespace
}  // namespace aegp_test
