// Rich-text measures on the rich-text model: its characters, their laid-out
// height at a width, and the range that fits a height.
#include "engine/rich_text_metrics.h"

#include "platform/errors.h"
#include "richtext/rich_text_document.h"

namespace repex {

namespace {

class DocumentMetrics : public RichTextMetrics {
public:
    explicit DocumentMetrics(RichTextDocument document) : document_(std::move(document)) {}
    int CharCount() const override { return document_.CharCount(); }
    int Height(int start, int end, int width) const override {
        return RichTextHeight(document_, start, end, width);
    }
    int Fit(int start, int width, int height) const override {
        return RichTextFit(document_, start, width, height);
    }

private:
    RichTextDocument document_;
};

} // namespace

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
