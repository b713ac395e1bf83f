// The template model's own routines: what a new report and a new component
// of each kind hold (what an element that leaves an attribute out loads),
// and the text of a pipeline's order.
#include "engine/template/report_template.h"

#include "engine/template/template_vocabulary.h"
#include "platform/ascii.h"

namespace repex {

// The checks run in order and the first that fails gives the message, so a chart with several
// faults reports one at a time. The count of series comes first because the later checks assume at
// least one.
std::string ChartProblem(const ChartTemplate& chart) {
    const bool round = chart.Kind == ChartKind::Pie || chart.Kind == ChartKind::Doughnut;
    if (chart.Series.empty()) return "a chart needs a <series value=\"...\"/>";
    if (round && chart.Series.size() > 1)
        return std::string("a ") + (chart.Kind == ChartKind::Pie ? "pie" : "doughnut") +
               " shows one series, and this chart has " + std::to_string(chart.Series.size());
    if (chart.Kind == ChartKind::Scatter && chart.Category.empty())
        return "a scatter chart needs category: the expression of each point's x";
    if (chart.Kind == ChartKind::Scatter && !chart.GroupBy.empty())
        return "a scatter chart shows records, not totals: leave out groupBy";
    if (!chart.Category.empty() && !chart.GroupBy.empty())
        return "give category or groupBy, not both";
    // Compared only when both ends are fixed; equal ends are refused too, as the axis would have
    // no length.
    if (chart.Min && chart.Max && *chart.Min >= *chart.Max) return "min must be below max";
    return {};
}

bool ComponentTemplate::IsDataAware() const {
    switch (Kind) {
    case ComponentKind::DBText:
    case ComponentKind::DBMemo:
    case ComponentKind::DBRichText:
    case ComponentKind::DBImage:
    case ComponentKind::DBBarCode:
    case ComponentKind::DBCheckBox:
        return true;
    case ComponentKind::DBCalc:
        // A calculation counts as data-aware only once it names a field, unlike the kinds above,
        // which count by kind alone.
        return !Field.empty();
    default:
        return false;
    }
}

// Everything except the pipeline's name comes from the member initialisers of the structs.
ReportTemplate DefaultReportTemplate() {
    ReportTemplate t;
    t.Main.Pipeline = "DBPipeline1";
    return t;
}

ComponentTemplate NewComponent(ComponentKind kind) {
    ComponentTemplate c;
    c.Kind = kind;
    // Only kinds that differ from the member initialisers are listed; the others keep those as
    // they are.
    switch (kind) {
    case ComponentKind::Memo:
    case ComponentKind::DBMemo:
        c.Style.WordWrap = true;
        break;
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
        c.Style.Font.Name = "Wingdings";
        c.Style.Font.Size = 12;
        c.Style.Alignment = TTextAlignment::taCentered;
        break;
    case ComponentKind::SystemVariable:
        c.Text = "Page {page} of {count}";
        break;
    case ComponentKind::Chart:
        c.Style.Font.Size = 8;
        break;
    default:
        break;
    }
    return c;
}

// Splits at commas, then each part at blanks into a field and an optional direction, which is
// ascending when left out. `problem` is written only on failure, and must then not be null.
std::optional<std::vector<SortKey>> ParseSortKeys(std::string_view text, std::string* problem) {
    std::vector<SortKey> keys;
    size_t pos = 0;
    // The "<=" gives a trailing comma one more round: for "A," pos is 2, equal to the size, and
    // the empty part is reported as a missing field. After a last part without a comma, pos is
    // size + 1 and the loop ends.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string_view part =
            text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos);
        pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        std::vector<std::string_view> words;
        for (size_t i = 0; i < part.size();) {
            size_t b = part.find_first_not_of(" \t", i);
            if (b == std::string_view::npos) break;
            size_t e = part.find_first_of(" \t", b);
            words.push_back(part.substr(b, e == std::string_view::npos ? part.npos : e - b));
            i = e == std::string_view::npos ? part.size() : e;
        }
        if (words.empty()) {
            // A text of nothing but blanks is a valid, empty order; a blank part beside a comma is
            // an error.
            if (text.find_first_not_of(" \t") == std::string_view::npos) return keys;
            *problem = "a field name is missing in \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        SortKey key;
        key.Field = std::string(words[0]);
        if (words.size() == 2 &&
            (EqualsIgnoringCase(words[1], "desc") || EqualsIgnoringCase(words[1], "descending")))
            key.Descending = true;
        else if (words.size() == 2 &&
                 (EqualsIgnoringCase(words[1], "asc") || EqualsIgnoringCase(words[1], "ascending")))
            key.Descending = false;
        else if (words.size() != 1) {
            *problem = "\"" + std::string(part) +
                       "\" is not a field followed by asc or desc (fields are separated by commas)";
            return std::nullopt;
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// Ascending is left unsaid, so "REGION asc, BALANCE descending" comes back as "REGION, BALANCE
// desc".
std::string SortKeysText(const std::vector<SortKey>& keys) {
    std::string s;
    for (const SortKey& k : keys)
        s += (s.empty() ? "" : ", ") + k.Field + (k.Descending ? " desc" : "");
    return s;
}

// Searches the vocabulary's name table by kind and takes the first match; a kind without an entry
// gives an empty string, not null.
const char* ComponentElementName(ComponentKind kind) {
    for (const auto& [n, k] : ComponentElementNames())
        if (k == kind) return n;
    return "";
}

bool IsLanguageTag(std::string_view tag) {
    size_t start = 0;
    // Each round takes the text up to the next hyphen or the end; part 0 is the language itself,
    // which has stricter rules.
    for (int part = 0;; ++part) {
        size_t end = tag.find('-', start);
        if (end == std::string_view::npos) end = tag.size();
        const std::string_view sub = tag.substr(start, end - start);
        // The empty test refuses an empty tag, a doubled hyphen and a trailing one: "de-" leaves
        // an empty second part.
        if (sub.empty() || sub.size() > 8 || (part == 0 && sub.size() < 2)) return false;
        for (char c : sub) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            // Digits pass only after the first part, so "de-419" is accepted and "419" is not.
            if (!letter && (part == 0 || c < '0' || c > '9')) return false;
        }
        if (end == tag.size()) return true;
        start = end + 1;
    }
}

} // namespace repex
