// Which CUPS queue a printer setup's name means: its name, else its
// description, else its make and model, in any letter case; else the
// default queue.
#include "window/printer_queues.h"

#include <gtest/gtest.h>

namespace repex::host {
namespace {

TEST(PrinterQueues, SetupNameMatchesNameDescriptionOrMakeAndModel) {
    const std::vector<PrinterQueue> queues = {
        {"office", "Office laser", "HP LaserJet 4", /*Default=*/true},
        {"lq680", "Epson LQ-680C", "Epson LQ-680", false},
        {"Epson-FX", "Accounts dot matrix", "EPSON FX-890", false},
    };
    struct Case {
        const char* Setup;
        const char* Queue;
        bool Matched;
        const char* By;
    } cases[] = {
        {"Epson LQ-680C", "lq680", true, "description"},
        {"epson lq-680c", "lq680", true, "description"},
        {"LQ680", "lq680", true, "name"},
        {"Epson FX-890", "Epson-FX", true, "make and model"},
        {"Office", "office", true, "name"},    // a name before a description
        {"Nowhere LX-1", "office", false, ""}, // the default queue
        {"", "office", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setup);
        const QueueChoice choice = MatchPrinterQueue(c.Setup, queues);
        EXPECT_EQ(choice.Queue, c.Queue);
        EXPECT_EQ(choice.Matched, c.Matched);
        EXPECT_EQ(choice.MatchedBy, c.By);
    }
    // No default queue: the first; no queue at all: none.
    EXPECT_EQ(MatchPrinterQueue("x", {{"a", "", "", false}, {"b", "", "", false}}).Queue, "a");
    EXPECT_EQ(MatchPrinterQueue("x", {}).Queue, "");
}

} // namespace
} // namespace repex::host
