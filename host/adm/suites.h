// The function tables the toolkit serves, and the few suite operations other parts reuse.
#pragma once

#include "host/adm/state.h"
#include "sdk/adm.h"

namespace host::adm::detail {

extern const ADMDialogSuite5 kDialogSuite5;
extern const ADMItemSuite5 kItemSuite5;
extern const ADMListSuite2 kListSuite2;
extern const ADMEntrySuite2 kEntrySuite2;
extern const ADMHierarchyListSuite3 kHierarchyListSuite3;
extern const ADMListEntrySuite4 kListEntrySuite4;
extern const ADMTrackerSuite1 kTrackerSuite1;
extern const ADMNotifierSuite2 kNotifierSuite2;
extern const ADMBasicSuite2 kBasicSuite2;
extern const ADMBasicSuite8 kBasicSuite8;

void DestroyDialog(ADMDialogRef dialog);
void DestroyItem(ADMItemRef item);
// Keeps a size within a dialog's limits.
void ClampDialogSizeLocked(const Dialog& dialog, ADMInt32& width, ADMInt32& height);

}  // namespace host::adm::detail
