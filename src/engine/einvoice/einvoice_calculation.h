// The EN 16931 calculation of an invoice: each line's net amount (quantity
// times net price, less the line's allowance), the VAT breakdown per
// category and rate over the lines and the document's allowances and
// charges, and the document totals. The report prints these figures and
// the XML carries them, so the two cannot disagree. The same pass checks
// the business rules the data can break before anything is written: a
// failure names the rule, the invoice's record and the term with its field.
#pragma once

#include <string>

#include "engine/einvoice/einvoice.h"
#include "platform/errors.h"

namespace repex {

// A broken business rule: "BR-AE-02: invoice 2027-002 (record 2): ...".
class EInvoiceRuleError : public Error {
public:
    EInvoiceRuleError(const std::string& rule, const std::string& message)
        : Error(rule + ": " + message), rule_(rule) {}
    const std::string& Rule() const { return rule_; }

private:
    std::string rule_;
};

// Fills in the derived amounts; throws EInvoiceRuleError.
void CalculateEInvoice(EInvoice& invoice);

// Round half away from zero to cents, as invoices round.
int64_t ToCents(double amount);
// "1234.50", "-0.05".
std::string CentsText(int64_t cents);

} // namespace repex
