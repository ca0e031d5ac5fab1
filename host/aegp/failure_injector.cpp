/*
 * Turns the text of failure rules into FailureRule values and decides, call by call, which
 * operations fail. ParseFailureRule splits a text at '@' and '=' and hands both numbers to
 * ParseInteger. Rules given to Add are kept in order, each with its own call counter. ShouldFail
 * reaches MatchRules only while the atomic count is not zero; the entries and the total of
 * failures are guarded by the mutex.
 */
#include "host/aegp/failure_injector.h"

#include <charconv>
#include <limits>

namespace host::aegp {
namespace {

// The sign comes off first, then the base prefix, and the rest is read as a magnitude: "-0x10"
// gives -16. On failure `value` is left alone.
bool ParseInteger(std::string_view text, int64_t& value)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text must be used up, so "12a" is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // This bound keeps the cast and the negation below from overflowing.
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

}  // namespace

bool ParseFailureRule(std::string_view text, FailureRule& rule, std::string& error)
{
    // Filled in apart from `rule`, which changes only when the whole text is valid.
    FailureRule parsed;
    std::string_view rest = text;

    // The name ends at the first '@' or '='; suite names hold spaces, so nothing else ends it.
    const size_t nameEnd = rest.find_first_of("@=");
    parsed.name = std::string(rest.substr(0, nameEnd));
    if (parsed.name.empty()) {
        error = "failure rule \"" + std::string(text) + "\": the operation name is missing";
        return false;
    }
    rest = nameEnd == std::string_view::npos ? std::string_view() : rest.substr(nameEnd);

    if (!rest.empty() && rest[0] == '@') {
        const size_t countEnd = rest.find('=');
        const std::string_view count = rest.substr(1, countEnd == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : countEnd - 1);
        int64_t n = 0;
        // ParseInteger takes a sign, so "+3" would pass without the last test.
        if (!ParseInteger(count, n) || n < 1 || count.find_first_of("+-") != std::string_view::npos) {
            error = "failure rule \"" + std::string(text) + "\": after '@' a call number of 1 or more "
                    "is expected, not \"" + std::string(count) + "\"";
            return false;
        }
        parsed.nth = static_cast<uint64_t>(n);
        rest = countEnd == std::string_view::npos ? std::string_view() : rest.substr(countEnd);
    }

    if (!rest.empty()) {  // rest[0] is '='
        const std::string_view code = rest.substr(1);
        int64_t value = 0;
        if (!ParseInteger(code, value) || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            error = "failure rule \"" + std::string(text) + "\": after '=' a 32-bit error code is "
                    "expected, not \"" + std::string(code) + "\"";
            return false;
        }
        parsed.code = static_cast<int32_t>(value);
    }

    rule = std::move(parsed);
    return true;
}

void FailureInjector::Add(FailureRule rule)
{
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{std::move(rule), 0});
    // Stored after the entry is in place; the release pairs with the acquire in ShouldFail.
    count_.store(entries_.size(), std::memory_order_release);
}

void FailureInjector::Clear()
{
    std::lock_guard lock(mutex_);
    // The call counters go with their entries, but failed_ keeps its total.
    entries_.clear();
    count_.store(0, std::memory_order_release);
}

bool FailureInjector::Empty() const
{
    std::lock_guard lock(mutex_);
    return entries_.empty();
}

std::optional<int32_t> FailureInjector::MatchRules(std::string_view name)
{
    std::lock_guard lock(mutex_);
    std::optional<int32_t> result;
    for (Entry& entry : entries_) {
        if (entry.rule.name != name) continue;
        // Counting goes on after a match, so later rules see each call too. With "X@1=5" and then
        // "X=7", the first call of X returns 5 and the second 7.
        ++entry.calls;
        if (!result && (!entry.rule.nth || *entry.rule.nth == entry.calls)) {
            result = entry.rule.code;
        }
    }
    if (result) ++failed_;
    return result;
}

uint64_t FailureInjector::Calls(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.rule.name == name) return entry.calls;
    }
    return 0;
}

uint64_t FailureInjector::FailedCalls() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

}  // namespace host::aegp
