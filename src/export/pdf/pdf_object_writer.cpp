#include "export/pdf/pdf_object_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "device/byte_sink.h"
#include "export/pdf/pdf_encryption.h"
#include "platform/errors.h"

namespace repex {

std::string Deflate(std::string_view data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                       level);
    if (rc != Z_OK)
        throw PrintError("PDF stream compression failed (zlib error " + std::to_string(rc) + ")");
    out.resize(size);
    return out;
}

TPDFObjectWriter::TPDFObjectWriter(ByteSink& sink, std::string fileName,
                                   const TPDFEncryption& encryption, int deflateLevel)
    : sink_(sink), fileName_(std::move(fileName)), encryption_(encryption),
      deflateLevel_(deflateLevel), start_(sink.BytesWritten()), xref_(4) {}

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
    return sink_.BytesWritten() - start_;
}

void TPDFObjectWriter::Emit(std::string_view s) {
    if (streamOpen_) throw std::logic_error("a PDF object is written while a stream is open");
    sink_.Write(s);
}

void TPDFObjectWriter::BeginObject(int object) {
    if (streamOpen_) throw std::logic_error("a PDF object is begun while a stream is open");
    if (object < 1 || object >= nextObject_)
        throw std::logic_error("PDF object " + std::to_string(object) + " was never numbered");
    // The table's entries hold ten offset digits; a larger file cannot be
    // described and must not be written as if it could.
    uint64_t offset = Offset();
    if (offset >= 10000000000ULL)
        throw PrintError("File Error: " + fileName_ +
                         " exceeds the 10 GB a PDF 1.2 file can address");
    if (xref_.size() <= size_t(object)) xref_.resize(size_t(object) + 1);
    if (xref_[object].Written)
        throw std::logic_error("PDF object " + std::to_string(object) + " is written twice");
    xref_[object] = {offset, true};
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
}

std::string TPDFObjectWriter::CloseStream() {
    if (!streamOpen_) throw std::logic_error("no PDF stream is open");
    streamOpen_ = false;
    return std::move(stream_);
}

void TPDFObjectWriter::WriteStreamObject(int object, int lengthObject,
                                         const std::vector<std::string>& dictionary,
                                         std::string_view body, LengthEntry length) {
    std::string data = Deflate(body, deflateLevel_);
    encryption_.EncryptStream(data, object, 0);
    BeginObject(object);
    for (const std::string& line : dictionary)
        WriteLine(line);
    WriteLine("stream");
    WriteLine(data);
    WriteLine("endstream");
    EndObject();
    BeginObject(lengthObject);
    WriteLine(std::to_string(data.size() + static_cast<size_t>(length)));
    EndObject();
}

uint64_t TPDFObjectWriter::WriteCrossReference() {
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
