// The PDF writer, registered as "PDFFile": one PDF 1.2 file per report job,
// written front to back in one pass: the catalog, each page with its
// objects, the fonts, the document information, the page tree, the
// cross-reference table and the trailer. Objects are numbered and placed by
// the object writer (pdf_object_writer.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/pdf/pdf_catalog.h"
#include "export/pdf/pdf_conformance.h"
#include "export/pdf/pdf_encryption.h"
#include "export/pdf/pdf_fonts.h"
#include "export/pdf/pdf_images.h"
#include "export/pdf/pdf_object_writer.h"
#include "export/pdf/pdf_structure.h"
#include "platform/barcode.h"

namespace repex {

class PageItems;
struct TPDFPagePlan;

// An intermediate node of the page tree and the pages under it.
struct TPDFPageNode {
    int Object = 0;
    std::vector<int> Kids;
};

class TPDFDevice : public TExportDevice {
public:
    TPDFDevice();
    ~TPDFDevice() override;

    std::string DeviceTypeName() const override { return "PDFFile"; }
    std::string FileExtension() const override { return "PDF"; }
    std::string FileFilter() const override { return "PDF files|*.PDF|All files|*.*"; }
    std::string FileDescription(int) const override { return "PDF File"; }

    void BeginJob() override;
    void FinishJob() override;
    void CancelJob() noexcept override;
    // One line, CR LF added: into the open content stream, else the file.
    void WriteOutput(std::string_view s) override;
    void ProcessBand(TReportBand& band) override;
    void BeginBand() override;
    void FinishBand() override;
    void BeginPage() override;
    void FinishPage() override;

    // The object layer of the running job (pdf_object_writer.h); the page,
    // font and image writers number and write their objects through it.
    TPDFObjectWriter& Objects();
    // Writes bytes without a line end (inside the content stream, the
    // parts of a TJ array).
    void WritePart(std::string_view s);

    // The option object of the running job (owned by the global holder).
    TPDFDeviceOptions* Options = nullptr;
    std::unique_ptr<TPDFEncryption> Encryption;
    std::unique_ptr<TPDFFonts> FontList;
    // Link annotations of the current page.
    std::vector<int> AnnotList;
    int ContentsObject = 0;
    int ProcSetObject = 0;
    int LengthObject = 0;
    int KidsPerNode = 10;
    bool PageHasImages = false;
    // Intermediate nodes of the page tree, in creation order.
    std::vector<TPDFPageNode> PageNodes;
    int PageCount = 0;
    int PageHeightPt = 0;
    int PageWidthPt = 0;
    // The object numbers of the images the current page places, one per
    // image-like item in item order.
    std::vector<int> PageImages;
    // The image XObject of each entry of ImageList.
    std::vector<int> ImageObjects;
    // Pictures rendered in this job (see ImageObjectFor).
    TPictureCache Pictures;
    // The job's time (JobClock: SOURCE_DATE_EPOCH when set, else the local time).
    std::tm JobTime{};
    // The archival level of the job (pdf.Conformance); inactive for a plain PDF.
    TPDFALevel PDFA;
    // Whether the job's file is tagged, and PDF/UA-1 (pdf.Tagged, pdf.PDFUA).
    TPDFAccessibility Access;
    // Every font embedded with its Unicode map: PDF/A and PDF/UA ask it.
    bool EmbedsEveryFont() const { return PDFA.Active() || Access.UA; }
    // A tagged file's structure tree (pdf_structure.h); null when untagged.
    std::unique_ptr<TPDFStructureTree> Structure;
    // The operator that opens each item's marked content ("/P <</MCID 3>>
    // BDC", "/Artifact BMC"), by its index in the page's band; empty when
    // the file is untagged. Set before the content is written, so the
    // content stays a function of the page.
    std::vector<std::string> PageMarks;
    int PageObject = 0;
    // What the information dictionary and the XMP metadata say of the file.
    TPDFDocumentInfo DocumentInfo() const;
    // The files the job embeds: those of pdf.Attachments, then those the
    // pages bring (DocumentFiles), each once.
    std::vector<TPDFAttachment> Attachments;

private:
    void WriteInfoDictionary();
    void WritePageTree();
    void WriteTrailer(int encryptObject, uint64_t xrefOffset);
    void ReleaseJob() noexcept;
    void TakeDocumentFiles();
    // A tagged page: each item's mark, and its content in the structure.
    void MarkPageContent(const TReportBand& band,
                         const std::vector<std::pair<int, int>>& annotations);

    std::unique_ptr<TPDFObjectWriter> objects_;
    // The current page's content, until FinishPage hands it to the object
    // writer: its plan (fonts registered, images written) and its items.
    std::shared_ptr<TPDFPagePlan> pagePlan_;
    std::shared_ptr<PageItems> pageItems_;
    std::unique_ptr<TPDFCatalog> catalog_;
    std::vector<const TppDocumentFile*> documentFiles_; // the pages' files taken so far
    bool warnedFiles_ = false;
    // The report's document name, from the job's first page: the Title when
    // the Title option is empty, as the preview window names its report.
    std::string documentName_;
    // The report's language (from its first page), for a tagged file.
    std::string language_;
};

// "D:" + fourteen digits of the time.
std::string PDFDateText(const std::tm& t);

} // namespace repex
