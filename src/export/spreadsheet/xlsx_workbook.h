// One Office Open XML workbook with one worksheet, written by libxlsxwriter
// in its constant-memory mode: each row goes to a temporary file as soon as
// a later row begins, so memory stays flat however many pages the report
// has, and rows must come in order. libxlsxwriter writes to a file name, so
// the package is made in a scratch folder of its own and then streamed into
// the writer's byte sink; the folder goes with the object.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <xlsxwriter.h>

#include "device/byte_sink.h"
#include "device/draw_command.h"
#include "device/temporary_files.h"
#include "platform/color.h"

namespace repex {

// Rows and columns a worksheet of this format addresses.
constexpr int kXlsxMaxRows = LXW_ROW_MAX;
constexpr int kXlsxMaxColumns = LXW_COL_MAX;

// How one cell looks: a font, its colour, alignment, number format, a fill
// and the edges with a line. Cells that look alike share one format.
struct TXlsxStyle {
    std::string FontName;
    double FontSize = 10; // points
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    uint32_t FontColor = 0; // 0xRRGGBB
    TTextAlignment Alignment = TTextAlignment::taLeftJustified;
    std::string NumberFormat; // empty: General
    bool Filled = false;
    uint32_t FillColor = 0xFFFFFF;
    bool Wrap = false;
    // Edges with a thin line: 1 top, 2 bottom, 4 left, 8 right.
    unsigned Borders = 0;

    std::string Key() const;
};

class TXlsxWorkbook {
public:
    // outputName names the file in error messages. Throws PrintError when
    // the scratch folder or the workbook cannot be made, or the sheet name
    // is one a worksheet cannot have.
    TXlsxWorkbook(const std::string& outputName, const std::string& sheetName);
    ~TXlsxWorkbook();
    TXlsxWorkbook(const TXlsxWorkbook&) = delete;
    TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

    // Owned by the workbook; valid until Close.
    lxw_worksheet* Sheet() const { return sheet_; }
    // The format of a style, made once per workbook.
    lxw_format* Format(const TXlsxStyle& style);
    // A chart owned by the workbook, for the worksheet to show; throws
    // PrintError when it cannot be made.
    lxw_chart* AddChart(uint8_t type);
    const std::string& SheetName() const { return sheetName_; }
    // Throws PrintError naming the file when libxlsxwriter refused a call.
    void Check(lxw_error error, const char* what) const;

    // Writes the package and streams its bytes into `out`. Throws PrintError
    // when the package cannot be written or read back.
    void CloseInto(ByteSink& out);

private:
    void Release();

    std::string outputName_;
    std::string sheetName_;
    std::string folder_;  // the scratch folder, removed by the destructor
    std::string package_; // the package's path inside it
    // Both removed by the command's signal handler too, should a signal
    // stop the job.
    std::optional<RegisteredTemporaryFile> folderEntry_, packageEntry_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::map<std::string, lxw_format*> formats_;
};

} // namespace repex
