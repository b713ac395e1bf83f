// Small shared routines of the writers: text replacement, list lookup,
// numbered file names, clearing a bitmap and the drawing order of a band
// (the unit conversions are platform/units.h).
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "export/framework/report_item.h"
#include "platform/bitmap.h"
#include "platform/units.h" // the unit conversions the writers share

namespace repex {

// Every occurrence of find in source, left to right in the unchanged source,
// replaced; an empty find returns source.
std::string ReplaceAllText(std::string_view source, std::string_view find,
                           std::string_view replace);

// The wrap marker: the pair "$" U+00B6 that stored texts may hold (the
// bytes 0x24 0xB6 of the Windows files), which no writer prints.
inline constexpr std::string_view kWrapMarker = "$\xC2\xB6";
// The text without its wrap markers (each pair of the text as given).
std::string WithoutWrapMarkers(std::string_view text);

// Index of the first string equal to s (byte for byte), or -1.
int IndexOfString(const std::vector<std::string>& list, std::string_view s);

// Name (without directory) + number as at least four digits + extension,
// with the directory first when withPath.
std::string NumberedFileName(const std::string& fileName, int number, bool withPath);

// Fills the whole bitmap white.
void ClearBitmap(Bitmap& bitmap);

// -1, 0 or 1 by DrawIndex; sorting a band with it restores drawing order.
int CompareDrawIndex(const TReportItem& item1, const TReportItem& item2);
// Sorts a band into drawing order.
void SortByDrawIndex(TReportBand& band);

// Path helpers used by the file-name rules.
std::string ExtractFileDir(const std::string& path);  // with trailing '/', or ""
std::string ExtractFileName(const std::string& path); // without directory
std::string ExtractFileExt(const std::string& path);  // from the last '.' of the name, with it
std::string ChangeFileExt(const std::string& path, const std::string& ext);

} // namespace repex
