// The substitution table for the Windows face names templates use, and the
// Wingdings stand-in glyphs.
#include "platform/font_substitution.h"

#include <unordered_map>

namespace repex {

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '@'))
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Installed stand-ins for the faces report templates name. Metric-compatible
// faces where one exists, so that layouts measure as on Windows.
const char* SubstituteFamily(const std::string& folded) {
    static const std::unordered_map<std::string, const char*> kTable = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"segoe ui", "Liberation Sans"},
        {"verdana", "DejaVu Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"times roman", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"\u7d30\u660e\u9ad4", "AR PL UMing TW"},       // MingLiU
        {"\u65b0\u7d30\u660e\u9ad4", "AR PL UMing TW"}, // PMingLiU
        {"mingliu", "AR PL UMing TW"},
        {"pmingliu", "AR PL UMing TW"},
        {"ar mingtim big-5", "AR PL UMing TW"},
        {"microsoft jhenghei", "AR PL UMing TW"},
        {"\u6a19\u6977\u9ad4", "AR PL UKai TW"}, // DFKai-SB
        {"dfkai-sb", "AR PL UKai TW"},
        {"kaiti", "AR PL UKai CN"},
        {"\u6977\u4f53", "AR PL UKai CN"},
        {"simsun", "AR PL UMing CN"},
        {"nsimsun", "AR PL UMing CN"},
        {"\u5b8b\u4f53", "AR PL UMing CN"},
        {"\u65b0\u5b8b\u4f53", "AR PL UMing CN"},
        {"simhei", "AR PL UMing CN"},
        {"\u9ed1\u4f53", "AR PL UMing CN"},
        {"microsoft yahei", "AR PL UMing CN"},
    };
    auto it = kTable.find(folded);
    return it == kTable.end() ? nullptr : it->second;
}

bool IsWingdings(const std::string& folded) {
    return folded.rfind("wingdings", 0) == 0;
}

// Wingdings check-box codes drawn with Unicode glyphs when no Wingdings face
// is installed: 168 empty box, 251 cross, 252 check, 253 box with cross,
// 254 box with check.
char32_t WingdingsStandIn(char32_t c) {
    if (c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
    switch (c) {
    case 168:
        return U'\u2610';
    case 251:
        return U'\u2717';
    case 252:
        return U'\u2713';
    case 253:
        return U'\u2612';
    case 254:
        return U'\u2611';
    default:
        return c;
    }
}

} // namespace repex
