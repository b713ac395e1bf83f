// The object layer of a PDF file: object numbers, the byte offset of every
// object, stream objects with the length objects that follow them, and the
// cross-reference table. Offsets are the output sink's own byte count, so
// nothing is counted twice by hand and no object can be recorded at a wrong
// place. The page, font and image writers write their objects through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace repex {

class ByteSink;
class TPDFEncryption;

// One entry of the cross-reference table: the object's offset from the
// start of the file. Every object of a file is generation 0; a number left
// unused (LeaveUnused) is a free entry.
struct TPDFXRefEntry {
    uint64_t Offset = 0;
    bool Written = false;
    bool Unused = false;
};

class TPDFObjectWriter {
public:
    // The fixed objects; every other number is handed out from 4 on.
    static constexpr int kCatalog = 1;
    static constexpr int kInfo = 2;
    static constexpr int kPageTree = 3;

    // Writes to `sink` from its current end (`fileName` names it in
    // errors); streams are deflated at `deflateLevel` and encrypted by
    // `encryption`. The sink and the encryption must outlive the writer.
    TPDFObjectWriter(ByteSink& sink, std::string fileName, const TPDFEncryption& encryption,
                     int deflateLevel);
    TPDFObjectWriter(const TPDFObjectWriter&) = delete;
    TPDFObjectWriter& operator=(const TPDFObjectWriter&) = delete;

    // The next free object number. Numbers are never reused or skipped, so a
    // finished file holds objects 1 to HighestObject() without gaps (but for
    // the numbers LeaveUnused passes over).
    int NewObject();
    int HighestObject() const { return nextObject_ - 1; }
    // Hands out no object for the next `count` numbers: they stand in the
    // cross-reference table as free entries, linked as the format asks.
    // The writers never call it; it lets a test reach the numbers of a
    // report of 170,000 pages with a few pages.
    void LeaveUnused(int count);

    // Records the object's offset and writes its object line; EndObject
    // writes "endobj". Throws PrintError when the offset is past what the
    // table's ten digits hold.
    void BeginObject(int object);
    void EndObject();

    // One line (CR LF added), or bytes without a line end. While a stream is
    // open they go to its body instead.
    void WriteLine(std::string_view s);
    void WritePart(std::string_view s);

    // Collects the lines written until CloseStream as the body of a stream
    // (each line followed by CR LF); nothing reaches the file meanwhile.
    void OpenStream();
    std::string CloseStream();
    bool StreamOpen() const { return streamOpen_; }

    // How a stream's length object counts the body: the deflated size, plus
    // what page content streams (1) and images and font files (2) add to it.
    enum class LengthEntry { Exact = 0, PlusOne = 1, PlusTwo = 2 };

    // Writes object `object` holding a stream: the dictionary lines (which
    // refer to `lengthObject` for /Length), "stream", the body deflated and
    // encrypted for the object, "endstream", "endobj", then the length
    // object itself.
    void WriteStreamObject(int object, int lengthObject, const std::vector<std::string>& dictionary,
                           std::string_view body, LengthEntry length);
    // The same with a body deflated already (at DeflateLevel), encrypted here.
    void WriteDeflatedStreamObject(int object, int lengthObject,
                                   const std::vector<std::string>& dictionary, std::string data,
                                   LengthEntry length);
    int DeflateLevel() const { return deflateLevel_; }
    // The same with the body as it is, neither deflated nor encrypted (an
    // archival file's XMP metadata, which any tool must find as text); the
    // length is exact.
    void WriteUnfilteredStreamObject(int object, int lengthObject,
                                     const std::vector<std::string>& dictionary,
                                     std::string_view body);
    // Every length object holds the exact size from here on, whatever
    // LengthEntry a stream asks for (an archival file's lengths are exact).
    void UseExactLengths() { exactLengths_ = true; }
    // The same object, its body deflated and encrypted on a worker thread
    // (WorkerCount) while the caller goes on: what is written meanwhile
    // is held back and follows the stream in the file, and the offsets of
    // the objects in it are recorded once the stream's size is known, so
    // the file is the same bytes whatever the number of threads. With one
    // thread it is WriteStreamObject.
    void WriteStreamObjectLater(int object, int lengthObject, std::vector<std::string> dictionary,
                                std::string body, LengthEntry length);
    // The same with a body that `makeBody` appends to the (empty) string it
    // is given, on the worker thread: a page's content stream written there
    // too. `makeBody` must read nothing the caller changes meanwhile.
    using BodyMaker = std::function<void(std::string&)>;
    void WriteStreamObjectLater(int object, int lengthObject, std::vector<std::string> dictionary,
                                BodyMaker makeBody, LengthEntry length);
    // Waits for the streams on worker threads and writes everything held
    // back; a worker's error (a failed compression) is thrown from here or
    // from the WriteStreamObjectLater that delivers it.
    void Flush();

    // Writes "xref" and one entry per object; returns the table's offset.
    // Throws std::logic_error when a number was handed out but its object
    // never written.
    uint64_t WriteCrossReference();

    // Bytes written to the file so far (the offset the next byte will have);
    // a logic error while streams are on worker threads (Flush first).
    uint64_t Offset() const;

    ~TPDFObjectWriter();

private:
    // Bytes written while a stream is on a worker thread, with the objects
    // begun in them (object number, offset within the bytes).
    struct HeldBytes {
        std::string Bytes;
        std::vector<std::pair<int, uint64_t>> Objects;
    };
    struct LaterStream;
    class StreamWork;

    void Emit(std::string_view s);
    bool Holding() const { return inFlight_ > 0 && !delivering_; }
    void WriteHeld(HeldBytes& held);
    void WriteStreamBody(int object, int lengthObject, const std::vector<std::string>& dictionary,
                         const std::string& data, LengthEntry length);
    void CheckOffset(uint64_t offset) const;

    ByteSink& sink_;
    std::string fileName_;
    const TPDFEncryption& encryption_;
    int deflateLevel_;
    uint64_t start_;
    int nextObject_ = 4;
    std::vector<TPDFXRefEntry> xref_; // index: object number
    bool streamOpen_ = false;
    std::string stream_;
    size_t lastStreamSize_ = 0;
    std::string spare_; // a written stream's buffer, for the next stream
    std::string TakeSpare();
    std::unique_ptr<StreamWork> work_; // made on the first later stream
    HeldBytes held_;
    int inFlight_ = 0;        // later streams not yet written
    bool delivering_ = false; // writing a finished later stream
    bool exactLengths_ = false;
};

// The deflated (zlib format) form of a buffer.
std::string Deflate(std::string_view data, int level);

} // namespace repex
