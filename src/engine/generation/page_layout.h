// Lays bands out down the pages: keeps the page being filled and the
// position on it, prints the page header and footer, breaks pages, and
// cuts a band whose memos or rich text flow across a break. A finished page
// goes to the device at once and is freed after it.
#pragma once

#include <functional>
#include <memory>

#include "device/page.h"
#include "engine/generation/band_instance.h"
#include "engine/generation/band_structure.h"
#include "engine/generation/generation_state.h"
#include "engine/generation/printed_records.h"

namespace repex {

class PageLayout {
public:
    using Accept = std::function<void(TppPage&)>;
    // `records`: the pipelines the page footer follows (see PrintedRecords).
    PageLayout(GenerationState& state, const ReportSection& main, Accept accept,
               std::vector<DataPipeline*> records = {});

    void Begin();  // the first page, with its header
    void Finish(); // the last page's footer; the page goes out flagged LastPage
    void NewPage();
    // Ends the page (unless nothing but its header is on it) and starts
    // numbering again at 1 with the next, a new run of pages.
    void RestartNumbering();
    // What prints at the top of every page below the page header: the
    // headers of the groups that go on (each band at its left offset).
    std::function<std::vector<std::pair<BandInstance, int>>()> ContinuedHeaders;
    // The main section's columns, whose headings the page header may hold.
    const TableColumns* PageHeadings = nullptr;
    // Pages of each run of this pass.
    const std::vector<int>& RunPageCounts() const { return runPages_; }
    // Places the band at the current position (left offset for
    // sub-reports), breaking pages as needed.
    void Place(const BandInstance& band, int left = 0);
    // The same for a band that prints the current record of `record`: page
    // totals count the record on the page where its band starts, before the
    // band is built, so totals in the band itself include it. A band that
    // moves whole to the next page is counted and built again there.
    void Place(const std::function<BandInstance()>& build, int left, const DataPipeline* record);

    int Remaining() const { return bottom_ - y_; }
    int BodyHeight() const { return bottom_ - bodyTop_; }
    bool AtBodyTop() const { return y_ == bodyTop_; }
    int PagesDone() const { return pagesDone_; }
    // The row of `pipeline` a page footer would stand on (-1: none).
    int PrintedRow(const DataPipeline& pipeline) const { return printed_.RowOf(pipeline); }

private:
    void StartPage();
    void Emit(const BandInstance& band, int x);
    void FinishPage(bool last);
    BandInstance BuildFixed(const BandTemplate& band);
    // A band that no page can hold: throws InputError naming the template
    // line of the component that reaches lowest, and its record.
    [[noreturn]] void FailToFit(const BandInstance& band, const DataPipeline* record,
                                const std::string& what) const;
    // Cuts band at `cut`: what fits stays in band, the rest goes to rest.
    // False when nothing of the band fits above the cut.
    bool Split(BandInstance& band, int cut, BandInstance& rest);

    GenerationState& state_;
    const ReportSection& main_;
    Accept accept_;
    std::unique_ptr<TppPage> page_;
    int y_ = 0, bodyTop_ = 0, bottom_ = 0;
    int pagesDone_ = 0;
    std::vector<int> runPages_;
    PrintedRecords printed_;
};

} // namespace repex
