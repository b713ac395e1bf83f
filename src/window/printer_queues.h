// Which CUPS queue a report's printer setup means. A setup names a printer
// as Windows shows it ("Epson LQ-680C"); a CUPS queue has a name of its own
// ("lq680"), a description (printer-info, what lpadmin -D sets and desktops
// show) and the printer's make and model. The setup's name is matched
// against all three, ignoring letter case; GTK cannot do it, as it gives no
// description for CUPS queues.
#pragma once

#include <string>
#include <vector>

namespace repex::host {

struct PrinterQueue {
    std::string Name, Info, MakeAndModel;
    bool Default = false;
};

struct QueueChoice {
    std::string Queue;     // empty: there is no queue at all
    bool Matched = false;  // false: the default queue, as nothing matched
    std::string MatchedBy; // "name", "description" or "make and model"
};

// The queue whose name, else description, else make and model equals
// `printerName` ignoring case; else the default queue (else the first).
QueueChoice MatchPrinterQueue(const std::string& printerName,
                              const std::vector<PrinterQueue>& queues);

// The queues of the CUPS server libcups reaches (CUPS_SERVER, the client
// configuration, else the local server); none when it cannot be reached.
std::vector<PrinterQueue> ListPrinterQueues();

} // namespace repex::host
