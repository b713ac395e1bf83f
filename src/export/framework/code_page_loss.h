// Characters a file's code page cannot hold are written as "?". A writer
// notes each text it encodes here, and at the end of the job one warning
// names how many texts lost characters and the first few of them, so the
// loss never goes unsaid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace repex {

class TCodePageLoss {
public:
    TCodePageLoss() = default;
    // codePage: the page the writer encodes in; wayOut: what the user can do
    // (a sentence, such as "export with --codepage 65001 for UTF-8").
    TCodePageLoss(int codePage, std::string wayOut);

    // Notes a UTF-8 text written in the code page.
    void Check(std::string_view utf8);
    int Count() const { return count_; }
    // One warning (ExportWarning) when any text lost characters, naming the
    // file; the count starts again.
    void Report(const std::string& fileName);

private:
    int codePage_ = 1252;
    std::string wayOut_;
    int count_ = 0;
    std::vector<std::string> first_;
};

} // namespace repex
