/*
 * Turns the text of a page list into pairs of first and last page and tests page numbers against
 * them. Pairs stay in the order written, neither sorted nor merged, so overlapping ranges do not
 * disturb the lookup and show up again in the text form. An empty list stands for all pages and a
 * last page of 0 for an open end, which cannot clash with a real page because parsed numbers start
 * at 1.
 */
#include "device/page_range.h"

#include <charconv>

#include "platform/errors.h"

namespace repex {

namespace {

int ParseNumber(std::string_view s, const std::string& whole) {
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it cannot use, so the test of end refuses "3x" and
    // "2-3"; ec catches numbers too large for an int.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value < 1)
        throw Error("invalid page range \"" + whole +
                    "\": expected page numbers from 1, such as 1-3,7");
    return value;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

} // namespace

PageRange PageRange::Parse(const std::string& text) {
    PageRange range;
    std::string t = Trim(text);
    if (t.empty() || t == "all") return range;
    size_t start = 0;
    // With <= a trailing comma still gives one more, empty part: "1," is refused instead of being
    // read as "1".
    while (start <= t.size()) {
        size_t comma = t.find(',', start);
        std::string part = Trim(std::string_view(t).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        size_t dash = part.find('-');
        if (dash == std::string::npos) {
            int n = ParseNumber(part, text);
            range.ranges_.push_back({n, n});
        } else {
            int from = ParseNumber(Trim(std::string_view(part).substr(0, dash)), text);
            std::string rest = Trim(std::string_view(part).substr(dash + 1));
            int to = rest.empty() ? 0 : ParseNumber(rest, text);
            if (to != 0 && to < from)
                throw Error("invalid page range \"" + text + "\": " + part + " runs backwards");
            range.ranges_.push_back({from, to});
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return range;
}

bool PageRange::Contains(int pageNo) const {
    if (ranges_.empty()) return true;
    for (auto [from, to] : ranges_)
        if (pageNo >= from && (to == 0 || pageNo <= to)) return true;
    return false;
}

std::string PageRange::ToString() const {
    if (ranges_.empty()) return "all";
    std::string s;
    for (auto [from, to] : ranges_) {
        if (!s.empty()) s += ",";
        s += std::to_string(from);
        // {5,5} gives "5", {1,3} gives "1-3" and {4,0} gives "4-", forms that Parse reads back.
        if (to != from) s += "-" + (to == 0 ? std::string() : std::to_string(to));
    }
    return s;
}

} // namespace repex
