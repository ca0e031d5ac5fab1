// The script commands that drive the plug-ins' dialogs as a person would (click, check, choose, set,
// type, mouse, drag, key, tree, ...), take their pictures and descriptions, and check what they
// show (expect-text, expect-value, expect-dialog, ...). docs/host.md, "Dialog commands", describes
// each one.
#pragma once

#include "app/script.h"

namespace tactline {

void AddDialogCommands(CommandTable& table);

}  // namespace tactline
