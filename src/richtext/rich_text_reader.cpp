/*
 * Turns an RTF byte stream into a RichTextDocument, or takes it as plain text when it does not
 * begin as RTF. Build pulls tokens from the parser: text bytes gather in pending_, and a control
 * word or brace first flushes them, decoded by the font still in force, before it changes cur_.
 * Braces save and restore cur_ through stack_, while the font table, default font and code page
 * belong to the whole document. Names in the font table are decoded as the table is taken, so the
 * words that set the code page and default font are expected before it.
 */
#include "richtext/rich_text_reader.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/settings.h"
#include "richtext/rtf_parser.h"

namespace repex {

namespace {

// Destinations the reader passes on that still hold no visible text: field
// instructions, embedded object data, list and revision tables and the like.
bool IsHiddenDestination(std::string_view word) {
    // The size is spelled out, so a new word needs a larger number too: surplus entries do not
    // compile, and a size left too large adds empty words to the list.
    static constexpr std::array<std::string_view, 32> kHidden = {"fldinst",    "objdata",
                                                                 "objclass",   "datafield",
                                                                 "themedata",  "colorschememapping",
                                                                 "datastore",  "latentstyles",
                                                                 "listtable",  "listoverridetable",
                                                                 "rsidtbl",    "generator",
                                                                 "xmlnstbl",   "revtbl",
                                                                 "filetbl",    "pgdsctbl",
                                                                 "mmathPr",    "bkmkstart",
                                                                 "bkmkend",    "template",
                                                                 "docvar",     "userprops",
                                                                 "atnid",      "atnauthor",
                                                                 "annotation", "atrfstart",
                                                                 "atrfend",    "pn",
                                                                 "pntxtb",     "pntxta",
                                                                 "fonttbl",    "nesttableprops"};
    return std::find(kHidden.begin(), kHidden.end(), word) != kHidden.end();
}

// Control words that stand for one character.
const char* SpecialCharacter(std::string_view word) {
    // Cells become tabs and TextWord ends a paragraph at "\row", so a table row reads as one line
    // of tab-separated text. "\line" becomes "\v", which the writer turns back into "\line".
    static const std::unordered_map<std::string_view, const char*> kChars = {
        {"tab", "\t"},           {"cell", "\t"},          {"nestcell", "\t"},
        {"line", "\v"},          {"emdash", "\u2014"},    {"endash", "\u2013"},
        {"bullet", "\u2022"},    {"lquote", "\u2018"},    {"rquote", "\u2019"},
        {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"~", "\u00A0"},
        {"_", "\u2011"},         {"emspace", "\u2003"},   {"enspace", "\u2002"},
        {"qmspace", "\u2005"},   {"zwj", "\u200D"},       {"zwnj", "\u200C"},
        {"ltrmark", "\u200E"},   {"rtlmark", "\u200F"},
    };
    auto it = kChars.find(word);
    return it == kChars.end() ? nullptr : it->second;
}

// What an opening brace saves and its closing brace restores. State that must outlive a group,
// such as the fonts, belongs in RichTextBuilder instead.
struct GroupState {
    RichCharFormat Char;
    RichParaFormat Para;
    int UnicodeSkip = 1; // \uc: fallback characters after each \u
    bool Hidden = false; // inside a destination without visible text
};

// Serves for one stream and one call of Build, which moves the finished document out of the
// builder.
class RichTextBuilder {
public:
    RichTextBuilder(std::string_view rtf, const std::string& what)
        : parser_(rtf, TRTFSyntax::Standard, what), docCodePage_(Settings().AnsiCodePage) {}

    RichTextDocument Build() {
        while (parser_.TokenType != rtEnd) {
            // True only for the token right after an opening brace. Clearing the flag here, before
            // the token is handled, keeps a later word of the same group from being taken for its
            // destination.
            const bool first = groupStart_;
            groupStart_ = false;
            switch (parser_.TokenType) {
            case rtGroup:
                Flush();
                skipChars_ = 0;
                if (parser_.Token == "{")
                    OpenGroup();
                else if (parser_.Token == "}")
                    CloseGroup();
                break; // a skipped "\*" destination: nothing visible
            case rtControlWord:
                Flush();
                // The flag is set after Flush, so text before the word still reaches the document.
                // It lives in cur_, so inner groups inherit it and the closing brace takes it
                // back.
                if (first && !cur_.Hidden && IsHiddenDestination(parser_.Token)) cur_.Hidden = true;
                Word(parser_.Token);
                break;
            case rtText:
                if (!cur_.Hidden) Text(parser_.Token);
                break;
            default:
                break;
            }
            parser_.NextToken();
        }
        // Text at the very end of a stream cut short has no later word or brace to flush it.
        Flush();
        doc_.Finish();
        return std::move(doc_);
    }

private:
    void OpenGroup() {
        groupStart_ = true;
        if (stack_.size() >= size_t(kRichTextMaxNesting)) {
            // Counting the groups that are not saved keeps the braces paired: after 1002 opening
            // braces, the first two closing ones only lower the count, and the third restores a
            // saved state.
            ++excess_;
            return;
        }
        stack_.push_back(cur_);
    }

    void CloseGroup() {
        if (excess_ > 0) {
            --excess_;
            return;
        }
        if (stack_.empty()) return; // an unmatched "}" keeps the formatting
        cur_ = std::move(stack_.back());
        stack_.pop_back();
    }

    void Word(const std::string& word) {
        // The tables come before the tests for fallbacks and hidden text, because their group must
        // be closed here in either case; for "fonttbl", Build has just set Hidden.
        if (word == "fonttbl" || word == "colortbl") {
            if (word == "fonttbl") TakeFontTable();
            CloseGroup(); // the table reader took the group's closing brace
            return;
        }
        if (skipChars_ > 0) { // a fallback of \u given as a control word
            --skipChars_;
            return;
        }
        if (cur_.Hidden) return;
        if (const char* special = SpecialCharacter(word)) {
            AppendUtf8Text(special);
            return;
        }
        const int n = parser_.Param;
        // A switch without a number is on: "\b" and "\b1" turn bold on, "\b0" turns it off.
        const bool on = !parser_.HasParam || n != 0;
        // Each handler returns true once it has taken the word, so the order decides nothing but
        // the cost. A word unknown to all of them ends in DocumentWord, which ignores it.
        if (!TextWord(word, n) && !CharacterWord(word, n, on) && !ParagraphWord(word, n, on))
            DocumentWord(word, n);
    }

    // Paragraph marks, breaks and Unicode characters.
    bool TextWord(const std::string& word, int n) {
        if (word == "par" || word == "row" || word == "nestrow") {
            doc_.EndParagraph(cur_.Para);
        } else if (word == "sect") {
            // A section or page break right after "\par" finds no open text and so adds no empty
            // paragraph or line.
            if (CurrentParagraphHasText()) doc_.EndParagraph(cur_.Para);
        } else if (word == "page") {
            if (CurrentParagraphHasText()) AppendUtf8Text("\v");
        } else if (word == "u") {
            Unicode(n);
        } else if (word == "uc") {
            cur_.UnicodeSkip = std::clamp(n, 0, 16);
        } else {
            return false;
        }
        return true;
    }

    bool CharacterWord(const std::string& word, int n, bool on) {
        RichCharFormat& cf = cur_.Char;
        if (word == "plain") {
            cf = RichCharFormat();
            // The fresh format holds the model's own font, so the document's default font has to
            // be put back over it.
            SetFont(defaultFont_);
        } else if (word == "f") {
            // Only noted in the document; SetFont still picks a substitute, so reading goes on.
            if (!fonts_.contains(n)) doc_.NoteUndefinedFont(n);
            SetFont(n);
        } else if (word == "fs") {
            // Half points: 24 is 12 points, taken for a size of zero or less, and 3276 caps the
            // size at 1638 points.
            cf.SizeHalfPoints = n > 0 ? std::min(n, 3276) : 24;
        } else if (word == "b") {
            cf.Bold = on;
        } else if (word == "i") {
            cf.Italic = on;
        } else if (word == "strike" || word == "striked") {
            cf.StrikeOut = on;
        } else if (word == "ulnone") {
            // Must be tested before the "ul" prefix below, which would match "ulnone" and turn the
            // underline on.
            cf.Underline = false;
        } else if (word.starts_with("ul") && word != "ulc") {
            cf.Underline = on; // every underline style draws as one line
        } else if (word == "cf") {
            // Number 0 is the automatic colour and not an error. With 3 entries in the table, 1
            // and 2 are valid, and 3 is noted and drawn black.
            if (n > 0 && size_t(n) >= parser_.Colors.size()) doc_.NoteUndefinedColor(n);
            cf.Color = TableColor(n);
        } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
            // Zero or a number beyond the table removes the highlight rather than painting it
            // black.
            cf.HasHighlight = n > 0 && size_t(n) < parser_.Colors.size();
            if (cf.HasHighlight) cf.Highlight = TableColor(n);
        } else {
            return false;
        }
        return true;
    }

    bool ParagraphWord(const std::string& word, int n, bool on) {
        RichParaFormat& pf = cur_.Para;
        if (word == "pard") {
            pf = RichParaFormat();
        } else if (word == "ql") {
            pf.Alignment = RichAlignment::Left;
        } else if (word == "qr") {
            pf.Alignment = RichAlignment::Right;
        } else if (word == "qc") {
            pf.Alignment = RichAlignment::Center;
        } else if (word == "qj" || word == "qd") {
            pf.Alignment = RichAlignment::Justify;
        } else if (word == "li") {
            pf.LeftIndent = Twips(n);
        } else if (word == "ri") {
            pf.RightIndent = Twips(n);
        } else if (word == "fi") {
            pf.FirstIndent = Twips(n);
        } else if (word == "sb") {
            pf.SpaceBefore = std::max(0, Twips(n));
        } else if (word == "sa") {
            pf.SpaceAfter = std::max(0, Twips(n));
        } else if (word == "sl") {
            pf.LineSpacing = Twips(n);
        } else if (word == "slmult") {
            pf.LineMultiple = on;
        } else if (word == "tqr") {
            nextTab_ = RichTabKind::Right;
        } else if (word == "tqc") {
            nextTab_ = RichTabKind::Center;
        } else if (word == "tqdec") {
            nextTab_ = RichTabKind::Decimal;
        } else if (word == "tx" || word == "tb") {
            // The kind word stands before its position, so "\tqr\tx1440" adds a right tab at 1440.
            // The kind falls back to left afterwards even when the stop is refused, so it cannot
            // carry over to the next one.
            if (pf.Tabs.size() < 64 && n > 0) pf.Tabs.push_back({Twips(n), nextTab_});
            nextTab_ = RichTabKind::Left;
        } else {
            return false;
        }
        return true;
    }

    void DocumentWord(const std::string& word, int n) {
        if (word == "deff") {
            defaultFont_ = n;
        } else if (word == "ansicpg") {
            if (n > 0) docCodePage_ = n;
        } else if (word == "mac") {
            docCodePage_ = 10000;
        } else if (word == "pc") {
            docCodePage_ = 437;
        } else if (word == "pca") {
            docCodePage_ = 850;
        }
    }

    // Measures beyond a page's size are taken as that size, so layout
    // arithmetic cannot overflow.
    static int Twips(int n) { return std::clamp(n, -31680, 31680); }

    // False as well when there is no paragraph yet or the last one has its mark, since new text
    // would then begin another paragraph.
    bool CurrentParagraphHasText() const {
        const auto& ps = doc_.Paragraphs();
        return !ps.empty() && !ps.back().HasEnd && !ps.back().Runs.empty();
    }

    void TakeFontTable() {
        for (const auto& entry : parser_.FontEntries) {
            std::string name = entry.Name;
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            while (!name.empty() && name.front() == ' ')
                name.erase(name.begin());
            // A negative character set counts as 0, the ANSI set, whose names are read through the
            // document's code page.
            const int charset = entry.Charset < 0 ? 0 : entry.Charset;
            // Names are bytes of the font's own character set.
            const bool ansi = charset == ANSI_CHARSET || charset == DEFAULT_CHARSET;
            name = Decode(name, ansi ? docCodePage_ : CodePageOfCharset(charset));
            // When a number occurs twice, emplace keeps the first entry.
            fonts_.emplace(entry.Number, FontDef{name, charset});
        }
        SetFont(defaultFont_);
        // The saved states were copied before the fonts were known. Word closes the table's group
        // right after this and goes back to one of them, so without this step the body would start
        // in the model's font instead of the document's default.
        for (auto& state : stack_)
            ApplyFont(state.Char, defaultFont_);
    }

    struct FontDef {
        std::string Name;
        int Charset = 0;
    };

    void SetFont(int number) { ApplyFont(cur_.Char, number); }

    // A font number the table does not hold takes the default font, or keeps
    // the current one when there is none.
    void ApplyFont(RichCharFormat& cf, int number) const {
        auto it = fonts_.find(number);
        if (it == fonts_.end()) it = fonts_.find(defaultFont_);
        if (it == fonts_.end()) return;
        // An entry without a name leaves the font name as it was but still sets the character set,
        // which decides how the bytes are decoded.
        if (!it->second.Name.empty()) cf.FontName = it->second.Name;
        cf.Charset = it->second.Charset;
    }

    TColor TableColor(int n) const {
        if (n <= 0 || size_t(n) >= parser_.Colors.size()) return clBlack;
        return parser_.ColorOf(n);
    }

    // Depends on the font in cur_, so pending bytes must be decoded before that font changes.
    int CodePage() const {
        const int charset = cur_.Char.Charset;
        if (charset == ANSI_CHARSET || charset == DEFAULT_CHARSET) return docCodePage_;
        return CodePageOfCharset(charset);
    }

    static int CodePageOfCharset(int charset) {
        switch (charset) { // the Macintosh sets of Far-Eastern fonts
        case 78:
            return 10001;
        case 79:
            return 10003;
        case 80:
            return 10008;
        case 81:
            return 10002;
        default:
            return CharsetToCodePage(charset);
        }
    }

    // Fallback characters are counted as bytes. With skipChars_ at 1, the token "?abc" adds "abc";
    // a token shorter than the count is dropped whole and the rest of the count applies to the
    // next one.
    void Text(const std::string& bytes) {
        size_t from = 0;
        if (skipChars_ > 0) {
            from = std::min<size_t>(size_t(skipChars_), bytes.size());
            skipChars_ -= int(from);
        }
        if (from < bytes.size()) pending_.append(bytes, from);
    }

    void Unicode(int n) {
        // The parameter is a signed 16-bit number in many files: -3913 gives 61623, which is
        // U+F0B7.
        char32_t c = char32_t(n < 0 ? n + 65536 : n) & 0xFFFF;
        skipChars_ = cur_.UnicodeSkip;
        if (c >= 0xD800 && c < 0xDC00) {
            highSurrogate_ = c;
            return;
        }
        if (c >= 0xDC00 && c < 0xE000) {
            if (highSurrogate_ == 0) return;
            c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
        }
        highSurrogate_ = 0;
        std::string utf8;
        AppendUtf8(utf8, c);
        AppendUtf8Text(utf8);
    }

    // The paragraph being filled takes the paragraph formatting in force at
    // its text, so that a last paragraph without a mark keeps it after the
    // groups around it have closed.
    void AppendUtf8Text(std::string_view utf8) {
        if (cur_.Hidden) return;
        doc_.AppendText(utf8, cur_.Char);
        doc_.Paragraphs().back().Format = cur_.Para;
    }

    // A code page iconv does not know is read through its nearest relative
    // (the Macintosh Far-Eastern pages through their Windows pages), and as
    // Windows-1252 when there is none, rather than lose the text.
    static std::string Decode(const std::string& bytes, int page) {
        static const std::unordered_map<int, int> kRelatives = {
            {10001, 932}, {10002, 950}, {10003, 949}, {10008, 936}};
        // Charset 78, for example, gives page 10001; if that fails, 932 is tried, and then 1252.
        try {
            return DecodeFromCodePage(bytes, page);
        } catch (const Error&) {
        }
        auto it = kRelatives.find(page);
        if (it != kRelatives.end()) {
            try {
                return DecodeFromCodePage(bytes, it->second);
            } catch (const Error&) {
            }
        }
        return DecodeFromCodePage(bytes, 1252);
    }

    // Decodes all gathered bytes at once, so a double-byte character whose bytes came in separate
    // text tokens stays whole. Must run before anything changes cur_.
    void Flush() {
        if (pending_.empty()) return;
        std::string utf8;
        const int page = CodePage();
        utf8 = Decode(pending_, page);
        pending_.clear();
        AppendUtf8Text(utf8);
    }

    TRTFParser parser_;
    GroupState cur_;
    std::vector<GroupState> stack_;
    int excess_ = 0;
    bool groupStart_ = false;
    std::unordered_map<int, FontDef> fonts_;
    int defaultFont_ = 0;
    int docCodePage_;
    std::string pending_; // bytes in the current code page, not yet decoded
    int skipChars_ = 0;
    char32_t highSurrogate_ = 0;
    RichTabKind nextTab_ = RichTabKind::Left;
    RichTextDocument doc_;
};

// White space may come before the opening brace; anything else in front makes the stream plain
// text.
bool LooksLikeRtf(std::string_view s) {
    size_t i = s.find_first_not_of(" \t\r\n");
    return i != std::string_view::npos && s.compare(i, 5, "{\\rtf") == 0;
}

} // namespace

RichTextDocument ReadRichText(std::string_view rtf, const std::string& what) {
    if (!LooksLikeRtf(rtf)) {
        // Not RTF: the control takes such a stream as plain text.
        return RichTextDocument::FromPlainText(FromAnsi(rtf));
    }
    return RichTextBuilder(rtf, what).Build();
}

RichTextDocument RichTextDocument::Load(std::string_view rtf, const std::string& what) {
    return ReadRichText(rtf, what);
}

} // namespace repex
