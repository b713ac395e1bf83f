/*
 * Turns a calculated EInvoice into indented XML text by walking it once, top to bottom, and
 * appending each element to a single string. CIIInvoiceXml creates a Writer for one call. Its
 * Write method lays down the root, then the context, document, lines, agreement, delivery and
 * settlement blocks. The block methods build on a few small helpers that handle indentation,
 * escaping and number text. The profile decides how much is written, through one flag fixed at
 * construction. Nothing is computed or checked here, so amounts must already be filled in, and the
 * order of the calls is the order of the elements.
 */
#include "engine/einvoice/cii_writer.h"

#include <cstdio>

#include "engine/einvoice/einvoice_calculation.h"
#include "platform/xml_text.h"

namespace repex {

namespace {

// A decimal with at most `digits` places and no trailing zeros.
std::string DecimalText(double v, int digits) {
    // With digits 2, 5.5 becomes "5.50" and then "5.5", while 19 becomes "19.00", "19." and then
    // "19".
    char s[64];
    std::snprintf(s, sizeof s, "%.*f", digits, v);
    std::string t = s;
    // Zeros are stripped only behind a decimal point. With digits 0 a value such as 100 has no
    // point and must keep its zeros.
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0')
            t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    // A tiny negative value such as -0.001 at two places prints as "-0.00" and is trimmed to "-0",
    // so the sign is dropped here.
    return t == "-0" ? "0" : t;
}

// Holds a reference to the invoice, not a copy, so the invoice must outlive the Writer. One Writer
// serves one Write call, because the finished text is moved out of it.
class Writer {
public:
    explicit Writer(const EInvoice& inv)
        : inv_(inv), basic_(inv.Profile != FacturXProfile::Minimum) {}

    std::string Write() {
        // The root's tags are written by hand rather than with Open and Close, so depth_ stays 0
        // and the root's children start at the left margin.
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<rsm:CrossIndustryInvoice "
               "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
               "xmlns:qdt=\"urn:un:unece:uncefact:data:standard:QualifiedDataType:100\" "
               "xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
               "ReusableAggregateBusinessInformationEntity:100\" "
               "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">\n";
        Open("rsm:ExchangedDocumentContext");
        Open("ram:GuidelineSpecifiedDocumentContextParameter");
        Leaf("ram:ID", Guideline());
        Close("ram:GuidelineSpecifiedDocumentContextParameter");
        Close("rsm:ExchangedDocumentContext");
        Document();
        Open("rsm:SupplyChainTradeTransaction");
        // Lines come before the header blocks in the transaction. For MINIMUM they are left out
        // even when the invoice has some.
        if (basic_)
            for (const EInvoiceLine& line : inv_.Lines)
                Line(line);
        Agreement();
        // The delivery element is written for every profile, and stays empty when there is no
        // delivery date or the profile is MINIMUM.
        Open("ram:ApplicableHeaderTradeDelivery");
        if (basic_ && inv_.DeliveryDate.Known()) {
            Open("ram:ActualDeliverySupplyChainEvent");
            Date("ram:OccurrenceDateTime", inv_.DeliveryDate);
            Close("ram:ActualDeliverySupplyChainEvent");
        }
        Close("ram:ApplicableHeaderTradeDelivery");
        Settlement();
        Close("rsm:SupplyChainTradeTransaction");
        out_ += "</rsm:CrossIndustryInvoice>\n";
        // out_ is a member, so a plain return would copy the whole text. The move hands the buffer
        // over instead.
        return std::move(out_);
    }

private:
    // The identifier tells the reader which profile's rules the XML follows, so it has to agree
    // with the elements that basic_ lets through.
    const char* Guideline() const {
        switch (inv_.Profile) {
        case FacturXProfile::Minimum:
            return "urn:factur-x.eu:1p0:minimum";
        case FacturXProfile::Basic:
            return "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic";
        case FacturXProfile::EN16931:
            break;
        }
        // EN16931 leaves the switch and returns here, which also gives the function a result for a
        // value outside the enumerators.
        return "urn:cen.eu:en16931:2017";
    }

    void Indent() { out_.append(size_t(depth_) * 2, ' '); }
    // Each Open needs a Close with the same name in reverse order. The names are not compared, and
    // a missed Close would also shift the indentation of everything after it.
    void Open(const char* name) {
        Indent();
        out_ += std::string("<") + name + ">\n";
        ++depth_;
    }
    void Close(const char* name) {
        // The depth drops before the indent is written, so the end tag lines up with its start
        // tag.
        --depth_;
        Indent();
        out_ += std::string("</") + name + ">\n";
    }
    // The value is escaped here, but the attributes go in as they are. They must begin with a
    // space, and a caller putting data into them escapes it first. An empty value still yields an
    // element.
    void Leaf(const char* name, const std::string& value, const std::string& attributes = "") {
        Indent();
        out_ += std::string("<") + name + attributes + ">" + XmlEscaped(value) + "</" + name + ">\n";
    }
    void Optional(const char* name, const std::string& value) {
        if (!value.empty()) Leaf(name, value);
    }
    // Format 102 is the year, month and day without separators, so 5 March 2024 gives "20240305".
    // An unknown date would print as zeros, which is why callers test optional dates with Known
    // first.
    void Date(const char* name, const EInvoiceDate& d) {
        char s[16];
        std::snprintf(s, sizeof s, "%04d%02d%02d", d.Year, d.Month, d.Day);
        Open(name);
        Leaf("udt:DateTimeString", s, " format=\"102\"");
        Close(name);
    }
    void Amount(const char* name, int64_t cents) { Leaf(name, CentsText(cents)); }

    void Document() {
        Open("rsm:ExchangedDocument");
        Leaf("ram:ID", inv_.Number);
        Leaf("ram:TypeCode", inv_.TypeCode);
        Date("ram:IssueDateTime", inv_.IssueDate);
        if (basic_ && !inv_.Note.empty()) {
            Open("ram:IncludedNote");
            Leaf("ram:Content", inv_.Note);
            Close("ram:IncludedNote");
        }
        Close("rsm:ExchangedDocument");
    }

    // Shared by lines and by document allowances and charges, which differ only in the element's
    // name. Category O, not subject to VAT, carries no rate, so the percentage is left out rather
    // than written as 0.
    void Tax(const char* element, const std::string& category, double rate) {
        Open(element);
        Leaf("ram:TypeCode", "VAT");
        Leaf("ram:CategoryCode", category);
        if (category != "O") Leaf("ram:RateApplicablePercent", DecimalText(rate, 2));
        Close(element);
    }

    void Line(const EInvoiceLine& line) {
        Open("ram:IncludedSupplyChainTradeLineItem");
        Open("ram:AssociatedDocumentLineDocument");
        // A line without an identifier of its own takes its position, counted from 1, so the
        // element is not left empty.
        Leaf("ram:LineID", line.Id.empty() ? std::to_string(line.Record) : line.Id);
        Close("ram:AssociatedDocumentLineDocument");
        Open("ram:SpecifiedTradeProduct");
        Leaf("ram:Name", line.Name);
        Close("ram:SpecifiedTradeProduct");
        Open("ram:SpecifiedLineTradeAgreement");
        Open("ram:NetPriceProductTradePrice");
        Leaf("ram:ChargeAmount", DecimalText(line.NetPrice, 4));
        Close("ram:NetPriceProductTradePrice");
        Close("ram:SpecifiedLineTradeAgreement");
        Open("ram:SpecifiedLineTradeDelivery");
        // The unit is data placed in an attribute, which Leaf does not escape, so it is escaped
        // here.
        Leaf("ram:BilledQuantity", DecimalText(line.Quantity, 4),
             " unitCode=\"" + XmlEscaped(line.Unit) + "\"");
        Close("ram:SpecifiedLineTradeDelivery");
        Open("ram:SpecifiedLineTradeSettlement");
        Tax("ram:ApplicableTradeTax", line.Category, line.Rate);
        // The indicator "false" marks an allowance, as opposed to a charge. A zero allowance
        // writes no block at all, and one without a reason gets "Discount".
        if (line.AllowanceCents != 0) {
            Open("ram:SpecifiedTradeAllowanceCharge");
            Open("ram:ChargeIndicator");
            Leaf("udt:Indicator", "false");
            Close("ram:ChargeIndicator");
            Amount("ram:ActualAmount", line.AllowanceCents);
            Leaf("ram:Reason", line.AllowanceReason.empty() ? "Discount" : line.AllowanceReason);
            Close("ram:SpecifiedTradeAllowanceCharge");
        }
        Open("ram:SpecifiedTradeSettlementLineMonetarySummation");
        Amount("ram:LineTotalAmount", line.NetCents);
        Close("ram:SpecifiedTradeSettlementLineMonetarySummation");
        Close("ram:SpecifiedLineTradeSettlement");
        Close("ram:IncludedSupplyChainTradeLineItem");
    }

    // Writes both parties. The seller flag matters in two places: it keeps the country in a
    // MINIMUM invoice, and it allows the tax number registration.
    void Party(const char* name, const EInvoiceParty& p, bool seller) {
        Open(name);
        Leaf("ram:Name", p.Name);
        if (!p.LegalId.empty()) {
            Open("ram:SpecifiedLegalOrganization");
            Leaf("ram:ID", p.LegalId);
            Close("ram:SpecifiedLegalOrganization");
        }
        // A MINIMUM invoice gives the seller's country alone, the buyer's
        // address not at all.
        if (basic_ || seller) {
            Open("ram:PostalTradeAddress");
            if (basic_) {
                Optional("ram:PostcodeCode", p.PostCode);
                Optional("ram:LineOne", p.AddressLine);
                Optional("ram:CityName", p.City);
            }
            Leaf("ram:CountryID", p.Country);
            Close("ram:PostalTradeAddress");
        }
        // The scheme tells the two registrations apart: VA is the VAT identifier, FC the local tax
        // number. A seller with both gets two elements, VA first; a buyer's TaxId is not written.
        if (!p.VatId.empty()) {
            Open("ram:SpecifiedTaxRegistration");
            Leaf("ram:ID", p.VatId, " schemeID=\"VA\"");
            Close("ram:SpecifiedTaxRegistration");
        }
        if (!p.TaxId.empty() && seller) {
            Open("ram:SpecifiedTaxRegistration");
            Leaf("ram:ID", p.TaxId, " schemeID=\"FC\"");
            Close("ram:SpecifiedTaxRegistration");
        }
        Close(name);
    }

    void Agreement() {
        Open("ram:ApplicableHeaderTradeAgreement");
        // The buyer and order references do not depend on the profile, so a MINIMUM invoice
        // carries them too when they are set.
        Optional("ram:BuyerReference", inv_.BuyerReference);
        Party("ram:SellerTradeParty", inv_.Seller, true);
        Party("ram:BuyerTradeParty", inv_.Buyer, false);
        if (!inv_.OrderReference.empty()) {
            Open("ram:BuyerOrderReferencedDocument");
            Leaf("ram:IssuerAssignedID", inv_.OrderReference);
            Close("ram:BuyerOrderReferencedDocument");
        }
        Close("ram:ApplicableHeaderTradeAgreement");
    }

    void Settlement() {
        Open("ram:ApplicableHeaderTradeSettlement");
        Leaf("ram:InvoiceCurrencyCode", inv_.Currency);
        // The account sits inside the payment means, so an IBAN without a payment means code is
        // not written.
        if (basic_ && !inv_.PaymentMeans.empty()) {
            Open("ram:SpecifiedTradeSettlementPaymentMeans");
            Leaf("ram:TypeCode", inv_.PaymentMeans);
            if (!inv_.Iban.empty()) {
                Open("ram:PayeePartyCreditorFinancialAccount");
                Leaf("ram:IBANID", inv_.Iban);
                Close("ram:PayeePartyCreditorFinancialAccount");
            }
            Close("ram:SpecifiedTradeSettlementPaymentMeans");
        }
        if (basic_)
            for (const EInvoiceVat& v : inv_.Breakdown) {
                // Tax is not reused here, because the amounts and exemption texts have to stand
                // between the type code, category and rate.
                Open("ram:ApplicableTradeTax");
                Amount("ram:CalculatedAmount", v.TaxCents);
                Leaf("ram:TypeCode", "VAT");
                Optional("ram:ExemptionReason", v.ExemptionReason);
                Amount("ram:BasisAmount", v.BasisCents);
                Leaf("ram:CategoryCode", v.Category);
                Optional("ram:ExemptionReasonCode", v.ExemptionCode);
                if (v.Category != "O") Leaf("ram:RateApplicablePercent", DecimalText(v.Rate, 2));
                Close("ram:ApplicableTradeTax");
            }
        if (basic_)
            for (const EInvoiceAllowanceCharge& ac : inv_.AllowancesCharges) {
                Open("ram:SpecifiedTradeAllowanceCharge");
                Open("ram:ChargeIndicator");
                Leaf("udt:Indicator", ac.Charge ? "true" : "false");
                Close("ram:ChargeIndicator");
                Amount("ram:ActualAmount", ac.Cents);
                // The fallback word follows the indicator above: "Charge" when Charge is set,
                // otherwise "Discount".
                Leaf("ram:Reason",
                     ac.Reason.empty() ? (ac.Charge ? "Charge" : "Discount") : ac.Reason);
                Tax("ram:CategoryTradeTax", ac.Category, ac.Rate);
                Close("ram:SpecifiedTradeAllowanceCharge");
            }
        // Either a text or a due date is enough to open the block, and whichever is missing is
        // left out inside it.
        if (basic_ && (!inv_.PaymentTerms.empty() || inv_.DueDate.Known())) {
            Open("ram:SpecifiedTradePaymentTerms");
            Optional("ram:Description", inv_.PaymentTerms);
            if (inv_.DueDate.Known()) Date("ram:DueDateDateTime", inv_.DueDate);
            Close("ram:SpecifiedTradePaymentTerms");
        }
        Open("ram:SpecifiedTradeSettlementHeaderMonetarySummation");
        if (basic_) {
            Amount("ram:LineTotalAmount", inv_.LineTotalCents);
            // One entry of either kind brings out both totals. A single allowance of 10.00 gives a
            // charge total of 0.00 and an allowance total of 10.00.
            if (!inv_.AllowancesCharges.empty()) {
                Amount("ram:ChargeTotalAmount", inv_.ChargeTotalCents);
                Amount("ram:AllowanceTotalAmount", inv_.AllowanceTotalCents);
            }
        }
        Amount("ram:TaxBasisTotalAmount", inv_.TaxBasisCents);
        // The tax total names its currency in an attribute, unlike the other amounts here, which
        // rely on the invoice currency code above.
        Leaf("ram:TaxTotalAmount", CentsText(inv_.TaxTotalCents),
             " currencyID=\"" + XmlEscaped(inv_.Currency) + "\"");
        Amount("ram:GrandTotalAmount", inv_.GrandTotalCents);
        // A zero prepaid amount is omitted, but the amount due is written in any case, even when
        // it is 0.00.
        if (inv_.PaidCents != 0) Amount("ram:TotalPrepaidAmount", inv_.PaidCents);
        Amount("ram:DuePayableAmount", inv_.DueCents);
        Close("ram:SpecifiedTradeSettlementHeaderMonetarySummation");
        Close("ram:ApplicableHeaderTradeSettlement");
    }

    const EInvoice& inv_;
    const bool basic_; // lines, addresses, the VAT breakdown: BASIC and EN 16931
    std::string out_;
    int depth_ = 0;
};

} // namespace

// Expects CalculateEInvoice to have run on the invoice. Before that the totals are still zero and
// would be written as 0.00.
std::string CIIInvoiceXml(const EInvoice& invoice) {
    return Writer(invoice).Write();
}

// Splits the profiles at the same point as basic_ in Writer: MINIMUM against the rest. The two
// have to change together.
const char* FacturXRelationship(FacturXProfile profile) {
    return profile == FacturXProfile::Minimum ? "Data" : "Alternative";
}

} // namespace repex
