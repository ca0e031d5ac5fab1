/*
 * Hands out host function tables and keeps a list of those each callback holds. A typed wrapper
 * calls UseSuite, which looks in the scope's list first and goes to AcquireSuite only on a miss;
 * the CallbackSuites destructor later gives back what was listed. AcquireSuite itself records
 * nothing, so its direct callers must release the suite themselves.
 */
#include "plugin/core/host_suites.h"

#include <cstring>

#include "plugin/core/global_data.h"

// An empty scope never touches `basic`, which is still null then. The count drops before it serves
// as index: with 3 suites held, entries 2, 1 and 0 are released.
CallbackSuites::~CallbackSuites()
{
    while (count > 0) {
        --count;
        basic->ReleaseSuite(used[count].name, used[count].version);
    }
}

const void* AcquireSuite(SPBasicSuite* basic, const char* name, A_long version, A_Err& err)
{
    const void* suite = nullptr;
    const SPErr acquired = basic->AcquireSuite(name, version, &suite);
    if (acquired != kSPNoError || !suite) {
        if (acquired == kSPNoError) {
            // Acquired without a table: given back at once, and the suite counts as missing.
            basic->ReleaseSuite(name, version);
        }
        // kSPNoError would read as success to the caller, so a missing table gets a code of its
        // own; otherwise the basic suite's code is passed on.
        err = acquired != kSPNoError ? acquired : A_Err_MISSING_SUITE;
        return nullptr;
    }
    return suite;
}

const void* UseSuite(CallbackSuites& scope, SPBasicSuite* basic, const char* name, A_long version,
                     A_Err& err)
{
    // Names are compared by text, so equal names at different addresses still match. A suite
    // already held is returned before the checks below, even if the scope is full or `basic` is
    // null.
    for (int32_t i = 0; i < scope.count; ++i) {
        if (scope.used[i].version == version && std::strcmp(scope.used[i].name, name) == 0) {
            return scope.used[i].suite;
        }
    }
    // The destructor releases everything through one basic suite, so a request through a second
    // one is refused. A 17th distinct suite is refused too, before it is acquired, as there would
    // be no slot from which to release it.
    if (!basic || (scope.basic && scope.basic != basic) || scope.count == kMaxSuitesInUse) {
        err = A_Err_MISSING_SUITE;
        return nullptr;
    }
    const void* suite = AcquireSuite(basic, name, version, err);
    if (!suite) {
        return nullptr;
    }
    // Set only after a successful acquire, so a failed first request does not tie the scope to a
    // basic suite.
    scope.basic = basic;
    // Only the name's pointer is kept, and the destructor passes it to ReleaseSuite, so the string
    // must outlive the scope.
    scope.used[scope.count++] = SuiteInUse{name, version, suite};
    return suite;
}

const void* UseSuite(CallbackSuites& scope, const char* name, A_long version, A_Err& err)
{
    // With gData null, a suite not yet held ends in A_Err_MISSING_SUITE rather than a null
    // dereference.
    return UseSuite(scope, gData ? gData->basicSuite : nullptr, name, version, err);
}

// As in the wrappers below, the cast is unchecked, so name, version and table type must change
// together. A null result passes through the cast with `err` set.
const AEGP_MemorySuite1* UseMemorySuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_MemorySuite1*>(
        UseSuite(scope, kAEGPMemorySuite, kAEGPMemorySuiteVersion1, err));
}

const AEGP_CommandSuite1* UseCommandSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_CommandSuite1*>(
        UseSuite(scope, kAEGPCommandSuite, kAEGPCommandSuiteVersion1, err));
}

const AEGP_RegisterSuite2* UseRegisterSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_RegisterSuite2*>(
        UseSuite(scope, kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2, err));
}

const AEGP_UtilitySuite5* UseUtilitySuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_UtilitySuite5*>(
        UseSuite(scope, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, err));
}

const AEGP_ItemSuite4* UseItemSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_ItemSuite4*>(
        UseSuite(scope, kAEGPItemSuite, kAEGPItemSuiteVersion4, err));
}

const AEGP_CompSuite7* UseCompSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_CompSuite7*>(
        UseSuite(scope, kAEGPCompSuite, kAEGPCompSuiteVersion7, err));
}

const AEGP_LayerSuite8* UseLayerSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_LayerSuite8*>(
        UseSuite(scope, kAEGPLayerSuite, kAEGPLayerSuiteVersion8, err));
}

const AEGP_FootageSuite5* UseFootageSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_FootageSuite5*>(
        UseSuite(scope, kAEGPFootageSuite, kAEGPFootageSuiteVersion5, err));
}

// Like the other tables, this one is released when `scope` ends, so the pointer must not be kept
// beyond it.
const AEGP_SoundDataSuite1* UseSoundDataSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_SoundDataSuite1*>(
        UseSuite(scope, kAEGPSoundDataSuite, kAEGPSoundDataSuiteVersion1, err));
}

const AEGP_StreamSuite4* UseStreamSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_StreamSuite4*>(
        UseSuite(scope, kAEGPStreamSuite, kAEGPStreamSuiteVersion4, err));
}

const AEGP_EffectSuite1* UseEffectSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_EffectSuite1*>(
        UseSuite(scope, kAEGPEffectSuite, kAEGPEffectSuiteVersion1, err));
}

const AEGP_KeyframeSuite2* UseKeyframeSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_KeyframeSuite2*>(
        UseSuite(scope, kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion2, err));
}

const PF_AdvTimeSuite1* UseTimeSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const PF_AdvTimeSuite1*>(
        UseSuite(scope, kPFAdvTimeSuite, kPFAdvTimeSuiteVersion1, err));
}

const AEGP_DynamicStreamSuite1* UseDynamicStreamSuite(CallbackSuites& scope, A_Err& err)
{
    return static_cast<const AEGP_DynamicStreamSuite1*>(
        UseSuite(scope, kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion1, err));
}
