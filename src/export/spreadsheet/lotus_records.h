// The records of the Lotus 1-2-3 release 2 (WK1) and Quattro Pro for DOS
// (WQ1) worksheet formats: a 2-byte opcode, a 2-byte body length, the body;
// cell records name the column before the row. Label texts arrive encoded in
// the ANSI code page and at most 255 bytes long.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

constexpr int kWK1Version = 0x0406;
constexpr int kWQ1Version = 0x5120;

// Format bytes of a NUMBER record: protected, fixed, with 0 or 2 decimals.
constexpr uint8_t kLotusFixed0 = 0x80;
constexpr uint8_t kLotusFixed2 = 0x82;

std::string LotusBofRecord(int version);
// The active range: its first and last column and row (column first). An
// empty worksheet has the range of cell A1 alone.
std::string LotusRangeRecord(int firstColumn, int firstRow, int lastColumn, int lastRow);
void AppendLotusNumber(std::string& out, uint8_t format, int column, int row, double value);
// WK1: the apostrophe prefix, the text and a terminating zero.
void AppendWK1Label(std::string& out, int column, int row, std::string_view text);
// WQ1: the apostrophe prefix, a length byte and the text, no terminator.
void AppendWQ1Label(std::string& out, int column, int row, std::string_view text);
std::string LotusEofRecord();

} // namespace repex
