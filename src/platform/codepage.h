// Report text is Unicode, held as UTF-8 everywhere inside repex. Formats that
// store 8-bit text (RTF, worksheets, printer and text files, PDF simple fonts)
// encode at their own boundary through these routines, so every character the
// target code page holds comes out as the byte Windows programs read for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace repex {

// Encodes UTF-8 text into the given Windows code page (1252, 1250, 950, 936,
// 932, 949, 850 ...). Characters the code page cannot hold become `replacement`
// (a single byte, '?' by default). Double-byte code pages give their lead and
// trail bytes.
std::string EncodeToCodePage(std::string_view utf8, int codePage, char replacement = '?');

// True when every character of the text has a code in the code page.
bool CanEncode(std::string_view utf8, int codePage);

// Decodes bytes in the given code page to UTF-8. Bytes without a character
// become U+FFFD.
std::string DecodeFromCodePage(std::string_view bytes, int codePage);

// Shorthands for the process-wide ANSI code page (Settings().AnsiCodePage).
std::string ToAnsi(std::string_view utf8);
std::string FromAnsi(std::string_view bytes);

// The OEM (DOS) code page Windows pairs with an ANSI one: 1250 852, 1251 866,
// 1252 850, 1253 737, 1254 857, 1255 862, 1256 720, 1257 775; 874, 932, 936,
// 949, 950, 1258 and 65001 are their own; any other gives 850.
int PairedOemCodePage(int ansiCodePage);
// The process-wide OEM code page: Settings().OemCodePage when set, else the
// one paired with Settings().AnsiCodePage.
int OemCodePage();

// True when the system's converters hold the code page (iconv names it).
bool IsSupportedCodePage(int codePage);

// True for the double-byte code pages (932, 936, 949, 950, 1361).
bool IsDoubleByteCodePage(int codePage);

// Windows character-set numbers (ANSI_CHARSET 0, DEFAULT_CHARSET 1,
// SYMBOL_CHARSET 2, CHINESEBIG5_CHARSET 136 ...) and their code pages.
// DEFAULT_CHARSET and unknown sets give the ANSI code page.
int CharsetToCodePage(int charset);
// The character set of a code page; 0 (ANSI) for 1252 and unknown pages.
int CodePageToCharset(int codePage);

// UTF-8 helpers.
std::u32string Utf8ToUtf32(std::string_view utf8); // malformed bytes become U+FFFD
std::string Utf32ToUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);
// Number of characters (code points) in a UTF-8 text.
size_t Utf8Length(std::string_view utf8);

} // namespace repex
