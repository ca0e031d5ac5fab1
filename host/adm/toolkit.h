// The host's dialog toolkit (ADM) as the host serves it: the suites the basic suite hands out by
// name and version, the failure injection it consults, and its teardown. Driving the toolkit the
// way a person would (clicks, typing, popup choices) is host/adm/drive.h.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "sdk/adm.h"

namespace host::adm {

// The suite table of that name and version (sdk/adm.h), null for a pair the toolkit does not serve.
const void* FindSuite(std::string_view name, int version);

struct SuiteName {
    const char* name;
    int version;
};
// Every (name, version) pair FindSuite serves.
std::span<const SuiteName> Suites();

// Asked before each call that can fail ("ADM Dialog Suite.Create", "ADM Item Suite.Create"); true
// makes that call fail (it returns null). Empty to remove.
void SetFailureQuery(std::function<bool(std::string_view call)> query);

// Destroys every dialog, newest first, and empties the queue of popup choices (the host's quit, a
// test's teardown). Handles given out before are dead afterwards.
void DestroyAllDialogs();

}  // namespace host::adm
