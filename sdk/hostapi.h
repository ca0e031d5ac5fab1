// The calling convention of every function that crosses between the host and a plug-in: the
// plug-in's entry, the functions of every suite, the hooks and the dialog toolkit's procedures.
// On 32-bit Windows it is the C convention (__cdecl: the caller pops the arguments), named here so
// that a host or plug-in built with another default (-mrtd, /Gz) still agrees with the other side.
// Since __cdecl is also the compiler's default there, a plug-in's own hooks and procedures need no
// annotation. On 64-bit targets there is a single convention and the macro expands to nothing.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define HOSTAPI __cdecl
#else
#define HOSTAPI
#endif
