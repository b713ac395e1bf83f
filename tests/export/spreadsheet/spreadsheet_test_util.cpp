/*
 * Supports the spreadsheet tests from input to result. A builder makes report items by hand and
 * owns them together with their draw commands, handing out references for further changes and a
 * band of plain pointers. Prepared pages can be run through an export device into a file, which an
 * outside program then converts to CSV. The converters return the path of that CSV, or an empty
 * string on failure, and the CSV reader turns it into rows of fields that remember whether they
 * were quoted.
 */
#include "spreadsheet_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/print_job.h"
#include "export/framework/export_device.h"
#include "platform/whole_file.h"

namespace repex::test {

// Blanks separate the bytes, so "2C 01" gives two characters. A token that does not start as a hex
// number makes std::stoi throw.
std::string Hex(std::string_view spaced) {
    std::string out;
    std::istringstream in{std::string(spaced)};
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    return out;
}

std::string ToHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    // The bytes are taken as unsigned: a negative char would give a negative index into the
    // digits.
    for (unsigned char b : bytes) {
        if (!s.empty()) s.push_back(' ');
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

// Position and size are set here for both command and item, overwriting what the caller put in the
// command. The returned item stays owned by the builder.
TReportItem& BandBuilder::Add(std::unique_ptr<TppDrawCommand> command, TReportItemType type,
                              int left) {
    command->Left = left;
    command->Width = 10000;
    command->Height = 4000;
    auto item = std::make_unique<TReportItem>();
    item->ItemType = type;
    item->Left = left;
    item->Width = command->Width;
    item->Height = command->Height;
    // Taken before the command is moved into the list below. Moving the unique_ptr leaves the
    // object where it is, so the pointer stays good.
    item->DrawCommand = command.get();
    // Counted before the item is added, so the first one gets index 0.
    item->DrawIndex = static_cast<int>(items_.size());
    commands_.push_back(std::move(command));
    items_.push_back(std::move(item));
    return *items_.back();
}

TppDrawText& BandBuilder::Text(int left, std::string text, TppDataType type) {
    auto command = std::make_unique<TppDrawText>();
    command->Text = std::move(text);
    command->DataType = type;
    // The reference has to be taken before the move empties `command`; it is valid as long as the
    // builder keeps the object.
    auto& made = *command;
    Add(std::move(command), riText, left);
    return made;
}

TppDrawText& BandBuilder::Memo(int left, std::vector<std::string> lines) {
    auto command = std::make_unique<TppDrawText>();
    command->IsMemo = true;
    // Lines "a" and "b" become "a\r\nb". This must come before `lines` is moved away below.
    for (size_t i = 0; i < lines.size(); ++i)
        command->Text += (i ? "\r\n" : "") + lines[i];
    command->WrappedText = std::move(lines);
    command->DataType = TppDataType::dtMemo;
    auto& made = *command;
    Add(std::move(command), riText, left);
    return made;
}

TppDrawText& BandBuilder::CheckBox(int left) {
    auto command = std::make_unique<TppDrawText>();
    command->Text = "\xC2\xA8"; // WingDings 168, a check mark
    command->Font.Name = "WingDings";
    command->DataType = TppDataType::dtBoolean;
    auto& made = *command;
    Add(std::move(command), riCheckBox, left);
    return made;
}

TppDrawRichText& BandBuilder::RichText(int left) {
    auto command = std::make_unique<TppDrawRichText>();
    auto& made = *command;
    Add(std::move(command), riRichText, left);
    return made;
}

void BandBuilder::Other(int left, TReportItemType type) {
    Add(std::make_unique<TppDrawLine>(), type, left);
}

// The band only points to the builder's items, so the builder must outlive it.
TReportBand BandBuilder::Band() const {
    TReportBand band;
    for (const auto& item : items_)
        band.push_back(item.get());
    return band;
}

// The file name is set before the job starts. Pages are handed over in list order; an empty list
// still runs a job, with no page.
void RunPages(TExportDevice& device, const std::string& path,
              std::vector<std::unique_ptr<TppPage>>& pages) {
    device.SetFileName(path);
    RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
        for (auto& page : pages)
            accept(*page);
    });
}

std::vector<std::vector<CsvField>> ReadCsv(const std::string& path) {
    std::string s = ReadWholeFile(path, "the CSV file");
    std::vector<std::vector<CsvField>> rows;
    std::vector<CsvField> row;
    CsvField field;
    // `any` tells whether the current row has begun, so that a final line break does not add an
    // empty row.
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (inQuotes) {
            // A doubled quote inside quotes stands for one: "a""b" reads as a"b. The extra step
            // keeps the second quote from closing the field.
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                field.Value.push_back('"');
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field.Value.push_back(c);
            }
            // Inside quotes, commas and line breaks are text, so they must not reach the separator
            // checks below.
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            field.Quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field = {};
            any = true;
        } else if (c == '\n' || c == '\r') {
            // A CR LF pair is one row end; without the skip, the LF would add a row with one empty
            // field.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field = {};
            any = false;
        } else {
            field.Value.push_back(c);
            any = true;
        }
    }
    // Keeps a last row that has no line break after it.
    if (any) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// Positions outside the data read as an empty, unquoted field, so tests can probe short rows.
CsvField CsvAt(const std::vector<std::vector<CsvField>>& csv, size_t row, size_t column) {
    if (row >= csv.size() || column >= csv[row].size()) return {};
    return csv[row][column];
}

std::string SsconvertCsv(const std::string& file, const std::string& outDir, std::string* log,
                         bool asShown) {
    // The full file name stays in the output name, as in bills.xls.ss.csv, so exports in different
    // formats and the raw and shown results do not overwrite each other.
    std::string out = outDir + "/" + std::filesystem::path(file).filename().string() +
                      (asShown ? ".shown.csv" : ".ss.csv");
    std::string format = asShown ? "preserve" : "raw";
    ToolResult r = RunTool("ssconvert -T Gnumeric_stf:stf_assistant -O 'format=" + format + "' " +
                           ShellQuote(file) + " " + ShellQuote(out));
    *log = r.Output;
    return r.Status == 0 ? out : "";
}

std::string SofficeCsv(const std::string& file, const std::string& outDir, bool asShown) {
    namespace fs = std::filesystem;
    std::string profile = outDir + "/lo-profile";
    std::string out = outDir + (asShown ? "/soffice-shown" : "/soffice");
    // Creates `outDir` as well when it is absent; the log below needs the folder even if the
    // conversion yields nothing.
    fs::create_directories(out);
    // Field separator, text delimiter, UTF-8, first line, no cell formats,
    // language, quote all text cells, detect numbers, raw or as shown.
    std::string filter = std::string("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,") +
                         (asShown ? "true" : "false");
    ToolResult r = RunTool("timeout 120 soffice -env:UserInstallation=file://" + profile +
                           " --headless --convert-to '" + filter + "' --outdir " + ShellQuote(out) +
                           " " + ShellQuote(file));
    std::ofstream(out + "/log") << r.Output;
    // The output name drops the extension: bills.xls becomes bills.csv. Success is judged by this
    // file's presence, not by the exit status.
    std::string csv = out + "/" + fs::path(file).stem().string() + ".csv";
    return fs::exists(csv) ? csv : "";
}

} // namespace repex::test
