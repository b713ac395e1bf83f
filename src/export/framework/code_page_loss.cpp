/*
 * Counts the texts a code page cannot hold and keeps the first few distinct ones as samples. Check
 * gathers them during the job; Report turns them into one warning and clears both for the next
 * file.
 */
#include "export/framework/code_page_loss.h"

#include <algorithm>

#include "export/framework/export_warning.h"
#include "platform/codepage.h"

namespace repex {

namespace {

constexpr size_t kShown = 3;       // texts quoted in the warning
constexpr size_t kShownChars = 40; // characters of each

bool IsAscii(std::string_view s) {
    // The bytes must be unsigned: with a signed char no value would reach 0x80.
    for (unsigned char b : s)
        if (b >= 0x80) return false;
    return true;
}

} // namespace

TCodePageLoss::TCodePageLoss(int codePage, std::string wayOut)
    : codePage_(codePage), wayOut_(std::move(wayOut)) {}

void TCodePageLoss::Check(std::string_view utf8) {
    // Every code page holds ASCII.
    if (IsAscii(utf8) || CanEncode(utf8, codePage_)) return;
    // Counts repeats too, and goes on when the samples are full.
    ++count_;
    if (first_.size() < kShown) {
        // Cut by characters, not bytes, so no UTF-8 sequence is split.
        std::u32string chars = Utf8ToUtf32(utf8);
        std::string shown = Utf32ToUtf8(std::u32string_view(chars).substr(0, kShownChars));
        if (chars.size() > kShownChars) shown += "...";
        // Distinct texts: the same one 250 times says nothing more.
        if (std::find(first_.begin(), first_.end(), shown) == first_.end())
            first_.push_back(std::move(shown));
    }
}

void TCodePageLoss::Report(const std::string& fileName) {
    if (count_ == 0) return;
    std::string message = fileName + ": " + std::to_string(count_) +
                          (count_ == 1 ? " text has" : " texts have") +
                          " characters that code page " + std::to_string(codePage_) +
                          " cannot hold, written as \"?\" (";
    for (size_t i = 0; i < first_.size(); ++i)
        message += (i ? ", \"" : "\"") + first_[i] + "\"";
    // Repeats also bring the dots: one text lost 250 times is quoted once, then ", ...".
    if (static_cast<size_t>(count_) > first_.size()) message += ", ...";
    message += ")";
    if (!wayOut_.empty()) message += ". " + wayOut_ + ".";
    ExportWarning(message);
    count_ = 0;
    first_.clear();
}

} // namespace repex
