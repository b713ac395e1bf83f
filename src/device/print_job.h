// Runs one job on a device: BeginJob, the pages a producer hands over, and
// FinishJob; when anything throws, the device's CancelJob cleans up (no
// half-written file is left under the chosen name) and the error goes on to
// the caller.
#pragma once

#include <functional>
#include <string>

#include "device/device.h"
#include "device/file_device.h"
#include "device/page_range.h"

namespace repex {

// Calls `accept` once per generated page, in order. The producer owns each
// page and frees it after the call returns.
using PageProducer = std::function<void(const std::function<void(TppPage&)>& accept)>;

void RunJob(TppDevice& device, const PageProducer& produce);

struct PrintRequest {
    std::string DeviceType; // a registered device type name
    std::string FileName;   // for file devices
    // File devices write to standard output; FileName names the format.
    bool StandardOutput = false;
    // File devices write straight through to this FIFO or character device;
    // FileName names the format.
    std::string Stream;
    PageRange Pages;
    std::string PrinterName; // for the progress line; the file name when empty
    std::function<void(const TppPage&, const std::string&)> OnProgress;
};

struct PrintResult {
    int PagesWritten = 0;
    // The page files a writer wrote beside the output; Count is 0 when the
    // pages are in the output itself.
    TppFileDevice::PageFileSpan PageFiles;
};

// Creates the registered device, configures it from the request and runs
// the job.
PrintResult Print(const PrintRequest& request, const PageProducer& produce);

} // namespace repex
