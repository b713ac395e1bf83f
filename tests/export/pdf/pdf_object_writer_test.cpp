// The object layer: offsets taken from the sink, stream objects with their
// length objects, the cross-reference table, and the misuse it refuses.
#include <gtest/gtest.h>

#include <stdexcept>

#include "device/byte_sink.h"
#include "export/pdf/pdf_encryption.h"
#include "export/pdf/pdf_object_writer.h"
#include "pdf_test_support.h"
#include "platform/worker_count.h"

namespace repex {
namespace {

// The tests drive the object writer against a sink in memory and compare its bytes exactly,
// including line ends and table offsets. This fixture owns the sink, an unprepared encryption and
// the writer built on both, and each test makes its own so that object numbers start afresh. The
// usual path is to take numbers, write an object or stream under each, and end with the
// cross-reference table, which needs the offset of every number handed out and not left unused.
struct Writer {
    // `before`: bytes already in the sink when the writer starts.
    explicit Writer(std::string before = "") : sink(Holding(std::move(before))) {}
    // Fills a sink before the writer is constructed, so that the bytes are already there when it
    // starts.
    static MemorySink Holding(std::string bytes) {
        MemorySink s;
        s.Bytes = std::move(bytes);
        return s;
    }
    MemorySink sink;
    TPDFEncryption encryption; // not prepared: streams stay plain
    // Must stay the last member: members are built in the order of their declaration, and this one
    // is given the other two.
    TPDFObjectWriter objects{sink, "out.pdf", encryption, 9};
};

// The file's first line and its three fixed objects, empty.
void WriteHeadAndFixedObjects(TPDFObjectWriter& o) {
    o.WriteLine("%PDF-1.2");
    // These hold numbers 1 to 3 without a call to NewObject, whose first result is therefore 4.
    // They too must be written before the table.
    for (int fixed :
         {TPDFObjectWriter::kCatalog, TPDFObjectWriter::kInfo, TPDFObjectWriter::kPageTree}) {
        o.BeginObject(fixed);
        o.EndObject();
    }
}

TEST(PdfObjectWriter, StreamObjectLengthAndTable) {
    Writer w("ignored"); // offsets count from where the writer began
    TPDFObjectWriter& o = w.objects;
    WriteHeadAndFixedObjects(o);
    int stream = o.NewObject(), length = o.NewObject();
    EXPECT_EQ(stream, 4);
    // The dictionary names the length object by hand, so its "5 0 R" has to agree with `length`.
    // The one call writes both objects, 4 and 5.
    o.WriteStreamObject(stream, length, {"<< /Length 5 0 R >> "}, "abc",
                        TPDFObjectWriter::LengthEntry::PlusTwo);
    uint64_t xref = o.WriteCrossReference();

    // Cuts off the seven bytes of "ignored", so positions in `file` can be compared directly with
    // the writer's offsets.
    std::string file = w.sink.Bytes.substr(7);
    std::string deflated = Deflate("abc", 9);
    const std::string objects =
        "%PDF-1.2\r\n1 0 obj\r\nendobj\r\n2 0 obj\r\nendobj\r\n"
        "3 0 obj\r\nendobj\r\n4 0 obj\r\n<< /Length 5 0 R >> \r\nstream\r\n" +
        deflated + "\r\nendstream\r\nendobj\r\n5 0 obj\r\n" + std::to_string(deflated.size() + 2) +
        "\r\nendobj\r\n";
    ASSERT_EQ(file.substr(0, objects.size()), objects);
    EXPECT_EQ(xref, objects.size());
    size_t at4 = file.find("4 0 obj"), at5 = file.find("5 0 obj");
    char entries[256];
    // The first line takes 10 bytes and each empty object 17, which gives the offsets 10, 27 and
    // 44. Only the last two are looked up in the file.
    std::snprintf(entries, sizeof entries,
                  "xref\r\n0 6\r\n0000000000 65535 f\r\n0000000010 00000 n\r\n"
                  "0000000027 00000 n\r\n0000000044 00000 n\r\n%010zu 00000 n\r\n"
                  "%010zu 00000 n\r\n",
                  at4, at5);
    EXPECT_EQ(file.substr(objects.size()), entries);
}

// Numbers left unused are free entries of the table, linked from object 0
// through each to the next and back to 0.
TEST(PdfObjectWriter, UnusedNumbersAreLinkedFreeEntries) {
    Writer w;
    TPDFObjectWriter& o = w.objects;
    for (int n = 1; n <= 3; ++n) {
        o.BeginObject(n);
        o.EndObject();
    }
    // Takes numbers 4 and 5 out of use, so the next new object is 6.
    o.LeaveUnused(2);
    int last = o.NewObject();
    EXPECT_EQ(last, 6);
    o.BeginObject(last);
    o.EndObject();
    uint64_t xref = o.WriteCrossReference();
    std::string table = w.sink.Bytes.substr(size_t(xref));
    char entries[256];
    // For a free entry the first field is the number of the next free object, not an offset: 0
    // points to 4, 4 to 5 and 5 back to 0. With no first line in this file, object 1 starts at
    // offset 0 and object 6 at 3 * 17 = 51.
    std::snprintf(entries, sizeof entries,
                  "xref\r\n0 7\r\n0000000004 65535 f\r\n0000000000 00000 n\r\n"
                  "0000000017 00000 n\r\n0000000034 00000 n\r\n0000000005 00001 f\r\n"
                  "0000000000 00001 f\r\n0000000051 00000 n\r\n");
    EXPECT_EQ(table, entries);
}

TEST(PdfObjectWriter, RefusesMisuse) {
    const std::pair<const char*, std::function<void(TPDFObjectWriter&)>> cases[] = {
        {"an object never numbered", [](TPDFObjectWriter& o) { o.BeginObject(4); }},
        {"an object written twice",
         [](TPDFObjectWriter& o) {
             o.BeginObject(1);
             o.BeginObject(1);
         }},
        {"a number never written",
         [](TPDFObjectWriter& o) {
             for (int n = 1; n <= 3; ++n)
                 o.BeginObject(n);
             // Number 4 is handed out but never begun, so the table would have no offset for it.
             o.NewObject();
             o.WriteCrossReference();
         }},
        {"an object inside a stream",
         [](TPDFObjectWriter& o) {
             o.OpenStream();
             o.BeginObject(1);
         }},
        {"a second stream", [](TPDFObjectWriter& o) {
             o.OpenStream();
             o.OpenStream();
         }}};
    for (const auto& [what, misuse] : cases) {
        SCOPED_TRACE(what);
        // A new writer for each case keeps the numbers and the open stream of one misuse from
        // causing the error expected of the next.
        Writer w;
        EXPECT_THROW(misuse(w.objects), std::logic_error);
    }
}

TEST(PdfObjectWriter, StreamLinesCollectUntilClosed) {
    Writer w;
    w.objects.OpenStream();
    w.objects.WriteLine("BT");
    w.objects.WritePart("[(a)");
    w.objects.WriteLine("]TJ");
    EXPECT_EQ(w.sink.Bytes, "");
    // Closing returns the collected text and does not write it. WritePart adds no line end, so the
    // array and its operator share a line.
    EXPECT_EQ(w.objects.CloseStream(), "BT\r\n[(a)]TJ\r\n");
}

// Streams deflated on worker threads: the objects written after them wait,
// and the file (offsets, lengths, table) is the one a single thread writes.
TEST(PdfObjectWriter, LaterStreamsWriteTheBytesOfOneThread) {
    auto write = [](int threads) {
        SetWorkerCount(threads);
        Writer w;
        TPDFObjectWriter& o = w.objects;
        WriteHeadAndFixedObjects(o);
        for (int page = 0; page < 40; ++page) {
            int before = o.NewObject(), stream = o.NewObject(), length = o.NewObject();
            // This object follows the previous page's stream, so its offset depends on a deflated
            // size that may not be known yet.
            o.BeginObject(before);
            o.WriteLine("<< /Page " + std::to_string(page) + " >>");
            o.EndObject();
            std::string body;
            // The bodies grow from 1 line on page 0 to 1951 on page 39, so the work per stream
            // differs widely and later streams need not finish in order.
            for (int i = 0; i <= page * 50; ++i)
                body += std::to_string(i * 7919 % 1000) + " 0 Td (x) Tj\r\n";
            o.WriteStreamObjectLater(stream, length, {"<< /Length " + std::to_string(length) + " 0 R >> "},
                                     body, TPDFObjectWriter::LengthEntry::PlusOne);
        }
        o.WriteCrossReference();
        o.WritePart("%%EOF");
        // The worker count outlives this call, so it is set back to 1 for whatever runs next.
        SetWorkerCount(1);
        return w.sink.Bytes;
    };
    const std::string one = write(1);
    // Three fixed objects and three for each of 40 pages make 123, and entry 0 brings the table to
    // 124.
    EXPECT_NE(one.find("xref\r\n0 124\r\n"), std::string::npos);
    for (int threads : {2, 5}) {
        SCOPED_TRACE(threads);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both whole files.
        EXPECT_TRUE(write(threads) == one);
    }
}

} // namespace
} // namespace repex
