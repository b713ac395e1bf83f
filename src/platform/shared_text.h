// Text held once and shared by everything that shows it: a rich text that
// flows across pages gives every page's draw command its whole RTF, which
// copied would cost the text's length for every page. Reads as the
// std::string it holds; assigning a string makes a new shared text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace repex {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) // NOLINT: stands for the string it holds
        : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {} // NOLINT
    explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

    const std::string& Str() const { return text_ ? *text_ : Empty(); }
    operator const std::string&() const { return Str(); } // NOLINT
    operator std::string_view() const { return Str(); }   // NOLINT
    // The same text, for keeping what is made of it with it.
    const std::shared_ptr<const std::string>& Shared() const { return text_; }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    std::shared_ptr<const std::string> text_;
};

} // namespace repex
