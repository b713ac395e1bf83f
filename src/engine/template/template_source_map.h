// Where each element of a template file stands in the file's text: its start
// tag, each attribute's name and value, its content and its end. The
// template patcher edits a saved template in place by these spans, so what
// the designer did not change keeps the author's layout byte for byte.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace repex {

struct SourceAttributeSpan {
    std::string Name;
    size_t Begin = 0;      // the name's first byte
    size_t ValueBegin = 0; // after the opening quote
    size_t ValueEnd = 0;   // at the closing quote
    char Quote = '"';
};

struct SourceElementSpan {
    std::string Name;
    size_t Begin = 0;                    // the '<'
    size_t AttrsEnd = 0;                 // after the name or the last attribute's closing quote
    size_t TagClose = 0;                 // the "/>" of an empty element, the '>' of a start tag
    bool Empty = false;                  // written <name .../>
    size_t InnerBegin = 0, InnerEnd = 0; // the content, between the tags
    size_t End = 0;                      // after the last '>'
    std::vector<SourceAttributeSpan> Attributes;
    std::vector<size_t> Children; // Begin of each child element, in order
    int Depth = 0;                // 0 for the document element
    const SourceAttributeSpan* Attribute(std::string_view name) const;
};

// The spans of every element of a well-formed XML text, by the offset of
// its '<'. Comments, CDATA sections, processing instructions and a
// document type are stepped over. nullopt when the text does not scan as
// the parser read it (the patcher then writes the file whole).
class TemplateSourceMap {
public:
    static std::optional<TemplateSourceMap> Scan(std::string_view text);

    const SourceElementSpan* At(size_t begin) const;
    const SourceElementSpan* Root() const { return At(root_); }
    // The quote most of the file's attributes are written in.
    char UsualQuote() const { return singles_ > doubles_ ? '\'' : '"'; }

private:
    std::map<size_t, SourceElementSpan> elements_;
    size_t root_ = 0;
    size_t singles_ = 0, doubles_ = 0;
};

} // namespace repex
