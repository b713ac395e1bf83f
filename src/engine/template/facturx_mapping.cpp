/*
 * Holds the table of invoice terms a mapping may use, and the look-ups over it and over a loaded
 * mapping. FindFacturXTerm answers whether an id is known at all, and with what kind of value;
 * Term and LineTerm answer whether one particular mapping gives that id a value. The first ignores
 * case and the other two do not, so an id stored in a mapping has to be spelled as it will later
 * be asked for.
 */
#include "engine/template/facturx_mapping.h"

#include "platform/ascii.h"

namespace repex {

// EN16931 leaves the switch by break and shares the final return, so a value outside the
// enumeration also gives "EN 16931" and the result is never null.
const char* FacturXLevelName(FacturXProfile profile) {
    switch (profile) {
    case FacturXProfile::Minimum:
        return "MINIMUM";
    case FacturXProfile::Basic:
        return "BASIC";
    case FacturXProfile::EN16931:
        break;
    }
    return "EN 16931";
}

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid and callers need not copy the entries.
const std::vector<FacturXTermInfo>& FacturXTerms() {
    using V = FacturXValue;
    // The third column separates the terms of the whole invoice (false) from those repeated for
    // each invoice line (true); the line terms begin at BT-126. The fourth says what kind of value
    // the term takes. An id missing here is unknown to FindFacturXTerm.
    static const std::vector<FacturXTermInfo> terms = {
        {"BT-1", "invoice number", false, V::Text},
        {"BT-2", "invoice issue date", false, V::Date},
        {"BT-3", "invoice type code", false, V::Code},
        {"BT-5", "invoice currency code", false, V::Code},
        {"BT-9", "payment due date", false, V::Date},
        {"BT-10", "buyer reference", false, V::Text},
        {"BT-13", "purchase order reference", false, V::Text},
        {"BT-20", "payment terms", false, V::Text},
        {"BT-22", "invoice note", false, V::Text},
        {"BT-27", "seller name", false, V::Text},
        {"BT-30", "seller legal registration identifier", false, V::Text},
        {"BT-31", "seller VAT identifier", false, V::Text},
        {"BT-32", "seller tax registration identifier", false, V::Text},
        {"BT-35", "seller address line", false, V::Text},
        {"BT-37", "seller city", false, V::Text},
        {"BT-38", "seller post code", false, V::Text},
        {"BT-40", "seller country code", false, V::Code},
        {"BT-44", "buyer name", false, V::Text},
        {"BT-47", "buyer legal registration identifier", false, V::Text},
        {"BT-48", "buyer VAT identifier", false, V::Text},
        {"BT-50", "buyer address line", false, V::Text},
        {"BT-52", "buyer city", false, V::Text},
        {"BT-53", "buyer post code", false, V::Text},
        {"BT-55", "buyer country code", false, V::Code},
        {"BT-72", "actual delivery date", false, V::Date},
        {"BT-81", "payment means type code", false, V::Code},
        {"BT-84", "payment account identifier (IBAN)", false, V::Text},
        {"BT-92", "document level allowance amount", false, V::Amount},
        {"BT-95", "document level allowance VAT category code", false, V::Code},
        {"BT-96", "document level allowance VAT rate", false, V::Percent},
        {"BT-97", "document level allowance reason", false, V::Text},
        {"BT-99", "document level charge amount", false, V::Amount},
        {"BT-102", "document level charge VAT category code", false, V::Code},
        {"BT-103", "document level charge VAT rate", false, V::Percent},
        {"BT-104", "document level charge reason", false, V::Text},
        {"BT-106", "sum of invoice line net amounts", false, V::Amount},
        {"BT-109", "invoice total amount without VAT", false, V::Amount},
        {"BT-110", "invoice total VAT amount", false, V::Amount},
        {"BT-112", "invoice total amount with VAT", false, V::Amount},
        {"BT-113", "paid amount", false, V::Amount},
        {"BT-115", "amount due for payment", false, V::Amount},
        {"BT-120", "VAT exemption reason text", false, V::Text},
        {"BT-126", "invoice line identifier", true, V::Text},
        {"BT-129", "invoiced quantity", true, V::Quantity},
        {"BT-130", "invoiced quantity unit of measure code", true, V::Code},
        {"BT-131", "invoice line net amount", true, V::Amount},
        {"BT-136", "invoice line allowance amount", true, V::Amount},
        {"BT-139", "invoice line allowance reason", true, V::Text},
        {"BT-146", "item net price", true, V::Amount},
        {"BT-151", "invoiced item VAT category code", true, V::Code},
        {"BT-152", "invoiced item VAT rate", true, V::Percent},
        {"BT-153", "item name", true, V::Text},
    };
    return terms;
}

// A linear scan that ignores case: "bt-1" finds the entry "BT-1", and the entry's Id then gives
// the table's spelling. The pointer leads into the static table, so the caller must not free it.
const FacturXTermInfo* FindFacturXTerm(std::string_view id) {
    for (const FacturXTermInfo& t : FacturXTerms())
        if (EqualsIgnoringCase(id, t.Id)) return &t;
    return nullptr;
}

namespace {
// Compares ids exactly and returns the first match, so of two entries with the same id the later
// one is not seen. The pointer leads into the vector passed in and is good only until that vector
// changes or goes away.
const FacturXTerm* FindIn(const std::vector<FacturXTerm>& terms, std::string_view id) {
    for (const FacturXTerm& t : terms)
        if (t.Id == id) return &t;
    return nullptr;
}
} // namespace

// Looks only in the invoice's own list; a term held in LineTerms is not found here. Null means
// that the mapping gives no value for the id.
const FacturXTerm* FacturXMapping::Term(std::string_view id) const {
    return FindIn(Terms, id);
}
const FacturXTerm* FacturXMapping::LineTerm(std::string_view id) const {
    return FindIn(LineTerms, id);
}

} // namespace repex
