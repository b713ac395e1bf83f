// Helpers of the spreadsheet tests: byte strings written as hex, hand-made
// bands fed straight to a writer, whole jobs run into a temporary directory,
// and the real readers (ssconvert, soffice) that open the files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/page.h"
#include "export/framework/export_device.h"
#include "export/framework/report_item.h"
#include "platform/settings.h"
#include "support/external_tool.h"

namespace repex::test {

// "0F 00 09" -> the three bytes.
std::string Hex(std::string_view spaced);
// The bytes as "0F 00 09 ...", for readable failure messages.
std::string ToHex(std::string_view bytes);

// Items of one band made by hand, for feeding ProcessBand directly. Owns
// the draw commands and the items.
class BandBuilder {
public:
    TppDrawText& Text(int left, std::string text, TppDataType type = TppDataType::dtString);
    TppDrawText& Memo(int left, std::vector<std::string> lines);
    TppDrawText& CheckBox(int left);
    TppDrawRichText& RichText(int left);
    // An item of another kind (line, image ...), which takes no cell.
    void Other(int left, TReportItemType type);
    TReportBand Band() const;

private:
    TReportItem& Add(std::unique_ptr<TppDrawCommand> command, TReportItemType type, int left);
    std::vector<std::unique_ptr<TppDrawCommand>> commands_;
    std::vector<std::unique_ptr<TReportItem>> items_;
};

// Restores the process settings a test changed.
class SettingsGuard {
public:
    SettingsGuard() : saved_(Settings()) {}
    ~SettingsGuard() { Settings() = saved_; }

private:
    PlatformSettings saved_;
};

// Runs a whole job of the given pages through the device into `path`.
void RunPages(TExportDevice& device, const std::string& path,
              std::vector<std::unique_ptr<TppPage>>& pages);

// A CSV file as rows of fields (RFC 4180 quoting); `quoted` tells per
// field whether it stood in quotes.
struct CsvField {
    std::string Value;
    bool Quoted = false;
};
std::vector<std::vector<CsvField>> ReadCsv(const std::string& path);
// The field at (row, column), or an empty one.
CsvField CsvAt(const std::vector<std::vector<CsvField>>& csv, size_t row, size_t column);

// ssconvert's CSV of a file, with unformatted (raw) values: the CSV path,
// or "" when ssconvert failed; what it printed goes to *log.
// With asShown the values come formatted as the cells show them.
std::string SsconvertCsv(const std::string& file, const std::string& outDir, std::string* log,
                         bool asShown = false);
// LibreOffice Calc's CSV of a file: text cells quoted, numbers unquoted
// raw values; the CSV path, or "" when soffice produced nothing.
std::string SofficeCsv(const std::string& file, const std::string& outDir, bool asShown = false);

} // namespace repex::test
