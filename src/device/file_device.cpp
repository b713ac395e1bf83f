#include "device/file_device.h"

#include <stdexcept>

namespace repex {

void TppFileDevice::SetFileName(const std::string& name) {
    if (!Busy()) fileName_ = name;
}

void TppFileDevice::BeginJob() {
    if (CreateFile) output_ = std::make_unique<OutputFile>(fileName_);
    TppDevice::BeginJob();
}

void TppFileDevice::FinishJob() {
    std::unique_ptr<OutputFile> output = std::move(output_);
    TppDevice::FinishJob();
    if (output) output->Commit();
}

void TppFileDevice::CancelJob() noexcept {
    output_.reset(); // removes the unfinished file
    TppDevice::FinishJob();
}

OutputFile& TppFileDevice::Output() {
    if (!output_) throw std::logic_error("no output file is open");
    return *output_;
}

} // namespace repex
