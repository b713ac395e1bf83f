// The BIFF records of the Excel worksheet, one function each, as bytes: a
// 2-byte identifier, a 2-byte body length, the body. Texts arrive already
// encoded in the ANSI code page and at most 255 bytes long.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

// Horizontal alignment codes of a cell XF.
enum class TBiffAlignment : uint8_t { General = 0, Left = 1, Centre = 2, Right = 3 };

std::string BiffBofRecord();
// Names the code page the labels are encoded in.
std::string BiffCodePageRecord(int codePage);
// A BIFF4 FORMAT record: an unused word (0), the text with a length byte.
std::string BiffFormatRecord(std::string_view formatText);
// entries: R, G, B, 0 per colour, in palette order.
std::string BiffPaletteRecord(std::string_view entries);
// A FONT record body: height in twips, style bits, colour index, name.
std::string BiffFontBody(int heightTwips, uint8_t styleBits, int colorIndex, std::string_view name);
std::string BiffFontRecord(std::string_view body);
// The twenty fixed style XFs (indices 0 to 19) that every workbook opens with.
std::string BiffFixedXFRecords();
// The 12-byte body of a cell XF.
std::string BiffCellXFBody(uint8_t fontIndex, uint8_t formatIndex, TBiffAlignment alignment);
std::string BiffXFRecord(std::string_view body);
// The six built-in styles.
std::string BiffStyleRecords();
std::string BiffRowRecord(int row, int heightTwips);

// Cell records are appended to the workbook's cell buffer; they are the bulk
// of a file, so they avoid temporary strings.
void AppendBiffNumber(std::string& out, int row, int column, int xfIndex, double value);
void AppendBiffLabel(std::string& out, int row, int column, int xfIndex, std::string_view text);
std::string BiffNumberRecord(int row, int column, int xfIndex, double value);
std::string BiffLabelRecord(int row, int column, int xfIndex, std::string_view text);

std::string BiffEofRecord();

} // namespace repex
