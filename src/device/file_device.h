// A device that writes one output file. BeginJob creates it (unless file
// creation is switched off), FinishJob completes it. The file is written
// under a temporary name and appears under FileName only when the job
// finishes; CancelJob removes it (see output_file.h).
//
// Files a writer stores beside the output (page pictures, images of a
// page) follow the job too: each is written whole under a temporary name
// at once, and all of them are renamed into place when the job completes,
// just before the output itself. A job that fails or is interrupted leaves
// none of them, and earlier files of those names stay as they were.
//
// A job whose page selection holds none of the report's pages (a page past
// the report's end) is an error, and nothing is written.
//
// The writer sees the output as a byte sink (byte_sink.h). A caller may
// hand the device a sink of its own in place of the file: a whole export
// then lands in memory, or in a counter, and no output file is made. Files a
// writer stores beside the output still go to FileName's folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // Jobs write straight through to a stream: standard output ("-"), a
    // FIFO or a character device (its path); "" goes back to FileName.
    // FileName still names the format and the job. A stream takes one file,
    // so a job that would write files beside its output (or only page files
    // of its own) is an error. Ignored while a job runs.
    void SetStreamOutput(const std::string& stream);
    void SetStandardOutput(bool on) { SetStreamOutput(on ? "-" : ""); }

    // Throws PrintError "Unable to open file: <name>. (<reason>)".
    void BeginJob() override;
    void AcceptPage(TppPage& page) override;
    // Completes the output and the files beside it; throws PrintError when
    // the page selection held none of the pages.
    void FinishJob() override;
    void CancelJob() noexcept override;

    bool FileOpen() const { return output_ != nullptr; }
    // Where the writer's bytes go; valid between BeginJob and FinishJob.
    ByteSink& Output();

    // Stores a whole file beside the output (path names it, folder and
    // all), renamed into place when the job completes. Throws PrintError
    // "File Error: <path> (<reason>)".
    void WriteBesideOutput(const std::string& path, std::string_view bytes);
    // The same for a file written piece by piece (a page of its own): open
    // it, write it, and hand it back complete.
    std::unique_ptr<OutputFile> OpenBesideOutput(const std::string& path);
    void KeepBesideOutput(std::unique_ptr<OutputFile> file);

    // The files beside the output that hold the job's pages (a page picture
    // or an HTML page each), when the writer writes its pages so; what the
    // command's closing line names. Cleared by BeginJob.
    struct PageFileSpan {
        std::string First, Last;
        int Count = 0;
    };
    const PageFileSpan& PageFiles() const { return pageFiles_; }

protected:
    // A writer names each page file as it writes it, in page order.
    void PageFileWritten(const std::string& path);

    // "the device switched file creation off" (a printer port, a writer that
    // writes only page files of its own).
    bool CreateFile = true;
    // The writer replaces bytes it has written (a TIFF's header): a stream
    // is then written through a spool file. Set before BeginJob.
    bool OverwritesOutput = false;

private:
    std::string fileName_;
    ByteSink* callerSink_ = nullptr;
    std::string stream_; // "-", a FIFO's or a device's path, or ""
    std::unique_ptr<OutputFile> file_;
    ByteSink* output_ = nullptr;       // file_ or callerSink_ during a job
    std::vector<FinishedFile> beside_; // names only: flat memory over many pages
    PageFileSpan pageFiles_;
};

} // namespace repex
