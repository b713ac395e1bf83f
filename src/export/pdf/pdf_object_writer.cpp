#include "export/pdf/pdf_object_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "device/byte_sink.h"
#include "export/pdf/pdf_encryption.h"
#include "platform/errors.h"
#include "platform/ordered_work.h"

namespace repex {

namespace {

[[noreturn]] void ThrowDeflateError(int rc) {
    throw PrintError("PDF stream compression failed (zlib error " + std::to_string(rc) + ")");
}

// One deflate stream per thread, reset for each buffer: setting one up
// allocates and clears a quarter of a megabyte at level 9, more than a
// page's content stream takes to deflate. The output is compress2's: the
// same parameters from the same initial state.
class ThreadDeflater {
public:
    ThreadDeflater(const ThreadDeflater&) = delete;
    ThreadDeflater& operator=(const ThreadDeflater&) = delete;
    ThreadDeflater() = default;
    ~ThreadDeflater() {
        if (level_ >= 0) deflateEnd(&z_);
    }

    z_stream& For(int level) {
        if (level_ != level) {
            if (level_ >= 0) deflateEnd(&z_);
            level_ = -1;
            z_ = z_stream{};
            if (int rc = deflateInit(&z_, level); rc != Z_OK) ThrowDeflateError(rc);
            level_ = level;
        } else if (int rc = deflateReset(&z_); rc != Z_OK) {
            ThrowDeflateError(rc);
        }
        return z_;
    }

private:
    z_stream z_{};
    int level_ = -1;
};

} // namespace

std::string Deflate(std::string_view data, int level) {
    if (data.size() > 0x7FFFFFFFu) { // beyond one call's counts: zlib's own loop
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        std::string out(size, '\0');
        int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), level);
        if (rc != Z_OK) ThrowDeflateError(rc);
        out.resize(size);
        return out;
    }
    thread_local ThreadDeflater deflater;
    z_stream& z = deflater.For(level);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) ThrowDeflateError(rc == Z_OK ? Z_BUF_ERROR : rc);
    out.resize(z.total_out);
    return out;
}

// A stream deflated (and encrypted) on a worker, with everything written
// before it since the previous one.
struct TPDFObjectWriter::LaterStream {
    HeldBytes Before;
    int Object = 0, LengthObject = 0;
    std::vector<std::string> Dictionary;
    // The body as written, and deflated (and encrypted). The body goes back
    // to the writing thread, which frees (or reuses) what it allocated.
    std::string Body;
    std::string Data;
    LengthEntry Length = LengthEntry::Exact;
};

class TPDFObjectWriter::StreamWork : public OrderedWork<LaterStream> {
public:
    using OrderedWork<LaterStream>::OrderedWork;
};

TPDFObjectWriter::TPDFObjectWriter(ByteSink& sink, std::string fileName,
                                   const TPDFEncryption& encryption, int deflateLevel)
    : sink_(sink), fileName_(std::move(fileName)), encryption_(encryption),
      deflateLevel_(deflateLevel), start_(sink.BytesWritten()), xref_(4) {}

// Joins the workers; streams not yet written are dropped (a cancelled job).
TPDFObjectWriter::~TPDFObjectWriter() = default;

int TPDFObjectWriter::NewObject() {
    return nextObject_++;
}

void TPDFObjectWriter::LeaveUnused(int count) {
    if (count < 0) throw std::logic_error("a negative count of PDF object numbers to leave");
    xref_.resize(size_t(nextObject_) + size_t(count));
    for (int n = nextObject_; n < nextObject_ + count; ++n)
        xref_[n].Unused = true;
    nextObject_ += count;
}

uint64_t TPDFObjectWriter::Offset() const {
    if (Holding()) throw std::logic_error("a PDF offset is asked while streams are being deflated");
    return sink_.BytesWritten() - start_;
}

void TPDFObjectWriter::Emit(std::string_view s) {
    if (streamOpen_) throw std::logic_error("a PDF object is written while a stream is open");
    if (Holding())
        held_.Bytes.append(s);
    else
        sink_.Write(s);
}

// The table's entries hold ten offset digits; a larger file cannot be
// described and must not be written as if it could.
void TPDFObjectWriter::CheckOffset(uint64_t offset) const {
    if (offset >= 10000000000ULL)
        throw PrintError("File Error: " + fileName_ +
                         " exceeds the 10 GB a PDF 1.2 file can address");
}

void TPDFObjectWriter::BeginObject(int object) {
    if (streamOpen_) throw std::logic_error("a PDF object is begun while a stream is open");
    if (object < 1 || object >= nextObject_)
        throw std::logic_error("PDF object " + std::to_string(object) + " was never numbered");
    if (xref_.size() <= size_t(object)) xref_.resize(size_t(object) + 1);
    if (xref_[object].Written)
        throw std::logic_error("PDF object " + std::to_string(object) + " is written twice");
    if (Holding()) {
        // Its offset is known when the streams before it are written.
        held_.Objects.emplace_back(object, held_.Bytes.size());
        xref_[object] = {0, true};
    } else {
        uint64_t offset = Offset();
        CheckOffset(offset);
        xref_[object] = {offset, true};
    }
    WriteLine(std::to_string(object) + " 0 obj");
}

void TPDFObjectWriter::EndObject() {
    WriteLine("endobj");
}

void TPDFObjectWriter::WriteLine(std::string_view s) {
    if (streamOpen_) {
        stream_.append(s);
        stream_.append("\r\n");
        return;
    }
    Emit(s);
    Emit("\r\n");
}

void TPDFObjectWriter::WritePart(std::string_view s) {
    if (streamOpen_)
        stream_.append(s);
    else
        Emit(s);
}

void TPDFObjectWriter::OpenStream() {
    if (streamOpen_) throw std::logic_error("a PDF stream is already open");
    streamOpen_ = true;
    stream_.clear();
    if (spare_.capacity() >= lastStreamSize_) { // a body back from the workers
        stream_ = std::move(spare_);
        stream_.clear();
        spare_ = std::string();
    }
    stream_.reserve(lastStreamSize_); // pages are much alike: grown once, not bit by bit
}

std::string TPDFObjectWriter::CloseStream() {
    if (!streamOpen_) throw std::logic_error("no PDF stream is open");
    streamOpen_ = false;
    lastStreamSize_ = stream_.size() + stream_.size() / 8;
    return std::move(stream_);
}

void TPDFObjectWriter::WriteStreamObject(int object, int lengthObject,
                                         const std::vector<std::string>& dictionary,
                                         std::string_view body, LengthEntry length) {
    WriteDeflatedStreamObject(object, lengthObject, dictionary, Deflate(body, deflateLevel_),
                              length);
}

void TPDFObjectWriter::WriteDeflatedStreamObject(int object, int lengthObject,
                                                 const std::vector<std::string>& dictionary,
                                                 std::string data, LengthEntry length) {
    encryption_.EncryptStream(data, object, 0);
    WriteStreamBody(object, lengthObject, dictionary, data, length);
}

void TPDFObjectWriter::WriteUnfilteredStreamObject(int object, int lengthObject,
                                                   const std::vector<std::string>& dictionary,
                                                   std::string_view body) {
    WriteStreamBody(object, lengthObject, dictionary, std::string(body), LengthEntry::Exact);
}

void TPDFObjectWriter::WriteStreamBody(int object, int lengthObject,
                                       const std::vector<std::string>& dictionary,
                                       const std::string& data, LengthEntry length) {
    BeginObject(object);
    for (const std::string& line : dictionary)
        WriteLine(line);
    WriteLine("stream");
    WriteLine(data);
    WriteLine("endstream");
    EndObject();
    BeginObject(lengthObject);
    WriteLine(std::to_string(data.size() + (exactLengths_ ? 0 : static_cast<size_t>(length))));
    EndObject();
}

void TPDFObjectWriter::WriteStreamObjectLater(int object, int lengthObject,
                                              std::vector<std::string> dictionary, std::string body,
                                              LengthEntry length) {
    auto moved = std::make_shared<std::string>(std::move(body));
    WriteStreamObjectLater(
        object, lengthObject, std::move(dictionary),
        [moved](std::string& out) { out = std::move(*moved); }, length);
}

// A buffer for the next body: the largest one back from the workers, as
// pages are much alike (grown once, not bit by bit).
std::string TPDFObjectWriter::TakeSpare() {
    std::string buffer = std::move(spare_);
    spare_ = std::string();
    buffer.clear();
    return buffer;
}

void TPDFObjectWriter::WriteStreamObjectLater(int object, int lengthObject,
                                              std::vector<std::string> dictionary,
                                              BodyMaker makeBody, LengthEntry length) {
    if (streamOpen_) throw std::logic_error("a PDF object is written while a stream is open");
    if (!work_) {
        const int threads = WorkerCount();
        if (threads <= 1) {
            std::string body = TakeSpare();
            makeBody(body);
            WriteStreamObject(object, lengthObject, dictionary, body, length);
            spare_ = std::move(body);
            return;
        }
        work_ = std::make_unique<StreamWork>(
            [this](LaterStream&& s) {
                // Runs on this thread, in order: the held bytes first, then
                // the stream, then (with nothing left on the workers) what
                // was written since.
                delivering_ = true;
                WriteHeld(s.Before);
                WriteStreamBody(s.Object, s.LengthObject, s.Dictionary, s.Data, s.Length);
                if (s.Body.capacity() > spare_.capacity()) spare_ = std::move(s.Body);
                delivering_ = false;
                if (--inFlight_ == 0) WriteHeld(held_);
            },
            threads);
    }
    LaterStream later;
    later.Before = std::move(held_);
    held_ = {};
    later.Object = object;
    later.LengthObject = lengthObject;
    later.Dictionary = std::move(dictionary);
    later.Body = TakeSpare();
    later.Length = length;
    ++inFlight_;
    work_->Submit([this, s = std::move(later), make = std::move(makeBody)]() mutable {
        make(s.Body);
        make = nullptr; // what it holds (a page's items) is freed here, not on the job's thread
        s.Data = Deflate(s.Body, deflateLevel_);
        encryption_.EncryptStream(s.Data, s.Object, 0);
        return std::move(s);
    });
}

void TPDFObjectWriter::WriteHeld(HeldBytes& held) {
    const uint64_t base = sink_.BytesWritten() - start_;
    for (const auto& [object, at] : held.Objects) {
        CheckOffset(base + at);
        xref_[object].Offset = base + at;
    }
    sink_.Write(held.Bytes);
    held = {};
}

void TPDFObjectWriter::Flush() {
    if (work_) work_->Finish();
}

uint64_t TPDFObjectWriter::WriteCrossReference() {
    Flush();
    uint64_t at = Offset();
    int count = HighestObject();
    xref_.resize(size_t(count) + 1);
    for (int n = 1; n <= count; ++n)
        if (!xref_[n].Written && !xref_[n].Unused)
            throw std::logic_error("PDF object " + std::to_string(n) +
                                   " was numbered but never written");
    // Each free entry holds the number of the next free one; object 0
    // heads the list and the last free entry points back to it.
    std::vector<int> nextFree(size_t(count) + 1, 0);
    for (int n = count, next = 0; n >= 0; --n)
        if (n == 0 || xref_[n].Unused) {
            nextFree[n] = next;
            next = n;
        }
    auto digits10 = [](uint64_t v) {
        std::string d = std::to_string(v);
        return std::string(10 - d.size(), '0') + d;
    };
    WriteLine("xref");
    WriteLine("0 " + std::to_string(count + 1));
    WriteLine(digits10(uint64_t(nextFree[0])) + " 65535 f");
    for (int n = 1; n <= count; ++n) {
        if (xref_[n].Unused)
            WriteLine(digits10(uint64_t(nextFree[n])) + " 00001 f");
        else
            WriteLine(digits10(xref_[n].Offset) + " 00000 n");
    }
    return at;
}

} // namespace repex
