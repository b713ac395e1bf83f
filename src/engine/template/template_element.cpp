/*
 * Reads typed values from one XML element's attributes and refuses bad input with an InputError
 * giving file, line and element. The readers fetch their text through Raw, which also notes the
 * name as read; an absent optional attribute gives the caller's fallback, a malformed one throws.
 * Finish must come last, as it rejects every attribute not noted by then.
 */
#include "engine/template/template_element.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/data/source_text.h"
#include "engine/template/template_vocabulary.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

TemplateElement::TemplateElement(pugi::xml_node node, const std::string& file, int line)
    : node_(node), file_(file), line_(line) {}

void TemplateElement::Fail(const std::string& file, int line, const std::string& what) {
    throw InputError(file, line, what);
}

void TemplateElement::Fail(const std::string& what) const {
    Fail(file_, line_, "<" + Name() + ">: " + what);
}

// Notes the name even when the attribute is absent. Null means absent, while an attribute given as
// "" returns empty text, so String does not use its fallback for it.
const char* TemplateElement::Raw(const char* name) {
    read_.insert(name);
    pugi::xml_attribute a = node_.attribute(name);
    return a ? a.value() : nullptr;
}

std::string TemplateElement::String(const char* name, const std::string& fallback) {
    const char* raw = Raw(name);
    return raw ? std::string(raw) : fallback;
}

std::string TemplateElement::RequiredString(const char* name) {
    const char* raw = Raw(name);
    if (!raw || !*raw) Fail(std::string("the attribute ") + name + " is required");
    return raw;
}

double TemplateElement::Number(const char* name, double fallback, double min, double max) {
    const char* raw = Raw(name);
    if (!raw) return fallback;
    std::string_view s = raw;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "12mm" stops early and " 12" does not start. The finite
    // test is needed because from_chars accepts "inf" and "nan".
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        Fail(std::string(name) + " " + QuotedExcerpt(raw) + " is not a number");
    if (v < min || v > max) {
        char lo[32], hi[32];
        auto l = std::to_chars(lo, lo + sizeof lo, min), h = std::to_chars(hi, hi + sizeof hi, max);
        Fail(std::string(name) + " " + raw + " is out of range (" + std::string(lo, l.ptr) +
             " to " + std::string(hi, h.ptr) + ")");
    }
    return v;
}

int TemplateElement::Millimetres(const char* name, int fallbackMicrons, bool allowNegative) {
    double mm = Number(name, fallbackMicrons / 1000.0, allowNegative ? -100000.0 : 0.0, 100000.0);
    // Rounds instead of truncating: 12.3456 mm becomes 12346 microns, and a fallback divided by
    // 1000 comes back unchanged. The limit of 100000 mm gives 100000000, which fits an int.
    return static_cast<int>(std::nearbyint(mm * 1000.0));
}

int TemplateElement::Integer(const char* name, int fallback, int min, int max) {
    const char* raw = Raw(name);
    if (!raw) return fallback;
    std::string_view s = raw;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        Fail(std::string(name) + " " + QuotedExcerpt(raw) + " is not a whole number");
    if (v < min || v > max)
        Fail(std::string(name) + " " + raw + " is out of range (" + std::to_string(min) + " to " +
             std::to_string(max) + ")");
    return v;
}

bool TemplateElement::Boolean(const char* name, bool fallback) {
    const char* raw = Raw(name);
    if (!raw) return fallback;
    if (EqualsIgnoringCase(raw, "true") || EqualsIgnoringCase(raw, "yes") ||
        std::string_view(raw) == "1")
        return true;
    if (EqualsIgnoringCase(raw, "false") || EqualsIgnoringCase(raw, "no") ||
        std::string_view(raw) == "0")
        return false;
    Fail(std::string(name) + " " + QuotedExcerpt(raw) + " is not true or false");
}

TColor TemplateElement::Color(const char* name, TColor fallback) {
    const char* raw = Raw(name);
    if (!raw) return fallback;
    if (std::optional<TColor> c = ParseColorName(raw)) return *c;
    Fail(NotAColourMessage(name, raw));
}

// Call it after all reads, including those of optional attributes, or a valid attribute would be
// reported as unknown.
void TemplateElement::Finish() const {
    for (pugi::xml_attribute a : node_.attributes())
        if (!read_.count(a.name())) Fail(std::string("unknown attribute ") + a.name());
}

} // namespace repex
