// The code of the broken test plug-ins: they are refused for their property lists (or the lack of
// one) before any of it runs.
#include "sdk/aegp.h"

extern "C" __attribute__((visibility("default"))) A_Err BrokenMain(SPBasicSuite*, A_long, A_long,
                                                                   const A_char*, const A_char*,
                                                                   AEGP_PluginID, AEGP_GlobalRefcon*)
{
    return A_Err_GENERIC;
}
