/*
 * Turns the CUPS destinations into plain PrinterQueue records and picks one of them for a given
 * printer name. The choice works on the passed list alone and makes no libcups call, so it needs
 * no print server. List order counts, since ties and the last fallback go to the earlier queue.
 */
#include "window/printer_queues.h"

#include <cups/cups.h>

#include "platform/ascii.h"

namespace repex::host {

QueueChoice MatchPrinterQueue(const std::string& printerName,
                              const std::vector<PrinterQueue>& queues) {
    QueueChoice choice;
    if (!printerName.empty()) {
        struct Field {
            std::string PrinterQueue::*Member;
            const char* What;
        };
        // The field is the outer loop, so a name match on a later queue beats a description match
        // on an earlier one: with a queue described as "lq680" listed before one named "lq680",
        // "LQ680" picks the second.
        for (const Field& f :
             {Field{&PrinterQueue::Name, "name"}, Field{&PrinterQueue::Info, "description"},
              Field{&PrinterQueue::MakeAndModel, "make and model"}})
            for (const PrinterQueue& q : queues)
                if (!(q.*f.Member).empty() && EqualsIgnoringCase(q.*f.Member, printerName)) {
                    choice.Queue = q.Name;
                    choice.Matched = true;
                    choice.MatchedBy = f.What;
                    return choice;
                }
    }
    for (const PrinterQueue& q : queues)
        if (q.Default) {
            choice.Queue = q.Name;
            return choice;
        }
    if (!queues.empty()) choice.Queue = queues.front().Name;
    return choice;
}

namespace {

// The destinations libcups lists, freed with the object.
struct Destinations {
    cups_dest_t* List = nullptr;
    int Count = 0;
    Destinations() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &List); }
    ~Destinations() { cupsFreeDests(Count, List); }
    // A copy would free the same list twice.
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
};

} // namespace

std::vector<PrinterQueue> ListPrinterQueues() {
    const Destinations dests;
    std::vector<PrinterQueue> queues;
    for (int i = 0; i < dests.Count; ++i) {
        const cups_dest_t& d = dests.List[i];
        if (d.instance) continue; // an instance is a queue's option set, not a queue
        PrinterQueue q;
        q.Name = d.name ? d.name : "";
        // A missing option comes back null and becomes an empty string, which MatchPrinterQueue
        // skips.
        auto option = [&](const char* name) {
            const char* v = cupsGetOption(name, d.num_options, d.options);
            return std::string(v ? v : "");
        };
        q.Info = option("printer-info");
        q.MakeAndModel = option("printer-make-and-model");
        q.Default = d.is_default != 0;
        queues.push_back(std::move(q));
    }
    return queues;
}

} // namespace repex::host
