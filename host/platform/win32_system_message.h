// The system's own text for a Win32 error code, as the Windows host's messages quote it.
#pragma once

#include <windows.h>

#include <string>

namespace host::platform {

// The text FormatMessage gives for `code`, without its closing period and line end; "error N"
// when the system has none.
std::string SystemMessage(DWORD code);

}  // namespace host::platform
