// The pages a job asks for: all of them, or a list such as "1-3,7".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace repex {

class PageRange {
public:
    PageRange() = default; // all pages
    // Parses "", "all", "5", "1-3,7", "4-" (from 4 on). Throws Error with the
    // text for anything else (zero, reversed ranges, letters).
    static PageRange Parse(const std::string& text);

    bool All() const { return ranges_.empty(); }
    bool Contains(int pageNo) const;
    std::string ToString() const;

private:
    std::vector<std::pair<int, int>> ranges_; // inclusive; second 0 = open end
};

} // namespace repex
