// Devices receive a report job page by page: BeginJob, AcceptPage for every
// page the engine produces, FinishJob. The engine creates a device by its
// registered name (device_registry.h) and frees it after the job.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/page.h"
#include "device/page_range.h"

namespace repex {

class TppDevice {
public:
    virtual ~TppDevice() = default;

    virtual std::string DeviceTypeName() const = 0;

    virtual void BeginJob();
    // Marks the page requested when it lies in PageRequest and a message
    // page when it is not final (first of two passes), then updates the
    // progress line for requested pages.
    virtual void AcceptPage(TppPage& page);
    virtual void FinishJob();
    // Ends a job that failed part-way; must not throw. A file device removes
    // its unfinished output here.
    virtual void CancelJob() noexcept {}

    PageRange PageRequest;   // the pages to act on
    std::string PrinterName; // named in the progress line
    // Receives every change of the progress line (a cancel dialog, a
    // terminal progress bar).
    std::function<void(const TppPage& page, const std::string& line)> OnProgress;

    // The final pages the job received, and those of them it was asked to
    // act on.
    int PagesReceived() const { return finalPages_; }
    int PagesRequested() const { return requestedPages_; }
    // The pages the job has written so far; a writer that leaves pages out
    // (a page with nothing on it) counts its own.
    virtual int PagesWritten() const { return requestedPages_; }

    bool PageRequested() const { return pageRequested_; }
    bool IsMessagePage() const { return messagePage_; }
    const std::string& StatusLine() const { return statusLine_; }
    bool Busy() const { return busy_; }

protected:
    void SetStatusLine(const TppPage& page);

private:
    bool pageRequested_ = false;
    bool messagePage_ = false;
    bool busy_ = false;
    int finalPages_ = 0;
    int requestedPages_ = 0;
    std::string statusLine_;
};

// "Printing page <page> of <pagecount> for report <documentname> on the
// <printername>", without "of <pagecount>" while the count is open (0).
std::string ProgressLine(int page, int pageCount, const std::string& documentName,
                         const std::string& printerName);

} // namespace repex
