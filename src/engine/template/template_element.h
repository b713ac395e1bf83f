// Reads the attributes of one template element, each at most once, with
// their units and value forms (millimetres, colours, booleans, names from a
// list), and refuses what it was not asked for: an unknown attribute is an
// error naming the file and line, not silently ignored.
#pragma once

#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include <pugixml.hpp>

#include "platform/ascii.h"
#include "platform/color.h"

namespace repex {

class TemplateElement {
public:
    // `line`: the element's line in the file (LineIndex::LineOf its offset).
    TemplateElement(pugi::xml_node node, const std::string& file, int line);

    pugi::xml_node Node() const { return node_; }
    int Line() const { return line_; }
    std::string Name() const { return node_.name(); }

    bool Has(const char* name) const { return node_.attribute(name); }
    std::string String(const char* name, const std::string& fallback = "");
    std::string RequiredString(const char* name);
    // Millimetres in the file, micrometres returned (rounded half to even).
    int Millimetres(const char* name, int fallbackMicrons, bool allowNegative = false);
    double Number(const char* name, double fallback, double min, double max);
    int Integer(const char* name, int fallback, int min, int max);
    bool Boolean(const char* name, bool fallback);
    TColor Color(const char* name, TColor fallback);
    // One of the names (matched ignoring case); returns its index.
    template <class E>
    E Choice(const char* name, E fallback, std::initializer_list<std::pair<const char*, E>> names) {
        return Choice(name, fallback, std::span<const std::pair<const char*, E>>(names));
    }
    template <class E>
    E Choice(const char* name, E fallback, std::span<const std::pair<const char*, E>> names);

    // Throws for any attribute not read.
    void Finish() const;
    [[noreturn]] void Fail(const std::string& what) const;
    [[noreturn]] static void Fail(const std::string& file, int line, const std::string& what);

private:
    const char* Raw(const char* name);
    pugi::xml_node node_;
    const std::string& file_;
    int line_;
    std::set<std::string> read_;
};

template <class E>
E TemplateElement::Choice(const char* name, E fallback,
                          std::span<const std::pair<const char*, E>> names) {
    const char* raw = Raw(name);
    if (!raw) return fallback;
    std::string allowed;
    for (const auto& [n, v] : names) {
        if (EqualsIgnoringCase(raw, n)) return v;
        allowed += allowed.empty() ? "" : ", ";
        allowed += n;
    }
    Fail(std::string(name) + " \"" + raw + "\" is not one of: " + allowed);
}

} // namespace repex
