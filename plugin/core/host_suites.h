// The host's AEGP suites as a callback uses them: each is acquired from the basic suite the first
// time the callback needs it and released when the callback returns. The dialog toolkit's suites
// are not among them; the entry acquires those once and the death hook releases them.
#pragma once

#include <cstdint>

#include "sdk/aegp.h"

inline constexpr int32_t kMaxSuitesInUse = 16;

struct SuiteInUse {
    const char* name;
    A_long version;
    const void* suite;
};

// The suites acquired by one callback. Declare it at the top of the callback; every suite acquired
// through it is released, newest first, when it goes out of scope.
struct CallbackSuites {
    SPBasicSuite* basic;  // the basic suite they came from
    SuiteInUse used[kMaxSuitesInUse];
    int32_t count;

    CallbackSuites() : basic(nullptr), used{}, count(0) {}
    ~CallbackSuites();
    CallbackSuites(const CallbackSuites&) = delete;
    CallbackSuites& operator=(const CallbackSuites&) = delete;
};

// The suite of that name and version, acquired through gData's basic suite on first use in this
// scope. On failure it returns null and sets `err` to the basic suite's code (A_Err_MISSING_SUITE
// when the host gave no suite without saying why); `err` is left alone on success.
const void* UseSuite(CallbackSuites& scope, const char* name, A_long version, A_Err& err);

// The same through a given basic suite, for the entry before gData exists.
const void* UseSuite(CallbackSuites& scope, SPBasicSuite* basic, const char* name, A_long version,
                     A_Err& err);

// Acquires a suite that the caller holds beyond one callback and releases itself; null with `err`
// set when the host does not give it (a suite given without a table is released at once).
const void* AcquireSuite(SPBasicSuite* basic, const char* name, A_long version, A_Err& err);

const AEGP_MemorySuite1* UseMemorySuite(CallbackSuites& scope, A_Err& err);
const AEGP_CommandSuite1* UseCommandSuite(CallbackSuites& scope, A_Err& err);
const AEGP_RegisterSuite2* UseRegisterSuite(CallbackSuites& scope, A_Err& err);
const AEGP_UtilitySuite5* UseUtilitySuite(CallbackSuites& scope, A_Err& err);
const AEGP_ItemSuite4* UseItemSuite(CallbackSuites& scope, A_Err& err);
const AEGP_CompSuite7* UseCompSuite(CallbackSuites& scope, A_Err& err);
const AEGP_LayerSuite8* UseLayerSuite(CallbackSuites& scope, A_Err& err);
const AEGP_FootageSuite5* UseFootageSuite(CallbackSuites& scope, A_Err& err);
const AEGP_SoundDataSuite1* UseSoundDataSuite(CallbackSuites& scope, A_Err& err);
const AEGP_StreamSuite4* UseStreamSuite(CallbackSuites& scope, A_Err& err);
const AEGP_EffectSuite1* UseEffectSuite(CallbackSuites& scope, A_Err& err);
const AEGP_KeyframeSuite2* UseKeyframeSuite(CallbackSuites& scope, A_Err& err);
const PF_AdvTimeSuite1* UseTimeSuite(CallbackSuites& scope, A_Err& err);
const AEGP_DynamicStreamSuite1* UseDynamicStreamSuite(CallbackSuites& scope, A_Err& err);
