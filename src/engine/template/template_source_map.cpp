/*
 * Scans the text of an XML file once, front to back, and records the byte offsets at which each
 * element, attribute value and content range begins and ends. Scan runs a Scanner over the text.
 * Run moves a single cursor from one '<' to the next, keeps a stack of the elements still open,
 * and hands start tags to StartTag. A start tag fills the first half of a span and the matching
 * end tag completes it, so the spans are whole only once Run has returned true. After that the map
 * is looked up by the offset of an element's '<'.
 */
#include "engine/template/template_source_map.h"

#include <cstring>

namespace repex {

// Names are compared exactly, case included, and the first match wins if a name occurs twice.
const SourceAttributeSpan* SourceElementSpan::Attribute(std::string_view name) const {
    for (const SourceAttributeSpan& a : Attributes)
        if (a.Name == name) return &a;
    return nullptr;
}

// Only the exact offset of an element's '<' is found; an offset elsewhere inside the element gives
// nullptr. The pointer refers into this map and lasts no longer than it.
const SourceElementSpan* TemplateSourceMap::At(size_t begin) const {
    auto it = elements_.find(begin);
    return it == elements_.end() ? nullptr : &it->second;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A name is whatever lies between delimiters, so prefixes with a colon and the bytes of UTF-8
// letters pass without a check against XML's own name rules.
bool IsNameChar(char c) {
    return !IsSpace(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// A scan of the text, one markup construct at a time; fails (false) on
// anything a well-formed file would not hold there.
class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    bool Run(std::map<size_t, SourceElementSpan>& out, size_t& root) {
        // Offsets of the elements still open, innermost last. Each is also a key of out, because
        // an element is stored before it is pushed.
        std::vector<size_t> open;
        bool rootSeen = false;
        while (at_ < s_.size()) {
            size_t lt = s_.find('<', at_);
            if (lt == std::string_view::npos) break;
            at_ = lt;
            // The longer openings are tested first, as "<!--" and "<![CDATA[" also begin with "<!"
            // and would otherwise be taken for a document type.
            if (Starts("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (Starts("<![CDATA[")) {
                if (!SkipPast("]]>")) return false;
            } else if (Starts("<?")) {
                if (!SkipPast("?>")) return false;
            } else if (Starts("<!")) {
                if (!SkipDocumentType()) return false;
            } else if (Starts("</")) {
                if (open.empty()) return false;
                SourceElementSpan& e = out[open.back()];
                // Completes the span begun by the start tag. In <a><b/></a> the content of a runs
                // from 3 to 7 and its End is 11.
                e.InnerEnd = at_;
                at_ += 2;
                if (Name() != e.Name) return false;
                SkipSpace();
                if (!Starts(">")) return false;
                e.End = ++at_;
                open.pop_back();
            } else {
                SourceElementSpan e;
                if (!StartTag(e)) return false;
                e.Depth = static_cast<int>(open.size());
                if (open.empty()) {
                    // A second element at the top level fails the scan, since a document has one
                    // root.
                    if (rootSeen) return false;
                    rootSeen = true;
                    root = e.Begin;
                } else {
                    out[open.back()].Children.push_back(e.Begin);
                }
                // Both values are read before e is moved into the map.
                const size_t begin = e.Begin;
                const bool empty = e.Empty;
                out[begin] = std::move(e);
                if (!empty) open.push_back(begin);
            }
        }
        // Text without an element, or with one left unclosed, fails here.
        return rootSeen && open.empty();
    }

private:
    // Near the end of the text substr returns a shorter piece, which compares unequal, so no
    // separate bounds check is needed while at_ is at most the size.
    bool Starts(const char* p) const { return s_.substr(at_, std::strlen(p)) == p; }
    bool SkipPast(const char* p) {
        size_t end = s_.find(p, at_);
        if (end == std::string_view::npos) return false;
        at_ = end + std::strlen(p);
        return true;
    }
    void SkipSpace() {
        while (at_ < s_.size() && IsSpace(s_[at_]))
            ++at_;
    }
    std::string Name() {
        size_t from = at_;
        while (at_ < s_.size() && IsNameChar(s_[at_]))
            ++at_;
        return std::string(s_.substr(from, at_ - from));
    }
    // <!DOCTYPE ...> with an internal subset in brackets, whose quoted
    // strings and comments may hold '>' and ']'.
    bool SkipDocumentType() {
        int brackets = 0;
        for (at_ += 2; at_ < s_.size(); ++at_) {
            const char c = s_[at_];
            if (c == '"' || c == '\'') {
                size_t close = s_.find(c, at_ + 1);
                if (close == std::string_view::npos) return false;
                at_ = close;
            } else if (Starts("<!--")) {
                if (!SkipPast("-->")) return false;
                // SkipPast stops just after the comment and the loop adds one more; without this
                // step back a ']' directly after the comment would be missed.
                --at_;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                // A '>' inside the brackets closes only an inner declaration. In <!DOCTYPE r
                // [<!ELEMENT r ANY>]> the first '>' is met at depth 1 and the last, at depth 0,
                // ends the construct.
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                ++at_;
                return true;
            }
        }
        return false;
    }
    // Reads one start tag or empty element from its '<'. For a start tag InnerEnd and End stay 0
    // until Run meets the end tag.
    bool StartTag(SourceElementSpan& e) {
        e.Begin = at_++;
        e.Name = Name();
        if (e.Name.empty()) return false;
        // Stands for a tag without attributes; each attribute read moves it on.
        e.AttrsEnd = at_;
        for (;;) {
            SkipSpace();
            if (at_ >= s_.size()) return false;
            if (Starts("/>")) {
                e.Empty = true;
                e.TagClose = at_;
                e.InnerBegin = e.InnerEnd = at_;
                e.End = at_ += 2;
                return true;
            }
            if (s_[at_] == '>') {
                e.TagClose = at_;
                e.InnerBegin = ++at_;
                return true;
            }
            SourceAttributeSpan a;
            a.Begin = at_;
            a.Name = Name();
            if (a.Name.empty()) return false;
            SkipSpace();
            if (!Starts("=")) return false;
            ++at_;
            SkipSpace();
            if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
            a.Quote = s_[at_];
            a.ValueBegin = ++at_;
            // The value ends at the next quote of the same kind, so '>', '/' and the other quote
            // may stand inside it. Entities are left undecoded, as the offsets refer to the raw
            // text.
            size_t close = s_.find(a.Quote, at_);
            if (close == std::string_view::npos) return false;
            a.ValueEnd = close;
            // In <a x="1" > the value is 6 to 7, AttrsEnd is 8 and TagClose is 9, so the blank
            // before '>' lies outside the attributes.
            e.AttrsEnd = at_ = close + 1;
            e.Attributes.push_back(std::move(a));
        }
    }

    std::string_view s_;
    size_t at_ = 0;
};

} // namespace

std::optional<TemplateSourceMap> TemplateSourceMap::Scan(std::string_view text) {
    TemplateSourceMap map;
    if (!Scanner(text).Run(map.elements_, map.root_)) return std::nullopt;
    // Counts the quote styles for UsualQuote, which falls back to the double quote on a tie.
    for (const auto& [begin, e] : map.elements_)
        for (const SourceAttributeSpan& a : e.Attributes)
            ++(a.Quote == '"' ? map.doubles_ : map.singles_);
    return map;
}

} // namespace repex
