#include "device/file_device.h"

#include <stdexcept>

#include "platform/errors.h"

namespace repex {

namespace {

// "standard output takes only formats that write one file: "
std::string StreamTakesOneFile(const std::string& stream) {
    return (stream == "-" ? std::string("standard output") : stream) +
           " takes only formats that write one file: ";
}

} // namespace

void TppFileDevice::SetFileName(const std::string& name) {
    if (!Busy()) fileName_ = name;
}

void TppFileDevice::SetOutputSink(ByteSink* sink) {
    if (!Busy()) callerSink_ = sink;
}

void TppFileDevice::SetStreamOutput(const std::string& stream) {
    if (!Busy()) stream_ = stream;
}

void TppFileDevice::BeginJob() {
    beside_.clear();
    pageFiles_ = {};
    if (CreateFile) {
        if (callerSink_) {
            output_ = callerSink_;
        } else {
            file_ = std::make_unique<OutputFile>(stream_.empty() ? fileName_ : stream_,
                                                 OverwritesOutput ? OutputFile::Access::Overwrites
                                                                  : OutputFile::Access::Sequential);
            output_ = file_.get();
        }
    } else if (!stream_.empty() && !callerSink_) {
        throw PrintError(StreamTakesOneFile(stream_) + DeviceTypeName() + " writes " + fileName_ +
                         " as files of its own.");
    }
    TppDevice::BeginJob();
}

void TppFileDevice::AcceptPage(TppPage& page) {
    TppDevice::AcceptPage(page);
    // The first page decides that the job writes something: a stream's
    // bytes may go out from here on.
    if (file_ && PageRequested() && !IsMessagePage()) file_->StartStream();
}

void TppFileDevice::FinishJob() {
    // A file of no page is no valid file in most formats (a PDF page tree
    // of none, a TIFF without a directory).
    if (PagesReceived() > 0 && PagesRequested() == 0)
        throw PrintError("The page selection " + PageRequest.ToString() +
                         " holds no page of the report, which has " +
                         std::to_string(PagesReceived()) +
                         (PagesReceived() == 1 ? " page" : " pages") + "; nothing was written.");
    std::unique_ptr<OutputFile> file = std::move(file_);
    std::vector<FinishedFile> beside = std::move(beside_);
    beside_.clear();
    output_ = nullptr;
    TppDevice::FinishJob();
    // The output last: when it is there, so is everything beside it.
    if (file) file->Finish();
    for (FinishedFile& f : beside)
        f.Publish();
    if (file) file->Publish();
}

void TppFileDevice::CancelJob() noexcept {
    output_ = nullptr;
    file_.reset(); // removes the unfinished file
    beside_.clear();
    TppDevice::FinishJob();
}

ByteSink& TppFileDevice::Output() {
    if (!output_) throw std::logic_error("no output is open");
    return *output_;
}

void TppFileDevice::WriteBesideOutput(const std::string& path, std::string_view bytes) {
    std::unique_ptr<OutputFile> file = OpenBesideOutput(path);
    file->Write(bytes);
    KeepBesideOutput(std::move(file));
}

std::unique_ptr<OutputFile> TppFileDevice::OpenBesideOutput(const std::string& path) {
    if (!stream_.empty())
        throw PrintError(StreamTakesOneFile(stream_) + DeviceTypeName() + " also writes " + path +
                         ".");
    return std::make_unique<OutputFile>(path, OutputFile::Access::Sequential,
                                        OutputFile::Role::Beside);
}

void TppFileDevice::KeepBesideOutput(std::unique_ptr<OutputFile> file) {
    file->StartStream();
    file->Finish();
    // A FIFO or a device has had its bytes; a file waits for the job's end,
    // under its temporary name, its memory given back.
    if (!file->IsStream()) beside_.push_back(file->TakeFinished());
}

void TppFileDevice::PageFileWritten(const std::string& path) {
    if (pageFiles_.Count++ == 0) pageFiles_.First = path;
    pageFiles_.Last = path;
}

} // namespace repex
