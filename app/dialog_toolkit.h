// Puts the dialog toolkit (host/adm) into a host: its suites served through the basic suite, its
// calls open to failure rules, its dialogs destroyed when the host quits.
#pragma once

#include "host/aegp/host.h"

namespace tactline {

// Before failure rules are read, so that they may name the toolkit's suites and calls.
void ServeDialogToolkit(host::aegp::Host& host);
// After the death hooks, while the plug-ins are still loaded: the dialogs' procedures live in them.
void CloseDialogToolkit();

}  // namespace tactline
