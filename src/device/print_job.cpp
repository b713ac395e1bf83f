/*
 * Print creates and configures a device, then RunJob drives it through the job; the settings are
 * made before BeginJob, and the results are read only after FinishJob.
 */
#include "device/print_job.h"

#include "device/device_registry.h"
#include "device/file_device.h"

namespace repex {

void RunJob(TppDevice& device, const PageProducer& produce) {
    try {
        device.BeginJob();
        produce([&](TppPage& page) { device.AcceptPage(page); });
        device.FinishJob();
    } catch (...) {
        device.CancelJob();
        throw;
    }
}

PrintResult Print(const PrintRequest& request, const PageProducer& produce) {
    std::unique_ptr<TppDevice> device = DeviceRegistry::Instance().Create(request.DeviceType);
    // A device of another kind gives null here, and the request's stream fields are then ignored.
    if (auto* file = dynamic_cast<TppFileDevice*>(device.get())) {
        file->SetFileName(request.FileName);
        // Standard output wins when the request also names a stream.
        file->SetStreamOutput(request.StandardOutput ? "-" : request.Stream);
    }
    device->PageRequest = request.Pages;
    device->PrinterName = request.PrinterName.empty() ? request.FileName : request.PrinterName;
    device->OnProgress = request.OnProgress;
    RunJob(*device, produce);
    PrintResult result;
    result.PagesWritten = device->PagesWritten();
    if (auto* file = dynamic_cast<TppFileDevice*>(device.get()))
        result.PageFiles = file->PageFiles();
    return result;
}

} // namespace repex
