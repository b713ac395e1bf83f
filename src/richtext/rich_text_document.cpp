/*
 * Builds paragraphs of merged runs from text and cuts, joins and flattens them by character
 * position. AppendText and EndParagraph fill the last paragraph while it lacks its mark and open
 * another once it has one, so Finish belongs after the last of them. Range is the base of the
 * editing side: Delete joins two ranges and PlainText flattens one. Positions count code points
 * plus one per paragraph mark, so each run's Length must match its UTF-8 text.
 */
#include "richtext/rich_text_document.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/control_characters.h"

namespace repex {

namespace {

// Byte offset of the character `count` characters into a UTF-8 text.
size_t Utf8Offset(std::string_view text, int count) {
    // Steps over a lead byte and then its continuation bytes (10xxxxxx), so the offset never
    // splits a character. For "aé" and count 2, i goes 0, 1, 3. A count past the end gives
    // text.size().
    size_t i = 0;
    while (i < text.size() && count > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --count;
    }
    return i;
}

// The characters [from, to) of a run as a run of their own.
RichRun SliceRun(const RichRun& run, int from, int to) {
    size_t a = Utf8Offset(run.Text, from);
    size_t b = a + Utf8Offset(std::string_view(run.Text).substr(a), to - from);
    return RichRun{run.Text.substr(a, b - a), run.Format, to - from};
}

void AppendRun(RichParagraph& paragraph, RichRun run) {
    // Empty runs are never stored, so an empty Runs means a paragraph without text, which Range
    // and Finish rely on.
    if (run.Length == 0) return;
    if (!paragraph.Runs.empty() && paragraph.Runs.back().Format == run.Format) {
        paragraph.Runs.back().Text += run.Text;
        paragraph.Runs.back().Length += run.Length;
    } else {
        paragraph.Runs.push_back(std::move(run));
    }
}

} // namespace

int RichParagraph::Length() const {
    int n = 0;
    for (const auto& run : Runs)
        n += run.Length;
    return n;
}

RichTextDocument RichTextDocument::FromPlainText(std::string_view utf8,
                                                 const RichCharFormat& format) {
    RichTextDocument doc;
    RichParaFormat para;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t end = utf8.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            doc.AppendText(utf8.substr(i), format);
            break;
        }
        doc.AppendText(utf8.substr(i, end - i), format);
        doc.EndParagraph(para);
        // At a lone CR ending the text, compare sees one character, finds it unequal to CR LF and
        // steps by 1.
        i = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    doc.Finish();
    return doc;
}

void RichTextDocument::AppendText(std::string_view utf8, const RichCharFormat& format) {
    if (paragraphs_.empty() || paragraphs_.back().HasEnd) {
        paragraphs_.emplace_back();
        paragraphs_.back().HasEnd = false;
    }
    RichRun run{std::string(), format, 0};
    run.Text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The unsigned type matters: as signed char, UTF-8 bytes from 0x80 up would be negative
        // and be dropped here.
        if (c < 0x20 && c != '\t' && c != '\v') {
            droppedControls_ += IsDroppedControl(c);
            continue;
        }
        run.Text += static_cast<char>(c);
        if ((c & 0xC0) != 0x80) ++run.Length;
    }
    AppendRun(paragraphs_.back(), std::move(run));
}

void RichTextDocument::EndParagraph(const RichParaFormat& format) {
    if (paragraphs_.empty() || paragraphs_.back().HasEnd) paragraphs_.emplace_back();
    paragraphs_.back().Format = format;
    paragraphs_.back().HasEnd = true;
}

void RichTextDocument::Finish() {
    // Text such as "a\n" followed by byte 0x01 leaves a second paragraph with neither run nor
    // mark; empty paragraphs that have a mark stay.
    if (!paragraphs_.empty() && !paragraphs_.back().HasEnd && paragraphs_.back().Runs.empty())
        paragraphs_.pop_back();
}

int RichTextDocument::CharCount() const {
    int n = 0;
    for (const auto& p : paragraphs_)
        n += p.Length() + (p.HasEnd ? 1 : 0);
    return n;
}

RichTextDocument RichTextDocument::Range(int start, int end) const {
    RichTextDocument out;
    start = std::max(start, 0);
    int pos = 0;
    for (const auto& p : paragraphs_) {
        if (pos >= end) break;
        const int length = p.Length();
        const int markPos = pos + length; // position of the paragraph mark
        const int markEnd = markPos + (p.HasEnd ? 1 : 0);
        if (markEnd > start) {
            RichParagraph piece;
            piece.Format = p.Format;
            int runPos = pos;
            for (const auto& run : p.Runs) {
                int from = std::max(start, runPos) - runPos;
                int to = std::min(end, runPos + run.Length) - runPos;
                if (from < to) AppendRun(piece, SliceRun(run, from, to));
                runPos += run.Length;
            }
            // The mark is kept only if its own position is in the range. In "ab" + mark + "cd" the
            // mark is at 2: Range(1, 3) gives "b" with its mark, Range(1, 2) gives "b" without.
            piece.HasEnd = p.HasEnd && markPos >= start && markPos < end;
            if (piece.HasEnd || !piece.Runs.empty()) out.paragraphs_.push_back(std::move(piece));
        }
        pos = markEnd;
    }
    return out;
}

void RichTextDocument::Delete(int start, int end) {
    if (end <= start) return;
    RichTextDocument head = Range(0, start);
    RichTextDocument tail = Range(end, CharCount());
    // With "ab", mark, "cd", Delete(1, 3) leaves head "a" unmarked and tail "cd", joined as "acd".
    // A cut within one paragraph rejoins here too.
    if (!head.paragraphs_.empty() && !head.paragraphs_.back().HasEnd && !tail.paragraphs_.empty()) {
        // The paragraph mark between them went: the two halves join, with
        // the format of the paragraph whose mark remains.
        RichParagraph& joined = head.paragraphs_.back();
        RichParagraph& rest = tail.paragraphs_.front();
        for (auto& run : rest.Runs)
            AppendRun(joined, std::move(run));
        joined.Format = rest.Format;
        joined.HasEnd = rest.HasEnd;
        tail.paragraphs_.erase(tail.paragraphs_.begin());
    }
    for (auto& p : tail.paragraphs_)
        head.paragraphs_.push_back(std::move(p));
    // Only the paragraphs are replaced: head's counters are fresh, so moving the whole document
    // would lose the dropped-control count and the undefined font and colour.
    paragraphs_ = std::move(head.paragraphs_);
}

std::string RichTextDocument::PlainText(int start, int end) const {
    std::string out;
    RichTextDocument range = Range(start, end);
    for (const auto& p : range.paragraphs_) {
        for (const auto& run : p.Runs) {
            for (char c : run.Text) {
                // One position becomes two bytes here, as at a mark, so offsets in the result are
                // not document positions.
                if (c == '\v')
                    out += "\r\n";
                else
                    out += c;
            }
        }
        if (p.HasEnd) out += "\r\n";
    }
    return out;
}

} // namespace repex
