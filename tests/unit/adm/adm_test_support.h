// Shared pieces of the toolkit's tests: the suites as a plug-in acquires them, a log of what the
// toolkit called back, and a fixture that leaves no dialog, queued choice or transcript behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/adm/drive.h"
#include "host/adm/toolkit.h"
#include "sdk/adm.h"
#include "winlite/winlite.h"

namespace adm_test {

struct Suites {
    const ADMDialogSuite5* dialog = nullptr;
    const ADMItemSuite5* item = nullptr;
    const ADMListSuite2* list = nullptr;
    const ADMEntrySuite2* entry = nullptr;
    const ADMHierarchyListSuite3* tree = nullptr;
    const ADMListEntrySuite4* treeEntry = nullptr;
    const ADMTrackerSuite1* tracker = nullptr;
    const ADMNotifierSuite2* notifier = nullptr;
    const ADMBasicSuite8* basic = nullptr;
};

inline Suites& S()
{
    static Suites suites = [] {
        Suites s;
        using host::adm::FindSuite;
        s.dialog = static_cast<const ADMDialogSuite5*>(FindSuite(kADMDialogSuite, 5));
        s.item = static_cast<const ADMItemSuite5*>(FindSuite(kADMItemSuite, 5));
        s.list = static_cast<const ADMListSuite2*>(FindSuite(kADMListSuite, 2));
        s.entry = static_cast<const ADMEntrySuite2*>(FindSuite(kADMEntrySuite, 2));
        s.tree = static_cast<const ADMHierarchyListSuite3*>(FindSuite(kADMHierarchyListSuite, 3));
        s.treeEntry = static_cast<const ADMListEntrySuite4*>(FindSuite(kADMListEntrySuite, 4));
        s.tracker = static_cast<const ADMTrackerSuite1*>(FindSuite(kADMTrackerSuite, 1));
        s.notifier = static_cast<const ADMNotifierSuite2*>(FindSuite(kADMNotifierSuite, 2));
        s.basic = static_cast<const ADMBasicSuite8*>(FindSuite(kADMBasicSuite, 8));
        return s;
    }();
    return suites;
}

// What the toolkit called back, one line each: "notify ID TYPE", or whatever a test's own
// procedures add.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string NotifierType(ADMNotifierRef notifier)
{
    char type[64];
    S().notifier->GetNotifierType(notifier, type, sizeof type);
    return type;
}

// An item notifier that logs "notify ID TYPE".
inline void LogNotify(ADMItemRef item, ADMNotifierRef notifier)
{
    Log().push_back("notify " + std::to_string(S().item->GetID(item)) + " " + NotifierType(notifier));
}

inline ADMRect Rect(int left, int top, int right, int bottom)
{
    return ADMRect{left, top, right, bottom};
}

class AdmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        winlite::ClearTranscript();
        host::adm::ClearPopupChoices();
    }

    void TearDown() override
    {
        host::adm::DestroyAllDialogs();
        winlite::PumpMessages();
    }

    // A shown dialog of the given size.
    ADMDialogRef MakeDialog(const char* name = "Test", int width = 300, int height = 200,
                            ADMInt32 style = kADMFloatingDialogStyle)
    {
        ADMDialogRef dialog = S().dialog->Create(name, 0, style, nullptr, nullptr, 0);
        S().dialog->Size(dialog, width, height);
        return dialog;
    }

    // An item whose notifications are logged.
    ADMItemRef MakeItem(ADMDialogRef dialog, ADMInt32 id, ADMItemType kind, ADMRect bounds,
                        const char* text = "")
    {
        ADMItemRef item = S().item->Create(dialog, id, kind, &bounds, nullptr, nullptr);
        S().item->SetNotifyProc(item, LogNotify);
        S().item->SetText(item, text);
        return item;
    }
};

}  // namespace adm_test
