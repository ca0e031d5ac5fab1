// The calling convention of every function that crosses between the host and a plug-in: the
// plug-in's entry, the functions of every suite, the hooks and the dialog toolkit's procedures.
// On 32-bit Windows it is the C convention (__cdecl: the caller pops the arguments), named in every
// declaration so that a host or plug-in compiled with another default (-mrtd, /Gz) still calls
// the other side correctly, and a callback of the wrong convention does not compile. Since __cdecl
// is also the compilers' default there, a plug-in's own hooks and procedures need no annotation. On 64-bit targets there is a single convention and the macro expands to nothing.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define HOSTAPI __cdecl
#else
#define HOSTAPI
#endif
