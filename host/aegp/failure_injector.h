// Failure injection: makes chosen host operations fail, so that every error path of a plug-in can be
// run on purpose. A rule names an operation (its host name, "AEGP_GetLayerInPoint") or a suite
// ("AEGP Item Suite", whose acquisition then fails), optionally only its N-th call, optionally with
// the code to return. Any part of the host (suites, the dialog toolkit, the window system) asks
// ShouldFail before it does the work of a call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::aegp {

inline constexpr int32_t kDefaultFailureCode = 1;  // A_Err_GENERIC

struct FailureRule {
    std::string name;
    std::optional<uint64_t> nth;  // only this call (1 = the first), counted from the rule's addition
    int32_t code = kDefaultFailureCode;
};

// Parses "NAME", "NAME@N", "NAME=CODE" or "NAME@N=CODE". CODE is a decimal or 0x-hexadecimal 32-bit
// integer, possibly negative; N is at least 1. On failure returns false with `error` saying what
// is wrong with the text.
bool ParseFailureRule(std::string_view text, FailureRule& rule, std::string& error);

// Thread-safe: the playback thread calls host services too. With no rule set a call costs one
// atomic load: no lock, no comparison of names.
class FailureInjector {
public:
    void Add(FailureRule rule);
    void Clear();
    bool Empty() const;

    // Counts one call of `name` and tells whether it fails, with which code. With several rules
    // for one name the first that matches decides; each rule counts the calls since it was added.
    // The check for no rule is inline, so that a call costs no more than that load.
    std::optional<int32_t> ShouldFail(std::string_view name)
    {
        if (count_.load(std::memory_order_acquire) == 0) {
            return std::nullopt;
        }
        return MatchRules(name);
    }
    // The calls of `name` that its first rule has counted since it was added; 0 without a rule.
    // A rule whose N-th call never comes measures how often an operation is called.
    uint64_t Calls(std::string_view name) const;
    // How many calls the rules have made fail so far.
    uint64_t FailedCalls() const;

private:
    std::optional<int32_t> MatchRules(std::string_view name);

    struct Entry {
        FailureRule rule;
        uint64_t calls = 0;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::atomic<size_t> count_{0};  // entries_.size(), read without the lock
    uint64_t failed_ = 0;
};

}  // namespace host::aegp
