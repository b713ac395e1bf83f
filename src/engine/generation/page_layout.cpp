#include "engine/generation/page_layout.h"

#include <algorithm>
#include <cstdio>

#include "engine/generation/band_builder.h"
#include "engine/generation/band_emitter.h"
#include "platform/errors.h"

namespace repex {

namespace {

// The commands from `first` on came from the page header or footer.
void MarkPageBand(TppPage& page, int first, TppPageBand band) {
    for (int i = first; i < page.DrawCommandCount(); ++i)
        page.DrawCommand(i).PageBand = band;
}

// Below a page header `height` high, at most at the page's bottom: a header
// that stretches past the page then fails as a page with no body.
int Below(int y, int64_t height, int bottom) {
    return static_cast<int>(std::min<int64_t>(y + height, bottom));
}

} // namespace

PageLayout::PageLayout(GenerationState& state, const ReportSection& main, Accept accept,
                       std::vector<DataPipeline*> records)
    : state_(state), main_(main), accept_(std::move(accept)), printed_(std::move(records)) {}

void PageLayout::Emit(const BandInstance& band, int x) {
    EmitBand(*page_, band, x, y_);
    printed_.Printed();
}

BandInstance PageLayout::BuildFixed(const BandTemplate& band) {
    std::vector<const ComponentTemplate*> items;
    for (const ComponentTemplate& c : band.Components)
        items.push_back(&c);
    return BuildBand(items, 0, band.Height, false, state_);
}

void PageLayout::Begin() {
    pagesDone_ = 0;
    state_.PageNo = 0;
    state_.AbsolutePageNo = 0;
    state_.Run = 0;
    runPages_.assign(1, 0);
    StartPage();
}

void PageLayout::StartPage() {
    const ReportTemplate& t = *state_.Template;
    page_ = std::make_unique<TppPage>();
    page_->PageDef = t.PageDef;
    page_->PrinterSetup.Orientation = t.Orientation;
    page_->PrinterSetup.PrinterName = t.PrinterName;
    page_->DocumentName = t.DocumentName;
    page_->Language = state_.Language;
    page_->AbsolutePageNo = ++state_.AbsolutePageNo;
    page_->AbsolutePageCount = state_.AbsolutePageCount;
    ++state_.PageNo;
    state_.PageCount = state_.Run < static_cast<int>(state_.RunPageCounts.size())
                           ? state_.RunPageCounts[state_.Run]
                           : 0;
    runPages_[state_.Run] = state_.PageNo;
    page_->Final = state_.FinalPass;
    if (page_->AbsolutePageNo == 1) page_->DocumentFiles = state_.DocumentFiles;
    printed_.Clear();
    state_.Calcs.ResetPage();
    y_ = t.PageDef.mmMarginTop;
    int footer = main_.PageFooter.Present ? main_.PageFooter.Height : 0;
    bottom_ = t.PageDef.mmHeight - t.PageDef.mmMarginBottom - footer;
    if (main_.PageHeader.Present && state_.Holds(main_.PageHeader)) {
        BandInstance header = BuildFixed(main_.PageHeader);
        if (state_.FinalPass) AssignPageHeaderStructure(header, PageHeadings);
        const int first = page_->DrawCommandCount();
        EmitBand(*page_, header, t.PageDef.mmMarginLeft, y_);
        MarkPageBand(*page_, first, TppPageBand::Header);
        y_ = Below(y_, header.Height, bottom_);
    }
    if (ContinuedHeaders)
        for (auto& [band, left] : ContinuedHeaders()) {
            EmitBand(*page_, band, t.PageDef.mmMarginLeft + left, y_);
            y_ = Below(y_, band.Height, bottom_);
        }
    bodyTop_ = y_;
    if (bodyTop_ >= bottom_)
        throw InputError(t.File, main_.PageHeader.Present ? main_.PageHeader.Line : main_.Line,
                         "the page header, the headers printed again and the page footer leave "
                         "no room for the body on a page of " +
                             std::to_string(t.PageDef.mmHeight / 1000) + " mm");
}

void PageLayout::FailToFit(const BandInstance& band, const DataPipeline* record,
                           const std::string& what) const {
    // The component that reaches lowest is the one that does not fit.
    const PlacedComponent* culprit = nullptr;
    for (const PlacedComponent& p : band.Items)
        if (!culprit || p.Top + p.Height > culprit->Top + culprit->Height) culprit = &p;
    auto mm = [](int64_t microns) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f mm", static_cast<double>(microns) / 1000);
        return std::string(text);
    };
    const std::string size = "its band is " + mm(band.Height) + " high and " + what +
                             " (the body of a page holds " + mm(BodyHeight()) + ")";
    if (!culprit) throw InputError(state_.Template->File, size);
    throw InputError(state_.Template->File, culprit->Template->Line,
                     ComponentAndRecord(*culprit->Template, state_, record) + ": " + size);
}

void PageLayout::RestartNumbering() {
    if (state_.PageNo == 1 && AtBodyTop()) return; // the run starts on this page already
    if (AtBodyTop()) {
        // Only the page header is on the page: make it again, numbered 1.
        page_.reset();
        --state_.AbsolutePageNo;
    } else {
        FinishPage(false);
    }
    ++state_.Run;
    runPages_.push_back(0);
    state_.PageNo = 0;
    StartPage();
}

void PageLayout::FinishPage(bool last) {
    const ReportTemplate& t = *state_.Template;
    // The footer shows the page's last record, not the one that opens the next.
    PrintedRecords::Scope lastRecord(printed_);
    if (main_.PageFooter.Present && state_.Holds(main_.PageFooter)) {
        BandInstance footer = BuildFixed(main_.PageFooter);
        if (state_.FinalPass) AssignPagination(footer);
        const int first = page_->DrawCommandCount();
        EmitBand(*page_, footer, t.PageDef.mmMarginLeft,
                 t.PageDef.mmHeight - t.PageDef.mmMarginBottom - main_.PageFooter.Height);
        MarkPageBand(*page_, first, TppPageBand::Footer);
    }
    if (state_.FinalPass) ResolvePageHeadings(*page_, PageHeadings, state_);
    page_->LastPage = last;
    std::unique_ptr<TppPage> done = std::move(page_);
    ++pagesDone_;
    accept_(*done);
}

void PageLayout::NewPage() {
    FinishPage(false);
    StartPage();
}

void PageLayout::Finish() {
    if (page_) FinishPage(true);
}

bool PageLayout::Split(BandInstance& band, int cut, BandInstance& rest) {
    rest = BandInstance{};
    rest.KeepTogether = band.KeepTogether;
    std::vector<PlacedComponent> here;
    bool anyHere = false;
    // A piece cut at the break may leave part of a line's room unused above
    // the cut. What lies below that text moves up by the cut less that room,
    // so it stays below the text's end on every page the text flows over.
    struct Gap {
        int64_t Bottom, Unused; // the text's bottom in the band; room left above the cut
    };
    std::vector<Gap> gaps;
    std::vector<std::pair<size_t, int64_t>> moved; // in rest.Items; the top in the band
    for (PlacedComponent& p : band.Items) {
        if (p.Top + p.Height <= cut) {
            here.push_back(std::move(p));
            anyHere = true;
            continue;
        }
        if (p.Top >= cut || !p.Splittable) {
            // Below the cut, or not to be cut: all of it on the next page.
            moved.emplace_back(rest.Items.size(), p.Top);
            rest.Items.push_back(std::move(p));
            continue;
        }
        const int room = static_cast<int>(cut - p.Top); // 0 < room <= cut
        const int64_t bottom = p.Top + p.Height, height = p.Height;
        PlacedComponent tail = p;
        if (p.RichText) {
            int end = p.RichText->Fit(p.StartChar, p.Width, room);
            if (end <= p.StartChar) {
                tail.Top = 0;
                rest.Items.push_back(std::move(tail));
                continue;
            }
            p.EndChar = end;
            p.Height = room;
            tail.StartChar = end;
            tail.Height = p.RichText->Height(end, tail.EndChar, p.Width);
            gaps.push_back({bottom, std::clamp<int64_t>(room - (height - tail.Height), 0, room)});
        } else {
            int fit = p.LineHeight > 0 ? room / p.LineHeight : 0;
            if (fit <= 0) {
                tail.Top = 0;
                rest.Items.push_back(std::move(tail));
                continue;
            }
            p.Lines.resize(fit);
            p.Cut = tail.Cut = true;
            p.Height = fit * p.LineHeight;
            tail.Lines.erase(tail.Lines.begin(), tail.Lines.begin() + fit);
            tail.Height = static_cast<int64_t>(tail.Lines.size()) * p.LineHeight;
            gaps.push_back({bottom, room - p.Height});
        }
        tail.Top = 0;
        if (tail.Height > 0 &&
            (tail.RichText ? tail.StartChar < tail.EndChar : !tail.Lines.empty()))
            rest.Items.push_back(std::move(tail));
        here.push_back(std::move(p));
        anyHere = true;
    }
    for (const auto& [i, top] : moved) {
        int64_t unused = 0;
        for (const Gap& g : gaps)
            if (top >= g.Bottom) unused = std::max(unused, g.Unused);
        rest.Items[i].Top = std::max<int64_t>(top - cut + unused, 0);
    }
    band.Items = std::move(here);
    band.Height = cut;
    for (const PlacedComponent& p : rest.Items)
        rest.Height = std::max(rest.Height, p.Top + p.Height);
    return anyHere;
}

void PageLayout::Place(const BandInstance& band, int left) {
    Place([&] { return band; }, left, nullptr);
}

void PageLayout::Place(const std::function<BandInstance()>& build, int left,
                       const DataPipeline* record) {
    const int x = state_.Template->PageDef.mmMarginLeft + left;
    CalcAccumulator::Snapshot before;
    auto countAndBuild = [&] {
        if (record) {
            before = state_.Calcs.Save();
            state_.Calcs.CountOnPage(*record);
        }
        return build();
    };
    BandInstance band = countAndBuild();
    bool printedAny = false; // once part of the band is out, the count stays
    for (int guard = 0; guard < 100000; ++guard) {
        if (band.Height <= Remaining()) {
            Emit(band, x);
            y_ += static_cast<int>(band.Height); // no more than Remaining()
            return;
        }
        // A band kept together flows only when even an empty page is too short.
        if (band.Splittable() || (AtBodyTop() && band.HasFlowingItems())) {
            BandInstance rest;
            if (Split(band, Remaining(), rest)) {
                Emit(band, x);
                y_ = bottom_;
                if (rest.Items.empty()) return;
                printedAny = true;
                NewPage();
                band = std::move(rest);
                continue;
            }
            // Not one line fits even an empty page.
            if (AtBodyTop()) FailToFit(rest, record, "cannot be cut to fit an empty page");
        } else if (AtBodyTop()) {
            FailToFit(band, record, "does not fit an empty page, and nothing in it flows");
        }
        // The band moves whole to the next page: this page's footer must not
        // count its record.
        if (printedAny) {
            NewPage();
            continue;
        }
        if (record) state_.Calcs.Restore(before);
        NewPage();
        band = countAndBuild();
    }
}

} // namespace repex
