#include "export/html/rich_text_html.h"

#include <memory>
#include <vector>

#include "export/framework/conversions.h"
#include "export/framework/rich_text_item.h"
#include "export/html/html_text.h"
#include "platform/codepage.h"
#include "richtext/rich_text_document.h"
#include "richtext/rtf_parser.h"

namespace repex {

namespace {

// The name inside a double-quoted attribute.
std::string AttributeText(const std::string& s) {
    std::string out;
    for (char c : s) {
        const char* entity = MarkupEntity(c);
        if (entity)
            out += entity;
        else
            out += c;
    }
    return out;
}

class Converter {
public:
    Converter(std::string_view rtf, bool xhtml)
        : parser_(rtf, TRTFSyntax::Standard), xhtml_(xhtml) {}

    std::string Run() {
        state_ = std::make_unique<TRTFState>();
        state_->FontSize = 8;
        state_->Color = clBlack;
        state_->FontName = "Arial";
        out_ = "<div>";
        for (; parser_.TokenType != rtEnd; parser_.NextToken()) {
            if (parser_.TokenType == rtText) {
                Text(parser_.Token, parser_.HexEscape());
                continue;
            }
            // A Unicode character belongs to the run around it.
            const bool inRun = parser_.TokenType == rtControlWord &&
                               (parser_.Token == "u" || parser_.Token == "uc");
            // Flushing comes before the word or brace takes effect, so waiting bytes are decoded
            // with the old code page and written in the old style.
            if (!inRun) Flush();
            if (parser_.TokenType == rtControlWord)
                Word(parser_.Token);
            else if (parser_.TokenType == rtGroup)
                Group(parser_.Token);
        }
        Flush();
        while (!openFonts_.empty())
            CloseFont();
        out_ += "</div>";
        return std::move(out_);
    }

private:
    void Word(const std::string& w) {
        const int p = parser_.Param;
        if (w == "deff") {
            defaultFont_ = p;
        } else if (w == "ansicpg") {
            documentCodePage_ = p;
            codePage_ = p;
        } else if (w == "fonttbl") {
            if (parser_.HasFont(defaultFont_)) state_->FontName = parser_.FontNameOf(defaultFont_);
            codePage_ = CodePageOfFont(defaultFont_);
        } else if (w == "tab") {
            out_ += HTMLEncode("         ");
        } else if (w == "par") {
            out_ += xhtml_ ? "<br />\r\n" : "<br>\r\n";
        } else if (w == "pard" || w == "ql") {
            Paragraph("left");
        } else if (w == "qr") {
            Paragraph("right");
        } else if (w == "qc") {
            Paragraph("center");
        } else if (w == "f") {
            // A number the table lacks takes the default font (the engine
            // warns of it once for the job).
            const int font = parser_.HasFont(p) ? p : defaultFont_;
            if (parser_.HasFont(font)) state_->FontName = parser_.FontNameOf(font);
            codePage_ = CodePageOfFont(font);
            ReopenFont();
        } else if (w == "cf") {
            state_->Color = parser_.HasColor(p) ? parser_.ColorOf(p) : clBlack;
            ReopenFont();
        } else if (w == "fs") {
            state_->FontSize = p / 2;
            ReopenFont();
        } else if (w == "b") {
            state_->Bold = !(parser_.HasParam && p == 0);
        } else if (w == "ul") {
            state_->Underline = !(parser_.HasParam && p == 0);
        } else if (w == "i") {
            state_->Italic = !(parser_.HasParam && p == 0);
        } else if (w == "ulnone") {
            state_->Underline = false;
        } else if (w == "plain") {
            state_->Bold = state_->Underline = state_->Italic = false;
            if (state_->FontOpen) {
                state_->FontOpen = false;
                CloseFont();
            }
        } else if (w == "uc") {
            fallbackLength_ = p < 0 ? 0 : p;
        } else if (w == "u") {
            // A Unicode character; the fallback characters after it are not
            // shown.
            DecodePending();
            AppendUtf8(run_, char32_t(p < 0 ? p + 65536 : p));
            skip_ = fallbackLength_;
        }
    }

    void Group(const std::string& g) {
        if (g == "{") {
            state_ = parser_.PushState(std::move(state_));
            // An element open now belongs to the outer group. With the flag off, a font change in
            // here nests a new element instead of closing that one.
            state_->FontOpen = false;
            codePages_.push_back(codePage_);
        } else if (g == "}") {
            std::unique_ptr<TRTFState> outer = parser_.PopState();
            // An unmatched brace leaves everything as it is.
            if (!outer) return;
            // The inner state must still be current here, since its flag tells whether this group
            // has an element to close.
            if (state_->FontOpen) CloseFont();
            state_ = std::move(outer);
            if (!codePages_.empty()) {
                codePage_ = codePages_.back();
                codePages_.pop_back();
            }
        }
        // A skipped group: nothing.
    }

    // Text arrives in pieces (runs, escaped bytes); one run of the same
    // formatting is decoded and written as a whole, so a double-byte
    // character in two escapes stays one character.
    void Text(const std::string& token, bool escaped) {
        size_t from = 0;
        while (skip_ > 0 && from < token.size()) {
            // An escaped byte is skipped whole, plain text one byte at a time: with skip_ at 1,
            // "?abc" leaves "abc".
            --skip_;
            from = escaped ? token.size() : from + 1;
        }
        pending_.append(token, from, std::string::npos);
    }

    void DecodePending() {
        if (pending_.empty()) return;
        run_ += DecodeFromCodePage(pending_, codePage_);
        pending_.clear();
    }

    void Flush() {
        DecodePending();
        skip_ = 0;
        if (run_.empty()) return;
        std::string text = WithoutWrapMarkers(run_);
        run_.clear();
        if (text.empty()) return;
        if (state_->Bold) out_ += "<b>";
        if (state_->Underline) out_ += "<u>";
        if (state_->Italic) out_ += "<i>";
        out_ += HTMLEncode(text);
        if (state_->Italic) out_ += "</i>";
        if (state_->Underline) out_ += "</u>";
        if (state_->Bold) out_ += "</b>";
    }

    std::string FontTag() const {
        return HTMLFontTag(state_->FontName, state_->Color, state_->FontSize);
    }

    // A change of font, colour or size closes the group's font element and
    // opens one with all three current values.
    void ReopenFont() {
        // Each group has at most one font element of its own open, so repeated changes replace it
        // rather than pile up.
        if (state_->FontOpen) CloseFont();
        state_->FontOpen = true;
        openFonts_.push_back(FontTag());
        out_ += openFonts_.back();
    }

    void CloseFont() {
        if (openFonts_.empty()) return;
        openFonts_.pop_back();
        out_ += "</font>";
    }

    // A new relatively positioned div. Font elements still open are closed
    // before it and opened again inside it, so elements never overlap.
    void Paragraph(const char* align) {
        // Only the end tags are written; the stack keeps its entries for the loop below that
        // reopens them.
        for (size_t i = 0; i < openFonts_.size(); ++i)
            out_ += "</font>";
        std::string tag = FontTag();
        out_ += "</div><div align=\"";
        out_ += align;
        out_ += "\" style=\"position:relative;";
        // Everything after the first quote is reused: the font style, the closing quote and the
        // bracket that ends the div tag.
        out_ += tag.substr(tag.find('"') + 1);
        for (const std::string& open : openFonts_)
            out_ += open;
    }

    int CodePageOfFont(int n) const {
        if (n >= 0 && size_t(n) < parser_.FontEntries.size()) {
            int charset = parser_.FontEntries[size_t(n)].Charset;
            // The default and symbol sets name no text code page of their own, so such fonts use
            // the document's, as unknown font numbers do.
            if (charset >= 0 && charset != DEFAULT_CHARSET && charset != SYMBOL_CHARSET)
                return CharsetToCodePage(charset);
        }
        return documentCodePage_;
    }

    TRTFParser parser_;
    bool xhtml_;
    std::unique_ptr<TRTFState> state_;
    std::string out_;
    int defaultFont_ = 0;
    int documentCodePage_ = 1252;
    int codePage_ = 1252;
    std::vector<int> codePages_;         // of the enclosing groups
    std::vector<std::string> openFonts_; // start tags of the open font elements
    std::string pending_;                // text bytes in codePage_
    std::string run_;                    // decoded text of the current run
    int fallbackLength_ = 1;
    int skip_ = 0;
};

} // namespace

std::string HTMLFontTag(const std::string& fontName, TColor color, int size) {
    // Paragraph cuts this tag at its first quote, so style must stay the only attribute.
    return "<font style=\" font-family: " + AttributeText(fontName) +
           "; color: " + HTMLColor(color) + "; font-size: " + std::to_string(size) + "pt;\">";
}

std::string RichTextToHTML(std::string_view rtf, bool xhtml) {
    return Converter(rtf, xhtml).Run();
}

std::string RichTextToHTML(const TReportItem& item, bool xhtml) {
    if (item.ItemType != riRichText) return std::string();
    const auto* rich = item.As<TppDrawRichText>();
    if (!rich) return std::string();
    // A rich text that runs over several pages shows only its page's part.
    const int count = RichTextDocumentOf(*rich)->CharCount();
    // EndCharPos is treated as the index of the last character shown: of 100 characters, 99 means
    // the whole text and 98 only a part.
    if (rich->StartCharPos <= 0 && rich->EndCharPos + 1 >= count)
        return RichTextToHTML(rich->RichTextStream, xhtml);
    return RichTextToHTML(RichTextRTF(item), xhtml);
}

} // namespace repex
