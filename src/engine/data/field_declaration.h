// The declared type of a field in the notation the text data files share:
// the XML data packet's type names ("string", "i4", "r8", "fixed", "date",
// "bin.hex" ...), an optional width "string(10)" and an optional subtype
// after a slash ("r8/Money", "bin.hex/Graphics"). CSV header lines and the
// "fields" of JSON data files declare their fields this way.
#pragma once

#include <string>
#include <string_view>

#include "engine/data/data_set.h"

namespace repex {

enum class FieldTypeProblem { None, MalformedWidth, UnknownType };
struct FieldTypeCheck {
    FieldTypeProblem Problem = FieldTypeProblem::None;
    std::string TypeName; // the name and subtype as written, without the width
};

// Sets `def.Type` (and `def.Width` when one is given) from `type`; on a
// problem says which, and `def` may be partly set.
FieldTypeCheck ParseFieldType(std::string_view type, FieldDef& def);

} // namespace repex
