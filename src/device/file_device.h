// A device that writes one output file. BeginJob creates it (unless file
// creation is switched off), FinishJob completes it. The file is written
// under a temporary name and appears under FileName only when the job
// finishes; CancelJob removes it (see output_file.h).
//
// The writer sees the output as a byte sink (byte_sink.h). A caller may
// hand the device a sink of its own in place of the file: a whole export
// then lands in memory, or in a counter, and no output file is made. Files a
// writer stores beside the output still go to FileName's folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "device/byte_sink.h"
#include "device/device.h"
#include "device/output_file.h"

namespace repex {

class TppFileDevice : public TppDevice {
public:
    // Ignored while a job runs.
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    // Jobs write into `sink` (not owned; it must outlive the job) instead of
    // a file; nullptr goes back to the file. Ignored while a job runs.
    void SetOutputSink(ByteSink* sink);

    void BeginJob() override;  // throws PrintError "Unable to open file: <name>."
    void FinishJob() override; // commits the file
    void CancelJob() noexcept override;

    bool FileOpen() const { return output_ != nullptr; }
    // Where the writer's bytes go; valid between BeginJob and FinishJob.
    ByteSink& Output();

protected:
    // "the device switched file creation off" (a printer port, a writer that
    // writes only page files of its own).
    bool CreateFile = true;

private:
    std::string fileName_;
    ByteSink* callerSink_ = nullptr;
    std::unique_ptr<OutputFile> file_;
    ByteSink* output_ = nullptr; // file_ or callerSink_ during a job
};

} // namespace repex
