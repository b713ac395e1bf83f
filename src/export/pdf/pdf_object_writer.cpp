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
    for (int n = 1; n <= count; ++n)
        if (size_t(n) >= xref_.size() || !xref_[n].Written)
            throw std::logic_error("PDF object " + std::to_string(n) +
                                   " was numbered but never written");
    WriteLine("xref");
    WriteLine("0 " + std::to_string(count + 1));
    WriteLine("0000000000 65535 f");
    std::string entry = "0000000000 00000 n";
    for (int n = 1; n <= count; ++n) {
        std::string digits = std::to_string(xref_[n].Offset);
        entry.replace(0, 10, std::string(10 - digits.size(), '0') + digits);
        WriteLine(entry);
    }
    return at;
}

} // namespace repex
