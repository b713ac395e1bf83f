// A device that writes one output file. BeginJob creates it (unless file
// creation is switched off), FinishJob completes it. The file is written
// under a temporary name and appears under FileName only when the job
// finishes; CancelJob removes it (see output_file.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "device/device.h"
#include "device/output_file.h"

namespace repex {

class TppFileDevice : public TppDevice {
public:
    // Ignored while a job runs.
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }

    void BeginJob() override;  // throws PrintError "Unable to open file: <name>."
    void FinishJob() override; // commits the file
    void CancelJob() noexcept override;

    bool FileOpen() const { return output_ != nullptr; }
    // The open output; valid between BeginJob and FinishJob.
    OutputFile& Output();

protected:
    // "the device switched file creation off" (a printer port, a writer that
    // writes only page files of its own).
    bool CreateFile = true;

private:
    std::string fileName_;
    std::unique_ptr<OutputFile> output_;
};

} // namespace repex
