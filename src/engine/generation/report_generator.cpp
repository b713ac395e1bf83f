/*
 * Runs a report template over its data and passes the pages to a callback. The constructor does
 * the checking first: it binds sections, bands and components to pipelines and fields, then
 * compiles expressions, reads attachments and calculates e-invoices. Generate makes one pass, or
 * two when page totals are needed, and in each pass RunSection walks the records, opens and closes
 * groups and calls RunDetail, which calls RunSection again for sub-reports. All of them share
 * state_ and the pipelines' current rows, from which bands are built, so code that moves a row for
 * a side task has to put it back.
 */
#include "engine/generation/report_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <sys/stat.h>

#include "engine/data/display_format.h"
#include "engine/data/field_value_parser.h"
#include "engine/einvoice/cii_writer.h"
#include "engine/generation/band_builder.h"
#include "engine/generation/einvoice_builder.h"
#include "engine/generation/page_layout.h"
#include "engine/generation/report_expressions.h"
#include "engine/template/template_element.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/job_clock.h"
#include "platform/quoted_excerpt.h"
#include "platform/settings.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

std::string PipelineList(const PipelineSet& set) {
    std::string s;
    for (const auto& p : set.All())
        s += (s.empty() ? "" : ", ") + p->UserName();
    return s;
}

// Blob passes here and in HoldsText, since the type alone does not tell whether the bytes are a
// picture or text.
bool PrintsAsPicture(FieldType t) {
    return t == FieldType::Graphic || t == FieldType::Blob;
}
// "de_DE" (or "de_DE.UTF-8") as a language tag, "de-DE"; else the process
// locale's (LC_ALL, LC_MESSAGES, LANG), and empty for "C" and "POSIX".
std::string LanguageOfLocale(std::string locale) {
    // The first name with a value that is not empty wins; a variable set to nothing is passed
    // over. A locale given by the caller skips the environment altogether.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!locale.empty()) break;
        if (const char* value = std::getenv(name)) locale = value;
    }
    // "de_DE.UTF-8" is cut to "de_DE" and then becomes "de-DE". POSIX is turned away by name,
    // whatever IsLanguageTag makes of it.
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::replace(locale.begin(), locale.end(), '_', '-');
    return IsLanguageTag(locale) && locale != "POSIX" ? locale : std::string();
}

bool HoldsText(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::WideString ||
           t == FieldType::Memo || t == FieldType::Blob;
}

// Looks at the band's own components and not into its sub-reports, whose charts draw from their
// own sections.
bool HasCharts(const BandTemplate& band) {
    for (const ComponentTemplate& c : band.Components)
        if (c.Kind == ComponentKind::Chart) return true;
    return false;
}

} // namespace

// std::tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
DateTimeValue CurrentPrintTime() {
    std::tm t = JobClock();
    return MakeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// The steps build on each other: state_ is filled before binding, binding registers the
// calculations and queues the expressions, and the e-invoices need both the bound main section and
// the compiled expressions.
ReportGenerator::ReportGenerator(const ReportTemplate& report, PipelineSet& pipelines,
                                 GeneratorOptions options)
    : report_(report), pipelines_(pipelines), options_(options) {
    // ownMeasurer_ keeps the default measurer alive, as options_ and state_ hold plain pointers to
    // it.
    if (!options_.Measurer) {
        ownMeasurer_ = std::make_unique<FontTextMeasurer>();
        options_.Measurer = ownMeasurer_.get();
    }
    state_.Template = &report_;
    state_.Pipelines = &pipelines_;
    state_.Measurer = options_.Measurer;
    // The two refer to each other: the expressions read state_, and state_ reaches the expressions
    // for the conditions of bands.
    expressions_ = std::make_unique<ReportExpressions>(report_, pipelines_, state_);
    state_.Expressions = expressions_.get();
    // The locale of the options goes before the template's. An unknown one is blamed on the
    // template's file and line only if it came from there.
    std::string locale = !options_.Locale.empty() ? options_.Locale : report_.Locale;
    if (!locale.empty()) {
        auto separators = LocaleSeparators(locale);
        if (!separators)
            throw InputError(options_.Locale.empty() ? report_.File : std::string(),
                             options_.Locale.empty() ? report_.Main.Line : 0,
                             "the locale \"" + locale + "\" is not known (the locales are " +
                                 KnownLocales() + ")");
        // The writers read the job's separators too (a worksheet reads
        // "1.234,50" back as a number in a German job).
        separators_.Set(separators->Decimal, separators->Thousands);
    }
    // The template's own language goes first, then the locale chosen above, then the environment.
    state_.Language = !report_.Language.empty() ? report_.Language : LanguageOfLocale(locale);
    BindSection(report_.Main, PipelineNamed(report_.Main.Pipeline, report_.Main.Line));
    CompileExpressions();
    LoadAttachments();
    BuildEInvoices();
}

// The report's e-invoices, calculated and checked before any page is made.
// A report of one invoice carries its XML (factur-x.xml) to the writers; a
// report of several says that an e-invoice holds one.
void ReportGenerator::BuildEInvoices() {
    // Without a Factur-X mapping eInvoices_ stays null and EInvoiceValue unset.
    if (!report_.FacturX.Present) return;
    // The invoices are the records of the main section, which BindSection has entered by now.
    DataPipeline& invoices = *sectionPipelines_.at(&report_.Main);
    eInvoices_ = std::make_unique<EInvoiceBuilder>(report_.FacturX, report_.File, *expressions_,
                                                   invoices, pipelines_);
    // The other pipelines show their first record, as they do while the
    // report runs (a seller's data beside the invoices).
    for (const auto& p : pipelines_.All())
        if (!p->Master() && p.get() != &invoices && !p->Rows().empty())
            p->SetCurrentRow(p->Rows().front());
    eInvoices_->BuildAll();
    // Set after BuildAll, so an "einvoice." figure used while the invoices are being calculated
    // reads as empty. Later it belongs to the invoice that Current gives at the time of printing,
    // and is empty when there is none.
    state_.EInvoiceValue = [this](const std::string& term) -> ExprValue {
        const EInvoice* inv = eInvoices_->Current();
        return inv ? EInvoiceBuilder::Figure(*inv, term) : ExprValue{};
    };
    // With a count of 0 neither branch applies: no file is added and no warning given.
    if (eInvoices_->Count() == 1) {
        const EInvoice& inv = eInvoices_->First();
        auto file = std::make_shared<TppDocumentFile>();
        file->Name = "factur-x.xml";
        file->MimeType = "text/xml";
        file->Relationship = FacturXRelationship(inv.Profile);
        file->Description = "Factur-X invoice " + inv.Number;
        file->Data = CIIInvoiceXml(inv);
        file->FacturXLevel = FacturXLevelName(inv.Profile);
        file->Modified = JobClock();
        state_.DocumentFiles.push_back(std::move(file));
    } else if (eInvoices_->Count() > 1 && options_.Warn) {
        options_.Warn(report_.File + ": the report holds " + std::to_string(eInvoices_->Count()) +
                      " invoices and an e-invoice holds one, so no invoice XML goes with it: "
                      "write one per invoice with --split-by");
    }
}

// The template's attachments, read now: a file that is missing fails the
// job before a page is made. A template from someone else attaches nothing
// from outside the input root.
void ReportGenerator::LoadAttachments() {
    // A relative file name is taken from the folder the template lies in.
    const std::filesystem::path folder = std::filesystem::path(report_.File).parent_path();
    for (const TemplateAttachment& a : report_.Attachments) {
        const std::filesystem::path path = folder / a.File;
        auto file = std::make_shared<TppDocumentFile>();
        try {
            file->Data = ReadWholeFile(path.string(), "the attachment", 0, InputScope::InputRoot);
        } catch (const InputError& e) {
            // The error is thrown again with the attachment's line, so that it points into the
            // template and not just at the file.
            throw InputError(report_.File, a.Line, e.what());
        }
        file->Name = path.filename().string();
        file->MimeType = MimeTypeForName(file->Name);
        file->Relationship = a.Relationship;
        file->Description = a.Description;
        struct stat st {};
        // If stat fails, Modified keeps its default and the attachment still goes along.
        if (::stat(path.c_str(), &st) == 0) localtime_r(&st.st_mtime, &file->Modified);
        state_.DocumentFiles.push_back(std::move(file));
    }
}

// Finds or makes the pipeline for a name such as "orders.lines": the part before the first dot
// names the master, the rest its nested field. One pipeline is made per name, so sections that use
// the same nested set share it and its current row.
DataPipeline& ReportGenerator::NestedPipeline(const std::string& name, int line) {
    for (const auto& n : nested_)
        if (EqualsIgnoringCase(n->UserName(), name)) return *n;
    size_t dot = name.find('.');
    // The name passed on has no dot left, so PipelineNamed cannot come back here.
    DataPipeline& master = PipelineNamed(name.substr(0, dot), line);
    std::string field = name.substr(dot + 1);
    // Whether a field is nested is read from the data set, so a master without data cannot be
    // checked and is refused.
    if (!master.Active())
        throw InputError(report_.File, line,
                         "the pipeline " + master.UserName() + " has no data, so no nested set \"" +
                             field + "\"");
    int index = master.FieldIndex(field);
    if (index < 0)
        throw InputError(report_.File, line,
                         "the pipeline " + master.UserName() + " has no nested data set \"" +
                             field + "\"");
    if (master.Data()->Fields()[index].Type != FieldType::Nested)
        throw InputError(report_.File, line,
                         "the field \"" + field + "\" of " + master.UserName() +
                             " is no nested data set (" +
                             FieldTypeName(master.Data()->Fields()[index].Type) + ")");
    // nested_ holds pointers, so references returned earlier survive its growth.
    nested_.push_back(DataPipeline::Nested(master, index));
    return *nested_.back();
}

// Works through the queue filled by BindBand and BindComponent. It waits until all sections are
// bound because an expression may name a calculation that stands further down in the template, and
// its type has to be known.
void ReportGenerator::CompileExpressions() {
    for (const PendingExpression& p : pending_) {
        // An entry carries either a band or a component; the other pointer is null.
        if (p.Band) {
            state_.BandVisibility[p.Band] = expressions_->Compile(p.Band->VisibleWhen, *p.Pipeline,
                                                                  p.Band->Line, "visibleWhen");
            continue;
        }
        const ComponentTemplate& c = *p.Component;
        const std::string who = "component \"" + c.Name + "\": ";
        if (c.Kind == ComponentKind::Chart) CompileChart(c, *p.Pipeline);
        ComponentExpressions& e = state_.ComponentExprs[&c];
        // Attributes left empty compile to null pointers, which later mean no condition, no style
        // and no computed value.
        e.Visible = expressions_->Compile(c.VisibleWhen, *p.Pipeline, c.Line, who + "visibleWhen");
        e.Style = expressions_->Compile(c.StyleWhen.When, *p.Pipeline, c.Line, who + "styleWhen");
        e.Value = expressions_->Compile(c.Expression, *p.Pipeline, c.Line, who + "expression");
        // Only a text that starts with "=" is an expression: "=title" compiles "title", while
        // "title" stays as written.
        if (c.AltText.starts_with("="))
            e.AltText =
                expressions_->Compile(c.AltText.substr(1), *p.Pipeline, c.Line, who + "altText");
        // Null as the compiled type means that the type shows only with the data, so it passes
        // here.
        for (auto [x, what] : {std::pair{e.Visible, "visibleWhen"}, {e.Style, "styleWhen"}})
            if (x && x->Type() != ExprType::Boolean && x->Type() != ExprType::Null)
                throw InputError(report_.File, c.Line,
                                 who + what + " \"" + x->Text() + "\" is " +
                                     ExprTypeName(x->Type()) + ", not a condition");
    }
    // Bands are queued only when visibleWhen has text, so x is not null here.
    for (const auto& [band, x] : state_.BandVisibility)
        if (x->Type() != ExprType::Boolean && x->Type() != ExprType::Null)
            throw InputError(report_.File, band->Line,
                             "visibleWhen \"" + x->Text() + "\" is " + ExprTypeName(x->Type()) +
                                 ", not a condition");
    pending_.clear();
}

// A chart's category, groupBy and series values, compiled with the fields
// of its pipeline; a series value must be a number (or of a type known
// only from the data, checked per record).
void ReportGenerator::CompileChart(const ComponentTemplate& c, DataPipeline& pipeline) {
    const std::string who = "component \"" + c.Name + "\": ";
    // BindComponent has made the entry before queueing the chart; at would throw otherwise.
    ChartBinding& b = state_.Charts.at(&c);
    const ChartTemplate& chart = c.Chart;
    b.Category = expressions_->Compile(chart.Category, pipeline, c.Line, who + "category");
    b.GroupBy = expressions_->Compile(chart.GroupBy, pipeline, c.Line, who + "groupBy");
    // A scatter places its points by x value, so text is refused there; the other kinds take a
    // category of any type.
    if (chart.Kind == ChartKind::Scatter && b.Category && b.Category->Type() != ExprType::Number &&
        b.Category->Type() != ExprType::Null)
        throw InputError(report_.File, c.Line,
                         who + "category \"" + b.Category->Text() + "\" is " +
                             ExprTypeName(b.Category->Type()) +
                             ", and a scatter's x must be a number");
    // The values follow the order of chart.Series, so index i in both belongs to the same series.
    b.Values.clear();
    for (const ChartSeriesTemplate& s : chart.Series) {
        const Expression* x =
            expressions_->Compile(s.Value, pipeline, s.Line, who + "series value");
        if (x->Type() != ExprType::Number && x->Type() != ExprType::Null)
            throw InputError(report_.File, s.Line,
                             who + "series value \"" + x->Text() + "\" is " +
                                 ExprTypeName(x->Type()) + ", not a number");
        b.Values.push_back(x);
    }
}

// Orders the rows once, while binding, so all passes see the same order.
void ReportGenerator::SortPipeline(const ReportSection& section, DataPipeline& pipeline) {
    if (section.Sort.empty()) return;
    // Each key is a field index and whether it runs in descending order; the first key given comes
    // first.
    std::vector<std::pair<int, bool>> keys;
    for (const SortKey& k : section.Sort) {
        if (!pipeline.OffersField(k.Field))
            throw InputError(report_.File, section.Line,
                             "sort: the pipeline " + pipeline.UserName() + " has no field " +
                                 QuotedExcerpt(k.Field));
        int index = pipeline.FieldIndex(k.Field);
        // With data present, a missing field is an error of the data and names its source. Without
        // data the key is simply left out.
        if (pipeline.Active() && index < 0)
            throw InputError(pipeline.Source(), "the data has no field " + QuotedExcerpt(k.Field) +
                                                    ", which the template sorts on (" +
                                                    report_.File + ":" +
                                                    std::to_string(section.Line) + ")");
        if (index >= 0) keys.emplace_back(index, k.Descending);
    }
    pipeline.SortRows(keys);
}

// Called when a group opens, with the group's first row. The data is out of order when a value
// opens the group a second time: with A, A, B, A the group opens at rows 0, 2 and 3, and row 3
// finds A already seen.
void ReportGenerator::WarnIfGroupReturns(const ReportSection& section, DataPipeline& pipeline,
                                         size_t group, int row) {
    const GroupTemplate& g = section.Groups[group];
    const FieldBinding& b = groupFields_.at(&g);
    // Says nothing when the field has no index, when the group follows another pipeline, or once
    // the group has been reported.
    if (b.FieldIndex < 0 || b.Pipeline != &pipeline || warned_[&g]) return;
    const FieldValue v = pipeline.Data()->Value(row, b.FieldIndex);
    // A value without a key text gets a key of its own; the leading control character keeps it
    // apart from the text "NULL".
    std::string key = LinkKeyText(v).value_or(std::string("\x01NULL"));
    auto [it, fresh] = seen_[&g].emplace(key, row);
    // The counting pass notes the values but leaves the warning to the final one.
    if (fresh || !state_.FinalPass) return;
    warned_[&g] = true;
    std::string message =
        report_.File + ":" + std::to_string(g.Line) + ": the group on " + g.Field + " meets \"" +
        FormatValue(v, b.Type, "") + "\" again at record " + std::to_string(row + 1) + " of " +
        pipeline.Source() + ": the data is not in " + g.Field +
        " order, so the group prints in pieces (sort=\"" + g.Field + "\" on the " +
        (section.Line == report_.Main.Line ? "<report>" : "<subReport>") + " puts it in order)";
    Warn(message);
}

// Without a callback in the options the warning goes to the standard error stream.
void ReportGenerator::Warn(const std::string& message) const {
    if (options_.Warn)
        options_.Warn(message);
    else
        std::fprintf(stderr, "repex: warning: %s\n", message.c_str());
}

// The unique_ptr members need ReportExpressions and EInvoiceBuilder as complete types to delete
// them, and here they are.
ReportGenerator::~ReportGenerator() = default;

// The whole name is tried first, so a pipeline that has a dot in its own name goes before a nested
// set.
DataPipeline& ReportGenerator::PipelineNamed(const std::string& name, int line) {
    DataPipeline* p = pipelines_.Find(name);
    if (!p && name.find('.') != std::string::npos) return NestedPipeline(name, line);
    if (!p)
        throw InputError(report_.File, line,
                         "there is no pipeline \"" + name + "\" (the pipelines are " +
                             PipelineList(pipelines_) + ")");
    return *p;
}

// Binds a section and, through its components, the sub-reports below it. The section is entered in
// sectionPipelines_ before its bands, because a calculation that resets on a group looks through
// the sections entered so far.
void ReportGenerator::BindSection(const ReportSection& section, DataPipeline& pipeline) {
    sectionPipelines_[&section] = &pipeline;
    SortPipeline(section, pipeline);
    for (const BandTemplate* b : {&section.Title, &section.PageHeader, &section.Detail,
                                  &section.PageFooter, &section.Summary})
        BindBand(*b, section, pipeline);
    for (const GroupTemplate& g : section.Groups) {
        // A group may follow a pipeline other than the section's; BreakLevel then skips it when it
        // compares records.
        DataPipeline& gp = g.Pipeline.empty() ? pipeline : PipelineNamed(g.Pipeline, g.Line);
        if (!gp.OffersField(g.Field))
            throw InputError(report_.File, g.Line,
                             "<group>: the pipeline " + gp.UserName() + " has no field " +
                                 QuotedExcerpt(g.Field));
        int index = gp.FieldIndex(g.Field);
        if (gp.Active() && index < 0)
            throw InputError(gp.Source(), "the data has no field " + QuotedExcerpt(g.Field) +
                                              ", which the template groups on (" + report_.File +
                                              ":" + std::to_string(g.Line) + ")");
        // Without an index the type is a placeholder, and BreakLevel and WarnIfGroupReturns both
        // pass over such a group.
        groupFields_[&g] = {&gp, index,
                            index >= 0 ? gp.Data()->Fields()[index].Type : FieldType::String};
        // The group's bands still print from the section's pipeline, even if the group names
        // another for its field.
        BindBand(g.Header, section, pipeline);
        BindBand(g.Footer, section, pipeline);
    }
}

void ReportGenerator::BindBand(const BandTemplate& band, const ReportSection& section,
                               DataPipeline& pipeline) {
    // An absent band gets no segments, so code that reads segments_ has to test Present first.
    if (!band.Present) return;
    if (!band.VisibleWhen.empty()) pending_.push_back({nullptr, &band, &pipeline});
    for (const ComponentTemplate& c : band.Components)
        BindComponent(c, section, pipeline);
    BuildSegments(band);
}

void ReportGenerator::BindComponent(const ComponentTemplate& c, const ReportSection& section,
                                    DataPipeline& sectionPipeline) {
    // Always throws, so the code after a call to it can count on the check having passed.
    auto fail = [&](const std::string& what) {
        throw InputError(report_.File, c.Line, "component \"" + c.Name + "\": " + what);
    };
    // Sub-reports are bound recursively and need no field binding of their own.
    if (c.Kind == ComponentKind::SubReport) {
        BindSection(*c.SubReport, PipelineNamed(c.SubReport->Pipeline, c.Line));
        return;
    }
    // The text is fixed in the template, so it is read once here, and its undefined fonts and
    // colours are reported before a page is made.
    if (c.Kind == ComponentKind::RichText) {
        auto& text = state_.RichTexts[&c] =
            LoadRichTextMetrics(c.Text, report_.File + ":" + std::to_string(c.Line));
        const RichTextMetrics::Notes notes = text->Faults();
        if (notes.UndefinedFont >= 0 || notes.UndefinedColor >= 0)
            Warn(report_.File + ":" + std::to_string(c.Line) + ": " +
                 UndefinedRichTextWarning(notes, "component \"" + c.Name + "\""));
        return;
    }
    // A chart has no single field: its category, grouping and series are compiled later in
    // CompileChart. SectionPipeline records whether it draws from the same pipeline as its
    // section.
    if (c.Kind == ComponentKind::Chart) {
        DataPipeline& pipeline =
            c.Pipeline.empty() ? sectionPipeline : PipelineNamed(c.Pipeline, c.Line);
        ChartBinding& binding = state_.Charts[&c];
        binding.Pipeline = &pipeline;
        binding.SectionPipeline = &pipeline == &sectionPipeline;
        pending_.push_back({&c, nullptr, &pipeline});
        return;
    }
    // The group may stand in this section, in one around it or in another section bound by now.
    // Names are compared without regard to case.
    if (c.Kind == ComponentKind::DBCalc && c.Reset == CalcReset::Group) {
        bool found = false;
        std::function<void(const ReportSection&)> search = [&](const ReportSection& s) {
            for (const GroupTemplate& g : s.Groups)
                found = found || EqualsIgnoringCase(g.Field, c.ResetGroup);
        };
        search(report_.Main);
        for (const auto& [section, p] : sectionPipelines_)
            search(*section);
        if (!found) fail("there is no group on \"" + c.ResetGroup + "\" to reset on");
    }
    DataPipeline& pipeline =
        c.Pipeline.empty() ? sectionPipeline : PipelineNamed(c.Pipeline, c.Line);
    // Queued with the component's own pipeline, so names without a dot in its expressions mean
    // that pipeline's fields.
    if (!c.VisibleWhen.empty() || !c.StyleWhen.When.empty() || !c.Expression.empty() ||
        c.AltText.starts_with("="))
        pending_.push_back({&c, nullptr, &pipeline});
    if (!c.IsDataAware() && c.Kind != ComponentKind::DBCalc) return;
    // The value comes from the expression, so no field is bound.
    if (!c.Expression.empty()) return;
    FieldBinding binding{&pipeline, -1, FieldType::String};
    if (!c.Field.empty()) {
        if (!pipeline.OffersField(c.Field))
            fail("the pipeline " + pipeline.UserName() + " has no field " + QuotedExcerpt(c.Field));
        binding.FieldIndex = pipeline.FieldIndex(c.Field);
        // A field the pipeline offers but the data lacks is reported against the data source, with
        // the place in the template added.
        if (pipeline.Active() && binding.FieldIndex < 0)
            throw InputError(pipeline.Source(), "the data has no field " + QuotedExcerpt(c.Field) +
                                                    ", which the template's component \"" + c.Name +
                                                    "\" prints (" + report_.File + ":" +
                                                    std::to_string(c.Line) + ")");
        if (binding.FieldIndex >= 0)
            binding.Type = pipeline.Data()->Fields()[binding.FieldIndex].Type;
    }
    // The checks on the type wait until it is known; with index -1 the String in the binding is a
    // placeholder and proves nothing.
    bool known = binding.FieldIndex >= 0;
    FieldType t = binding.Type;
    std::string typeName = "\"" + c.Field + "\" (" + FieldTypeName(t) + ")";
    if (known && c.Kind == ComponentKind::DBImage && !PrintsAsPicture(t))
        fail("the field " + typeName + " holds no picture");
    if (known && c.Kind == ComponentKind::DBRichText && !HoldsText(t))
        fail("the field " + typeName + " holds no rich text");
    if (known && c.Kind == ComponentKind::DBCheckBox && t != FieldType::Boolean && !IsIntegral(t))
        fail("the field " + typeName + " is not a boolean");
    // DBImage can be left out because the picture check above has already refused a nested field.
    if (known && c.Kind != ComponentKind::DBImage && t == FieldType::Nested)
        fail("the field " + typeName + " is a nested data set and prints as no value");
    // A sum or an average needs numbers; a count, for one, takes any type.
    if (known && c.Kind == ComponentKind::DBCalc &&
        (c.Function == CalcFunction::Sum || c.Function == CalcFunction::Average) && !IsNumeric(t))
        fail("the field " + typeName + " is not a number, which a " +
             (c.Function == CalcFunction::Sum ? std::string("sum") : std::string("average")) +
             " needs");
    if (c.Kind == ComponentKind::DBCalc) {
        // A calculation is kept in Calcs and gets no entry in Fields. When the field's type is not
        // known, Double stands in for it.
        state_.Calcs.Add(
            {&c, &pipeline, binding.FieldIndex, known ? t : FieldType::Double, &section});
        return;
    }
    state_.Fields[&c] = binding;
}

// Cuts a band into stretches that can be placed one after another, since the length of a
// sub-report is known only when it runs. With a band of height 100 and a sub-report at 40 of
// height 20, part 0 covers 0 to 40 and part 2 covers 60 to 100, with the sub-report at index 1.
void ReportGenerator::BuildSegments(const BandTemplate& band) {
    std::vector<const ComponentTemplate*> subs;
    for (const ComponentTemplate& c : band.Components)
        if (c.Kind == ComponentKind::SubReport) subs.push_back(&c);
    std::sort(subs.begin(), subs.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
    // Fixed parts and sub-reports alternate: part k holds what lies below
    // sub-report k-1 (and beside sub-report k), then sub-report k prints.
    std::vector<Segment> segments(2 * subs.size() + 1);
    for (size_t k = 0; k <= subs.size(); ++k) {
        Segment& part = segments[2 * k];
        part.From = k == 0 ? 0 : subs[k - 1]->Top + subs[k - 1]->Height;
        // Held at 0 when sub-reports overlap: one that ends at 60 and a next one at 50 would give
        // -10.
        part.Height = std::max((k < subs.size() ? subs[k]->Top : band.Height) - part.From, 0);
        if (k < subs.size()) segments[2 * k + 1].SubReport = subs[k];
    }
    for (const ComponentTemplate& c : band.Components) {
        if (c.Kind == ComponentKind::SubReport) continue;
        size_t k = 0;
        // Counts the sub-reports that end at or above the component. Beside one from 40 to 60, a
        // component at 45 stays in part 0, and one at 60 goes to part 2.
        for (const ComponentTemplate* sub : subs)
            if (c.Top >= sub->Top + sub->Height) ++k;
        segments[2 * k].Items.push_back(&c);
    }
    segments_[&band] = std::move(segments);
}

// The print time is fixed once, so both passes and all pages show the same.
void ReportGenerator::Generate(const std::function<void(TppPage&)>& accept) {
    state_.PrintTime = options_.PrintTime ? *options_.PrintTime : CurrentPrintTime();
    state_.RunPageCounts.clear();
    // Zero marks the total as unknown: expressions on it give null in the first of two passes and
    // throughout a report of one pass.
    state_.AbsolutePageCount = 0;
    if (report_.Passes == PassSetting::TwoPass) {
        // This pass finds the page counts; they are copied into state_ so that the final pass can
        // print them.
        RunPass(accept, /*final=*/false);
        state_.AbsolutePageCount = pageCount_;
        state_.RunPageCounts = runPageCounts_;
    }
    RunPass(accept, /*final=*/true);
    // RunPass clears these notes at its start, so three characters dropped in each of two passes
    // are reported as 3, not 6.
    if (const auto& d = state_.Dropped; d.Count > 0)
        Warn(std::to_string(d.Count) + " control character" + (d.Count == 1 ? "" : "s") +
             " (below U+0020, other than tab, CR and LF) left out of the report's text, the " +
             "first in " + d.First);
    if (!state_.UndefinedRichText.empty()) Warn(state_.UndefinedRichText);
}

// Starts from a clean state, because a second pass has to walk the report just as the first did
// for its page counts to hold.
void ReportGenerator::RunPass(const std::function<void(TppPage&)>& accept, bool final) {
    state_.FinalPass = final;
    state_.Dropped = {};
    state_.UndefinedRichText.clear();
    state_.Calcs.ResetAll();
    // A pipeline the report does not run through shows its first record.
    for (const auto& p : pipelines_.All())
        p->SetCurrentRow(!p->Master() && !p->Rows().empty() ? p->Rows().front() : -1);
    // Nested pipelines are kept apart from the named ones, so the layout gets both lists joined.
    std::vector<DataPipeline*> records;
    for (const auto& p : pipelines_.All())
        records.push_back(p.get());
    for (const auto& p : nested_)
        records.push_back(p.get());
    PageLayout layout(state_, report_.Main, accept, std::move(records));
    layout_ = &layout;
    // Group values of an earlier pass would otherwise look like values that return.
    open_.clear();
    seen_.clear();
    // Gives the headers to repeat at the top of a new page, from the outermost open group inwards.
    // A group counts as open only after its header has been placed, so a page change during that
    // does not repeat the same header, while one during its footer does.
    layout.ContinuedHeaders = [this] {
        std::vector<std::pair<BandInstance, int>> bands;
        for (const OpenGroup& g : open_)
            if (g.Group->ReprintHeader && g.Group->Header.Present &&
                state_.Holds(g.Group->Header)) {
                std::vector<const ComponentTemplate*> items;
                for (const ComponentTemplate& c : g.Group->Header.Components)
                    items.push_back(&c);
                // A chart in the repeated header draws the records of its whole group, as it did
                // the first time.
                ChartScope scope(state_, &g.Rows, g.Pipeline);
                BandInstance band = BuildBand(items, 0, g.Group->Header.Height, false, state_);
                // Printed again on a new page: read once, where the group begins.
                if (state_.FinalPass) AssignPagination(band);
                bands.emplace_back(std::move(band), g.Left);
            }
        return bands;
    };
    // container_ is where a sub-report hangs its structure; the main section has no outer one.
    runs_.clear();
    container_ = nullptr;
    layout.PageHeadings = &ColumnsOf(report_.Main, true);
    layout.Begin();
    // The order is fixed: Begin before the first band, Finish after the last, and only then the
    // page counts are read.
    RunSection(report_.Main, *sectionPipelines_.at(&report_.Main), 0, true);
    layout.Finish();
    pageCount_ = layout.PagesDone();
    runPageCounts_ = layout.RunPageCounts();
    // The layout is a local of this pass, so the pointer is dropped before it goes.
    layout_ = nullptr;
}

// Builds a band for the current records and places it at once. The scope gives charts the rows
// they draw, and the structure for reading order is assigned in the final pass alone.
void ReportGenerator::PlaceBand(const BandTemplate& band, int left, const BandStructure& how,
                                const std::vector<int>* rows, DataPipeline* pipeline) {
    if (!band.Present) return;
    ChartScope scope(state_, rows, pipeline);
    if (!state_.Holds(band)) return;
    std::vector<const ComponentTemplate*> items;
    for (const ComponentTemplate& c : band.Components)
        items.push_back(&c);
    BandInstance instance = BuildBand(items, 0, band.Height, band.KeepTogether, state_);
    if (state_.FinalPass) AssignStructure(instance, how, state_);
    layout_->Place(instance, left);
}

// Worked out once per section and kept. The page header is offered as a possible heading band for
// the main section alone. Runs and the layout keep pointers to the entry, so it has to stay in
// place.
const TableColumns& ReportGenerator::ColumnsOf(const ReportSection& section, bool main) {
    auto it = columns_.find(&section);
    if (it == columns_.end())
        it = columns_
                 .emplace(&section, SectionColumns(section, main && section.PageHeader.Present
                                                                ? &section.PageHeader
                                                                : nullptr))
                 .first;
    return it->second;
}

// Hangs a new table under run.Path, so a group has to extend the path first. With headed, the
// heading band's cells become its header row; otherwise Header is emptied, so that cells do not
// refer to the heading of an earlier table.
void ReportGenerator::OpenTable(StructureRun& run, bool headed) {
    using Kind = TppStructureNode::TKind;
    run.Table = ExtendPath(run.Path, {Kind::Table, NextStructureNumber(state_), 1});
    const auto columns = static_cast<uint16_t>(run.Columns->Spans.size());
    run.Header =
        headed ? TableRow(ExtendPath(run.Table, {Kind::Row, NextStructureNumber(state_), columns}),
                          Kind::HeaderCell)
               : TableRow();
}

// Gives the index of the outermost group whose value changes between two rows. With groups on
// country and city, a change of city alone gives 1, a change of country gives 0, and no change
// gives 2, the number of groups. Without a previous row it is 0, so that all groups open.
int ReportGenerator::BreakLevel(const ReportSection& section, DataPipeline& pipeline, int previous,
                                int current) {
    if (previous < 0) return 0;
    for (size_t g = 0; g < section.Groups.size(); ++g) {
        const FieldBinding& b = groupFields_.at(&section.Groups[g]);
        // Such a group cannot be compared by this pipeline's rows and causes no break.
        if (b.FieldIndex < 0 || b.Pipeline != &pipeline) continue;
        const DataSet& data = *pipeline.Data();
        if (data.Compare(previous, current, b.FieldIndex) != 0) return static_cast<int>(g);
    }
    return static_cast<int>(section.Groups.size());
}

// Collects the rows of the group that begins at start, up to the first row where this group or one
// around it breaks. The values A, A, B from start 0 give the first two rows. start has to be a
// valid index.
std::vector<int> ReportGenerator::GroupRows(const ReportSection& section, DataPipeline& pipeline,
                                            size_t level, const std::vector<int>& rows,
                                            size_t start) {
    std::vector<int> group{rows[start]};
    for (size_t i = start + 1; i < rows.size(); ++i) {
        if (BreakLevel(section, pipeline, rows[i - 1], rows[i]) <= static_cast<int>(level)) break;
        group.push_back(rows[i]);
    }
    return group;
}

void ReportGenerator::RunSection(const ReportSection& section, DataPipeline& pipeline, int left,
                                 bool main) {
    // A streamed pipeline is read as it goes and holds the rows from the
    // one before the current (group footers) and the one a page footer
    // stands on; the others a vector of all rows.
    const bool streamed = pipeline.Streaming();
    const std::vector<int> rows = streamed ? std::vector<int>() : pipeline.Rows();
    auto rowAt = [&](size_t i) -> int {
        // In a stream the index is itself the row number. Both kinds answer -1 past the end, which
        // ends the loop below.
        if (streamed) return pipeline.Fetch(static_cast<int>(i)) ? static_cast<int>(i) : -1;
        return i < rows.size() ? rows[i] : -1;
    };
    // The main section goes on without records and still prints its title and summary.
    if (!main && rowAt(0) < 0) return; // a sub-report without records prints nothing
    // The sub-report runs again for each master record, and its totals start afresh with it.
    if (!main) state_.Calcs.ResetSection(section);
    runs_.push_back({&ColumnsOf(section, main), main ? nullptr : container_, {}, nullptr, {}});
    // Kept across the nested RunSection calls that push onto runs_, so that container must not
    // move its elements on push_back.
    StructureRun& run = runs_.back();
    auto paragraphs = [&run] {
        return BandStructure{BandReading::Paragraphs, run.Path, 0, run.Columns, nullptr};
    };
    {
        BandStructure how{main ? BandReading::Title : BandReading::Paragraphs, run.Path, 1,
                          run.Columns, nullptr};
        // When the title carries the column headings, the table is opened before it so that its
        // cells become the header row.
        if (run.Columns->IsTable() && run.Columns->HeadingBand == &section.Title &&
            section.Title.Present) {
            OpenTable(run, true);
            how.Row = &run.Header;
        }
        PlaceBand(section.Title, left, how, &rows, &pipeline);
    }
    // A group's footer reads after its table, in the group's section.
    auto closeGroup = [&](const GroupTemplate& group) {
        // Ends the table first, then prints the footer and steps back to the path of the enclosing
        // group. It reads open_.back(), so the caller removes that entry afterwards.
        run.Table = nullptr;
        PlaceBand(group.Footer, left, paragraphs(), &open_.back().Rows, &pipeline);
        if (!run.Outer.empty()) {
            run.Path = run.Outer.back();
            run.Outer.pop_back();
        }
    };
    const size_t groups = section.Groups.size();
    int previous = -1;
    for (size_t i = 0; rowAt(i) >= 0; ++i) {
        const int row = rowAt(i);
        int level = BreakLevel(section, pipeline, previous, row);
        // Footers belong to the group that has ended, so the pipeline goes back to its last record
        // while they print. They close from the innermost outwards: with 2 groups and level 0,
        // group 1 and then group 0.
        if (previous >= 0 && level < static_cast<int>(groups)) {
            pipeline.SetCurrentRow(previous);
            for (size_t g = groups; g-- > static_cast<size_t>(level);) {
                closeGroup(section.Groups[g]);
                open_.pop_back();
            }
        }
        pipeline.SetCurrentRow(row);
        // Opens from the outermost changed group inwards; when nothing has changed, level equals
        // groups and the loop does not run.
        for (size_t g = level; g < groups; ++g) {
            const GroupTemplate& group = section.Groups[g];
            WarnIfGroupReturns(section, pipeline, g, row);
            // Page numbers restart only for groups of the main section. A new page is asked for
            // only when something already stands on this one, which avoids a blank page.
            if (group.ResetPageNumbers && main && previous >= 0)
                layout_->RestartNumbering(); // the first group's run starts with the report
            else if (group.StartOnNewPage && previous >= 0 && !layout_->AtBodyTop())
                layout_->NewPage();
            // The group moves to a new page when it does not fit here but fits on a whole one.
            // With 200 left of a body of 700, a height of 300 moves, while one of 900 starts here
            // and is split.
            if (group.KeepTogether && !layout_->AtBodyTop()) {
                // Measuring needs the rows ahead, which a stream does not hold; ReadsMainOnce
                // answers false for such a report.
                if (streamed) throw std::logic_error("a group kept together over a stream");
                int64_t height = MeasureGroup(section, pipeline, g, rows, i);
                if (height > layout_->Remaining() && height <= layout_->BodyHeight())
                    layout_->NewPage();
            }
            // Runs after the old footers have printed their totals and before the new group's
            // first record is counted.
            state_.Calcs.ResetGroup(group.Field);
            // Collected only when a chart will draw them; otherwise the list stays empty.
            std::vector<int> groupRows;
            if (HasCharts(group.Header) || HasCharts(group.Footer))
                groupRows = GroupRows(section, pipeline, g, rows, i);
            // The header shows the group's first record, whatever the measuring and the page
            // change above did to the row.
            pipeline.SetCurrentRow(row);
            run.Table = nullptr;
            // The path is saved here and taken back by closeGroup, so the two have to stay paired.
            run.Outer.push_back(run.Path);
            run.Path = ExtendPath(
                run.Path, {TppStructureNode::TKind::Section, NextStructureNumber(state_), 1});
            // The report title is level 1, so the first group gets 2 and a group inside it 3. Open
            // groups around a sub-report count too.
            BandStructure how{BandReading::Heading, run.Path, static_cast<int>(open_.size()) + 2,
                              run.Columns, nullptr};
            if (run.Columns->IsTable() && run.Columns->HeadingBand == &group.Header) {
                OpenTable(run, true);
                how.Row = &run.Header;
            }
            PlaceBand(group.Header, left, how, &groupRows, &pipeline);
            // Pushed after the header, which ContinuedHeaders relies on.
            open_.push_back({&group, left, std::move(groupRows), &pipeline});
        }
        // The calculations learn of the record before its detail is built, and so before the
        // footers that total it. A record that visibleWhen hides is reported to them as well.
        state_.Calcs.RecordPrinted(pipeline);
        RunDetail(section, pipeline, left);
        previous = row;
        // The stream may let go of rows up to the older of two still needed: the last record, for
        // the footers, and the one a page footer shows. With 41 and 39 the bound is 39.
        if (streamed) {
            const int printed = layout_->PrintedRow(pipeline);
            pipeline.Release(printed >= 0 ? std::min(previous, printed) : previous);
        }
    }
    // The last groups close on the last record. Without records none was opened.
    if (previous >= 0) {
        pipeline.SetCurrentRow(previous);
        for (size_t g = groups; g-- > 0;) {
            closeGroup(section.Groups[g]);
            open_.pop_back();
        }
    }
    if (!main)
        for (const GroupTemplate& g : section.Groups)
            seen_.erase(&g); // each master row's records are a run of their own
    // The summary reads after the table, not as a row of it.
    run.Table = nullptr;
    PlaceBand(section.Summary, left, paragraphs(), &rows, &pipeline);
    runs_.pop_back();
}

// Tells whether one walk through the main records in order is enough to print the report. A sort,
// a second pass and the calculation of e-invoices each need the records at another time as well.
bool ReportGenerator::ReadsMainOnce(const ReportTemplate& report) {
    if (report.Passes != PassSetting::OnePass || !report.Main.Sort.empty() ||
        report.FacturX.Present)
        return false;
    // A chart draws the records of its band's run, all of them at once.
    const ReportSection& main = report.Main;
    for (const BandTemplate* band :
         {&main.Title, &main.PageHeader, &main.Detail, &main.PageFooter, &main.Summary})
        if (HasCharts(*band)) return false;
    // Keeping a group together and drawing its chart both need its rows before they are printed.
    for (const GroupTemplate& g : report.Main.Groups)
        if (g.KeepTogether || HasCharts(g.Header) || HasCharts(g.Footer)) return false;
    // A sub-report over the main pipeline would walk its rows again (one
    // over a nested set reads the current record's).
    bool again = false;
    // Follows sub-reports within sub-reports; one that names the main pipeline, in whatever case,
    // settles the answer.
    std::function<void(const BandTemplate&)> scan = [&](const BandTemplate& band) {
        for (const ComponentTemplate& c : band.Components)
            if (c.SubReport) {
                const std::string& p = c.SubReport->Pipeline;
                if (EqualsIgnoringCase(p, report.Main.Pipeline)) again = true;
                scan(c.SubReport->Detail);
            }
    };
    scan(report.Main.Detail);
    for (const GroupTemplate& g : report.Main.Groups) {
        scan(g.Header);
        scan(g.Footer);
    }
    scan(report.Main.Title);
    scan(report.Main.Summary);
    return !again;
}

// Prints the current record: the fixed parts of the detail band and its sub-reports in turn, from
// the segments made by BuildSegments. A false visibleWhen leaves out the sub-reports too.
void ReportGenerator::RunDetail(const ReportSection& section, DataPipeline& pipeline, int left) {
    const BandTemplate& band = section.Detail;
    if (!band.Present || !state_.Holds(band)) return;
    const DataPipeline* record = &pipeline; // counted by page totals where its band starts
    using Kind = TppStructureNode::TKind;
    StructureRun& run = runs_.back();
    const bool table = run.Columns->IsTable();
    const auto columns = static_cast<uint16_t>(run.Columns->Spans.size());
    // A table may not be open yet, for instance when a group has just begun without a heading
    // band; the first row then opens one without headings.
    auto newRow = [&] {
        if (!run.Table) OpenTable(run, false);
        return TableRow(ExtendPath(run.Table, {Kind::Row, NextStructureNumber(state_), columns}),
                        Kind::Cell);
    };
    TableRow row = table ? newRow() : TableRow();
    for (const Segment& s : segments_.at(&band)) {
        if (s.SubReport) {
            // The record is handed over with at most one Place call, so that page totals do not
            // count it twice.
            record = nullptr;
            const ComponentTemplate& sub = *s.SubReport;
            if (!sub.Visible) continue;
            DataPipeline& p = *sectionPipelines_.at(sub.SubReport.get());
            // The sub-report moves its pipeline's current row, which an outer section may be using
            // as well, so it is put back afterwards.
            int saved = p.CurrentRow();
            // In a table, the sub-report reads in a row of its own, one
            // cell across the columns, below the record's row.
            StructurePath outer = container_;
            // Saved and restored around the run, since a nested sub-report sets container_ in its
            // turn.
            container_ = run.Path;
            if (table) {
                auto holder =
                    ExtendPath(run.Table, {Kind::Row, NextStructureNumber(state_), columns});
                container_ =
                    ExtendPath(holder, {Kind::Cell, NextStructureNumber(state_), columns, 0});
            }
            // Offsets add up: a sub-report at 5 inside a section at 10 prints at 15.
            RunSection(*sub.SubReport, p, left + sub.Left, false);
            container_ = outer;
            p.SetCurrentRow(saved);
            // What follows the sub-report is a row of its own.
            if (table) row = newRow();
            continue;
        }
        // A sub-report at the very top or bottom of the band leaves such an empty part.
        if (s.Items.empty() && s.Height == 0) continue;
        const BandStructure how{table ? BandReading::Row : BandReading::Paragraphs, run.Path, 0,
                                run.Columns, table ? &row : nullptr};
        // A chart in the detail band that draws from the section's pipeline sees this one record.
        const std::vector<int> one{pipeline.CurrentRow()};
        // The layout gets a function, not a finished band, so page numbers in it are read when it
        // is built. The function refers to locals of this loop and must not be kept after Place
        // returns.
        layout_->Place(
            [&] {
                ChartScope scope(state_, &one, &pipeline);
                BandInstance instance =
                    BuildBand(s.Items, s.From, s.Height, band.KeepTogether, state_);
                if (state_.FinalPass) AssignStructure(instance, how, state_);
                return instance;
            },
            left, record);
        record = nullptr;
    }
}

// Builds the band for the current record and keeps nothing but its height, since the built height
// may differ from the one in the template.
int64_t ReportGenerator::BandHeight(const BandTemplate& band) {
    if (!band.Present) return 0;
    std::vector<const ComponentTemplate*> items;
    for (const ComponentTemplate& c : band.Components)
        items.push_back(&c);
    return BuildBand(items, 0, band.Height, band.KeepTogether, state_).Height;
}

// Follows the segments as RunDetail does, but adds up heights and places nothing. The rows of
// sub-reports are put back as they are there.
int64_t ReportGenerator::MeasureDetail(const ReportSection& section) {
    const BandTemplate& band = section.Detail;
    if (!band.Present) return 0;
    int64_t height = 0;
    for (const Segment& s : segments_.at(&band)) {
        if (s.SubReport) {
            if (!s.SubReport->Visible) continue;
            DataPipeline& p = *sectionPipelines_.at(s.SubReport->SubReport.get());
            int saved = p.CurrentRow();
            height += MeasureSection(*s.SubReport->SubReport, p);
            p.SetCurrentRow(saved);
        } else {
            height += BuildBand(s.Items, s.From, s.Height, false, state_).Height;
        }
    }
    return height;
}

// An empty section counts 0, just as RunSection prints nothing for it. The pipeline is left on its
// last row; MeasureDetail, which calls this, restores it.
int64_t ReportGenerator::MeasureSection(const ReportSection& section, DataPipeline& pipeline) {
    const std::vector<int> rows = pipeline.Rows();
    if (rows.empty()) return 0;
    int64_t height = BandHeight(section.Title);
    for (int row : rows) {
        pipeline.SetCurrentRow(row);
        height += MeasureDetail(section);
    }
    int64_t groupBands = 0;
    for (const GroupTemplate& g : section.Groups)
        groupBands += BandHeight(g.Header) + BandHeight(g.Footer);
    return height + groupBands + BandHeight(section.Summary);
}

// Adds up a group from start to its end, with the groups inside it. Say the outer bands are 20 and
// 10, the inner ones 8 and 6, and there are three records of 15 with an inner break before the
// third: 28 for the headers, 45 for the records, 14 at the break and 16 for the footers make 103.
int64_t ReportGenerator::MeasureGroup(const ReportSection& section, DataPipeline& pipeline,
                                      size_t level, const std::vector<int>& rows, size_t start) {
    int saved = pipeline.CurrentRow();
    int64_t height = 0;
    for (size_t g = level; g < section.Groups.size(); ++g)
        height += BandHeight(section.Groups[g].Header);
    for (size_t i = start; i < rows.size(); ++i) {
        if (i > start) {
            int breakLevel = BreakLevel(section, pipeline, rows[i - 1], rows[i]);
            // The same test as in GroupRows: a break at this level or further out ends the group.
            if (breakLevel <= static_cast<int>(level)) break;
            pipeline.SetCurrentRow(rows[i]);
            // An inner break closes one set of groups and opens the next, so it adds a footer and
            // a header for each group from the break inwards.
            for (size_t g = breakLevel; g < section.Groups.size(); ++g)
                height +=
                    BandHeight(section.Groups[g].Header) + BandHeight(section.Groups[g].Footer);
        }
        pipeline.SetCurrentRow(rows[i]);
        height += MeasureDetail(section);
    }
    for (size_t g = level; g < section.Groups.size(); ++g)
        height += BandHeight(section.Groups[g].Footer);
    // RunSection goes on from the row it had set, so measuring must leave no trace.
    pipeline.SetCurrentRow(saved);
    return height;
}

} // namespace repex
