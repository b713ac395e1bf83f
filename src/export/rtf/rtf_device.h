// The RTF writer, registered as "RTFFile": one Rich Text Format document per
// report job, in twips, laid out the way a word processor shows a page. The
// text items of each row become paragraphs whose columns sit on tab stops
// and whose vertical place comes from empty paragraphs of exact height;
// pictures and bar codes become page-anchored text boxes holding Windows
// metafiles; lines and shapes become drawing objects; rich text is copied
// in as RTF (its fonts and colours joining the document's tables) or drawn
// as a picture.
//
// The font and colour tables come first in the file but are complete only
// after the last page, so the body waits: in memory, and past a few
// megabytes in a scratch file beside the output, removed whatever happens.
#pragma once

#include <memory>
#include <string>

#include "device/output_file.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/rtf/rtf_tables.h"
#include "export/rtf/rtf_text.h"

namespace repex {

class TRTFDevice : public TExportDevice {
public:
    TRTFDevice();
    ~TRTFDevice() override;

    std::string DeviceTypeName() const override { return "RTFFile"; }
    std::string FileExtension() const override { return "RTF"; }
    std::string FileFilter() const override { return "RTF files|*.RTF|All files|*.*"; }
    std::string FileDescription(int) const override { return "RTF File"; }

    void BeginJob() override;
    void FinishJob() override;
    void CancelJob() noexcept override;
    void ProcessBand(TReportBand& band) override;
    void BeginPage() override;
    void FinishPage() override;

    // The font's number in the document's font table, as text.
    std::string FontIndex(const std::string& name);
    // The colour's number in the document's colour table, as text.
    std::string ColorIndex(TColor color);
    // The part of a rich-text item on this page as one RTF group.
    std::string ConvertRichText(const TReportItem& item);

    // The body size past which it moves from memory to the scratch file.
    static constexpr size_t kBodyInMemory = size_t(4) << 20;

    // The option object of the running job (owned by the global holder).
    TRTFDeviceOptions* Options = nullptr;
    std::string DefaultFontName = "Times New Roman";
    int DefaultFontSize = 12;
    int CurrentY = 0;
    int MarginTop = 0, MarginBottom = 0, MarginLeft = 0, MarginRight = 0;

private:
    void WriteTextRun(const TReportItem& item, int line, bool tabbed);
    void WriteRichText(const TReportItem& item);
    void WritePicture(const TReportItem& item);
    void WriteShape(const TReportItem& item);
    void WriteLine(const TReportItem& item);
    void WriteMetafile(const std::string& metafile, const TReportItem& item);
    void SpillBody();

    std::unique_ptr<RTFTables> tables_;
    std::unique_ptr<RTFTextEncoder> encoder_;
    std::unique_ptr<OutputFile> spill_; // the body's first part, when it grew large
    int pagesBegun_ = 0;
    // Paper of the last page begun, in twips.
    int paperWidth_ = 0, paperHeight_ = 0;
    bool landscape_ = false;
    // Objects written since the last paragraph mark, by bands without text.
    bool objectsOpen_ = false;
};

} // namespace repex
