/*
 * Tracks a job's state as pages arrive, counting final ones and reporting progress for requested
 * ones.
 */
#include "device/device.h"

namespace repex {

// The page flags and status line keep their old values until AcceptPage changes them.
void TppDevice::BeginJob() {
    busy_ = true;
    finalPages_ = 0;
    requestedPages_ = 0;
}

void TppDevice::AcceptPage(TppPage& page) {
    pageRequested_ = PageRequest.Contains(page.AbsolutePageNo);
    messagePage_ = !page.Final;
    if (page.Final) ++finalPages_;
    if (pageRequested_ && page.Final) ++requestedPages_;
    // Runs last, so OnProgress sees this page's flags and counts; a requested message page reports
    // progress but adds to neither count.
    if (pageRequested_) SetStatusLine(page);
}

void TppDevice::FinishJob() {
    busy_ = false;
}

void TppDevice::SetStatusLine(const TppPage& page) {
    statusLine_ =
        ProgressLine(page.AbsolutePageNo, page.AbsolutePageCount, page.DocumentName, PrinterName);
    if (OnProgress) OnProgress(page, statusLine_);
}

std::string ProgressLine(int page, int pageCount, const std::string& documentName,
                         const std::string& printerName) {
    std::string s = "Printing page " + std::to_string(page);
    if (pageCount > 0) s += " of " + std::to_string(pageCount);
    return s + " for report " + documentName + " on the " + printerName;
}

} // namespace repex
