/*
 * Checks an invoice against a set of EN 16931 rules and fills in the amounts that follow from its
 * data. CalculateEInvoice first tests the header and parties, then prices the lines and gathers
 * them with the allowances and charges into VAT groups. From those it derives the breakdown and
 * totals, and finally compares them with any totals the data gave. The first broken rule throws
 * EInvoiceRuleError through Checker, which names the rule, the place and the mapped source. The
 * invoice is changed in place, so after a throw it may be partly calculated. Sums are kept in
 * whole cents; only products pass through floating point.
 */
#include "engine/einvoice/einvoice_calculation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

namespace repex {

namespace {

// ISO 4217's current currency codes (BR-CL-04).
constexpr std::string_view kCurrencies =
    "AED AFN ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BRL BSD BTN "
    "BWP BYN BZD CAD CDF CHF CLP CNY COP CRC CUC CUP CVE CZK DJF DKK DOP DZD EGP ERN ETB EUR "
    "FJD FKP GBP GEL GHS GIP GMD GNF GTQ GYD HKD HNL HRK HTG HUF IDR ILS INR IQD IRR ISK JMD "
    "JOD JPY KES KGS KHR KMF KPW KRW KWD KYD KZT LAK LBP LKR LRD LSL LYD MAD MDL MGA MKD MMK "
    "MNT MOP MRU MUR MVR MWK MXN MYR MZN NAD NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR PLN "
    "PYG QAR RON RSD RUB RWF SAR SBD SCR SDG SEK SGD SHP SLE SLL SOS SRD SSP STN SVC SYP SZL "
    "THB TJS TMT TND TOP TRY TTD TWD TZS UAH UGX USD UYU UZS VES VND VUV WST XAF XCD XOF XPF "
    "YER ZAR ZMW ZWL";
// UNCL5305 as EN 16931 restricts it (BR-CL-18).
const char* const kVatCategories[] = {"S", "Z", "E", "AE", "K", "G", "O", "L", "M"};
// UNCL1001 codes of invoices and credit notes a Factur-X invoice uses (BR-CL-01).
const char* const kTypeCodes[] = {"380", "381", "384", "389", "261", "386", "751"};

// The capitals test has to come before the search. The list is one string, so "D A" would
// otherwise match inside "AED AFN". Three capitals can match only a whole code, since spaces
// separate the codes.
bool IsCurrency(const std::string& code) {
    if (code.size() != 3) return false;
    for (char c : code)
        if (c < 'A' || c > 'Z') return false;
    return kCurrencies.find(code) != std::string_view::npos;
}

// Tests the form only, two letters from A to Z, so an empty or lower-case code is refused.
bool IsCountry(const std::string& code) {
    return code.size() == 2 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsVatCategory(const std::string& code) {
    return std::any_of(std::begin(kVatCategories), std::end(kVatCategories),
                       [&](const char* c) { return code == c; });
}

// Also serves as part of the key for VAT groups, so rates that agree to two decimals fall into one
// group.
std::string RateText(double rate) {
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", rate);
    return s;
}

// Keeps a reference to the invoice being calculated, so messages use its current number and
// sources. It must not outlive that invoice.
class Checker {
public:
    explicit Checker(const EInvoice& invoice) : inv_(invoice) {}

    [[noreturn]] void Fail(const std::string& rule, const EInvoiceLine* line,
                           const std::string& term, const std::string& message) const {
        std::string where = "invoice " + (inv_.Number.empty() ? "?" : inv_.Number) + " (record " +
                            std::to_string(inv_.Record) + ")";
        if (line) where += ", line " + std::to_string(line->Record);
        std::string source = inv_.SourceOf(term, line != nullptr);
        throw EInvoiceRuleError(rule, where + ": " + message + " (" + term +
                                          (source.empty() ? ", not mapped" : " from " + source) +
                                          ")");
    }
    // The message is built by the caller before the test runs, so its parts must be valid to
    // evaluate even when ok is true.
    void Require(bool ok, const std::string& rule, const EInvoiceLine* line,
                 const std::string& term, const std::string& message) const {
        if (!ok) Fail(rule, line, term, message);
    }

private:
    const EInvoice& inv_;
};

// The rules a VAT category sets for the rate and the parties' identifiers.
void CheckCategory(const Checker& check, const EInvoice& inv, const std::string& category,
                   double rate, const EInvoiceLine* line, const std::string& categoryTerm,
                   const std::string& rateTerm) {
    // Comes first, since the branches below and the rule prefix assume a known category.
    check.Require(IsVatCategory(category), "BR-CL-18", line, categoryTerm,
                  "the VAT category \"" + category +
                      "\" is none of UNCL5305's S, Z, E, AE, K, G, O, L, M");
    // Either the VAT identifier or the tax number satisfies the seller's side.
    const bool sellerId = !inv.Seller.VatId.empty() || !inv.Seller.TaxId.empty();
    const std::string prefix = "BR-" + category + "-";
    if (category == "S") {
        check.Require(sellerId, "BR-S-02", line, "BT-31",
                      "a standard-rated invoice names the seller's VAT identifier");
        check.Require(rate > 0, "BR-S-05", line, rateTerm, "a standard rate is above zero");
    } else if (category == "AE") {
        check.Require(sellerId, "BR-AE-02", line, "BT-31",
                      "a reverse-charge invoice names the seller's VAT identifier");
        // For reverse charge the buyer may be identified by a legal identifier instead, whereas
        // category K below accepts only the VAT identifier.
        check.Require(!inv.Buyer.VatId.empty() || !inv.Buyer.LegalId.empty(), "BR-AE-02", line,
                      "BT-48", "a reverse-charge invoice names the buyer's VAT identifier");
        check.Require(rate == 0, "BR-AE-05", line, rateTerm, "reverse charge has a rate of 0");
    } else if (category == "Z" || category == "E" || category == "G" || category == "K") {
        // The rule names follow the category letter, as in BR-Z-05, except that K's rules are
        // named BR-IC, for intra-community.
        const std::string r = category == "K" ? "BR-IC-" : prefix;
        check.Require(sellerId, r + "02", line, "BT-31",
                      "the VAT category " + category + " names the seller's VAT identifier");
        check.Require(rate == 0, r + "05", line, rateTerm,
                      "the VAT category " + category + " has a rate of 0");
        if (category == "K")
            check.Require(!inv.Buyer.VatId.empty(), "BR-IC-02", line, "BT-48",
                          "an intra-community supply names the buyer's VAT identifier");
    }
}

} // namespace

// A line's own terms are searched first, then the document's. A line can fail on a document term,
// such as the seller's BT-31, and still find its source. The first match wins, and an empty result
// means no source.
std::string EInvoice::SourceOf(const std::string& term, bool line) const {
    if (line)
        for (const EInvoiceSourceRef& s : LineSources)
            if (s.Term == term) return s.Value;
    for (const EInvoiceSourceRef& s : Sources)
        if (s.Term == term) return s.Value;
    return {};
}

int64_t ToCents(double amount) {
    // Rounded at a thousandth of a cent first, so 0.285 held as 0.28499...
    // still gives 0.29, as the amount was written.
    const double milli = std::round(amount * 100000.0) / 1000.0;
    // Halves round away from zero on both sides. Negative amounts are mirrored because floor alone
    // would round them the other way: -0.285 becomes -28.5 and then -29, matching 29 for 0.285.
    return static_cast<int64_t>(milli < 0 ? -std::floor(-milli + 0.5) : std::floor(milli + 0.5));
}

// The sign is taken off first, because -5 / 100 is 0 in whole numbers and would lose it. So -5
// gives "-0.05", where the padding supplies the zero before the 5.
std::string CentsText(int64_t cents) {
    const bool negative = cents < 0;
    const uint64_t v = negative ? uint64_t(-cents) : uint64_t(cents);
    std::string frac = std::to_string(v % 100);
    if (frac.size() < 2) frac = "0" + frac;
    return (negative ? "-" : "") + std::to_string(v / 100) + "." + frac;
}

void CalculateEInvoice(EInvoice& inv) {
    // Reads the same invoice that is being filled in below, not a copy.
    const Checker check(inv);
    const bool minimum = inv.Profile == FacturXProfile::Minimum;
    // A MINIMUM invoice may leave its lines out: its totals are then the
    // data's.
    const bool givenTotals = minimum && inv.Lines.empty();
    check.Require(!inv.Number.empty(), "BR-02", nullptr, "BT-1", "the invoice has no number");
    check.Require(inv.IssueDate.Known(), "BR-03", nullptr, "BT-2", "the invoice has no issue date");
    check.Require(std::any_of(std::begin(kTypeCodes), std::end(kTypeCodes),
                              [&](const char* c) { return inv.TypeCode == c; }),
                  "BR-CL-01", nullptr, "BT-3",
                  "the type code \"" + inv.TypeCode + "\" is no invoice type of UNCL1001");
    // Presence is tested before form, so a missing currency is reported as BR-05 and not as an
    // unknown code. The country checks below work in the same order.
    check.Require(!inv.Currency.empty(), "BR-05", nullptr, "BT-5", "the invoice has no currency");
    check.Require(IsCurrency(inv.Currency), "BR-CL-04", nullptr, "BT-5",
                  "the currency \"" + inv.Currency + "\" is no ISO 4217 code");
    check.Require(!inv.Seller.Name.empty(), "BR-06", nullptr, "BT-27", "the seller has no name");
    check.Require(!inv.Buyer.Name.empty(), "BR-07", nullptr, "BT-44", "the buyer has no name");
    check.Require(!inv.Seller.Country.empty(), "BR-09", nullptr, "BT-40",
                  "the seller's address has no country code");
    check.Require(IsCountry(inv.Seller.Country), "BR-CL-14", nullptr, "BT-40",
                  "the country \"" + inv.Seller.Country + "\" is no ISO 3166 code");
    // The writer leaves the buyer's address and the lines out of a MINIMUM invoice, so they are
    // not demanded for it.
    if (!minimum) {
        check.Require(!inv.Buyer.Country.empty(), "BR-11", nullptr, "BT-55",
                      "the buyer's address has no country code");
        check.Require(IsCountry(inv.Buyer.Country), "BR-CL-14", nullptr, "BT-55",
                      "the country \"" + inv.Buyer.Country + "\" is no ISO 3166 code");
        check.Require(!inv.Lines.empty(), "BR-16", nullptr, "BT-126", "the invoice has no lines");
        // Codes 30 and 58 are the credit transfers, which need an account to pay into. Other
        // payment means pass without one.
        if (inv.PaymentMeans == "30" || inv.PaymentMeans == "58")
            check.Require(!inv.Iban.empty(), "BR-61", nullptr, "BT-84",
                          "a credit transfer names the account to pay to");
    }

    // Lines and the VAT breakdown, per category and rate.
    std::map<std::pair<std::string, std::string>, EInvoiceVat> vat;
    // Finds or creates the group for a category and rate; a new one starts with zero amounts. The
    // map sorts by category and then by rate as text, so "10.00" comes before "5.50", and the
    // breakdown keeps that order.
    auto bucket = [&](const std::string& category, double rate) -> EInvoiceVat& {
        EInvoiceVat& v = vat[{category, RateText(rate)}];
        v.Category = category;
        v.Rate = rate;
        return v;
    };
    // The totals are reset before summing, so a second calculation of the same invoice does not
    // add to the first.
    inv.LineTotalCents = 0;
    for (EInvoiceLine& line : inv.Lines) {
        check.Require(!line.Name.empty(), "BR-25", &line, "BT-153", "the line names no item");
        check.Require(line.NetPrice >= 0, "BR-27", &line, "BT-146", "the net price is negative");
        CheckCategory(check, inv, line.Category, line.Rate, &line, "BT-151", "BT-152");
        // The product is rounded to cents before the allowance comes off. Three at 19.99 with an
        // allowance of 5.00 gives 5997 - 500 = 5497 cents.
        line.NetCents = ToCents(line.Quantity * line.NetPrice) - line.AllowanceCents;
        // A net amount given by the data is only compared, never taken over, and has to match to
        // the cent.
        if (line.GivenNetCents && *line.GivenNetCents != line.NetCents)
            check.Fail("BT-131 calculation", &line, "BT-131",
                       "the line's net amount " + CentsText(*line.GivenNetCents) +
                           " is not quantity times net price less the line allowance (" +
                           CentsText(line.NetCents) + ")");
        inv.LineTotalCents += line.NetCents;
        bucket(line.Category, line.Rate).BasisCents += line.NetCents;
    }
    inv.AllowanceTotalCents = inv.ChargeTotalCents = 0;
    for (const EInvoiceAllowanceCharge& ac : inv.AllowancesCharges) {
        CheckCategory(check, inv, ac.Category, ac.Rate, nullptr, ac.Charge ? "BT-102" : "BT-95",
                      ac.Charge ? "BT-103" : "BT-96");
        (ac.Charge ? inv.ChargeTotalCents : inv.AllowanceTotalCents) += ac.Cents;
        // A charge raises the basis of its VAT group and an allowance lowers it. This keeps the
        // sum of all group bases equal to the line total less allowances plus charges, which is
        // the tax basis set below.
        bucket(ac.Category, ac.Rate).BasisCents += ac.Charge ? ac.Cents : -ac.Cents;
    }
    // With lines, or in a fuller profile, everything is derived from the VAT groups. Otherwise the
    // breakdown is left as it came.
    if (!givenTotals) {
        inv.Breakdown.clear();
        for (auto& [key, v] : vat) {
            // VAT is rounded once per group, not per line. Dividing by 10000 turns cents into
            // currency units and percent into a fraction: 1234 cents at 5.5 gives 0.6787, so 68
            // cents.
            v.TaxCents = ToCents(static_cast<double>(v.BasisCents) * v.Rate / 10000.0);
            // Categories without VAT need a reason in the breakdown. Reverse charge has a default
            // that the invoice can replace, K and G have fixed texts, and E and O have no default,
            // so the invoice must supply one.
            if (v.Category == "AE") {
                v.ExemptionCode = "VATEX-EU-AE";
                v.ExemptionReason =
                    inv.ExemptionReason.empty() ? "Reverse charge" : inv.ExemptionReason;
            } else if (v.Category == "K") {
                v.ExemptionCode = "VATEX-EU-IC";
                v.ExemptionReason = "Intra-community supply";
            } else if (v.Category == "G") {
                v.ExemptionCode = "VATEX-EU-G";
                v.ExemptionReason = "Export outside the EU";
            } else if (v.Category == "E" || v.Category == "O") {
                check.Require(!inv.ExemptionReason.empty(),
                              v.Category == "E" ? "BR-E-10" : "BR-O-10", nullptr, "BT-120",
                              "an exempt invoice gives the reason for the exemption");
                v.ExemptionReason = inv.ExemptionReason;
            }
            inv.Breakdown.push_back(v);
        }
        inv.TaxBasisCents = inv.LineTotalCents - inv.AllowanceTotalCents + inv.ChargeTotalCents;
        inv.TaxTotalCents = 0;
        for (const EInvoiceVat& v : inv.Breakdown)
            inv.TaxTotalCents += v.TaxCents;
    } else {
        // Returns the first entry for a term. An absent term gives no value, which differs from a
        // given total of zero.
        auto given = [&](const char* term) -> std::optional<int64_t> {
            for (const auto& [t, c] : inv.GivenTotals)
                if (t == term) return c;
            return std::nullopt;
        };
        check.Require(given("BT-109").has_value(), "BR-13", nullptr, "BT-109",
                      "a MINIMUM invoice gives its total without VAT");
        check.Require(given("BT-112").has_value(), "BR-14", nullptr, "BT-112",
                      "a MINIMUM invoice gives its total with VAT");
        inv.TaxBasisCents = *given("BT-109");
        // The fallback is evaluated even when BT-110 is given, so BT-112 must have been required
        // above. Without BT-110, totals of 120.00 with VAT and 100.00 without give 20.00 VAT.
        inv.TaxTotalCents = given("BT-110").value_or(*given("BT-112") - inv.TaxBasisCents);
        // With no lines to add up, the line total takes the basis, so a BT-106 in the data must
        // equal BT-109.
        inv.LineTotalCents = inv.TaxBasisCents;
    }
    // Both branches meet here. The amount due turns negative when more has been paid than the
    // grand total.
    inv.GrandTotalCents = inv.TaxBasisCents + inv.TaxTotalCents;
    inv.DueCents = inv.GrandTotalCents - inv.PaidCents;

    // Totals the data gives agree with the calculation.
    const std::pair<const char*, std::pair<const char*, int64_t>> totals[] = {
        {"BT-106", {"BR-CO-10", inv.LineTotalCents}},
        {"BT-109", {"BR-CO-13", inv.TaxBasisCents}},
        {"BT-110", {"BR-CO-14", inv.TaxTotalCents}},
        {"BT-112", {"BR-CO-15", inv.GrandTotalCents}},
        {"BT-115", {"BR-CO-16", inv.DueCents}}};
    // Every given total is compared, including repeated ones; terms outside the table are passed
    // over. For a MINIMUM invoice without lines this still matters: if BT-109 and BT-110 do not
    // add up to BT-112, it fails here with BR-CO-15.
    for (const auto& [term, givenCents] : inv.GivenTotals)
        for (const auto& [t, rule] : totals)
            if (term == t && givenCents != rule.second)
                check.Fail(rule.first, nullptr, term,
                           "the data gives " + CentsText(givenCents) +
                               ", the invoice's lines and VAT add up to " + CentsText(rule.second));
}

} // namespace repex
