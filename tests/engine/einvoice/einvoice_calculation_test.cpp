// The EN 16931 calculation: cents rounded as invoices round, the VAT
// breakdown per category and rate over the lines and the document's
// allowance, and the totals; the XML written from them.
#include <gtest/gtest.h>

#include "engine/einvoice/cii_writer.h"
#include "engine/einvoice/einvoice_calculation.h"

namespace repex {
namespace {

TEST(EInvoiceCalculation, CentsRoundHalfAwayFromZero) {
    const struct {
        double Amount;
        int64_t Cents;
        const char* Text;
    } cases[] = {{0.285, 29, "0.29"},        {5.145, 515, "5.15"}, {-0.005, -1, "-0.01"},
                 {114.741, 11474, "114.74"}, {0, 0, "0.00"},       {1274.12, 127412, "1274.12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ToCents(c.Amount), c.Cents);
        EXPECT_EQ(CentsText(c.Cents), c.Text);
    }
}

EInvoice TwoRates() {
    EInvoice inv;
    inv.Number = "1";
    inv.IssueDate = {2027, 1, 4};
    inv.Currency = "EUR";
    inv.Seller = {"Seller", "", "DE123456789", "", "", "", "", "DE"};
    inv.Buyer = {"Buyer", "", "", "", "", "", "", "DE"};
    EInvoiceLine a;
    a.Record = 1, a.Name = "Tool", a.Quantity = 3, a.NetPrice = 189.9, a.Category = "S",
    a.Rate = 19;
    a.AllowanceCents = 2490;
    EInvoiceLine b;
    b.Record = 2, b.Name = "Book", b.Quantity = 3, b.NetPrice = 24.5, b.Category = "S", b.Rate = 7;
    inv.Lines = {a, b};
    inv.AllowancesCharges.push_back({false, 1200, "S", "Loyalty", 19});
    inv.PaidCents = 10000;
    return inv;
}

TEST(EInvoiceCalculation, BreakdownAndTotals) {
    EInvoice inv = TwoRates();
    CalculateEInvoice(inv);
    EXPECT_EQ(inv.Lines[0].NetCents, 54480); // 569.70 - 24.90
    EXPECT_EQ(inv.LineTotalCents, 54480 + 7350);
    ASSERT_EQ(inv.Breakdown.size(), 2u);
    // S 19: 544.80 - 12.00 = 532.80, VAT 101.232 -> 101.23; S 7: 73.50, 5.145 -> 5.15
    EXPECT_EQ(inv.Breakdown[0].Rate, 19);
    EXPECT_EQ(inv.Breakdown[0].BasisCents, 53280);
    EXPECT_EQ(inv.Breakdown[0].TaxCents, 10123);
    EXPECT_EQ(inv.Breakdown[1].TaxCents, 515);
    EXPECT_EQ(inv.TaxBasisCents, 53280 + 7350);
    EXPECT_EQ(inv.GrandTotalCents, 53280 + 7350 + 10123 + 515);
    EXPECT_EQ(inv.DueCents, inv.GrandTotalCents - 10000);
    const std::string xml = CIIInvoiceXml(inv);
    EXPECT_NE(xml.find("<ram:GrandTotalAmount>712.68</ram:GrandTotalAmount>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<ram:TaxTotalAmount currencyID=\"EUR\">106.38</ram:TaxTotalAmount>"),
              std::string::npos);
    EXPECT_NE(xml.find("<ram:CategoryTradeTax>"), std::string::npos);
}

TEST(EInvoiceCalculation, TotalsTheDataGivesMustAddUp) {
    EInvoice inv = TwoRates();
    inv.GivenTotals = {{"BT-112", 71269}};
    inv.Sources = {{"BT-112", "GRAND_TOTAL"}};
    try {
        CalculateEInvoice(inv);
        ADD_FAILURE() << "no error";
    } catch (const EInvoiceRuleError& e) {
        EXPECT_EQ(e.Rule(), "BR-CO-15");
        EXPECT_NE(std::string(e.what()).find("712.69"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("BT-112 from GRAND_TOTAL"), std::string::npos);
    }
}

} // namespace
} // namespace repex
