// Generates a report: binds a template to its pipelines (every field a
// component names must exist, with a type it can print), then runs the
// records through the bands, in two passes when the template asks for it
// (the first pass only counts pages, so "page X of Y" is known in the
// second; its pages are message pages). Each finished page goes to the
// caller at once and is freed after the call: memory does not grow with
// the number of pages.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "device/page.h"
#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/generation/band_structure.h"
#include "engine/generation/generation_state.h"
#include "engine/generation/text_measurer.h"
#include "engine/template/report_template.h"
#include "platform/settings.h"

namespace repex {

struct GeneratorOptions {
    // Null: the font service's measure.
    TextMeasurer* Measurer = nullptr;
    // The print date and time of system variables; unset: SOURCE_DATE_EPOCH
    // when set (UTC), else the local time now.
    std::optional<DateTimeValue> PrintTime;
    // The locale of number separators ("de_DE"), over the template's;
    // empty: the template's, else the settings as they are.
    std::string Locale;
    // Where warnings go (a group on data out of order); unset: standard
    // error as "repex: warning: ...".
    std::function<void(const std::string&)> Warn;
};

class ReportGenerator {
public:
    // Throws InputError naming the template (or data) file and line for a
    // component that names an unknown pipeline or field, or a field of a
    // type it cannot print.
    ReportGenerator(const ReportTemplate& report, PipelineSet& pipelines,
                    GeneratorOptions options = {});
    ~ReportGenerator();

    // True when the report reads its main pipeline's records once, in the
    // order they come: one pass, no sort, no group kept together (which
    // looks ahead), no chart (which draws a run's records at once), no
    // e-invoice (built from all records first), and no sub-report over the
    // same pipeline. Such a report may take the main
    // pipeline streamed (DataPipeline::Streamed).
    static bool ReadsMainOnce(const ReportTemplate& report);

    void Generate(const std::function<void(TppPage&)>& accept);
    // Pages of the last pass.
    int PageCount() const { return pageCount_; }

private:
    struct Segment {
        std::vector<const ComponentTemplate*> Items;
        int From = 0, Height = 0;
        const ComponentTemplate* SubReport = nullptr;
    };
    struct SectionRun;

    void BindSection(const ReportSection& section, DataPipeline& pipeline);
    void CompileExpressions();
    void LoadAttachments();
    void BuildEInvoices();
    void SortPipeline(const ReportSection& section, DataPipeline& pipeline);
    // To GeneratorOptions::Warn, else standard error.
    void Warn(const std::string& message) const;
    void WarnIfGroupReturns(const ReportSection& section, DataPipeline& pipeline, size_t group,
                            int row);
    void BindBand(const BandTemplate& band, const ReportSection& section, DataPipeline& pipeline);
    void BindComponent(const ComponentTemplate& c, const ReportSection& section,
                       DataPipeline& pipeline);
    DataPipeline& PipelineNamed(const std::string& name, int line);
    // "DBPipeline1.PAYMENTS": the nested data set of the master's record.
    DataPipeline& NestedPipeline(const std::string& name, int line);
    void BuildSegments(const BandTemplate& band);

    void RunPass(const std::function<void(TppPage&)>& accept, bool final);
    void RunSection(const ReportSection& section, DataPipeline& pipeline, int left, bool main);
    void RunDetail(const ReportSection& section, DataPipeline& pipeline, int left);
    // `rows` of `pipeline`: the band's records, which its charts show.
    void PlaceBand(const BandTemplate& band, int left, const BandStructure& how,
                   const std::vector<int>* rows = nullptr, DataPipeline* pipeline = nullptr);
    // The structure of the section run being printed (band_structure.h).
    struct StructureRun {
        const TableColumns* Columns = nullptr;
        StructurePath Path;               // where its elements go now: its group's section
        std::vector<StructurePath> Outer; // the paths of the groups around
        StructurePath Table;              // the table open now, or null
        TableRow Header;                  // the open table's header row, when a band heads it
    };
    const TableColumns& ColumnsOf(const ReportSection& section, bool main);
    // Opens a table in the run (a header row when `headed`).
    void OpenTable(StructureRun& run, bool headed);
    void CompileChart(const ComponentTemplate& c, DataPipeline& pipeline);
    // The records of group `level` starting at rows[start].
    std::vector<int> GroupRows(const ReportSection& section, DataPipeline& pipeline, size_t level,
                               const std::vector<int>& rows, size_t start);
    int BreakLevel(const ReportSection& section, DataPipeline& pipeline, int previous, int current);

    // Heights in 64 bits: they add up whole groups and sub-reports.
    int64_t MeasureSection(const ReportSection& section, DataPipeline& pipeline);
    int64_t MeasureDetail(const ReportSection& section);
    int64_t MeasureGroup(const ReportSection& section, DataPipeline& pipeline, size_t level,
                         const std::vector<int>& rows, size_t start);
    int64_t BandHeight(const BandTemplate& band);

    const ReportTemplate& report_;
    PipelineSet& pipelines_;
    GeneratorOptions options_;
    // The locale's separators while this generator lives.
    ScopedNumberSeparators separators_;
    std::unique_ptr<TextMeasurer> ownMeasurer_;
    GenerationState state_;
    std::unordered_map<const BandTemplate*, std::vector<Segment>> segments_;
    std::unordered_map<const GroupTemplate*, FieldBinding> groupFields_;
    std::unordered_map<const ReportSection*, DataPipeline*> sectionPipelines_;
    class PageLayout* layout_ = nullptr;
    int pageCount_ = 0;
    std::vector<int> runPageCounts_;
    std::vector<std::unique_ptr<DataPipeline>> nested_;
    std::unique_ptr<class ReportExpressions> expressions_;
    std::unique_ptr<class EInvoiceBuilder> eInvoices_;
    struct PendingExpression {
        const ComponentTemplate* Component;
        const BandTemplate* Band;
        DataPipeline* Pipeline;
    };
    std::vector<PendingExpression> pending_;
    // The groups whose header printed and whose footer has not: their
    // headers print again on a new page when they ask for it.
    struct OpenGroup {
        const GroupTemplate* Group;
        int Left;
        // The group's records, which its header's and footer's charts show.
        std::vector<int> Rows;
        DataPipeline* Pipeline;
    };
    std::vector<OpenGroup> open_;
    // Group values seen in this run of a section, to warn of data out of order.
    std::unordered_map<const GroupTemplate*, std::unordered_map<std::string, int>> seen_;
    std::unordered_map<const GroupTemplate*, bool> warned_;
    std::unordered_map<const ReportSection*, TableColumns> columns_;
    std::deque<StructureRun> runs_;
    // Where the next sub-report's run goes: the cell of its row, or null.
    StructurePath container_;
};

// The job clock (platform/job_clock.h) as a date-time value.
DateTimeValue CurrentPrintTime();

} // namespace repex
