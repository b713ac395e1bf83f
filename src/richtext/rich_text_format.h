// Character and paragraph formatting of the rich-text model: what a run of
// text and a paragraph carry once the RTF has been read. Measures are kept in
// the RTF's own units (twips, half points) so that writing back loses nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"

namespace repex {

struct RichCharFormat {
    std::string FontName = "Times New Roman";
    int Charset = 0;         // Windows character set of the font
    int SizeHalfPoints = 24; // \fs
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clBlack; // resolved RGB; automatic colour is black
    bool HasHighlight = false;
    TColor Highlight = clWhite;

    bool operator==(const RichCharFormat&) const = default;
};

enum class RichAlignment : uint8_t { Left, Right, Center, Justify };
enum class RichTabKind : uint8_t { Left, Right, Center, Decimal };

struct RichTabStop {
    int Position = 0; // twips from the left indent's origin (the left margin)
    RichTabKind Kind = RichTabKind::Left;
    bool operator==(const RichTabStop&) const = default;
};

struct RichParaFormat {
    RichAlignment Alignment = RichAlignment::Left;
    int LeftIndent = 0; // twips
    int RightIndent = 0;
    int FirstIndent = 0; // of the first line, relative to LeftIndent
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    // \sl: 0 single spacing; positive "at least", negative "exactly" that
    // many twips; with LineMultiple the value is a multiple of 240 = single.
    int LineSpacing = 0;
    bool LineMultiple = false;
    std::vector<RichTabStop> Tabs;

    bool operator==(const RichParaFormat&) const = default;
};

// A run of text in one format. Text is UTF-8; a tab is '\t' and a line break
// inside the paragraph is '\v', one character position each.
struct RichRun {
    std::string Text;
    RichCharFormat Format;
    int Length = 0; // characters (code points) in Text
};

struct RichParagraph {
    RichParaFormat Format;
    std::vector<RichRun> Runs;
    // The paragraph mark (one character position). Only the last paragraph
    // of a document may lack it.
    bool HasEnd = true;

    int Length() const; // characters, without the paragraph mark
};

} // namespace repex
