#include "export/image/prn_device.h"

#include <algorithm>
#include <vector>

#include "export/framework/conversions.h"
#include "export/image/escp_encoder.h"
#include "platform/codepage.h"
#include "platform/display_cells.h"
#include "platform/settings.h"

namespace repex {

namespace {

struct PlacedText {
    const TReportItem* Item;
    const TppDrawText* Text;
    int FirstLine;
    int LineCount;
    int Column;
};

bool Wrapped(const TppDrawText& t) {
    return t.IsMemo || t.WordWrap;
}

} // namespace

void TPRNDevice::BeginJob() {
    NoFile = FileName().empty();
    TExportDevice::BeginJob();
    BandByRow = false;
    ChartsAsTexts = ChartValues::Printed; // a chart prints as its data
    options_ = &GlobalExportOptions().DotMatrix;
    ItemsToExport = options_->ItemsToExport;
    loss_ = TCodePageLoss(OemCodePage(), "Set the printer's code page with --oem-codepage "
                                         "(or rpttemp.ini OemCodePage); 65001 writes UTF-8");
    if (NoFile) port_.Open(options_->Port);
    WriteOutput(escp::Reset() + escp::CharSpacing(options_->CharsPerInch) +
                escp::LineSpacing(options_->LinesPerInch));
}

void TPRNDevice::WriteOutput(std::string_view s) {
    if (s.empty()) return;
    std::string bytes = EncodeToCodePage(s, OemCodePage());
    if (NoFile)
        port_.Write(bytes);
    else
        TExportDevice::WriteOutput(bytes);
}

// Every text gets its first line, line count and column. Lines run from 0
// to the lowest line any text reaches; on each line the texts that cover it
// are written from left to right (texts of one column in band order), with
// spaces up to each text's column; a text an earlier one already reached
// follows it after one blank. Columns count display cells.
void TPRNDevice::ProcessBand(TReportBand& band) {
    const TPRNLineSpacing lpi = options_->LinesPerInch;
    const TPRNCharSpacing cpi = options_->CharsPerInch;
    std::vector<PlacedText> texts;
    int maxLine = 0;
    for (const TReportItem* item : band) {
        if (item->ItemType != riText) continue;
        const TppDrawText* t = item->As<TppDrawText>();
        if (!t) continue;
        PlacedText p{item, t, escp::LineNumber(item->Top, lpi),
                     Wrapped(*t) ? static_cast<int>(t->WrappedText.size()) : 1,
                     escp::Column(item->ContentLeft, cpi)};
        maxLine = std::max(maxLine, escp::LineNumber(item->Top + item->Height, lpi));
        // A memo whose lines run below its box is printed whole, not cut.
        maxLine = std::max(maxLine, p.FirstLine + p.LineCount - 1);
        texts.push_back(p);
    }
    // Columns are display cells of the printer's code page: a double-byte
    // character takes two.
    const TDisplayCells cells(OemCodePage());
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PlacedText& a, const PlacedText& b) { return a.Column < b.Column; });

    for (int line = 0; line <= maxLine; ++line) {
        std::string out;
        ColNo = 0;
        bool printed = false; // a piece with characters is on the line
        for (const PlacedText& p : texts) {
            if (line < p.FirstLine || line > p.FirstLine + p.LineCount - 1) continue;
            std::string piece = Wrapped(*p.Text)
                                    ? WithoutWrapMarkers(p.Text->WrappedText[line - p.FirstLine])
                                    : p.Text->Text;
            if (ColNo < p.Column) {
                out.append(static_cast<size_t>(p.Column - ColNo), ' ');
                ColNo = p.Column;
            } else if (printed && !piece.empty()) {
                // A text running into the next one keeps a blank between
                // them: "259,290.24" and "12,964.51" must not read as one
                // number.
                out += ' ';
                ++ColNo;
            }
            loss_.Check(piece);
            TFontStyles style = p.Text->Font.Style;
            out += escp::StyleOn(style);
            out += piece;
            out += escp::StyleOff(style);
            ColNo += cells.Of(piece);
            printed = printed || !piece.empty();
        }
        out += escp::kEndOfLine;
        WriteOutput(out);
    }
}

void TPRNDevice::FinishPage() {
    if (!options_->ContinousPaper) WriteOutput(escp::kEndOfPage);
    TExportDevice::FinishPage();
}

void TPRNDevice::FinishJob() {
    loss_.Report(NoFile ? options_->Port : FileName());
    if (NoFile) port_.Close();
    TExportDevice::FinishJob();
}

void TPRNDevice::CancelJob() noexcept {
    try {
        port_.Close();
    } catch (...) {
        // The job failed already; that error is the one to report.
    }
    TExportDevice::CancelJob();
}

} // namespace repex
