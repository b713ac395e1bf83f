/*
 * Splits RTF source into tokens with a scanner over one shared cursor: Ch is the character last
 * read and pos_ the offset just past it. The constructor reads the first token and each NextToken
 * call replaces it, so a caller must take what it needs before asking for the next. Font and
 * colour tables are consumed whole into Fonts, FontEntries and Colors when their control word is
 * met, and groups without body text are skipped by counting braces in Depth. A token must leave
 * the character after it unread, since NextToken begins by reading on.
 */
#include "richtext/rtf_parser.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/errors.h"

namespace repex {

namespace {

// ReadChar and PeekChar also yield this past the end, so a zero byte in the source can be told
// from the end only by AtEnd().
constexpr uint8_t kNul = 0;
// Entries past this many in a font or colour table are dropped: no document
// has that many, and each would cost far more memory than its bytes.
constexpr size_t kMaxTableEntries = 65536;

// Destinations that hold no body text: their whole group is dropped.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::array<std::string_view, 20> kSkipped = {
        "info",     "footer",  "footerf",    "footerl", "footerr", "footnote", "ftncn",
        "ftnsep",   "ftnsepc", "header",     "headerf", "headerl", "headerr",  "pict",
        "private1", "rxe",     "stylesheet", "tc",      "txe",     "xe"};
    return std::find(kSkipped.begin(), kSkipped.end(), word) != kSkipped.end();
}

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// The fixed width lets ColorOf cut a colour string at 0, 3 and 6; 7 becomes "007".
std::string ThreeDigits(int v) {
    v = std::clamp(v, 0, 255); // a wider value would break the nine-digit entry
    std::string s(3, '0');
    s[0] = char('0' + v / 100);
    s[1] = char('0' + v / 10 % 10);
    s[2] = char('0' + v % 10);
    return s;
}

} // namespace

// The whole text must be a number: "-360" gives -360, but "12?", a lone "-" and an overflowing
// value such as 99999999999 all give 0.
int RTFParamValue(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first == last) return 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return 0;
    return value;
}

TRTFParser::TRTFParser(std::string_view source, TRTFSyntax syntax, std::string what)
    : source_(source), syntax_(syntax), what_(std::move(what)) {
    // The default member initialisers have run by now, so the cursor and Depth start at 0. A bad
    // "\'" escape at the very start throws from here.
    NextToken();
}

// At the end pos_ stays put and Ch becomes NUL, so repeated calls change nothing more.
void TRTFParser::ReadChar() {
    if (pos_ < source_.size())
        Ch = static_cast<uint8_t>(source_[pos_++]);
    else
        Ch = kNul;
}

uint8_t TRTFParser::PeekChar() const {
    return pos_ < source_.size() ? static_cast<uint8_t>(source_[pos_]) : kNul;
}

// The first four characters end a run of any class; the second switch adds those of the given
// class. Text stops at nothing else and so runs across line ends, which ReadUntil drops.
bool TRTFParser::IsStop(CharClass cls, uint8_t c) {
    switch (c) {
    case kNul:
    case '\\':
    case '{':
    case '}':
        return true;
    default:
        break;
    }
    switch (cls) {
    case CharClass::Word:
        // A digit or hyphen ends the word because the parameter begins there: "fi-360" splits into
        // "fi" and "-360".
        return c == '\n' || c == '\r' || c == ' ' || c == '-' || IsDigit(c) || c == ';';
    case CharClass::Parameter:
        return c == '\n' || c == '\r' || c == ' ' || c == ';';
    case CharClass::Text:
        return false;
    case CharClass::FontName:
        return c == ';';
    }
    return true;
}

// Works by look-ahead: the stopping character stays unread for the caller, and Ch keeps its old
// value when nothing is taken.
std::string TRTFParser::ReadUntil(CharClass cls) {
    std::string s;
    while (!AtEnd() && !IsStop(cls, PeekChar())) {
        ReadChar();
        if (Ch != '\r' && Ch != '\n') s += static_cast<char>(Ch);
    }
    return s;
}

void TRTFParser::SkipSpaces() {
    while (PeekChar() == ' ')
        ReadChar();
}

// Collects the rest of the group the current character stands in, up to and
// including its closing brace. Escaped braces and the bytes of "\bin" do not
// count as group delimiters, or one of them would end the skip early and
// spill the rest of a picture or field into the body.
std::string TRTFParser::SkipGroup() {
    // Depth falls below this value at the brace that closes the group, and is then already right
    // for the caller.
    const int startDepth = Depth;
    std::string s;
    for (;;) {
        if (Ch == '{') ++Depth;
        if (Ch == '}') --Depth;
        s += static_cast<char>(Ch);
        // A group still open at the end of the source ends the skip too.
        if (Depth < startDepth || AtEnd()) break;
        if (Ch == '\\') {
            uint8_t next = PeekChar();
            if (next == '{' || next == '}' || next == '\\') {
                ReadChar();
                s += static_cast<char>(Ch);
                if (AtEnd()) break;
            } else if (source_.substr(pos_, 3) == "bin") {
                // pos_ stands on the "b" here. The bytes are jumped over only if digits follow
                // "bin" directly, so a longer word with this beginning is scanned like other text.
                size_t p = pos_ + 3;
                size_t digits = p;
                while (digits < source_.size() && IsDigit(uint8_t(source_[digits])))
                    ++digits;
                if (digits > p) {
                    long long n = 0;
                    // Stopping once n exceeds the source size keeps a long run of digits from
                    // overflowing; the count is cut to the bytes that remain anyway.
                    for (size_t i = p; i < digits && n <= static_cast<long long>(source_.size());
                         ++i)
                        n = n * 10 + (source_[i] - '0');
                    size_t end = digits;
                    // One blank after the number belongs to the control word, not to the data. In
                    // "\bin3 a}b}" the bytes "a}b" are jumped over and the last brace closes the
                    // group.
                    if (end < source_.size() && source_[end] == ' ') ++end;
                    size_t count = std::min<size_t>(size_t(n), source_.size() - end);
                    s.append(source_.substr(pos_, end - pos_ + count));
                    pos_ = end + count;
                    if (AtEnd()) break;
                }
            }
        }
        ReadChar();
    }
    return s;
}

void TRTFParser::ReadControlWord(std::string& word, std::string& param) {
    bool symbol = false;
    if (syntax_ == TRTFSyntax::Standard) {
        symbol = ReadControlWordStandard(word, param);
    } else {
        word = ReadUntil(CharClass::Word);
        param = ReadUntil(CharClass::Parameter);
    }
    // HasParam tells "\b" from "\b0", as Param is 0 for both. It is also set when the parameter
    // text is not a valid number.
    HasParam = !param.empty();
    Param = RTFParamValue(param);
    // A blank ends a word and belongs to it; a control symbol takes none.
    if (!symbol && PeekChar() == ' ') ReadChar();
}

// Returns true for a control symbol (a backslash and one other character).
bool TRTFParser::ReadControlWordStandard(std::string& word, std::string& param) {
    word.clear();
    param.clear();
    if (!IsLetter(PeekChar())) {
        // A backslash as the last byte of the source gives an empty word.
        if (AtEnd()) return true;
        ReadChar();
        // A backslash before a line end is a paragraph mark.
        if (Ch == '\r' || Ch == '\n')
            word = "par";
        else
            word = static_cast<char>(Ch);
        return true;
    }
    while (IsLetter(PeekChar())) {
        ReadChar();
        word += static_cast<char>(Ch);
    }
    if (PeekChar() == '-' || IsDigit(PeekChar())) {
        ReadChar();
        param += static_cast<char>(Ch);
        while (IsDigit(PeekChar())) {
            ReadChar();
            param += static_cast<char>(Ch);
        }
    }
    return false;
}

// Called with the backslash in Ch. The token is the raw byte, "\'e9" giving 14 * 16 + 9 = 233, and
// hexEscape_ tells the caller that it came from an escape. Past the end ReadChar yields NUL, which
// is no hexadecimal digit, so an escape cut off there throws as well.
void TRTFParser::ReadHexEscape() {
    ReadChar(); // the apostrophe
    ReadChar();
    int high = HexValue(Ch);
    uint8_t first = Ch;
    ReadChar();
    int low = HexValue(Ch);
    if (high < 0 || low < 0) {
        std::string shown;
        for (uint8_t c : {first, Ch})
            if (c >= 0x20 && c < 0x7F) shown += static_cast<char>(c);
        throw InputError(what_, "invalid hexadecimal escape \\'" + shown + " at byte " +
                                    std::to_string(pos_));
    }
    Token.assign(1, static_cast<char>(high * 16 + low));
    hexEscape_ = true;
}

// Runs after ReadControlWord has taken the blank behind the number, so pos_ is on the first data
// byte. A missing or negative count skips nothing, and one too large stops at the end of the
// source.
void TRTFParser::SkipBinary() {
    size_t count = Param > 0 ? size_t(Param) : 0;
    pos_ += std::min(count, source_.size() - pos_);
}

void TRTFParser::NextToken() {
    // Nothing of the previous token may show through. rtNone also keeps the loop going past line
    // ends and stray NUL bytes.
    TokenType = rtNone;
    Token.clear();
    Param = 0;
    HasParam = false;
    hexEscape_ = false;
    const bool afterOpenBrace = lastWasOpen_;
    ReadChar();
    while (TokenType == rtNone) {
        switch (Ch) {
        case kNul:
            if (AtEnd()) {
                TokenType = rtEnd;
            } else {
                ReadChar(); // a stray NUL byte inside the source is dropped
            }
            break;
        case '\n':
        case '\r':
            ReadChar();
            break;
        case '{':
            // Depth changes before the token is handed out: at "{" it already counts the new
            // group, at "}" it no longer counts the old one.
            ++Depth;
            Token = "{";
            TokenType = rtGroup;
            break;
        case '}':
            --Depth;
            Token = "}";
            TokenType = rtGroup;
            break;
        case '\\': {
            uint8_t next = PeekChar();
            if (next == '\\' || next == '{' || next == '}') {
                // The escaped character starts a text token that runs on with what follows: "\{ab"
                // gives "{ab".
                TokenType = rtText;
                Token.assign(1, static_cast<char>(next));
                ReadChar();
                Token += ReadUntil(CharClass::Text);
            } else if (next == '\'') {
                TokenType = rtText;
                ReadHexEscape();
            } else {
                TokenType = rtControlWord;
                std::string param;
                ReadControlWord(Token, param);
                // The table readers take the table's closing brace with them, so the caller gets
                // no "}" token for that group, though Depth is lowered all the same.
                if (Token == "fonttbl" || Token == "colortbl") {
                    // The table's own words must not leave their parameters
                    // on the table's token.
                    const int param0 = Param;
                    const bool hasParam0 = HasParam;
                    if (Token == "fonttbl")
                        ReadFontTable();
                    else
                        ReadColorTable();
                    Param = param0;
                    HasParam = hasParam0;
                } else if (Token == "bin") {
                    SkipBinary();
                } else if (Token == "*" && (syntax_ == TRTFSyntax::Classic || afterOpenBrace)) {
                    // The standard syntax knows "\*" only at the start of a
                    // group; elsewhere it is a word without meaning, not a
                    // reason to drop the rest of the group's text.
                    Token = SkipGroup();
                    // Token holds the skipped text with its closing brace here, where the
                    // destinations below give a bare "}".
                    TokenType = rtGroup;
                } else if (IsSkippedDestination(Token)) {
                    // The closing brace is skipped with the rest of the group, and the "}" token
                    // stands in for it so that the caller's groups stay balanced.
                    SkipGroup();
                    Token = "}";
                    TokenType = rtGroup;
                }
            }
            break;
        }
        default:
            TokenType = rtText;
            Token.assign(1, static_cast<char>(Ch));
            Token += ReadUntil(CharClass::Text);
            break;
        }
    }
    // An escaped brace can give the same Token as text, hence the test of the type.
    lastWasOpen_ = TokenType == rtGroup && Token == "{";
}

// Unlike NextToken, the loop keeps Ch on the character to be handled next, so a branch reads on
// before it leaves. For "{\f0\fcharset0 Arial;}" the words set number and charset to 0, "Arial" is
// stored with both, and ";" clears them for the next entry.
void TRTFParser::ReadFontTable() {
    const int startDepth = Depth;
    int number = -1;
    int charset = -1;
    bool named = false;
    // An entry ends at its ";" or its closing brace; one whose name was all
    // escapes still records its number and character set for the model.
    auto endEntry = [&] {
        // A named entry was stored when its name was read, so only a nameless one with a number is
        // added here.
        if (number >= 0 && !named && FontEntries.size() < kMaxTableEntries)
            FontEntries.push_back({number, charset, std::string()});
        number = -1;
        charset = -1;
        named = false;
    };
    ReadChar();
    while (Depth >= startDepth) {
        if (Ch == kNul && AtEnd()) {
            // The source ended inside the table, so the caller gets the end instead of a control
            // word.
            TokenType = rtEnd;
            break;
        }
        switch (Ch) {
        case kNul:
        case '\n':
        case '\r':
            ReadChar();
            break;
        case ';':
            endEntry();
            ReadChar();
            break;
        case '\\': {
            std::string word, param;
            if (syntax_ == TRTFSyntax::Standard && PeekChar() == '\'') {
                // An escaped byte of a name: not kept (the face is looked up
                // by its character set's fallback then).
                ReadChar();
                ReadChar();
                ReadChar();
                ReadChar();
                break;
            }
            ReadControlWord(word, param);
            SkipSpaces();
            ReadChar();
            if (word == "*") {
                // SkipGroup stops on the closing brace with Depth already lowered; one more read
                // moves on to the character after it.
                SkipGroup();
                ReadChar();
            } else if (word == "f") {
                // A new \f closes an entry that ended with neither ";" nor a brace.
                if (number >= 0) endEntry();
                number = Param;
            } else if (word == "fcharset") {
                charset = Param;
            }
            break;
        }
        case '{':
            ++Depth;
            ReadChar();
            break;
        case '}':
            --Depth;
            endEntry();
            // The table's own closing brace stays in Ch. Reading on would lose the character after
            // it, as NextToken reads first.
            if (Depth >= startDepth) ReadChar();
            break;
        default: {
            std::string name(1, static_cast<char>(Ch));
            name += ReadUntil(CharClass::FontName);
            if (Fonts.size() < kMaxTableEntries) {
                Fonts.push_back(name);
                // An entry without a \f number takes its position in Fonts as its number.
                FontEntries.push_back({number < 0 ? int(Fonts.size()) - 1 : number, charset, name});
            }
            named = true;
            ReadChar();
            break;
        }
        }
    }
    Token = "fonttbl";
}

// Each ";" closes an entry with the components gathered since the last one. "{\colortbl
// ;\red255\green0\blue0;}" gives "000000000" and then "255000000": the empty first entry is kept
// as black, so that later colours keep their numbers.
void TRTFParser::ReadColorTable() {
    const int startDepth = Depth;
    int r = 0, g = 0, b = 0;
    SkipSpaces();
    ReadChar();
    while (Depth >= startDepth) {
        if (Ch == kNul && AtEnd()) {
            TokenType = rtEnd;
            break;
        }
        switch (Ch) {
        case ';':
            if (Colors.size() < kMaxTableEntries)
                Colors.push_back(ThreeDigits(r) + ThreeDigits(g) + ThreeDigits(b));
            ReadChar();
            // A component that the next entry leaves out counts as 0, not as the value of this
            // entry.
            r = g = b = 0;
            break;
        case '\\': {
            std::string word, param;
            ReadControlWord(word, param);
            SkipSpaces();
            ReadChar();
            if (word == "red")
                r = Param;
            else if (word == "green")
                g = Param;
            else if (word == "blue")
                b = Param;
            break;
        }
        case '{':
            ++Depth;
            ReadChar();
            break;
        case '}':
            --Depth;
            if (Depth >= startDepth) ReadChar();
            break;
        default:
            ReadChar();
            break;
        }
    }
    Token = "colortbl";
}

// n is a position in Fonts, not a \f number: if the table lists \f0 and \f5, the second name is at
// 1.
const std::string& TRTFParser::FontNameOf(int n) const {
    if (n < 0 || size_t(n) >= Fonts.size())
        throw InputError(what_, "font " + std::to_string(n) + " is not in the font table");
    return Fonts[size_t(n)];
}

TColor TRTFParser::ColorOf(int n) const {
    if (n < 0 || size_t(n) >= Colors.size())
        throw InputError(what_, "colour " + std::to_string(n) + " is not in the colour table");
    const std::string& digits = Colors[size_t(n)];
    auto part = [&](size_t at) { return RTFParamValue(std::string_view(digits).substr(at, 3)); };
    // Each field is read as decimal and red goes into the low byte: "018052086" gives 18 + 256 *
    // 52 + 65536 * 86 = 0x563412.
    return TColor(part(0)) + 256 * TColor(part(3)) + 65536 * TColor(part(6));
}

// The original goes onto the stack and the caller works on the copy, so changes made inside a
// group do not touch what PopState brings back. The state must not be null, as it is dereferenced
// first.
std::unique_ptr<TRTFState> TRTFParser::PushState(std::unique_ptr<TRTFState> state) {
    auto copy = std::make_unique<TRTFState>(*state);
    stateStack_.push_back(std::move(state));
    return copy;
}

std::unique_ptr<TRTFState> TRTFParser::PopState() {
    if (stateStack_.empty()) return nullptr;
    auto top = std::move(stateStack_.back());
    stateStack_.pop_back();
    return top;
}

} // namespace repex
