// Rich-text measures on the rich-text model: its characters, their laid-out
// height at a width, and the range that fits a height.
#include "engine/rich_text_metrics.h"

#include <algorithm>
#include <cctype>

#include "platform/errors.h"

#if __has_include("richtext/rich_text_document.h")
#include "richtext/rich_text_document.h"
#define REPEX_HAVE_RICHTEXT_MODEL 1
#endif

namespace repex {

namespace {

#ifdef REPEX_HAVE_RICHTEXT_MODEL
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
#else
// Until the rich-text model is part of the build: the characters outside
// control words, at a nominal 10-point line per 80 characters.
class ApproximateMetrics : public RichTextMetrics {
public:
    explicit ApproximateMetrics(std::string_view rtf) {
        int depth = 0;
        for (size_t i = 0; i < rtf.size(); ++i) {
            char c = rtf[i];
            if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
            else if (c == '\\') {
                while (i + 1 < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i + 1])))
                    ++i;
                while (i + 1 < rtf.size() &&
                       (std::isdigit(static_cast<unsigned char>(rtf[i + 1])) || rtf[i + 1] == '-'))
                    ++i;
                if (i + 1 < rtf.size() && rtf[i + 1] == ' ') ++i;
            } else if (c != '\r' && c != '\n')
                ++chars_;
        }
        if (depth != 0) throw Error("the rich text's groups are not balanced");
    }
    int CharCount() const override { return chars_; }
    int Height(int start, int end, int width) const override {
        int perLine = std::max(width / 2000, 1);
        return ((end - start + perLine - 1) / perLine) * kLine;
    }
    int Fit(int start, int width, int height) const override {
        int perLine = std::max(width / 2000, 1);
        return std::min(chars_, start + std::max(height / kLine, 1) * perLine);
    }

private:
    static constexpr int kLine = 4233;
    int chars_ = 0;
};
#endif

} // namespace

std::shared_ptr<const RichTextMetrics> LoadRichTextMetrics(std::string_view rtf,
                                                           const std::string& what) {
#ifdef REPEX_HAVE_RICHTEXT_MODEL
    return std::make_shared<DocumentMetrics>(RichTextDocument::Load(rtf, what));
#else
    try {
        return std::make_shared<ApproximateMetrics>(rtf);
    } catch (const Error& e) {
        throw InputError(what, e.what());
    }
#endif
}

} // namespace repex
