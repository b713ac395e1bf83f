/*
 * Turns a fixed instant from the environment, or else the system clock, into calendar fields,
 * reading both afresh on each call.
 */
#include "platform/job_clock.h"

#include <charconv>
#include <cstdlib>

namespace repex {

std::optional<std::time_t> ParseSourceDateEpoch(std::string_view text) {
    // from_chars itself accepts a leading minus, so "-5" has to be turned away here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::time_t seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // For "12abc" from_chars succeeds with 12, stopping at 'a'; only the end comparison rejects
    // it.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return seconds;
}

std::tm JobClock() {
    std::tm t{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    std::optional<std::time_t> fixed = ParseSourceDateEpoch(epoch ? epoch : "");
    if (fixed && gmtime_r(&*fixed, &t)) return t; // past the calendar's years: the clock runs
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &t);
    return t;
}

} // namespace repex
