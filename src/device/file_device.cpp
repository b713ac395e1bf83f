#include "device/file_device.h"

#include <stdexcept>

namespace repex {

void TppFileDevice::SetFileName(const std::string& name) {
    if (!Busy()) fileName_ = name;
}

void TppFileDevice::SetOutputSink(ByteSink* sink) {
    if (!Busy()) callerSink_ = sink;
}

void TppFileDevice::BeginJob() {
    if (CreateFile) {
        if (callerSink_) {
            output_ = callerSink_;
        } else {
            file_ = std::make_unique<OutputFile>(fileName_);
            output_ = file_.get();
        }
    }
    TppDevice::BeginJob();
}

void TppFileDevice::FinishJob() {
    std::unique_ptr<OutputFile> file = std::move(file_);
    output_ = nullptr;
    TppDevice::FinishJob();
    if (file) file->Commit();
}

void TppFileDevice::CancelJob() noexcept {
    output_ = nullptr;
    file_.reset(); // removes the unfinished file
    TppDevice::FinishJob();
}

ByteSink& TppFileDevice::Output() {
    if (!output_) throw std::logic_error("no output is open");
    return *output_;
}

} // namespace repex
