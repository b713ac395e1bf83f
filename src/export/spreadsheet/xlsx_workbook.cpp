/*
 * Builds a one-sheet .xlsx package in a scratch folder through libxlsxwriter, then copies the
 * finished bytes to a sink. The constructor makes folder, workbook and sheet in that order;
 * callers fill the sheet, taking formats from a cache keyed by a style's fields. CloseInto writes
 * the package and streams it, after which the sheet, formats and charts must not be used. Release
 * undoes what was made, for the destructor and for a constructor that fails halfway.
 */
#include "export/spreadsheet/xlsx_workbook.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/errors.h"
#include "platform/job_clock.h"

namespace repex {

namespace {

uint8_t AlignmentOf(TTextAlignment a) {
    switch (a) {
    case TTextAlignment::taLeftJustified:
        return LXW_ALIGN_LEFT;
    case TTextAlignment::taRightJustified:
        return LXW_ALIGN_RIGHT;
    case TTextAlignment::taCentered:
        return LXW_ALIGN_CENTER;
    case TTextAlignment::taFullJustified:
        return LXW_ALIGN_JUSTIFY;
    }
    return LXW_ALIGN_NONE;
}

[[noreturn]] void Fail(const std::string& outputName, const std::string& why) {
    throw PrintError("File Error: " + outputName + ": " + why);
}

} // namespace

// Holds every field that Format reads; a field left out would give two different looks the first
// one's format. The NULs keep font name and number format from running together. Bold black text
// of 10 points puts "10.0000|1000|000000|" after them, so sizes equal to four decimals share a
// format.
std::string TXlsxStyle::Key() const {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.4f|%d%d%d%d|%06X|%d|%d%06X|%d|%u", FontSize, Bold,
                  Italic, Underline, StrikeOut, FontColor, int(Alignment), Filled, FillColor, Wrap,
                  Borders);
    return FontName + '\0' + NumberFormat + '\0' + numbers;
}

TXlsxWorkbook::TXlsxWorkbook(const std::string& outputName, const std::string& sheetName)
    : outputName_(outputName), sheetName_(sheetName) {
    std::string pattern = TemporaryFolder() + "/repex-xlsx-XXXXXX";
    int error = 0;
    // Made and registered at once: a signal arriving in between would leave
    // the folder behind.
    folderEntry_.emplace(RegisteredTemporaryFile::MakeFolder{}, pattern, error);
    if (!folderEntry_->Registered()) {
        folderEntry_.reset();
        Fail(outputName_, "no scratch folder can be made in " + TemporaryFolderInMessage() + " (" +
                              SystemReason(error) + ")");
    }
    folder_ = pattern;
    // A constructor that throws runs no destructor: what was made goes here.
    try {
        package_ = folder_ + "/book.xlsx";
        // Registered before the library can create the file, so no moment is left uncovered.
        packageEntry_.emplace(package_);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The library's own temporary files land in the scratch folder too and go when it is
        // removed.
        options.tmpdir = folder_.data();
        options.use_zip64 = LXW_TRUE; // a report past 4 GB of XML stays one readable file
        book_ = workbook_new_opt(package_.c_str(), &options);
        if (!book_) Fail(outputName_, "the workbook cannot be made");
        // Reproducible exports: the document's creation time is the job's.
        lxw_doc_properties properties{};
        char author[] = "repex";
        properties.author = author;
        // Without a usable SOURCE_DATE_EPOCH, created stays 0 and libxlsxwriter puts in the
        // current time.
        if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
            if (auto seconds = ParseSourceDateEpoch(epoch)) properties.created = *seconds;
        workbook_set_properties(book_, &properties);
        // npos comes back for an empty name as well as for one of spaces only.
        const bool blank = sheetName.find_first_not_of(' ') == std::string::npos;
        if (blank || workbook_validate_sheet_name(book_, sheetName.c_str()) != LXW_NO_ERROR)
            Fail(outputName_, "\"" + sheetName +
                                  "\" cannot name a worksheet (at most 31 characters, none of "
                                  "[ ] : * ? / \\, not blank, not beginning or ending with ')");
        sheet_ = workbook_add_worksheet(book_, sheetName.c_str());
        if (!sheet_) Fail(outputName_, "the worksheet cannot be made");
    } catch (...) {
        Release();
        throw;
    }
}

// Closing comes before the removal because it still writes into the folder. The registrations are
// dropped last, so a signal during the removal still finds them. The cleared members make a second
// call harmless.
void TXlsxWorkbook::Release() {
    // An unfinished workbook is closed to free it; its package is dropped
    // with the folder.
    if (book_) workbook_close(book_);
    book_ = nullptr;
    sheet_ = nullptr;
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    folder_.clear();
    packageEntry_.reset();
    folderEntry_.reset();
}

lxw_chart* TXlsxWorkbook::AddChart(uint8_t type) {
    lxw_chart* chart = workbook_add_chart(book_, type);
    if (!chart) Fail(outputName_, "a chart cannot be made");
    return chart;
}

TXlsxWorkbook::~TXlsxWorkbook() {
    Release();
}

lxw_format* TXlsxWorkbook::Format(const TXlsxStyle& s) {
    // One lookup both finds a known style and reserves the slot for a new one, filled at the end.
    auto [it, added] = formats_.try_emplace(s.Key(), nullptr);
    if (!added) return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (!s.FontName.empty()) format_set_font_name(f, s.FontName.c_str());
    format_set_font_size(f, s.FontSize);
    if (s.Bold) format_set_bold(f);
    if (s.Italic) format_set_italic(f);
    if (s.Underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (s.StrikeOut) format_set_font_strikeout(f);
    if (s.FontColor != 0) format_set_font_color(f, s.FontColor);
    format_set_align(f, AlignmentOf(s.Alignment));
    // Horizontal and vertical alignment are kept apart by the library, so this call leaves the one
    // above in force.
    format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    if (!s.NumberFormat.empty()) format_set_num_format(f, s.NumberFormat.c_str());
    if (s.Filled) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, s.FillColor);
    }
    if (s.Wrap) format_set_text_wrap(f);
    // Borders is a sum of bits: 5 is 1 + 4, a line at the top and the left.
    if (s.Borders & 1) format_set_top(f, LXW_BORDER_THIN);
    if (s.Borders & 2) format_set_bottom(f, LXW_BORDER_THIN);
    if (s.Borders & 4) format_set_left(f, LXW_BORDER_THIN);
    if (s.Borders & 8) format_set_right(f, LXW_BORDER_THIN);
    it->second = f;
    return f;
}

void TXlsxWorkbook::Check(lxw_error error, const char* what) const {
    if (error != LXW_NO_ERROR) Fail(outputName_, std::string(what) + ": " + lxw_strerror(error));
}

void TXlsxWorkbook::CloseInto(ByteSink& out) {
    lxw_error error = workbook_close(book_);
    // workbook_close frees the workbook even when it fails, so the pointer is cleared before Check
    // can throw; otherwise Release would close it twice.
    book_ = nullptr;
    sheet_ = nullptr;
    Check(error, "the workbook cannot be written");
    std::ifstream in(package_, std::ios::binary);
    if (!in) Fail(outputName_, "the written workbook cannot be read back");
    std::vector<char> chunk(1 << 16);
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        // The last read is usually short and sets eof, yet its bytes count: 100000 bytes arrive as
        // 65536 and then 34464.
        if (in.gcount() > 0) out.Write({chunk.data(), size_t(in.gcount())});
    }
    if (in.bad()) Fail(outputName_, "the written workbook cannot be read back");
}

} // namespace repex
