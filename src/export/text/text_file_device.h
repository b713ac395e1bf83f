// The plain-text page rendering, registered as "ReportTextFile": each page
// becomes LinesPerPage lines of a fixed character grid, every text draw
// command written into the cells under its position. Everything but text is
// left out. The file holds text in the ANSI code page.
#pragma once

#include <string>
#include <vector>

#include "device/file_device.h"
#include "export/framework/code_page_loss.h"
#include "export/text/text_grid.h"
#include "platform/font.h"

namespace repex {

class TppReportTextFileDevice : public TppFileDevice {
public:
    std::string DeviceTypeName() const override { return "ReportTextFile"; }
    std::string FileExtension() const { return "txt"; }
    std::string FileFilter() const { return "Text files|*.TXT|All files|*.*"; }
    std::string FileDescription(int) const { return "Report Emulation Text File"; }

    void BeginJob() override;
    void AcceptPage(TppPage& page) override;
    void FinishJob() override; // warns of characters the code page lacked

    // Settings, kept from page to page.
    bool GridFromFont = true; // cells from a Courier New "0"; else the two counts below
    bool AutoFontSize = true; // grid font size from the page's first text; else GridFontSize
    int CharsPerLine = 80;    // recomputed for each page when GridFromFont
    int LinesPerPage = 66;
    int GridFontSize = 12; // points

    // The grid of the last page written.
    int CellWidth = 0; // micrometres
    int CellHeight = 0;

    // The page's texts, wrapped texts split into one per line, sorted.
    static std::vector<TGridText> BuildTextList(const TppPage& page);
    // Cells (and, with GridFromFont, the counts) for a page whose sorted
    // texts start with firstFont.
    void CalcCharacterGrid(const TppPage& page, const TFont& firstFont);

private:
    void WritePage(const TppPage& page);

    TCodePageLoss loss_;
};

} // namespace repex
