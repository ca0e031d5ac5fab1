// The small suites ("ADM Tracker Suite" 1, "ADM Notifier Suite" 2, "ADM Basic Suite" 2 and 8) and
// the table of every suite the toolkit serves.
#include <cstring>

#include "host/adm/suites.h"
#include "host/adm/toolkit.h"
#include "host/platform/platform.h"

namespace host::adm::detail {

namespace {

// Resolves the handle and runs `read` under one lock, so the record cannot be unregistered between
// lookup and read. `read` must not call anything that takes the mutex again, since std::mutex is
// not recursive. A handle that is not registered is counted as a refused call under the name
// `call` and yields `fallback`.
template <class T, class F>
T ReadTracker(ADMTrackerRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    TrackerRecord* t = FindTrackerLocked(HandleOf(ref), call);
    return t ? read(*t) : fallback;
}

// The notifier counterpart of ReadTracker, with the same locking rule and the same fallback for a
// dead handle.
template <class T, class F>
T ReadNotifier(ADMNotifierRef ref, const char* call, T fallback, F read)
{
    auto lock = Lock();
    NotifierRecord* n = FindNotifierLocked(HandleOf(ref), call);
    return n ? read(*n) : fallback;
}

// Both versions of the basic suite report this number, so a caller holding the version 2 table
// also reads 8.
constexpr ADMInt32 kToolkitVersion = 8;

void MessageAlert(const char* text)
{
    // Nothing is shown and nothing waits for an answer: the alert becomes a transcript line. Null
    // text is treated as empty.
    platform::AppendTranscript("alert \"" + platform::EscapeTranscriptText(text ? text : "") + "\"");
}

void Beep()
{
    platform::AppendTranscript("alert");
}

void EnableToolTips(ADMBoolean enable)
{
    auto lock = Lock();
    // Any nonzero value turns tips on. This is the toolkit-wide flag, separate from each item's
    // own `tipEnabled`.
    State().tipsEnabled = enable != 0;
}

ADMBoolean AreToolTipsEnabled()
{
    auto lock = Lock();
    return State().tipsEnabled;
}

}  // namespace

// The entries are matched to the suite's members by position alone, so their order must follow the
// struct in sdk/adm.h. The lambdas capture nothing, which lets them convert to plain function
// pointers.
const ADMTrackerSuite1 kTrackerSuite1 = {
    [](ADMTrackerRef ref, ADMPoint* point) {
        // Returns before the lookup, so a null `point` is not counted as a refused call even when
        // the tracker is dead. With a valid pointer, a dead tracker writes {0, 0}.
        if (!point) return;
        *point = ReadTracker<ADMPoint>(ref, "ADM Tracker Suite.GetPoint", ADMPoint{0, 0},
                                       [](TrackerRecord& t) { return t.point; });
    },
    [](ADMTrackerRef ref) -> ADMAction {
        return ReadTracker<ADMAction>(ref, "ADM Tracker Suite.GetAction", 0,
                                      [](TrackerRecord& t) { return t.action; });
    },
    [](ADMTrackerRef ref) -> ADMModifiers {
        return ReadTracker<ADMModifiers>(ref, "ADM Tracker Suite.GetModifiers", 0,
                                         [](TrackerRecord& t) { return t.modifiers; });
    },
    [](ADMTrackerRef ref) -> ADMInt32 {
        return ReadTracker<ADMInt32>(ref, "ADM Tracker Suite.GetVirtualKey", 0,
                                     [](TrackerRecord& t) { return t.virtualKey; });
    },
    [](ADMTrackerRef ref) -> ADMInt32 {
        return ReadTracker<ADMInt32>(ref, "ADM Tracker Suite.GetCharacter", 0,
                                     [](TrackerRecord& t) { return t.character; });
    },
    [](ADMTrackerRef ref) -> ADMItemRef {
        return ReadTracker<ADMItemRef>(ref, "ADM Tracker Suite.GetItem", nullptr,
                                       [](TrackerRecord& t) { return RefOf<ADMItemRef>(t.item); });
    },
};

const ADMNotifierSuite2 kNotifierSuite2 = {
    [](ADMNotifierRef ref, const char* type) -> ADMBoolean {
        // Compares the characters, not the pointers. A null `type` matches nothing, but the handle
        // is still looked up first.
        return ReadNotifier<ADMBoolean>(ref, "ADM Notifier Suite.IsNotifierType", 0,
                                        [&](NotifierRecord& n) -> ADMBoolean { return type && n.type == type; });
    },
    [](ADMNotifierRef ref, char* buffer, ADMInt32 size) {
        // Copies straight from the record into the caller's buffer while the lock is held. A dead
        // notifier gives an empty string.
        auto lock = Lock();
        NotifierRecord* n = FindNotifierLocked(HandleOf(ref), "ADM Notifier Suite.GetNotifierType");
        CopyText(n ? n->type : std::string(), buffer, size);
    },
    [](ADMNotifierRef ref) -> ADMItemRef {
        return ReadNotifier<ADMItemRef>(ref, "ADM Notifier Suite.GetItem", nullptr,
                                        [](NotifierRecord& n) { return RefOf<ADMItemRef>(n.item); });
    },
    [](ADMNotifierRef ref) -> ADMDialogRef {
        return ReadNotifier<ADMDialogRef>(ref, "ADM Notifier Suite.GetDialog", nullptr,
                                          [](NotifierRecord& n) { return RefOf<ADMDialogRef>(n.dialog); });
    },
};

const ADMBasicSuite2 kBasicSuite2 = {
    [] { return kToolkitVersion; },
    MessageAlert,
    Beep,
};

const ADMBasicSuite8 kBasicSuite8 = {
    [] { return kToolkitVersion; },
    MessageAlert,
    Beep,
    EnableToolTips,
    AreToolTipsEnabled,
};

}  // namespace host::adm::detail

namespace host::adm {

namespace {

struct ServedSuite {
    SuiteName name;
    const void* table;
};

// The tables have unrelated types, so each is stored as an untyped pointer; the name and version
// beside it are the only record of which struct the caller must cast to.
const ServedSuite kServed[] = {
    {{kADMDialogSuite, kADMDialogSuiteVersion5}, &detail::kDialogSuite5},
    {{kADMEntrySuite, kADMEntrySuiteVersion2}, &detail::kEntrySuite2},
    {{kADMItemSuite, kADMItemSuiteVersion5}, &detail::kItemSuite5},
    {{kADMListSuite, kADMListSuiteVersion2}, &detail::kListSuite2},
    {{kADMTrackerSuite, kADMTrackerSuiteVersion1}, &detail::kTrackerSuite1},
    {{kADMHierarchyListSuite, kADMHierarchyListSuiteVersion3}, &detail::kHierarchyListSuite3},
    {{kADMListEntrySuite, kADMListEntrySuiteVersion4}, &detail::kListEntrySuite4},
    {{kADMNotifierSuite, kADMNotifierSuiteVersion2}, &detail::kNotifierSuite2},
    {{kADMBasicSuite, kADMBasicSuiteVersion2}, &detail::kBasicSuite2},
    {{kADMBasicSuite, kADMBasicSuiteVersion8}, &detail::kBasicSuite8},
};

// Repeats the names of kServed by index, so a row added there must be added here too, or FindSuite
// would serve a pair that Suites() does not list.
const SuiteName kNames[] = {
    kServed[0].name, kServed[1].name, kServed[2].name, kServed[3].name, kServed[4].name,
    kServed[5].name, kServed[6].name, kServed[7].name, kServed[8].name, kServed[9].name,
};

}  // namespace

const void* FindSuite(std::string_view name, int version)
{
    for (const ServedSuite& s : kServed) {
        // The version must match exactly, with no fallback to a nearby one: the basic suite is
        // found as 2 or 8, while asking for 5 gives null.
        if (name == s.name.name && version == s.name.version) return s.table;
    }
    return nullptr;
}

std::span<const SuiteName> Suites()
{
    return kNames;
}

void SetFailureQuery(std::function<bool(std::string_view call)> query)
{
    auto lock = detail::Lock();
    // Replaces any earlier query, whose captured state is destroyed while the mutex is held and so
    // must not call back into the toolkit.
    detail::State().failureQuery = std::move(query);
}

void DestroyAllDialogs()
{
    // Each round reads the list afresh and keeps only a handle, because destroying a dialog may
    // run code that changes the list. The inner scope releases the mutex before DestroyDialog is
    // called.
    for (;;) {
        ADMDialogRef last = nullptr;
        {
            auto lock = detail::Lock();
            if (detail::State().dialogs.empty()) break;
            last = detail::RefOf<ADMDialogRef>(detail::State().dialogs.back()->handle);
        }
        detail::DestroyDialog(last);
    }
    // Leaving the loop released its lock, so the mutex is taken anew here. The failure query and
    // the handle counter are left as they are, so later dialogs do not reuse old handles.
    auto lock = detail::Lock();
    detail::State().popupChoices.clear();
    detail::State().tipsEnabled = true;
}

}  // namespace host::adm
