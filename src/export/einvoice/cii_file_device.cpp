/*
 * Keeps the XML of the first attached file that has a Factur-X level while the pages pass, and
 * writes it as the output when the job finishes. BeginJob clears what an earlier job left on the
 * same object.
 */
#include "export/einvoice/cii_file_device.h"

#include "platform/errors.h"

namespace repex {

void TCIIFileDevice::BeginJob() {
    xml_.clear();
    found_ = false;
    TppFileDevice::BeginJob();
}

void TCIIFileDevice::AcceptPage(TppPage& page) {
    TppFileDevice::AcceptPage(page);
    // The base call above decides whether this is a message page, so it has to come first.
    if (IsMessagePage() || found_) return;
    for (const auto& file : page.DocumentFiles)
        if (file && !file->FacturXLevel.empty()) {
            xml_ = file->Data;
            found_ = true;
            return;
        }
}

void TCIIFileDevice::FinishJob() {
    // With no output file open, a missing invoice raises no error.
    if (FileOpen()) {
        if (!found_)
            throw PrintError(FileName() +
                             ": the report carries no e-invoice: its template has no <facturX> "
                             "mapping, or it holds several invoices (write one per invoice "
                             "with --split-by)");
        Output().Write(xml_);
    }
    TppFileDevice::FinishJob();
}

} // namespace repex
