#include "export/pdf/pdf_device.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "export/framework/conversions.h"
#include "export/framework/rich_text_item.h"
#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_images.h"
#include "platform/codepage.h"
#include "platform/errors.h"

namespace repex {

namespace {

std::string ZeroPadded(long long v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

// The deflated (zlib format) form of a buffer.
std::string Deflate(const std::string& data, int level) {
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

// A document-information value as PDF string bytes: the Western code page
// when it holds the text (as it always was written), else UTF-16 with its
// byte-order mark, so no character is lost.
std::string InfoStringBytes(const std::string& utf8) {
    if (CanEncode(utf8, 1252)) return EncodeToCodePage(utf8, 1252);
    std::string out = "\xFE\xFF";
    for (char32_t c : Utf8ToUtf32(utf8)) {
        auto unit = [&](unsigned u) {
            out += char(u >> 8);
            out += char(u & 0xFF);
        };
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + unsigned(c >> 10));
            unit(0xDC00 + unsigned(c & 0x3FF));
        } else {
            unit(unsigned(c));
        }
    }
    return out;
}

} // namespace

std::string PDFDateText(const std::tm& t) {
    char s[96];
    std::snprintf(s, sizeof s, "D:%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return s;
}

std::tm PDFJobClock() {
    std::tm t{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        long long v = std::strtoll(epoch, &end, 10);
        if (end && *end == '\0' && v >= 0) {
            std::time_t fixed = static_cast<std::time_t>(v);
            gmtime_r(&fixed, &t);
            return t;
        }
    }
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &t);
    return t;
}

TPDFDevice::TPDFDevice() = default;
TPDFDevice::~TPDFDevice() = default;

// Output primitives -------------------------------------------------------

void TPDFDevice::WriteOutput(std::string_view s) {
    if (InStream) {
        Buffer.append(s);
        if (!BinaryStream) Buffer.append("\r\n");
        return;
    }
    TExportDevice::WriteOutput(s);
    TExportDevice::WriteOutput("\r\n");
    FileOffset += static_cast<int64_t>(s.size()) + 2;
    StreamBytes += static_cast<int64_t>(s.size()) + 2;
}

void TPDFDevice::WritePart(std::string_view s) {
    if (InStream) {
        Buffer.append(s);
        return;
    }
    TExportDevice::WriteOutput(s);
    FileOffset += static_cast<int64_t>(s.size());
    StreamBytes += static_cast<int64_t>(s.size());
}

std::string TPDFDevice::NextObjectNumber() {
    return std::to_string(NextObject++);
}

void TPDFDevice::AddXRefEntry(const std::string& objectNumber) {
    // The table's entries hold ten offset digits; a larger file cannot be
    // described and must not be written as if it could.
    if (FileOffset >= 10000000000LL)
        throw PrintError("File Error: " + FileName() +
                         " exceeds the 10 GB a PDF 1.2 file can address");
    XRefList.push_back(ZeroPadded(std::stoll(objectNumber), 6) + " " + ZeroPadded(FileOffset, 10));
}

void TPDFDevice::BeginStream() {
    if (InStream) throw std::logic_error("a PDF stream is already open");
    InStream = true;
    BinaryStream = false;
    StreamBytes = 0;
}

void TPDFDevice::EndStream(const std::string& objectNumber) {
    InStream = false;
    std::string body = Deflate(Buffer, Options->FastCompression ? 1 : 9);
    Buffer.clear();
    Encryption->EncryptStream(body, std::stoi(objectNumber), 0);
    WriteOutput(body);
}

void TPDFDevice::WriteLengthObject(const std::string& objectNumber, int64_t length) {
    AddXRefEntry(objectNumber);
    WriteOutput(objectNumber + " 0 obj");
    WriteOutput(std::to_string(length));
    WriteOutput("endobj");
}

// Job ----------------------------------------------------------------------

void TPDFDevice::BeginJob() {
    TExportDevice::BeginJob();
    Options = &GlobalExportOptions().PDF;
    ItemsToExport = Options->ItemsToExport;
    FontList = std::make_unique<TPDFFonts>(*this);
    XRefList.clear();
    AnnotList.clear();
    PageNodes.clear();
    PageImages.clear();
    Pictures.Clear();
    JobTime = PDFJobClock();
    Encryption = std::make_unique<TPDFEncryption>();
    Encryption->OwnerPassword = Options->OwnerPassword;
    Encryption->UserPassword = Options->UserPassword;
    Encryption->Permissions = Options->Permissions;
    Encryption->IDSeed = Options->Title + Options->Creator + Options->Author + Options->Keywords;
    Encryption->Now = JobTime;
    Encryption->Prepare();
    BandByRow = false;
    NextObject = 4;
    KidsPerNode = 10;
    FileOffset = 0;
    StreamBytes = 0;
    PageCount = 0;
    InStream = false;
    BinaryStream = false;
    WriteOutput("%PDF-1.2");
    AddXRefEntry("1");
    WriteOutput("1 0 obj");
    WriteOutput("<< /Type /Catalog ");
    WriteOutput("/Pages 3 0 R >> ");
    WriteOutput("endobj");
}

void TPDFDevice::FinishJob() {
    if (!FileOpen()) {
        ReleaseJob();
        TExportDevice::FinishJob();
        return;
    }
    FontList->WriteFonts();
    WriteInfoDictionary();
    WritePageTree();
    std::string encryptObject;
    if (Encryption->Enabled()) {
        encryptObject = NextObjectNumber();
        AddXRefEntry(encryptObject);
        WriteOutput(encryptObject + " 0 obj");
        WriteOutput(Encryption->EncryptionDictionary());
        WriteOutput("endobj");
    }
    WriteXRefTable();
    WriteTrailer(encryptObject);
    ReleaseJob();
    TExportDevice::FinishJob();
}

void TPDFDevice::CancelJob() noexcept {
    ReleaseJob();
    TExportDevice::CancelJob();
}

void TPDFDevice::ReleaseJob() noexcept {
    FontList.reset();
    Encryption.reset();
    XRefList.clear();
    AnnotList.clear();
    PageNodes.clear();
    PageImages.clear();
    Pictures.Clear();
    InStream = false;
}

void TPDFDevice::WriteInfoDictionary() {
    const TPDFDeviceOptions& o = *Options;
    const std::pair<const char*, std::string> entries[] = {
        {"/Creator (", o.Creator},
        {"/CreationDate (", PDFDateText(JobTime)},
        {"/Title (", o.Title},
        {"/Author (", o.Author},
        {"/Producer (", "DOzudiDozezuz"},
        {"/Keywords (", o.Keywords},
        {"/Subject (", o.Subject}};
    AddXRefEntry("2");
    WriteOutput("2 0 obj");
    WriteOutput("<<");
    for (const auto& [key, value] : entries) {
        std::string bytes = Encryption->EncryptString(InfoStringBytes(value), 2, 0);
        bytes = Encryption->Enabled() ? EscapeEncryptedString(bytes) : EscapePDFString(bytes);
        WriteOutput(key + bytes + ")");
    }
    WriteOutput(">>");
    WriteOutput("endobj");
}

void TPDFDevice::WritePageTree() {
    AddXRefEntry("3");
    WriteOutput("3 0 obj");
    WriteOutput("<< /Type /Pages ");
    std::string kids = "/Kids [ ";
    for (const std::string& node : PageNodes) {
        std::string number = node.substr(0, 6);
        number.erase(number.find_last_not_of(' ') + 1);
        kids += number + " 0 R ";
    }
    WriteOutput(kids + " ] ");
    WriteOutput("/Count " + std::to_string(PageCount) + " >> ");
    WriteOutput("endobj");
    for (const std::string& node : PageNodes) {
        std::string number = node.substr(0, 6);
        number.erase(number.find_last_not_of(' ') + 1);
        AddXRefEntry(number);
        WriteOutput(number + " 0 obj");
        WriteOutput("<< /Type /Pages ");
        WriteOutput("/Kids [" + node.substr(6, node.size() - 7) + " ] ");
        WriteOutput("/Count " + std::to_string(std::count(node.begin(), node.end(), 'R')) + " ");
        WriteOutput("/Parent 3 0 R >> ");
        WriteOutput("endobj");
    }
}

void TPDFDevice::WriteXRefTable() {
    XRefOffset = FileOffset;
    // By object number: the same as sorting the records as text while the
    // numbers have six digits, and still right past a million objects.
    std::sort(XRefList.begin(), XRefList.end(), [](const std::string& a, const std::string& b) {
        return std::stoll(a) < std::stoll(b);
    });
    WriteOutput("xref");
    WriteOutput("0 " + std::to_string(XRefList.size() + 1));
    WriteOutput("0000000000 65535 f");
    for (const std::string& record : XRefList)
        WriteOutput(record.substr(record.find(' ') + 1, 10) + " 00000 n");
}

void TPDFDevice::WriteTrailer(const std::string& encryptObject) {
    WriteOutput("trailer");
    WriteOutput("<< /Root 1 0 R ");
    if (!encryptObject.empty()) WriteOutput("/Encrypt " + encryptObject + " 0 R ");
    std::string id = Encryption->FileIDHex();
    WriteOutput("/ID [<" + id + "><" + id + ">] ");
    WriteOutput("/Info 2 0 R ");
    WriteOutput("/Size " + std::to_string(XRefList.size() + 1) + " >> ");
    WriteOutput("startxref");
    WriteOutput(std::to_string(XRefOffset));
    TExportDevice::WriteOutput("%%EOF"); // the last bytes: no line end, not counted
}

// Pages --------------------------------------------------------------------

void TPDFDevice::BeginPage() {
    TExportDevice::BeginPage();
    AnnotList.clear();
    PageImages.clear();
    PageHasImages = false;
    PageHeightPt = MicronsToPoints(Page->PageDef.mmHeight);
    PageWidthPt = MicronsToPoints(Page->PageDef.mmWidth);
    if (PageCount % KidsPerNode == 0) {
        std::string node = NextObjectNumber();
        node.resize(std::max<size_t>(node.size(), 6), ' ');
        PageNodes.push_back(node + " ");
    }
    ++PageCount;
    std::string page = NextObjectNumber();
    PageNodes.back() += page + " 0 R ";
    std::string parent = PageNodes.back().substr(0, 6);
    parent.erase(parent.find_last_not_of(' ') + 1);
    AddXRefEntry(page);
    WriteOutput(page + " 0 obj");
    WriteOutput("<< /Type /Page ");
    WriteOutput("/Parent " + parent + " 0 R ");
}

void TPDFDevice::BeginBand() {
    TExportDevice::BeginBand();
}
void TPDFDevice::FinishBand() {
    TExportDevice::FinishBand();
}

void TPDFDevice::ProcessBand(TReportBand& band) {
    ContentsObject = NextObjectNumber();
    LengthObject = NextObjectNumber();
    ProcSetObject = NextObjectNumber();
    std::string resources = NextObjectNumber();
    std::string annots = NextObjectNumber();

    SortByDrawIndex(band);
    bool richAsImage = Options->RichTextAsImage;
    for (TReportItem* item : band) {
        if (item->ItemType == riText) {
            const auto& text = *item->As<TppDrawText>();
            FontList->RegisterText(text.Font, SourceText(text));
        } else if (item->ItemType == riRichText) {
            FontList->RegisterFont(TFont{});
            if (!richAsImage) {
                TFont arial9;
                arial9.Size = 9;
                FontList->RegisterText(arial9, ReplaceAllText(RichTextPlainText(*item), "\n", ""));
            }
        }
    }

    WriteOutput("/MediaBox [0 0 " + std::to_string(PageWidthPt) + " " +
                std::to_string(PageHeightPt) + "] ");
    WriteOutput("/Resources " + resources + " 0 R");
    WriteOutput("/Annots " + annots + " 0 R");
    WriteOutput("/Contents " + ContentsObject + " 0 R >> ");
    WriteOutput("endobj");

    for (TReportItem* item : band) {
        if (!IsImageLike(*item, richAsImage)) continue;
        PageImages.push_back(ImageObjectFor(*this, *item));
        PageHasImages = true;
    }
    for (TReportItem* item : band)
        if (item->ItemType == riText) WriteLinkAnnotation(*this, *item);

    AddXRefEntry(annots);
    WriteOutput(annots + " 0 obj");
    WriteOutput("[ ");
    for (const std::string& a : AnnotList)
        WriteOutput(a + " 0 R ");
    WriteOutput("] ");
    WriteOutput("endobj");

    AddXRefEntry(resources);
    WriteOutput(resources + " 0 obj");
    WriteOutput("<<");
    if (FontList->Count() > 0) {
        std::string fonts = "/Font << ";
        for (size_t i = 0; i < FontList->Count(); ++i)
            fonts += "/F" + std::to_string(i) + " " + FontList->At(i).ObjectNumber + " 0 R ";
        WriteOutput(fonts + ">>");
    }
    if (PageHasImages) {
        // Each image once: a name listed twice would be a duplicate key.
        std::string images = "/XObject << ";
        std::vector<std::string> listed;
        for (const std::string& n : PageImages) {
            if (std::find(listed.begin(), listed.end(), n) != listed.end()) continue;
            listed.push_back(n);
            images += "/Im" + n + " " + n + " 0 R ";
        }
        WriteOutput(images + ">>");
    }
    WriteOutput("/ProcSet " + ProcSetObject + " 0 R");
    WriteOutput(">>");
    WriteOutput("endobj");

    AddXRefEntry(ContentsObject);
    WriteOutput(ContentsObject + " 0 obj");
    WriteOutput("<< /Length " + LengthObject + " 0 R /Filter /FlateDecode >> ");
    WriteOutput("stream");
    BeginStream();
    TPDFContent(*this).WriteBand(band);
}

void TPDFDevice::FinishPage() {
    if (InStream) {
        EndStream(ContentsObject);
        int64_t bytes = StreamBytes; // the deflated size plus its CR LF
        WriteOutput("endstream");
        WriteOutput("endobj");
        WriteLengthObject(LengthObject, bytes - 1);
        AddXRefEntry(ProcSetObject);
        WriteOutput(ProcSetObject + " 0 obj");
        WriteOutput(PageHasImages ? "[ /PDF /Text /ImageC ] " : "[ /PDF /Text ] ");
        WriteOutput("endobj");
    }
    TExportDevice::FinishPage();
}

} // namespace repex
