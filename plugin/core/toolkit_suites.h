// The nine dialog toolkit suites, acquired at entry through the basic suite in this order and held
// until the death hook.
#pragma once

#include "sdk/adm.h"

struct ToolkitSuites {
    const ADMDialogSuite5* dialog;                // "ADM Dialog Suite" 5
    const ADMEntrySuite2* entry;                  // "ADM Entry Suite" 2
    const ADMItemSuite5* item;                    // "ADM Item Suite" 5
    const ADMListSuite2* list;                    // "ADM List Suite" 2
    const ADMTrackerSuite1* tracker;              // "ADM Tracker Suite" 1
    const ADMHierarchyListSuite3* hierarchyList;  // "ADM Hierarchy List Suite" 3
    const ADMListEntrySuite4* listEntry;          // "ADM List Entry Suite" 4
    const ADMNotifierSuite2* notifier;            // "ADM Notifier Suite" 2
    const ADMBasicSuite2* basic;                  // "ADM Basic Suite" 2
};
