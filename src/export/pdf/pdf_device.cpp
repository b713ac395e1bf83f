/*
 * Turns report pages into one PDF file, written while the job runs. BeginJob settles the
 * conformance options, prepares the encryption and writes the catalog's first part. Each page then
 * passes through BeginPage, which leaves the page object open, ProcessBand, which closes it and
 * writes what it refers to, and FinishPage, which hands over the content stream. FinishJob writes
 * what is known only at the end: fonts, document information, metadata, page tree, cross-reference
 * table and trailer. Objects refer to one another by numbers reserved in advance, so an object can
 * be named before it is written.
 */
#include "export/pdf/pdf_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "export/framework/conversions.h"
#include "export/framework/export_warning.h"
#include "export/framework/page_items.h"
#include "export/framework/rich_text_item.h"
#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_images.h"
#include "export/pdf/pdf_output_intent.h"
#include "export/pdf/pdf_page_plan.h"
#include "export/pdf/pdf_to_unicode.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/job_clock.h"
#include "platform/version.h"
#include "platform/worker_count.h"

namespace repex {

namespace {

// A document-information value as PDF string bytes: single bytes when
// every character is one PDFDocEncoding shares with the Western code page
// (ASCII and U+00A0 to U+00FF but the soft hyphen; the code page's 0x80 to
// 0x9F, "€" among them, are other characters there), else UTF-16 with its
// byte-order mark, so no character is lost or read as another.
std::string InfoStringBytes(const std::string& utf8) {
    // The choice is made for the whole value: "Café" stays in single bytes, as é is U+00E9, while
    // one "€" (U+20AC) anywhere turns all of it into UTF-16. An empty value passes the test and so
    // gets no byte-order mark.
    const std::u32string chars = Utf8ToUtf32(utf8);
    if (std::all_of(chars.begin(), chars.end(),
                    [](char32_t c) { return c < 0x80 || (c >= 0xA0 && c <= 0xFF && c != 0xAD); }))
        return EncodeToCodePage(utf8, 1252);
    return Utf16TextString(utf8);
}

} // namespace

// Years count from 1900 and months from 0 in std::tm, so tm_year 124, tm_mon 3 and day 7 at
// 09:05:03 give "D:20240407090503". No UTC offset is added.
std::string PDFDateText(const std::tm& t) {
    // Six int fields of at most 11 characters, the prefix and the end mark come to 69 bytes, so
    // even odd field values are not cut.
    char s[96];
    std::snprintf(s, sizeof s, "D:%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return s;
}

TPDFDevice::TPDFDevice() = default;
TPDFDevice::~TPDFDevice() = default;

// Output primitives -------------------------------------------------------

TPDFObjectWriter& TPDFDevice::Objects() {
    // The object writer exists from the moment BeginJob has an open file until ReleaseJob; a call
    // outside that span throws instead of using a null pointer.
    if (!objects_) throw std::logic_error("the PDF writer has no job");
    return *objects_;
}

void TPDFDevice::WriteOutput(std::string_view s) {
    Objects().WriteLine(s);
}

void TPDFDevice::WritePart(std::string_view s) {
    Objects().WritePart(s);
}

// Job ----------------------------------------------------------------------

void TPDFDevice::BeginJob() {
    // What an archival file cannot be, and what it needs from outside (the
    // colour profile, the files it attaches), is settled before the output
    // is opened.
    Options = &GlobalExportOptions().PDF;
    PDFA = PDFALevelOf(*Options);
    Access = PDFAccessibilityOf(*Options);
    ReconcileConformanceOptions(*Options);
    std::string profile;
    // Cleared here and not with the rest of the job state below, because the loop that follows
    // fills Attachments before the base class begins the job.
    Attachments.clear();
    documentFiles_.clear();
    warnedFiles_ = false;
    if (PDFA.Active()) {
        profile = SRGBProfile();
        for (const std::string& spec : Options->Attachments)
            Attachments.push_back(LoadAttachment(ParseAttachmentSpec(spec)));
    }
    TExportDevice::BeginJob();
    ItemsToExport = Options->ItemsToExport;
    FontList = std::make_unique<TPDFFonts>(*this);
    AnnotList.clear();
    PageNodes.clear();
    PageImages.clear();
    ImageObjects.clear();
    Pictures.Clear();
    // The clock is read once, so the file identifier, the information dictionary and the metadata
    // all carry the same time.
    JobTime = JobClock();
    Encryption = std::make_unique<TPDFEncryption>();
    Encryption->OwnerPassword = Options->OwnerPassword;
    Encryption->UserPassword = Options->UserPassword;
    // An archival file is never encrypted (the passwords were refused above).
    Encryption->Permissions = PDFA.Active() ? TPDFPermissions::All() : Options->Permissions;
    // Only the options feed the seed: the report's own document name arrives with the first page,
    // after Prepare has already computed the identifier.
    Encryption->IDSeed = Options->Title + Options->Creator + Options->Author + Options->Keywords;
    Encryption->Now = JobTime;
    Encryption->Prepare();
    BandByRow = false;
    KidsPerNode = 10;
    PageCount = 0;
    documentName_.clear();
    language_.clear();
    // Without a file no object writer is made; FinishJob checks for this case and then only
    // releases the job.
    if (!FileOpen()) return;
    objects_ = std::make_unique<TPDFObjectWriter>(Output(), FileName(), *Encryption,
                                                  Options->FastCompression ? 1 : 9);
    TPDFObjectWriter& o = *objects_;
    if (PDFA.Active()) o.UseExactLengths();
    o.WriteLine(PDFHeaderLines(PDFA, Access.Tagged));
    catalog_ = std::make_unique<TPDFCatalog>(o, PDFA);
    // The tree is created before the catalog is written, because the catalog has to name the
    // tree's root object.
    if (Access.Tagged) {
        Structure = std::make_unique<TPDFStructureTree>(o, *Encryption);
        catalog_->SetStructure(Structure->RootObject(), Access.UA);
    }
    catalog_->Write(profile, !Attachments.empty());
}

void TPDFDevice::FinishJob() {
    if (!FileOpen() || !objects_) {
        ReleaseJob();
        TExportDevice::FinishJob();
        return;
    }
    TPDFObjectWriter& o = *objects_;
    // Fonts wait until the last page is planned, since subsets and Unicode maps need the
    // characters of the whole job. The pages already refer to them by the object numbers taken at
    // registration.
    FontList->WriteFonts();
    // A report that names no language, on a machine with no locale, is
    // taken to be English, as a tagged file must name one.
    const std::string language = language_.empty() ? "en" : language_;
    if (Structure) Structure->Finish(language);
    WriteInfoDictionary();
    TXmpPacket packet;
    // The same values that went into the information dictionary, so the two descriptions of the
    // file agree.
    packet.Info = DocumentInfo();
    packet.PDFAPart = PDFA.Active() ? PDFA.Part : 0;
    packet.PDFAConformance = PDFA.Level;
    for (const TPDFAttachment& file : Attachments)
        if (!file.FacturXLevel.empty())
            packet.Extensions.push_back(FacturXExtensionSchema(file.FacturXLevel));
    if (Access.UA) packet.Extensions.push_back(PDFUAExtensionSchema());
    // A string's key depends on the object that holds it, so the language is encrypted under the
    // catalog's number. Encryption comes before escaping, because a reader removes the escapes
    // first and decrypts afterwards.
    std::string lang = Encryption->EncryptString(language, TPDFObjectWriter::kCatalog, 0);
    lang =
        "(" + (Encryption->Enabled() ? EscapeEncryptedString(lang) : EscapePDFString(lang)) + ")";
    catalog_->Finish(packet, JobTime, Attachments, lang);
    WritePageTree();
    int encryptObject = 0;
    if (Encryption->Enabled()) {
        // This dictionary is not passed through the encryption itself: a reader needs its entries
        // to find the key in the first place.
        encryptObject = o.NewObject();
        o.BeginObject(encryptObject);
        o.WriteLine(Encryption->EncryptionDictionary());
        o.EndObject();
    }
    // The table records where the objects lie, so no object may be written after this call.
    uint64_t xref = o.WriteCrossReference();
    WriteTrailer(encryptObject, xref);
    ReleaseJob();
    TExportDevice::FinishJob();
}

// Drops the job's state without writing fonts, page tree or trailer, then lets the base class
// cancel.
void TPDFDevice::CancelJob() noexcept {
    ReleaseJob();
    TExportDevice::CancelJob();
}

// Structure and catalog_ were built on the object writer, and that in turn on the encryption, so
// each is destroyed before what it was given. With nothing held the call changes nothing, so it
// also serves a job that never opened its file.
void TPDFDevice::ReleaseJob() noexcept {
    Structure.reset();
    PageMarks.clear();
    catalog_.reset();
    objects_.reset();
    FontList.reset();
    Encryption.reset();
    AnnotList.clear();
    PageNodes.clear();
    PageImages.clear();
    pagePlan_.reset();
    pageItems_.reset();
    ImageObjects.clear();
    Pictures.Clear();
    Attachments.clear();
    documentFiles_.clear();
}

TPDFDocumentInfo TPDFDevice::DocumentInfo() const {
    const TPDFDeviceOptions& o = *Options;
    TPDFDocumentInfo info;
    info.Title = o.Title.empty() ? documentName_ : o.Title;
    info.Author = o.Author;
    info.Subject = o.Subject;
    info.Keywords = o.Keywords;
    info.Creator = o.Creator;
    info.Producer = std::string(kProductName) + " " + ProductVersion();
    info.Created = JobTime;
    return info;
}

void TPDFDevice::WriteInfoDictionary() {
    const TPDFDocumentInfo info = DocumentInfo();
    // An archival file's dates carry their offset from UTC and its entries
    // are those the XMP metadata holds too: the empty ones are left out.
    const std::string date = PDFA.Active() ? PDFDateTextWithZone(JobTime) : PDFDateText(JobTime);
    // Each key carries the opening parenthesis of its value; the loop below adds the closing one.
    const std::pair<const char*, std::string> entries[] = {
        {"/Creator (", info.Creator},   {"/CreationDate (", date},
        {"/Title (", info.Title},       {"/Author (", info.Author},
        {"/Producer (", info.Producer}, {"/Keywords (", info.Keywords},
        {"/Subject (", info.Subject}};
    TPDFObjectWriter& w = Objects();
    w.BeginObject(TPDFObjectWriter::kInfo);
    w.WriteLine("<<");
    // A file written in one go was last changed when it was made, so both dates are equal. The
    // value needs no encryption, as an archival file has none.
    if (PDFA.Active()) w.WriteLine("/ModDate (" + date + ")");
    for (const auto& [key, value] : entries) {
        if (PDFA.Active() && value.empty()) continue;
        std::string bytes =
            Encryption->EncryptString(InfoStringBytes(value), TPDFObjectWriter::kInfo, 0);
        bytes = Encryption->Enabled() ? EscapeEncryptedString(bytes) : EscapePDFString(bytes);
        w.WriteLine(key + bytes + ")");
    }
    w.WriteLine(">>");
    w.EndObject();
}

// Builds a tree of two levels: the root lists the nodes, and each node lists up to KidsPerNode
// pages. With 10 per node, 23 pages give three nodes of 10, 10 and 3. The root's /Count is the
// number of pages, 23, not of nodes.
void TPDFDevice::WritePageTree() {
    TPDFObjectWriter& w = Objects();
    w.BeginObject(TPDFObjectWriter::kPageTree);
    w.WriteLine("<< /Type /Pages ");
    std::string kids = "/Kids [ ";
    for (const TPDFPageNode& node : PageNodes)
        kids += std::to_string(node.Object) + " 0 R ";
    w.WriteLine(kids + " ] ");
    w.WriteLine("/Count " + std::to_string(PageCount) + " >> ");
    w.EndObject();
    for (const TPDFPageNode& node : PageNodes) {
        w.BeginObject(node.Object);
        w.WriteLine("<< /Type /Pages ");
        std::string line = "/Kids [";
        for (int kid : node.Kids)
            line += " " + std::to_string(kid) + " 0 R";
        w.WriteLine(line + " ] ");
        w.WriteLine("/Count " + std::to_string(node.Kids.size()) + " ");
        w.WriteLine("/Parent 3 0 R >> ");
        w.EndObject();
    }
}

void TPDFDevice::WriteTrailer(int encryptObject, uint64_t xrefOffset) {
    TPDFObjectWriter& w = Objects();
    w.WriteLine("trailer");
    // The literal numbers 1 and 2 here, and 3 in WritePageTree, must stay equal to the writer's
    // kCatalog, kInfo and kPageTree.
    w.WriteLine("<< /Root 1 0 R ");
    if (encryptObject) w.WriteLine("/Encrypt " + std::to_string(encryptObject) + " 0 R ");
    // An encrypted file has to show the identifier that Prepare computed, as a reader needs it to
    // derive the key. An archival file is not encrypted and has none yet, so one is made from the
    // options, the file name and the job's time.
    std::string id = Encryption->FileIDHex();
    if (id.empty() && PDFA.Active())
        id = HexText(DocumentFileID(Options->Title + Options->Creator + Options->Author +
                                        Options->Keywords + FileName(),
                                    JobTime));
    // The first part stands for the file as created and the second for its latest state; they are
    // equal in a file just written.
    w.WriteLine("/ID [<" + id + "><" + id + ">] ");
    w.WriteLine("/Info 2 0 R ");
    // Object 0 counts too, so the size is one more than the highest number.
    w.WriteLine("/Size " + std::to_string(w.HighestObject() + 1) + " >> ");
    w.WriteLine("startxref");
    w.WriteLine(std::to_string(xrefOffset));
    w.WritePart("%%EOF"); // the last bytes: no line end
}

// Pages --------------------------------------------------------------------

// The files a page brings are embedded in a PDF/A-3b; any other PDF says
// once that it leaves them out.
void TPDFDevice::TakeDocumentFiles() {
    // Files are told apart by address, not by name or content: one object shared by many pages is
    // taken once, while two objects with the same name are both taken. Null entries are skipped.
    for (const auto& file : Page->DocumentFiles) {
        if (!file || std::find(documentFiles_.begin(), documentFiles_.end(), file.get()) !=
                         documentFiles_.end())
            continue;
        documentFiles_.push_back(file.get());
        if (PDFA.AllowsAttachments()) {
            // A copy, because the attachments are written in FinishJob, long after this page is
            // done.
            Attachments.push_back(*file);
        } else if (!warnedFiles_) {
            warnedFiles_ = true;
            ExportWarning("the report's files (" + file->Name +
                          (file->FacturXLevel.empty() ? "" : ", the e-invoice XML") +
                          ") are embedded in a PDF/A-3b only (--pdfa 3b); this PDF leaves "
                          "them out");
        }
    }
}

void TPDFDevice::BeginPage() {
    TExportDevice::BeginPage();
    TakeDocumentFiles();
    AnnotList.clear();
    PageImages.clear();
    pagePlan_.reset();
    pageItems_.reset();
    PageHasImages = false;
    // The members are int, so the page is measured in whole points. The media box, the page plan
    // and the structure's boxes all use this height and so agree on the top edge.
    PageHeightPt = MicronsToPoints(Page->PageDef.mmHeight);
    PageWidthPt = MicronsToPoints(Page->PageDef.mmWidth);
    TPDFObjectWriter& w = Objects();
    if (PageCount == 0) {
        documentName_ = Page->DocumentName;
        language_ = Page->Language;
    }
    // PageCount still holds the number of earlier pages, so a node is opened at 0, 10, 20 and so
    // on: the eleventh page finds 10 and starts the second node. This must come before
    // PageNodes.back() is used, as the list is empty for the first page.
    if (PageCount % KidsPerNode == 0) PageNodes.push_back({w.NewObject(), {}});
    ++PageCount;
    int page = w.NewObject();
    PageObject = page;
    PageNodes.back().Kids.push_back(page);
    // The dictionary stays open when this method returns; ProcessBand adds the remaining entries
    // and closes it. No other object may begin in between.
    w.BeginObject(page);
    w.WriteLine("<< /Type /Page ");
    w.WriteLine("/Parent " + std::to_string(PageNodes.back().Object) + " 0 R ");
}

void TPDFDevice::BeginBand() {
    TExportDevice::BeginBand();
}
void TPDFDevice::FinishBand() {
    TExportDevice::FinishBand();
}

// Completes the page object that BeginPage left open, so it can run only once for a page, with all
// of the page's items in one band.
void TPDFDevice::ProcessBand(TReportBand& band) {
    TPDFObjectWriter& w = Objects();
    ContentsObject = w.NewObject();
    LengthObject = w.NewObject();
    ProcSetObject = w.NewObject();
    int resources = w.NewObject();
    int annots = w.NewObject();

    // Sorted before anything else, because the plan, the annotations and the marks all refer to
    // items by their index in this order.
    SortByDrawIndex(band);
    const bool richAsImage = Options->RichTextAsImage;
    pagePlan_ =
        std::make_shared<TPDFPagePlan>(PlanPageContent(*FontList, band, PageHeightPt, richAsImage));

    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    w.WriteLine("/MediaBox [0 0 " + std::to_string(PageWidthPt) + " " +
                std::to_string(PageHeightPt) + "] ");
    w.WriteLine("/Resources " + ref(resources));
    w.WriteLine("/Annots " + ref(annots));
    if (Structure) {
        // Tab order follows the structure, as PDF/UA asks of every page.
        w.WriteLine("/StructParents " + std::to_string(Structure->BeginPage(PageObject)));
        w.WriteLine("/Tabs /S");
    }
    w.WriteLine("/Contents " + ref(ContentsObject) + " >> ");
    // Closed before the images and annotations are made, since those are objects of their own and
    // cannot be written inside this one.
    w.EndObject();

    for (TReportItem* item : band) {
        if (!IsImageLike(*item, richAsImage)) continue;
        PageImages.push_back(ImageObjectFor(*this, *item));
        PageHasImages = true;
    }
    pagePlan_->Images = PageImages;
    // An item without a link keeps object 0 and key -1.
    std::vector<std::pair<int, int>> annotations(band.size(), {0, -1}); // object, key
    for (size_t i = 0; i < band.size(); ++i) {
        if (band[i]->ItemType != riText) continue;
        int& key = annotations[i].second;
        std::function<int()> takeKey;
        // The callback stores the key in the item's entry, where MarkPageContent reads it. The
        // vector already has its full size, so the reference stays valid.
        if (Structure) takeKey = [&] { return key = Structure->TakeKey(); };
        annotations[i].first = WriteLinkAnnotation(*this, *band[i], takeKey);
    }
    MarkPageContent(band, annotations);
    pagePlan_->Marks = std::move(PageMarks);
    PageMarks.clear();

    // Written even when the page has no links, because the page dictionary already refers to it.
    w.BeginObject(annots);
    w.WriteLine("[ ");
    for (int a : AnnotList)
        w.WriteLine(ref(a) + " ");
    w.WriteLine("] ");
    w.EndObject();

    w.BeginObject(resources);
    w.WriteLine("<<");
    // Lists every font registered so far in the job, not just this page's. The number in /F is the
    // font's position in FontList, the same one the page plan and the font's /Name use.
    if (FontList->Count() > 0) {
        std::string fonts = "/Font << ";
        for (size_t i = 0; i < FontList->Count(); ++i)
            fonts += "/F" + std::to_string(i) + " " + ref(FontList->At(i).ObjectNumber) + " ";
        w.WriteLine(fonts + ">>");
    }
    if (PageHasImages) {
        // Each image once: a name listed twice would be a duplicate key.
        std::string images = "/XObject << ";
        std::vector<int> listed;
        for (int n : PageImages) {
            if (std::find(listed.begin(), listed.end(), n) != listed.end()) continue;
            listed.push_back(n);
            images += "/Im" + std::to_string(n) + " " + ref(n) + " ";
        }
        w.WriteLine(images + ">>");
    }
    w.WriteLine("/ProcSet " + ref(ProcSetObject));
    w.WriteLine(">>");
    w.EndObject();

    // The content is written when the page ends, on a worker thread when
    // there are several: from copies of the items, as the engine frees the
    // page once it is taken.
    pageItems_ = std::make_shared<PageItems>(band, /*ownCommands=*/WorkerCount() > 1);
}

void TPDFDevice::FinishPage() {
    TPDFObjectWriter& w = Objects();
    if (pagePlan_) {
        // Written and deflated on a worker while the next page is planned;
        // the stream is the same bytes on any thread. Items that still point
        // into the page (a kind of command not copied) are written here,
        // while the page is there, and only deflated on a worker.
        std::vector<std::string> dictionary{"<< /Length " + std::to_string(LengthObject) +
                                            " 0 R /Filter /FlateDecode >> "};
        // Asked before the closure below moves pageItems_ away.
        const bool needsPage = WorkerCount() > 1 && pageItems_->NeedsPage();
        // The closure owns the plan and the items, so they last until the stream is written, even
        // if the next page has begun by then.
        auto write = [plan = std::move(pagePlan_),
                      items = std::move(pageItems_)](std::string& body) {
            TReportBand band = items->Band();
            TPDFContent(*plan, body).WriteBand(band);
        };
        if (needsPage) {
            std::string body;
            write(body);
            w.WriteStreamObjectLater(ContentsObject, LengthObject, std::move(dictionary),
                                     std::move(body), TPDFObjectWriter::LengthEntry::PlusOne);
        } else {
            w.WriteStreamObjectLater(ContentsObject, LengthObject, std::move(dictionary),
                                     std::move(write), TPDFObjectWriter::LengthEntry::PlusOne);
        }
        pagePlan_.reset();
        pageItems_.reset();
        w.BeginObject(ProcSetObject);
        w.WriteLine(PageHasImages ? "[ /PDF /Text /ImageC ] " : "[ /PDF /Text ] ");
        w.EndObject();
    }
    if (Structure) Structure->EndPage();
    TExportDevice::FinishPage();
}

// MCIDs count the page's marked items in drawing order, as the content
// writes them; the structure takes them in reading order, which the report
// gives each command.
void TPDFDevice::MarkPageContent(const TReportBand& band,
                                 const std::vector<std::pair<int, int>>& annotations) {
    PageMarks.clear();
    if (!Structure) return;
    PageMarks.assign(band.size(), {});
    std::vector<int> mcid(band.size(), -1);
    std::vector<size_t> reading;
    int next = 0;
    // Suppose a ruled line, "Total" (order 7) and "Name" (order 3) are drawn in that order. The
    // line is an artifact and gets no MCID, "Total" gets 0 and "Name" 1; the structure then
    // receives "Name" first, still with MCID 1.
    for (size_t i = 0; i < band.size(); ++i) {
        const TppDrawCommand& d = *band[i]->DrawCommand;
        switch (d.Structure.Role) {
        case TppStructureRole::Artifact:
            PageMarks[i] = "/Artifact BMC";
            break;
        case TppStructureRole::Pagination:
            PageMarks[i] = d.PageBand == TppPageBand::Header
                               ? "/Artifact << /Type /Pagination /Subtype /Header >> BDC"
                           : d.PageBand == TppPageBand::Footer
                               ? "/Artifact << /Type /Pagination /Subtype /Footer >> BDC"
                               : "/Artifact << /Type /Pagination >> BDC";
            break;
        default:
            mcid[i] = next++;
            reading.push_back(i);
        }
    }
    // Stable, so items with the same order value keep their drawing order.
    std::stable_sort(reading.begin(), reading.end(), [&](size_t a, size_t b) {
        return band[a]->DrawCommand->Structure.Order < band[b]->DrawCommand->Structure.Order;
    });
    for (size_t i : reading) {
        const TReportItem& item = *band[i];
        TPDFMarkedContent content;
        content.MCID = mcid[i];
        content.Annotation = annotations[i].first;
        content.AnnotationKey = annotations[i].second;
        // Items are measured down from the top of the page, PDF up from the bottom. On a page 842
        // points high, an item 100 points down and 20 high has its top at 742 and its bottom at
        // 722. The box is left, bottom, right, top.
        const long double left = MicronsToPointsReal(item.Left),
                          top = PageHeightPt - MicronsToPointsReal(item.Top);
        content.Box[0] = left;
        content.Box[1] = top - MicronsToPointsReal(item.Height);
        content.Box[2] = left + MicronsToPointsReal(item.Width);
        content.Box[3] = top;
        // A rich text drawn as a picture reads as its text.
        if (item.ItemType == riRichText && Options->RichTextAsImage)
            content.ActualText = ReplaceAllText(RichTextPlainText(item), "\r\n", "\n");
        // Add returns the type name it settled on, so the operator in the content and the element
        // in the structure use the same one.
        const std::string type = Structure->Add(item.DrawCommand->Structure, content);
        PageMarks[i] = "/" + type + " <</MCID " + std::to_string(mcid[i]) + ">> BDC";
    }
}

} // namespace repex
