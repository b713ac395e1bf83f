// The Factur-X / ZUGFeRD mapping of a template (<facturX>): which of the
// report's fields or expressions gives each EN 16931 business term of an
// invoice (BT-1 the invoice number, BT-44 the buyer's name ...) and of each
// invoice line, and the profile the e-invoice is written to. Values are
// expressions over the report's master pipeline (the invoice) and over the
// line pipeline; the generator evaluates them per invoice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace repex {

enum class FacturXProfile : uint8_t { Minimum, Basic, EN16931 };

// "MINIMUM", "BASIC", "EN 16931": as the Factur-X metadata names them.
const char* FacturXLevelName(FacturXProfile profile);

// What kind of value a term takes.
enum class FacturXValue : uint8_t { Text, Code, Date, Amount, Quantity, Percent };

struct FacturXTermInfo {
    const char* Id;   // "BT-1"
    const char* Name; // "invoice number"
    bool Line;        // a term of an invoice line
    FacturXValue Kind;
};

// The terms a mapping may name; nullptr for any other id.
const FacturXTermInfo* FindFacturXTerm(std::string_view id);
const std::vector<FacturXTermInfo>& FacturXTerms();

struct FacturXTerm {
    std::string Id;    // "BT-1"
    std::string Value; // the expression: a field name, a literal, a calculation
    int Line = 0;      // in the template file
};

struct FacturXMapping {
    bool Present = false;
    FacturXProfile Profile = FacturXProfile::EN16931;
    int Line = 0;
    std::vector<FacturXTerm> Terms;
    // The invoice lines: a detail pipeline linked to the master's invoice.
    std::string LinePipeline;
    int LinesLine = 0;
    std::vector<FacturXTerm> LineTerms;

    const FacturXTerm* Term(std::string_view id) const;
    const FacturXTerm* LineTerm(std::string_view id) const;
};

} // namespace repex
