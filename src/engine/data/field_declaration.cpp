// Declared field types: the names of the XML data packet's METADATA, shared
// by the text data files (CSV header lines, the "fields" of JSON files).
#include "engine/data/field_declaration.h"

#include <charconv>

namespace repex {

namespace {

// Looks up an exact pair of type and subtype, with letter case significant. `out` is left alone
// when nothing matches.
bool TypeFromName(std::string_view type, std::string_view subtype, FieldType& out) {
    struct Entry {
        std::string_view Name, Subtype;
        FieldType Type;
    };
    // Each subtype has a row of its own beside the plain type, so "r8/Money" is Currency and "r8"
    // is Double. A subtype without a row, such as "r8/Other", is refused, except under bin.hex.
    static const Entry table[] = {
        {"string", "FixedChar", FieldType::FixedChar},
        {"string", "", FieldType::String},
        {"string.uni", "", FieldType::WideString},
        {"i1", "", FieldType::Int8},
        {"i2", "", FieldType::Int16},
        {"i4", "", FieldType::Int32},
        {"i8", "", FieldType::Int64},
        {"ui1", "", FieldType::UInt8},
        {"ui2", "", FieldType::UInt16},
        {"ui4", "", FieldType::UInt32},
        {"r4", "", FieldType::Single},
        {"r8", "Money", FieldType::Currency},
        {"r8", "", FieldType::Double},
        {"fixed", "", FieldType::Bcd},
        {"fixedFMT", "", FieldType::FmtBcd},
        {"boolean", "", FieldType::Boolean},
        {"date", "", FieldType::Date},
        {"time", "", FieldType::Time},
        {"dateTime", "", FieldType::DateTime},
        {"SQLdateTime", "", FieldType::SQLDateTime},
        {"bin.hex", "Text", FieldType::Memo},
        {"bin.hex", "Graphics", FieldType::Graphic},
        {"bin.hex", "Binary", FieldType::Blob},
        {"bin.hex", "", FieldType::Blob},
    };
    for (const Entry& e : table)
        if (e.Name == type && e.Subtype == subtype) {
            out = e.Type;
            return true;
        }
    if (type == "bin.hex") { // other blob subtypes (Formatted, Ole ...) are bytes
        out = FieldType::Blob;
        return true;
    }
    return false;
}

} // namespace

// Takes the text apart from the back: subtype, then width, then the bare name to look up.
FieldTypeCheck ParseFieldType(std::string_view text, FieldDef& def) {
    std::string type(text);
    std::string subtype;
    // The width belongs before the slash, as in "string(10)/FixedChar". Written after it, the
    // width would become part of the subtype and the type would be unknown.
    if (size_t slash = type.find('/'); slash != std::string::npos) {
        subtype = type.substr(slash + 1);
        type.resize(slash);
    }
    if (size_t paren = type.find('('); paren != std::string::npos) {
        size_t close = type.find(')', paren);
        std::string_view digits = std::string_view(type).substr(paren + 1, close - paren - 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), def.Width);
        // The ')' must end the name and the digits must fill the brackets, so "string()",
        // "string(10" and "string(10)x" are malformed. A missing ')' leaves close at npos, which
        // fails the first test.
        if (close != type.size() - 1 || ec != std::errc() || end != digits.data() + digits.size())
            return {FieldTypeProblem::MalformedWidth, {}};
        type.resize(paren);
    }
    if (!TypeFromName(type, subtype, def.Type))
        return {FieldTypeProblem::UnknownType, subtype.empty() ? type : type + "/" + subtype};
    return {};
}

} // namespace repex
