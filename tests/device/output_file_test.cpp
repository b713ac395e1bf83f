// The output file: bytes under a temporary name until the job completes,
// the file under its name only when whole, header fields patched in place
// (on disk and in the buffer), a stream's bytes held back until the job has
// a page, a spool for writers that replace bytes on a stream, the
// permissions of a replaced file, and the files beside an output, which
// appear only with it.
#include "device/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>

#include "device/file_device.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
    test::TempDir dir;
    const std::string path = dir / "report.pdf";
    {
        OutputFile out(path);
        out.Write("%PDF");
        out.Write("");
        EXPECT_EQ(out.BytesWritten(), 4u);
        EXPECT_FALSE(fs::exists(path));
        std::set<std::string> names = NamesIn(dir.Path());
        ASSERT_EQ(names.size(), 1u); // its temporary file, "report.pdf.<random>.part"
        EXPECT_TRUE(names.begin()->starts_with("report.pdf.")) << *names.begin();
        EXPECT_TRUE(names.begin()->ends_with(".part")) << *names.begin();
        out.Commit();
    }
    EXPECT_EQ(ReadWholeFile(path), "%PDF");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"report.pdf"});
}

TEST(OutputFile, AFileNotCommittedGoesAndTheEarlierOneStays) {
    test::TempDir dir;
    const std::string path = dir.Write("report.xls", "earlier export");
    {
        OutputFile out(path);
        out.Write("half a worksheet");
    } // the job failed: never committed
    EXPECT_EQ(ReadWholeFile(path), "earlier export");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"report.xls"});
}

// A header field known only at the end: written in place, and what comes
// after goes on at the end, not over the bytes behind the field.
TEST(OutputFile, OverwriteReturnsToTheEnd) {
    test::TempDir dir;
    const std::string path = dir / "image.tif";
    OutputFile out(path);
    out.Write("HEAD????");
    out.Write("body");
    out.Overwrite(4, "1234");
    out.Write("tail");
    out.Overwrite(0, "h");
    out.Write("!");
    EXPECT_EQ(out.BytesWritten(), 17u);
    EXPECT_THROW(out.Overwrite(15, "xyz"), PrintError); // past what was written
    out.Commit();
    EXPECT_EQ(ReadWholeFile(path), "hEAD1234bodytail!");
}

TEST(OutputFile, ErrorsNameTheFile) {
    test::TempDir dir;
    const std::string path = dir / "no such folder" / "report.rtf";
    try {
        OutputFile out(path);
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to open file: " + path + ". (No such file or directory)");
    }
}

TEST(OutputFile, FilesBesideTheOutputAreWholeOrAbsent) {
    test::TempDir dir;
    WriteWholeFile(dir / "IMG0001.BMP", "BM....");
    EXPECT_EQ(ReadWholeFile(dir / "IMG0001.BMP"), "BM....");
    EXPECT_THROW(WriteWholeFile(dir / "missing" / "IMG0002.BMP", "BM"), PrintError);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

std::string Read(const fs::path& path) {
    return ReadWholeFile(path.string());
}

class OutputFileTest : public ::testing::Test {
protected:
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Reads a FIFO made here to its end on another thread (ReadWholeFile
    // takes regular files only).
    std::future<std::string> ReadFifo(const fs::path& fifo) {
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        return std::async(std::launch::async, [fifo] {
            std::ifstream in(fifo, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        });
    }
    test::TempDir dir_;
};

TEST_F(OutputFileTest, OverwriteReachesBytesOnDiskAndInTheBuffer) {
    const fs::path path = dir_ / "out.bin";
    std::string expected(300000, 'x');
    {
        OutputFile file(path.string());
        file.Write(expected); // past the buffer: most of it is on disk
        file.Write("tail");
        expected += "tail";
        file.Overwrite(10, "AB");
        file.Overwrite(expected.size() - 3, "IL");
        expected.replace(10, 2, "AB");
        expected.replace(expected.size() - 3, 2, "IL");
        file.Write("!");
        expected += "!";
        EXPECT_THROW(file.Overwrite(expected.size() - 1, "too long"), PrintError);
        EXPECT_EQ(file.BytesWritten(), expected.size());
        EXPECT_FALSE(fs::exists(path)); // not under its name before the commit
        file.Commit();
    }
    EXPECT_EQ(Read(path), expected);
    EXPECT_EQ(Names(), std::set<std::string>{"out.bin"});
}

TEST_F(OutputFileTest, AStreamSendsNothingBeforeTheJobHasAPage) {
    auto discarded = ReadFifo(dir_ / "fifo");
    {
        OutputFile file((dir_ / "fifo").string());
        EXPECT_TRUE(file.IsStream());
        file.Write("%PDF-1.2 header of a job that then fails");
    }
    EXPECT_EQ(discarded.get(), "");

    auto sent = ReadFifo(dir_ / "fifo2");
    {
        OutputFile file((dir_ / "fifo2").string());
        file.Write("head ");
        file.StartStream();
        file.Write("page");
        file.Commit();
    }
    EXPECT_EQ(sent.get(), "head page");
}

TEST_F(OutputFileTest, AWriterThatReplacesBytesWritesAStreamThroughASpool) {
    auto received = ReadFifo(dir_ / "fifo");
    {
        OutputFile file((dir_ / "fifo").string(), OutputFile::Access::Overwrites);
        file.Write(std::string("II*\0offs", 8) + std::string(200000, 'p'));
        file.StartStream();
        file.Overwrite(4, "1234");
        file.Commit();
    }
    std::string bytes = received.get();
    ASSERT_EQ(bytes.size(), 200008u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("II*\0"
                                              "1234",
                                              8));
    EXPECT_EQ(Names(), std::set<std::string>{"fifo"}); // the spool has no name

    // Without the spool, bytes already sent cannot be replaced.
    auto plain = ReadFifo(dir_ / "plain");
    {
        OutputFile file((dir_ / "plain").string());
        file.StartStream();
        file.Write(std::string(200000, 'p'));
        EXPECT_THROW(file.Overwrite(0, "x"), PrintError);
        file.Discard();
    }
    plain.get();
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissionsANewOneFollowsTheUmask) {
    const fs::path kept = dir_ / "private.txt";
    { std::ofstream(kept) << "old"; }
    ::chmod(kept.c_str(), 0600);
    WriteWholeFile(kept.string(), "new");
    EXPECT_EQ(Read(kept), "new");
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms(0600));

    const mode_t old = ::umask(027);
    WriteWholeFile((dir_ / "fresh.txt").string(), "new");
    ::umask(old);
    EXPECT_EQ(fs::status(dir_ / "fresh.txt").permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(OutputFileTest, WriteErrorsNameTheFileAndTheSystemsReason) {
    try {
        WriteWholeFile((dir_ / "none" / "x.bmp").string(), "bytes");
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()), "File Error: " + (dir_ / "none" / "x.bmp").string() +
                                             " (No such file or directory)");
    }
    // A full disk: the kernel's "full" device (1, 7), made here.
    if (::mknod((dir_ / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod was refused: no full device to write to";
    OutputFile file((dir_ / "full").string());
    file.StartStream();
    file.Write("bytes");
    try {
        file.Commit();
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File Error: " + (dir_ / "full").string() + " (No space left on device)");
    }
}

// A file device whose job writes files beside its output.
class BesideDevice : public TppFileDevice {
public:
    std::string DeviceTypeName() const override { return "BesideFile"; }
    void AcceptPage(TppPage& page) override {
        TppFileDevice::AcceptPage(page);
        WriteBesideOutput(Folder + "/page" + std::to_string(page.AbsolutePageNo) + ".bmp",
                          "page " + std::to_string(page.AbsolutePageNo));
        Output().Write("p");
    }
    std::string Folder;
};

TEST_F(OutputFileTest, FilesBesideTheOutputAppearOnlyWhenTheJobCompletes) {
    { std::ofstream(dir_ / "page1.bmp") << "earlier"; }
    BesideDevice device;
    device.Folder = dir_.Path().string();
    device.SetFileName((dir_ / "out.prb").string());
    TppPage page1, page2;
    page2.AbsolutePageNo = 2;
    device.BeginJob();
    device.AcceptPage(page1);
    device.AcceptPage(page2);
    EXPECT_EQ(Read(dir_ / "page1.bmp"), "earlier"); // not yet
    EXPECT_FALSE(fs::exists(dir_ / "page2.bmp"));
    device.CancelJob(); // the job fails: none of its files stay
    EXPECT_EQ(Names(), std::set<std::string>{"page1.bmp"});
    EXPECT_EQ(Read(dir_ / "page1.bmp"), "earlier");

    device.BeginJob();
    device.AcceptPage(page1);
    device.AcceptPage(page2);
    device.FinishJob();
    EXPECT_EQ(Names(), (std::set<std::string>{"out.prb", "page1.bmp", "page2.bmp"}));
    EXPECT_EQ(Read(dir_ / "page1.bmp"), "page 1");
    EXPECT_EQ(Read(dir_ / "out.prb"), "pp");
}

} // namespace
} // namespace repex
