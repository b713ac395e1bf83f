// One invoice as EN 16931 describes it, built from a report's data by its
// Factur-X mapping: the parties, dates, currency, payment, the lines with
// their quantities, prices and VAT, the document's allowance and charge, and
// what the calculation derives (line amounts, the VAT breakdown, the
// totals). Amounts are whole cents, so every sum is exact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/template/facturx_mapping.h"

namespace repex {

struct EInvoiceDate {
    int Year = 0, Month = 0, Day = 0;
    bool Known() const { return Year != 0; }
};

struct EInvoiceParty {
    std::string Name, LegalId, VatId, TaxId, AddressLine, City, PostCode, Country;
};

// Where a value came from: the term's expression, for messages.
struct EInvoiceSourceRef {
    std::string Term;  // "BT-131"
    std::string Value; // "NET_AMOUNT"
};

struct EInvoiceLine {
    int Record = 0; // the line's place among the invoice's lines, from 1
    std::string Id, Name, Unit = "C62", Category, AllowanceReason;
    double Quantity = 0;
    double NetPrice = 0;                  // BT-146, per unit
    int64_t AllowanceCents = 0;           // BT-136
    double Rate = 0;                      // BT-152, percent
    std::optional<int64_t> GivenNetCents; // BT-131 as the data gives it
    int64_t NetCents = 0;                 // BT-131 as calculated
};

struct EInvoiceAllowanceCharge {
    bool Charge = false;
    int64_t Cents = 0;
    std::string Category, Reason;
    double Rate = 0;
};

struct EInvoiceVat {
    std::string Category;
    double Rate = 0;
    int64_t BasisCents = 0, TaxCents = 0;
    std::string ExemptionReason, ExemptionCode;
};

struct EInvoice {
    FacturXProfile Profile = FacturXProfile::EN16931;
    int Record = 0; // the invoice's record in the master data, from 1
    std::string Number, TypeCode = "380", Currency, BuyerReference, OrderReference, Note,
                        PaymentTerms, PaymentMeans, Iban, ExemptionReason;
    EInvoiceDate IssueDate, DueDate, DeliveryDate;
    EInvoiceParty Seller, Buyer;
    std::vector<EInvoiceLine> Lines;
    std::vector<EInvoiceAllowanceCharge> AllowancesCharges;
    int64_t PaidCents = 0;
    // Totals the data gives (BT-106 ...), checked against the calculation.
    std::vector<std::pair<std::string, int64_t>> GivenTotals;
    // For MINIMUM (no lines): the VAT total and basis the data gives.
    std::vector<EInvoiceVat> Breakdown;
    int64_t LineTotalCents = 0, AllowanceTotalCents = 0, ChargeTotalCents = 0, TaxBasisCents = 0,
            TaxTotalCents = 0, GrandTotalCents = 0, DueCents = 0;
    // The term each value came from, for messages.
    std::vector<EInvoiceSourceRef> Sources, LineSources;
    std::string SourceOf(const std::string& term, bool line) const;
};

} // namespace repex
