// The RTF reader: reads the RTF of a rich text as a sequence of tokens
// (control words with their parameters, runs of text, group delimiters),
// takes in the font and colour tables on the way and drops whole destinations
// that hold no body text. The RTF and HTML writers copy rich text by its
// tokens, so the token sequence is a fixed contract; the rich-text model
// reads with the standard RTF control-word syntax on top of the same scanner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"

namespace repex {

enum TRTFTokenType : uint8_t {
    rtEnd = 0, // the source is exhausted
    rtControlWord = 1,
    rtNone = 2, // internal: no token recognised yet; never returned
    rtText = 3,
    rtGroup = 4, // a group delimiter, or a skipped group
};

// Character formatting the HTML conversion tracks through groups. The reader
// only stores and copies states.
class TRTFState {
public:
    bool Bold = false;
    bool Underline = false;
    bool Italic = false;
    bool FontOpen = false; // a font element was opened in this group
    int FontSize = 0;      // points
    TColor Color = clBlack;
    std::string FontName;
};

// How control words are scanned.
enum class TRTFSyntax : uint8_t {
    // The writers' contract: a word runs to a digit, hyphen, blank or
    // delimiter, its parameter to a blank or delimiter ("\u8364?" has the
    // parameter 0, a control symbol such as "\~" takes the letters after it).
    Classic,
    // The RTF specification's rule: a word is letters only, its parameter an
    // optional hyphen and digits, a control symbol is one character.
    Standard,
};

// An entry of the font table as the table gave it.
struct TRTFFontEntry {
    int Number = 0;   // the \f number
    int Charset = -1; // \fcharset, -1 when the entry has none
    std::string Name;
};

class TRTFParser {
public:
    // Reads the first token, so that a token is ready on return. The source
    // must outlive the reader. `what` names the source in error messages.
    explicit TRTFParser(std::string_view source, TRTFSyntax syntax = TRTFSyntax::Classic,
                        std::string what = "rich text");
    TRTFParser(const TRTFParser&) = delete;
    TRTFParser& operator=(const TRTFParser&) = delete;

    // Reads the next token into TokenType, Token, Param and HasParam.
    // Throws InputError for "\'" without two hexadecimal digits.
    void NextToken();

    // Entry n (from 0) of Fonts / Colors; InputError when n is outside.
    const std::string& FontNameOf(int n) const;
    TColor ColorOf(int n) const;
    // Whether the tables hold entry n: a writer falls back to the default
    // font or colour for a number they lack, as the rich-text reader does.
    bool HasFont(int n) const { return n >= 0 && size_t(n) < Fonts.size(); }
    bool HasColor(int n) const { return n >= 0 && size_t(n) < Colors.size(); }

    // Puts `state` on the stack (the reader owns it from now on) and returns
    // a new state with the same values, owned by the caller.
    std::unique_ptr<TRTFState> PushState(std::unique_ptr<TRTFState> state);
    // The state on top of the stack, or null when the stack is empty.
    std::unique_ptr<TRTFState> PopState();

    int Depth = 0;
    uint8_t Ch = 0;
    TRTFTokenType TokenType = rtNone;
    std::string Token;
    int Param = 0;
    bool HasParam = false;
    std::vector<std::string> Fonts;  // names, in table order
    std::vector<std::string> Colors; // "RRRGGGBBB", in table order

    // What the tables held beyond the names and colours, for the model:
    // font numbers and character sets (an entry whose name was all escapes
    // is kept with an empty name).
    std::vector<TRTFFontEntry> FontEntries;
    // Byte offset just past the current token.
    size_t Position() const { return pos_; }
    // True when the last rtText token came from a "\'hh" escape.
    bool HexEscape() const { return hexEscape_; }

private:
    enum class CharClass : uint8_t { Word, Parameter, Text, FontName };

    void ReadChar();
    uint8_t PeekChar() const;
    bool AtEnd() const { return pos_ >= source_.size(); }
    std::string ReadUntil(CharClass cls);
    void SkipSpaces();
    std::string SkipGroup();
    void ReadControlWord(std::string& word, std::string& param);
    bool ReadControlWordStandard(std::string& word, std::string& param);
    void ReadHexEscape();
    void ReadFontTable();
    void ReadColorTable();
    void SkipBinary();
    static bool IsStop(CharClass cls, uint8_t c);

    std::string_view source_;
    size_t pos_ = 0;
    TRTFSyntax syntax_;
    std::string what_;
    bool hexEscape_ = false;
    bool lastWasOpen_ = false; // the last token was "{"
    std::vector<std::unique_ptr<TRTFState>> stateStack_;
};

// Parses a control word's parameter text: its integer value, or 0 when it
// is not a valid 32-bit integer.
int RTFParamValue(std::string_view text);

} // namespace repex
