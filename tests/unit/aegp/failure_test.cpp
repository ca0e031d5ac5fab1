// Failure injection: the rule syntax and each way a rule makes calls fail.
#include "aegp_fixture.h"
#include "host/aegp/failure_injector.h"

namespace aegp_test {
namespace {

using host::aegp::FailureRule;
using host::aegp::ParseFailureRule;

// Checks how rule texts become rules, and then which host calls those rules make fail. The table
// test uses the parser alone; the fixture tests put rules into the host's injector, parsed or
// built by hand, and read the outcome from the results of the calls. A rule is matched by name,
// which can be an operation, a suite or a name added at run time. With an nth it hits one call,
// counted from the moment the rule is added, so the order of adding and calling matters.
struct RuleCase {
    const char* rule_text;
    bool ok;
    const char* name;
    uint64_t nth;  // 0: every call
    // A rule text without "=" is expected to give A_Err_GENERIC. Rows that are refused never have
    // this field compared.
    int32_t code;
};

// The count after "@" starts at 1, so 0 is refused like a negative one. Codes may be decimal,
// hexadecimal or negative but have to fit 32 bits: 4294967296 is 2^32, one more than 32 bits can
// hold.
const RuleCase kRules[] = {
    {"AEGP_GetLayerInPoint", true, "AEGP_GetLayerInPoint", 0, A_Err_GENERIC},
    {"AEGP_GetLayerInPoint@2", true, "AEGP_GetLayerInPoint", 2, A_Err_GENERIC},
    {"AEGP_GetLayerInPoint@2=4", true, "AEGP_GetLayerInPoint", 2, A_Err_ALLOC},
    {"AEGP_NewMemHandle=0x21537574", true, "AEGP_NewMemHandle", 0, 0x21537574},
    {"AEGP Item Suite=-7", true, "AEGP Item Suite", 0, -7},
    {"", false, "", 0, 0},
    {"@2", false, "", 0, 0},
    {"X@0", false, "", 0, 0},
    {"X@-1", false, "", 0, 0},
    {"X@two", false, "", 0, 0},
    {"X@", false, "", 0, 0},
    {"X=", false, "", 0, 0},
    {"X=4x", false, "", 0, 0},
    {"X=4294967296", false, "", 0, 0},
};

TEST(FailureRules, ParseEveryFormAndRefuseBrokenOnes)
{
    for (const RuleCase& c : kRules) {
        FailureRule rule;
        std::string error;
        EXPECT_EQ(ParseFailureRule(c.rule_text, rule, error), c.ok) << c.rule_text;
        if (!c.ok) {
            // A refusal has to quote the rule text, so that a person who gave several rules can
            // tell which one is broken.
            EXPECT_NE(error.find(c.rule_text), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(rule.name, c.name);
        // An absent nth is folded to 0 for the comparison. This is unambiguous because the parser
        // refuses "@0".
        EXPECT_EQ(rule.nth.value_or(0), c.nth) << c.rule_text;
        EXPECT_EQ(rule.code, c.code) << c.rule_text;
    }
}

using FailureTest = HostTest;

// The results of five calls of AEGP_GetLayerInPoint under a rule.
std::vector<A_Err> FiveCalls(const AEGP_LayerSuite8* suite, AEGP_LayerH layer)
{
    std::vector<A_Err> results;
    for (int i = 0; i < 5; ++i) {
        A_Time t{};
        results.push_back(suite->AEGP_GetLayerInPoint(layer, AEGP_LTimeMode_LayerTime, &t));
    }
    return results;
}

TEST_F(FailureTest, EveryCallOnlyTheNthOrWithAChosenCode)
{
    struct Case {
        const char* rule_text;
        std::vector<A_Err> expected;
    };
    // With "@3=4" the third call returns 4 and the fourth and fifth succeed again, so a numbered
    // rule fires once and does not stay on.
    const Case cases[] = {
        {"AEGP_GetLayerInPoint", {1, 1, 1, 1, 1}},
        {"AEGP_GetLayerInPoint@2", {0, 1, 0, 0, 0}},
        {"AEGP_GetLayerInPoint@3=4", {0, 0, 4, 0, 0}},
        {"AEGP_GetLayerInPoint=7", {7, 7, 7, 7, 7}},
        {"AEGP_GetLayerDuration", {0, 0, 0, 0, 0}},  // another operation is not touched
    };
    const AEGP_LayerH layer = Layer("Main", 0);
    for (const Case& c : cases) {
        FailureRule rule;
        std::string error;
        ASSERT_TRUE(ParseFailureRule(c.rule_text, rule, error)) << error;
        // Without the clearing, the first case's rule, which hits every call, would go on failing
        // the calls of the later cases.
        host_->Failures().Clear();
        host_->Failures().Add(rule);  // counts from here
        EXPECT_EQ(FiveCalls(layer_, layer), c.expected) << c.rule_text;
    }
}

TEST_F(FailureTest, AFailedCallHasNoEffect)
{
    host_->Failures().Add(FailureRule{"AEGP_NewMemHandle", std::nullopt, A_Err_ALLOC});
    AEGP_MemHandle handle = nullptr;
    EXPECT_EQ(memory_->AEGP_NewMemHandle(plugin_, "Global Data", 100, 0, &handle), A_Err_ALLOC);
    EXPECT_TRUE(host_->LiveMemoryBlocks().empty());
}

TEST_F(FailureTest, ASuiteNameMakesItsAcquisitionFail)
{
    host_->Failures().Add(FailureRule{"AEGP Stream Suite", 2, 5});
    const void* suite = nullptr;
    EXPECT_EQ(basic_->AcquireSuite(kAEGPStreamSuite, 4, &suite), kSPNoError);
    EXPECT_EQ(basic_->AcquireSuite(kAEGPStreamSuite, 4, &suite), 5);
    // The first acquisition left a valid pointer here, so null shows that the failed one resets
    // the caller's pointer.
    EXPECT_EQ(suite, nullptr);
    EXPECT_EQ(basic_->AcquireSuite(kAEGPStreamSuite, 4, &suite), kSPNoError);
    // Two releases match the two acquisitions that succeeded; one for the failed call would be one
    // too many.
    basic_->ReleaseSuite(kAEGPStreamSuite, 4);
    basic_->ReleaseSuite(kAEGPStreamSuite, 4);
    // The failed acquisition is not counted as one.
    for (const auto& [name, version] : acquired_) basic_->ReleaseSuite(name, version);
    acquired_.clear();
    EXPECT_TRUE(host_->LeakLines().empty());
}

TEST_F(FailureTest, KnowsTheNamesRulesMayUse)
{
    for (const char* name : {"AEGP_GetLayerInPoint", "AEGP_RenderNewItemSoundData", "PF_FormatTimeActiveItem",
                             "AEGP_ReportInfo", "AEGP Keyframe Suite", "PF AE Adv Time Suite"}) {
        EXPECT_TRUE(host_->IsKnownFailureName(name)) << name;
    }
    EXPECT_FALSE(host_->IsKnownFailureName("AEGP_GetLayerInpoint"));
    // Another part of the host adds its names and asks the same rules.
    const std::string_view extra[] = {"ReleaseDC"};
    host_->AddFailureNames(extra);
    EXPECT_TRUE(host_->IsKnownFailureName("ReleaseDC"));
    // The code 0 is a legal choice, which is why ShouldFail returns an optional: nullopt means
    // carry on, while 0 means the rule hit and supplies 0. Asking is what counts the call, so the
    // second question gets the hit.
    host_->Failures().Add(FailureRule{"ReleaseDC", 2, 0});
    EXPECT_EQ(host::aegp::ShouldFail("ReleaseDC"), std::nullopt);
    EXPECT_EQ(host::aegp::ShouldFail("ReleaseDC"), 0);
}

}  // namespace
}  // namespace aegp_test
