// The HTML and XHTML page writers: every item of a page becomes an
// absolutely positioned div at its place and size in screen pixels, stacked
// in drawing order. Texts are encoded text in a per-font CSS class, rich
// text is converted to HTML, lines, shapes and pictures become JPEG files
// and bar codes PNG files beside the output, referenced by img elements.
// Pages go one below the other into the chosen file (SingleFileOutput) or
// into one file each, with navigation links between them (ShowLinks).
//
// HTML files are Windows-1252 with numeric references for other characters;
// XHTML files are UTF-8. Both declare their charset in the head.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "device/output_file.h"
#include "export/framework/bar_code_readability.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/html/html_font_classes.h"
#include "export/html/spool_file.h"

namespace repex {

class THTMLDevice : public TExportDevice {
public:
    THTMLDevice() : THTMLDevice(false) {}
    ~THTMLDevice() override;

    std::string DeviceTypeName() const override { return "HTMLFile"; }
    std::string FileExtension() const override { return "HTM"; }
    std::string FileFilter() const override { return "HTML files|*.HTM|All files|*.*"; }
    std::string FileDescription(int) const override { return "HTML File"; }

    void BeginJob() override;
    void FinishJob() override;
    void CancelJob() noexcept override;
    void WriteOutput(std::string_view s) override;
    void BeginPage() override;
    void ProcessBand(TReportBand& band) override;
    void FinishPage() override;

    // The file of page n: with useTextFileName the output name numbered
    // (report0001.htm), else "RPT" + n as four digits + ".HTM"; in the
    // output's directory when withPath.
    static std::string PageFileName(const std::string& outputName, int n, bool useTextFileName,
                                    bool withPath);

    // The job's option object (the HTML or the XHTML entry), from BeginJob.
    THTMLDeviceOptions* Options = nullptr;
    bool HeaderPending = true;
    THTMLFontClasses FontClasses;

protected:
    explicit THTMLDevice(bool xhtml) : xhtml_(xhtml) {}

private:
    bool SingleFile() const { return Options->SingleFileOutput; }
    std::string Head(const std::string& title) const;
    std::string StyleBlock() const;
    std::string ItemDiv(TReportItem& item);
    std::string TextPart(const TppDrawText& text, int w, int h);
    std::string CheckBoxPart(const TppDrawText& text);
    std::string PicturePart(TReportItem& item, int w, int h);
    std::string ImageTag(const std::string& name, int w, int h) const;
    // Completes the waiting page file: its navigation line (which links
    // forward only when another page followed), the document's end.
    void ClosePageFile(bool nextPageFollows);

    const bool xhtml_;
    std::string title_;                    // the first page's, for the single file's head
    std::unique_ptr<SpoolFile> spool_;     // the single file's pages, until FinishJob
    std::unique_ptr<OutputFile> pageFile_; // the current page's own file
    bool finishing_ = false;               // FinishJob writes into the output itself
    // Lines and shapes already stored in this job, by what they are drawn
    // from: a ruling that recurs on every page is painted and encoded once
    // (the image cache would give the same file after encoding it again).
    std::unordered_map<std::string, std::string> drawn_;
    TBarCodeReadability barCodes_;
};

class TXHTMLDevice : public THTMLDevice {
public:
    TXHTMLDevice() : THTMLDevice(true) {}

    std::string DeviceTypeName() const override { return "XHTMLFile"; }
    std::string FileFilter() const override { return "XHTML files|*.HTM|All files|*.*"; }
    std::string FileDescription(int) const override { return "XHTML File"; }
};

} // namespace repex
