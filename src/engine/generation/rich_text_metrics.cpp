// Rich-text measures on the rich-text model: its characters, their laid-out
// height at a width, and the range that fits a height.
#include "engine/generation/rich_text_metrics.h"

#include "platform/errors.h"
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_measure.h"

namespace repex {

namespace {

// The measure keeps each paragraph's layout at a width, so the page after
// page of a long text costs the page, not the rest of the text.
class DocumentMetrics : public RichTextMetrics {
public:
    explicit DocumentMetrics(RichTextDocument document)
        : document_(std::move(document)), measure_(document_) {}
    int CharCount() const override { return measure_.CharCount(); }
    int64_t Height(int start, int end, int width) const override {
        return measure_.Height(start, end, width);
    }
    int Fit(int start, int width, int height) const override {
        return measure_.Fit(start, width, height);
    }
    Notes Faults() const override {
        return {document_.DroppedControls(), document_.UndefinedFont(), document_.UndefinedColor()};
    }

private:
    RichTextDocument document_;
    RichTextMeasure measure_; // after document_, which it measures
};

} // namespace

std::string UndefinedRichTextWarning(const RichTextMetrics::Notes& notes, const std::string& who) {
    std::string names, lacks;
    if (notes.UndefinedFont >= 0) {
        names = "font " + std::to_string(notes.UndefinedFont);
        lacks = "font table";
    }
    if (notes.UndefinedColor >= 0) {
        names +=
            (names.empty() ? "colour " : " and colour ") + std::to_string(notes.UndefinedColor);
        lacks += (lacks.empty() ? "colour table" : " and colour table");
    }
    const bool both = notes.UndefinedFont >= 0 && notes.UndefinedColor >= 0;
    return "the rich text of " + who + " names " + names + ", which its " + lacks +
           (both ? " lack" : " lacks") + ": the document's default " +
           (both                       ? "font and colour stand"
            : notes.UndefinedFont >= 0 ? "font stands"
                                       : "colour stands") +
           " in, in every format";
}

std::shared_ptr<const RichTextMetrics> LoadRichTextMetrics(std::string_view rtf,
                                                           const std::string& what) {
    try {
        return std::make_shared<DocumentMetrics>(RichTextDocument::Load(rtf, what));
    } catch (const InputError&) {
        throw;
    } catch (const Error& e) {
        throw InputError(what, e.what());
    }
}

} // namespace repex
