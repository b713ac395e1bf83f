/*
 * Fills an EInvoice from the records by evaluating the mapping's expressions, and offers its
 * computed figures back to the report. The constructor compiles the invoice and line terms once;
 * Build then reads them for the record current in the invoice pipeline, walks the linked line
 * pipeline and lets CalculateEInvoice complete the result. BuildAll has to run before Current,
 * because it numbers the rows that Current looks up. The record and line numbers are kept as
 * members during Build so that a conversion error can say where it happened.
 */
#include "engine/generation/einvoice_builder.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/data/field_value_parser.h"
#include "engine/einvoice/einvoice_calculation.h"
#include "engine/generation/report_expressions.h"
#include "platform/ascii.h"
#include "platform/errors.h"

namespace repex {

namespace {

// Text of nothing but blanks becomes empty; the npos test is needed because substr would throw for
// that start position.
std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Ten significant digits hide binary rounding noise, and %g drops trailing zeros: 0.1 + 0.2 gives
// "0.3", and an invoice number stored as 1001.0 gives "1001".
std::string NumberText(double v) {
    char s[64];
    std::snprintf(s, sizeof s, "%.10g", v);
    return s;
}

} // namespace

EInvoiceBuilder::EInvoiceBuilder(const FacturXMapping& mapping, const std::string& templateFile,
                                 ReportExpressions& expressions, DataPipeline& invoices,
                                 PipelineSet& pipelines)
    : mapping_(mapping), file_(templateFile), expressions_(expressions),
      invoicePipeline_(invoices) {
    // Compiled here once and evaluated for every record. Info is dereferenced at each read, so a
    // mapped id has to be one that FindFacturXTerm knows.
    for (const FacturXTerm& t : mapping.Terms)
        terms_.push_back({FindFacturXTerm(t.Id),
                          expressions.Compile(t.Value, invoices, t.Line, t.Id + " value"), t.Line});
    if (!mapping.LinePipeline.empty()) {
        lines_ = pipelines.Find(mapping.LinePipeline);
        if (!lines_)
            throw InputError(file_, mapping.LinesLine,
                             "<lines>: no pipeline \"" + mapping.LinePipeline + "\"");
        // The lines must be a detail of the invoice pipeline; otherwise its rows would not follow
        // the current invoice and every invoice would be given the same lines.
        if (lines_->Master() != &invoices)
            throw InputError(file_, mapping.LinesLine,
                             "<lines>: the pipeline \"" + mapping.LinePipeline +
                                 "\" is not linked to the invoices of \"" + invoices.UserName() +
                                 "\" (give the master-detail key)");
        for (const FacturXTerm& t : mapping.LineTerms)
            lineTerms_.push_back({FindFacturXTerm(t.Id),
                                  expressions.Compile(t.Value, *lines_, t.Line, t.Id + " value"),
                                  t.Line});
    }
}

// Gives any value type as text for the invoice: strings trimmed, dates as 2027-01-04 whatever the
// report's display format, and NULL as an empty string.
std::string EInvoiceBuilder::Text(const Compiled& c) const {
    ExprValue v = expressions_.Evaluate(*c.Value, c.Line, std::string(c.Info->Id) + " value");
    if (const auto* s = std::get_if<std::string>(&v)) return Trimmed(*s);
    if (const auto* d = std::get_if<double>(&v)) return NumberText(*d);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const auto* t = std::get_if<DateTimeValue>(&v)) {
        CivilTime ct = SplitDateTime(*t);
        char s[16];
        std::snprintf(s, sizeof s, "%04d-%02d-%02d", ct.Year, ct.Month, ct.Day);
        return s;
    }
    return {};
}

// NULL gives none, so that callers can tell a missing amount from 0. Text is accepted if it is a
// number as a whole. `line` says which mapping the term belongs to, and with it where the message
// looks up the expression.
std::optional<double> EInvoiceBuilder::Number(const Compiled& c, bool line) const {
    ExprValue v = expressions_.Evaluate(*c.Value, c.Line, std::string(c.Info->Id) + " value");
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    std::string t;
    if (const auto* s = std::get_if<std::string>(&v)) {
        t = Trimmed(*s);
        double d = 0;
        // from_chars ignores the locale and stops at the first character that does not fit, so the
        // end is compared too: " 12.50 " passes after trimming, while "12,50" stops at the comma
        // and is refused.
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) return d;
    }
    // record_ and line_ are set by Build, so the message is right only for calls made from there.
    std::string where = "record " + std::to_string(record_);
    if (line) where += ", line " + std::to_string(line_);
    throw EInvoiceRuleError(
        c.Info->Id, "invoice " + where + ": " + c.Info->Name + " is \"" + t + "\", not a number (" +
                        c.Info->Id + " from " +
                        (line ? mapping_.LineTerm(c.Info->Id) : mapping_.Term(c.Info->Id))->Value +
                        ")");
}

// Does not throw for a value it cannot read: NULL, a number or unsuitable text leaves the date as
// default-constructed.
EInvoiceDate EInvoiceBuilder::Date(const Compiled& c) const {
    ExprValue v = expressions_.Evaluate(*c.Value, c.Line, std::string(c.Info->Id) + " value");
    EInvoiceDate d;
    if (const auto* t = std::get_if<DateTimeValue>(&v)) {
        CivilTime ct = SplitDateTime(*t);
        d = {ct.Year, ct.Month, ct.Day};
    } else if (const auto* s = std::get_if<std::string>(&v)) {
        // 2027-01-04 or 20270104
        std::string digits;
        for (char ch : *s)
            if (ch >= '0' && ch <= '9') digits += ch;
        // Eight digits are split as year, month, day: "2027-01-04" becomes 20270104 and then 2027,
        // 1, 4. With "2027-1-4" only six digits remain, and the date stays unset.
        if (digits.size() == 8)
            d = {std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                 std::stoi(digits.substr(6, 2))};
    }
    return d;
}

// Reads whatever record is current in the invoice pipeline; `record` does not select one but only
// numbers the invoice, from 1. The caller must therefore have set the row first.
EInvoice EInvoiceBuilder::Build(int record) {
    EInvoice inv;
    inv.Profile = mapping_.Profile;
    inv.Record = record;
    record_ = record;
    EInvoiceAllowanceCharge allowance, charge;
    charge.Charge = true;
    bool hasAllowance = false, hasCharge = false;
    // Terms come in the mapping's order, so no branch may rely on another term having been read.
    // An id without a branch of its own ends in the last one: it is read as an amount and kept as
    // a given total, or left out when NULL.
    for (const Compiled& c : terms_) {
        const std::string id = c.Info->Id;
        // Keeps the expression beside the term's id, so that a later message about the term can
        // name where its value came from.
        inv.Sources.push_back({id, mapping_.Term(id)->Value});
        auto text = [&] { return Text(c); };
        // Amounts are held as whole cents, so that sums do not gather binary fractions; none is
        // passed through and not turned into 0.
        auto cents = [&]() -> std::optional<int64_t> {
            std::optional<double> n = Number(c, false);
            if (!n) return std::nullopt;
            return ToCents(*n);
        };
        if (id == "BT-1")
            inv.Number = text();
        else if (id == "BT-2")
            inv.IssueDate = Date(c);
        else if (id == "BT-3")
            inv.TypeCode = text();
        else if (id == "BT-5")
            inv.Currency = text();
        else if (id == "BT-9")
            inv.DueDate = Date(c);
        else if (id == "BT-10")
            inv.BuyerReference = text();
        else if (id == "BT-13")
            inv.OrderReference = text();
        else if (id == "BT-20")
            inv.PaymentTerms = text();
        else if (id == "BT-22")
            inv.Note = text();
        else if (id == "BT-27")
            inv.Seller.Name = text();
        else if (id == "BT-30")
            inv.Seller.LegalId = text();
        else if (id == "BT-31")
            inv.Seller.VatId = text();
        else if (id == "BT-32")
            inv.Seller.TaxId = text();
        else if (id == "BT-35")
            inv.Seller.AddressLine = text();
        else if (id == "BT-37")
            inv.Seller.City = text();
        else if (id == "BT-38")
            inv.Seller.PostCode = text();
        else if (id == "BT-40")
            inv.Seller.Country = text();
        else if (id == "BT-44")
            inv.Buyer.Name = text();
        else if (id == "BT-47")
            inv.Buyer.LegalId = text();
        else if (id == "BT-48")
            inv.Buyer.VatId = text();
        else if (id == "BT-50")
            inv.Buyer.AddressLine = text();
        else if (id == "BT-52")
            inv.Buyer.City = text();
        else if (id == "BT-53")
            inv.Buyer.PostCode = text();
        else if (id == "BT-55")
            inv.Buyer.Country = text();
        else if (id == "BT-72")
            inv.DeliveryDate = Date(c);
        else if (id == "BT-81")
            inv.PaymentMeans = text();
        else if (id == "BT-84")
            inv.Iban = text();
        else if (id == "BT-92") {
            // The amount alone decides whether there is an allowance: with NULL or 0, a mapped
            // reason, rate or category is dropped with it.
            std::optional<int64_t> v = cents();
            hasAllowance = v && *v != 0;
            allowance.Cents = v.value_or(0);
        } else if (id == "BT-95")
            allowance.Category = text();
        else if (id == "BT-96")
            allowance.Rate = Number(c, false).value_or(0);
        else if (id == "BT-97")
            allowance.Reason = text();
        else if (id == "BT-99") {
            std::optional<int64_t> v = cents();
            hasCharge = v && *v != 0;
            charge.Cents = v.value_or(0);
        } else if (id == "BT-102")
            charge.Category = text();
        else if (id == "BT-103")
            charge.Rate = Number(c, false).value_or(0);
        else if (id == "BT-104")
            charge.Reason = text();
        else if (id == "BT-113")
            inv.PaidCents = cents().value_or(0);
        else if (id == "BT-120")
            inv.ExemptionReason = text();
        else if (std::optional<int64_t> v = cents())
            inv.GivenTotals.emplace_back(id, *v);
    }
    // Appended only after all terms are read, since the category, rate or reason may be mapped
    // after the amount. At most one allowance and one charge come from the invoice's terms.
    if (hasAllowance) inv.AllowancesCharges.push_back(allowance);
    if (hasCharge) inv.AllowancesCharges.push_back(charge);
    if (lines_) {
        for (const FacturXTerm& t : mapping_.LineTerms)
            inv.LineSources.push_back({t.Id, t.Value});
        // The report may be using the line pipeline as well, so its current row is remembered and
        // set again after the loop.
        const int saved = lines_->CurrentRow();
        // A copy, so that the list being walked stays the same while the current row moves.
        const std::vector<int> rows = lines_->Rows();
        int number = 0;
        for (int row : rows) {
            lines_->SetCurrentRow(row);
            EInvoiceLine line;
            // Lines are numbered from 1 within their invoice, apart from the pipeline's row
            // numbers; line_ takes the same number for error messages.
            line.Record = ++number;
            line_ = number;
            for (const Compiled& c : lineTerms_) {
                const std::string id = c.Info->Id;
                if (id == "BT-126")
                    line.Id = Text(c);
                else if (id == "BT-129")
                    line.Quantity = Number(c, true).value_or(0);
                else if (id == "BT-130")
                    line.Unit = Text(c);
                else if (id == "BT-131") {
                    // Set only when there is a value, so a net amount given as 0 stays different
                    // from none given. Quantity, price, rate and allowance instead take NULL as 0.
                    if (std::optional<double> n = Number(c, true)) line.GivenNetCents = ToCents(*n);
                } else if (id == "BT-136")
                    line.AllowanceCents = ToCents(Number(c, true).value_or(0));
                else if (id == "BT-139")
                    line.AllowanceReason = Text(c);
                else if (id == "BT-146")
                    line.NetPrice = Number(c, true).value_or(0);
                else if (id == "BT-151")
                    line.Category = Text(c);
                else if (id == "BT-152")
                    line.Rate = Number(c, true).value_or(0);
                else if (id == "BT-153")
                    line.Name = Text(c);
            }
            // Comes after the terms, so it covers both an unmapped unit and one that is NULL or
            // blank. C62 is the UN/ECE code for counting single items.
            if (line.Unit.empty()) line.Unit = "C62";
            inv.Lines.push_back(std::move(line));
        }
        lines_->SetCurrentRow(saved);
    }
    // Must come last: it works on the complete invoice, with lines, allowances, charges and given
    // totals in place. The totals that Figure returns, apart from the paid amount, are not set
    // anywhere above.
    CalculateEInvoice(inv);
    return inv;
}

// Builds every invoice although only the first is kept, so an error in any record shows up here
// and not when the report reaches it. Keeping just one also avoids holding all invoices in memory;
// Current builds the others again when asked.
void EInvoiceBuilder::BuildAll() {
    records_.clear();
    first_.reset();
    current_.reset();
    // Cleared with the cached invoice, so that one from an earlier run is not returned for the
    // same row number.
    currentRow_ = -1;
    const int saved = invoicePipeline_.CurrentRow();
    int record = 0;
    for (int row : invoicePipeline_.Rows()) {
        invoicePipeline_.SetCurrentRow(row);
        // The number is the place in the pipeline's row order: rows 7 and 3 become records 1 and
        // 2.
        records_[row] = ++record;
        EInvoice inv = Build(record);
        if (!first_) first_ = std::move(inv);
    }
    invoicePipeline_.SetCurrentRow(saved);
}

// Returns null for a row that BuildAll has not numbered. The pointer is to the cached invoice, so
// it holds only until a call for another row or the next BuildAll.
const EInvoice* EInvoiceBuilder::Current() {
    const int row = invoicePipeline_.CurrentRow();
    auto it = records_.find(row);
    if (it == records_.end()) return nullptr;
    // Several figures are usually asked of one record, so the invoice is built again only when the
    // row changes. The row is noted after Build returns; if Build throws, the old invoice and its
    // row still belong together.
    if (row != currentRow_ || !current_) {
        current_ = Build(it->second);
        currentRow_ = row;
    }
    return &*current_;
}

// Looks up one computed amount by its term, in currency units and not cents: 1999 comes out as
// 19.99. A term it does not know gives NULL, not 0.
ExprValue EInvoiceBuilder::Figure(const EInvoice& inv, const std::string& term) {
    auto amount = [](int64_t cents) -> ExprValue { return static_cast<double>(cents) / 100.0; };
    if (size_t slash = term.find('/'); slash != std::string::npos) {
        // BT-116 (basis) or BT-117 (VAT) of one category and rate.
        const std::string what = term.substr(0, slash);
        const std::string rest = term.substr(slash + 1);
        // "BT-116/S/19" splits into category S and rate 19. Without a second slash, npos + 1 wraps
        // to 0 and the rate is read from the whole rest, so "BT-116/E" means category E at rate 0.
        const size_t second = rest.find('/');
        const std::string category = rest.substr(0, second);
        // The rate has passed through text, so it is compared below with a small tolerance and not
        // for equality.
        const double rate = std::atof(rest.substr(second + 1).c_str());
        for (const EInvoiceVat& v : inv.Breakdown)
            if (v.Category == category && std::fabs(v.Rate - rate) < 1e-9)
                return amount(what == "BT-116" ? v.BasisCents : v.TaxCents);
        // This invoice has no VAT entry of that category and rate, which is kept apart from an
        // entry whose amount is 0.
        return std::monostate{};
    }
    if (term == "BT-106") return amount(inv.LineTotalCents);
    if (term == "BT-107") return amount(inv.AllowanceTotalCents);
    if (term == "BT-108") return amount(inv.ChargeTotalCents);
    if (term == "BT-109") return amount(inv.TaxBasisCents);
    if (term == "BT-110") return amount(inv.TaxTotalCents);
    if (term == "BT-112") return amount(inv.GrandTotalCents);
    if (term == "BT-113") return amount(inv.PaidCents);
    if (term == "BT-115") return amount(inv.DueCents);
    return std::monostate{};
}

} // namespace repex
