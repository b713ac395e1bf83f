/*
 * Compiles the expression texts of a template and evaluates them while the report prints. At
 * compile time each name becomes a slot, an index into a shared list that records where the value
 * comes from. At evaluation the slot is read from the pipeline's current row, a calculation or a
 * page counter as it stands at that moment, so the caller has to put the pipelines on the right
 * record first. Faults of both steps leave here as InputError with the template's file and line.
 */
#include "engine/generation/report_expressions.h"

#include <algorithm>

#include "engine/generation/generation_state.h"
#include "platform/ascii.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// Walks the fixed bands first, then the group bands, and goes down into sub-reports as it meets
// them. The map points into the template, which therefore has to outlive it.
void CollectCalcs(const ReportSection& s,
                  std::unordered_map<std::string, const ComponentTemplate*>& out) {
    auto band = [&](const BandTemplate& b) {
        for (const ComponentTemplate& c : b.Components) {
            // emplace keeps the first entry, so of two calculations whose names differ only in
            // case the one met first answers to the name.
            if (c.Kind == ComponentKind::DBCalc) out.emplace(ToLowerAscii(c.Name), &c);
            if (c.SubReport) CollectCalcs(*c.SubReport, out);
        }
    };
    for (const BandTemplate* b : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary})
        band(*b);
    for (const GroupTemplate& g : s.Groups) {
        band(g.Header);
        band(g.Footer);
    }
}

} // namespace

// Lives for one Compile call and adds the slots it needs to the owner's list.
class ReportExpressions::Names : public ExprNames {
public:
    Names(ReportExpressions& owner, DataPipeline& pipeline) : owner_(owner), pipeline_(pipeline) {}

    // The order decides which meaning wins: an e-invoice figure, then a field, then a calculation,
    // then the page names. A field called pageNo therefore hides the page number.
    std::optional<ExprSymbol> Resolve(std::string_view name) override {
        std::string n(name);
        // "einvoice.BT112": a figure of the current invoice's EN 16931
        // calculation (the Factur-X mapping's), so a printed total is the
        // XML's; "einvoice.BT117_S19": the VAT of category S at 19 %.
        if (n.size() > 9 && EqualsIgnoringCase(n.substr(0, 9), "einvoice.") &&
            !owner_.pipelines_.Find("einvoice") && owner_.report_.FacturX.Present) {
            // "einvoice.bt117_s7_5" becomes "BT117_S7_5", then "BT-117_S7_5", and ends as
            // "BT-117/S/7.5".
            std::string term = ToUpperAscii(n.substr(9));
            if (term.size() < 3 || term.compare(0, 2, "BT") != 0) return std::nullopt;
            term.insert(2, "-");
            if (size_t cut = term.find('_'); cut != std::string::npos) {
                // BT-117_S19 -> BT-117/S/19, BT-117_S7_5 -> BT-117/S/7.5
                std::string rest = term.substr(cut + 1);
                term.erase(cut);
                // The category has to come before the rate: "S19" splits into "S" and "19", while
                // "19" or "S" alone makes the name unknown.
                size_t digit = rest.find_first_of("0123456789");
                if (digit == std::string::npos || digit == 0) return std::nullopt;
                std::string rate = rest.substr(digit);
                std::replace(rate.begin(), rate.end(), '_', '.');
                term += "/" + rest.substr(0, digit) + "/" + rate;
            }
            // The term is not looked up here; a figure is asked for when the expression is
            // evaluated.
            Slot s{Slot::Kind::EInvoice};
            s.Term = term;
            return ExprSymbol{ExprType::Number, owner_.SlotFor(s)};
        }
        // A name without a dot belongs to the component's pipeline. One with dots is split at the
        // first, so "a.b.c" means the field "b.c" of pipeline "a".
        DataPipeline* p = &pipeline_;
        std::string field = n;
        if (size_t dot = n.find('.'); dot != std::string::npos) {
            p = owner_.pipelines_.Find(n.substr(0, dot));
            if (!p) return std::nullopt;
            field = n.substr(dot + 1);
        }
        // A pipeline can offer a field that has no index; the name then compiles as Text. With an
        // index, a type that maps to Null is refused.
        if (p->OffersField(field)) {
            Slot s{Slot::Kind::Field};
            s.Pipeline = p;
            s.FieldIndex = p->FieldIndex(field);
            if (s.FieldIndex >= 0) s.Type = p->Data()->Fields()[s.FieldIndex].Type;
            ExprType t = s.FieldIndex >= 0 ? ExprTypeOf(s.Type) : ExprType::Text;
            if (s.FieldIndex >= 0 && t == ExprType::Null) return std::nullopt;
            return ExprSymbol{t, owner_.SlotFor(s)};
        }
        // Calculations and page names are not looked for under another pipeline's name.
        if (p != &pipeline_) return std::nullopt;
        auto calc = owner_.calcs_.find(ToLowerAscii(n));
        if (calc != owner_.calcs_.end()) {
            Slot s{Slot::Kind::Calc};
            s.Calc = calc->second;
            // Reads the type from the calculations of the generation, so a calculation has to be
            // registered there before expressions that name it are compiled. A count is a number
            // whatever its field holds.
            FieldType t = owner_.state_.Calcs.Type(*s.Calc);
            return ExprSymbol{calc->second->Function == CalcFunction::Count ? ExprType::Number
                                                                            : ExprTypeOf(t),
                              owner_.SlotFor(s)};
        }
        if (EqualsIgnoringCase(n, "pageNo"))
            return ExprSymbol{ExprType::Number, owner_.SlotFor({Slot::Kind::PageNo})};
        if (EqualsIgnoringCase(n, "pageCount"))
            return ExprSymbol{ExprType::Number, owner_.SlotFor({Slot::Kind::PageCount})};
        if (EqualsIgnoringCase(n, "reportPageNo"))
            return ExprSymbol{ExprType::Number, owner_.SlotFor({Slot::Kind::ReportPageNo})};
        if (EqualsIgnoringCase(n, "reportPageCount"))
            return ExprSymbol{ExprType::Number, owner_.SlotFor({Slot::Kind::ReportPageCount})};
        if (EqualsIgnoringCase(n, "printDate"))
            return ExprSymbol{ExprType::Date, owner_.SlotFor({Slot::Kind::PrintDate})};
        return std::nullopt;
    }

private:
    ReportExpressions& owner_;
    DataPipeline& pipeline_;
};

// Keeps no values of its own, so one instance serves all evaluations and sees the state as it
// changes.
class ReportExpressions::Values : public ExprValues {
public:
    explicit Values(const ReportExpressions& owner) : owner_(owner) {}
    ExprValue Value(int slot) const override {
        const Slot& s = owner_.slots_[slot];
        const GenerationState& st = owner_.state_;
        switch (s.What) {
        case Slot::Kind::Field:
            return ExprValueOf(s.Pipeline->Value(s.FieldIndex), s.Type);
        case Slot::Kind::Calc:
            return ExprValueOf(st.Calcs.Value(*s.Calc), st.Calcs.Type(*s.Calc));
        case Slot::Kind::PageNo:
            return static_cast<double>(st.PageNo);
        case Slot::Kind::PageCount:
            // Zero means the total is not known yet, and the expression gets null instead of a
            // wrong count.
            if (st.PageCount == 0) return std::monostate{};
            return static_cast<double>(st.PageCount);
        case Slot::Kind::ReportPageNo:
            return static_cast<double>(st.AbsolutePageNo);
        case Slot::Kind::ReportPageCount:
            if (st.AbsolutePageCount == 0) return std::monostate{};
            return static_cast<double>(st.AbsolutePageCount);
        case Slot::Kind::PrintDate:
            return st.PrintTime;
        case Slot::Kind::EInvoice:
            // Until the generator sets the function, e-invoice figures read as an empty value.
            return st.EInvoiceValue ? st.EInvoiceValue(s.Term) : ExprValue{};
        }
        return std::monostate{};
    }
    // The same moment as printDate, so a job that runs past midnight keeps one date.
    DateTimeValue Today() const override { return owner_.state_.PrintTime; }

private:
    const ReportExpressions& owner_;
};

// Values merely stores the reference to this object, so it can be made before the constructor has
// finished.
ReportExpressions::ReportExpressions(const ReportTemplate& report, PipelineSet& pipelines,
                                     const GenerationState& state)
    : report_(report), pipelines_(pipelines), state_(state),
      values_(std::make_unique<Values>(*this)) {
    CollectCalcs(report.Main, calcs_);
}

// Defined here because Values is an incomplete type in the header and unique_ptr needs it complete
// to delete it.
ReportExpressions::~ReportExpressions() = default;

// Equal slots are shared: pageNo in ten expressions takes one entry. Type is left out of the
// comparison because it follows from the pipeline and the field index. Entries are not removed, so
// compiled expressions can keep their index.
int ReportExpressions::SlotFor(const Slot& slot) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.What == slot.What && s.Pipeline == slot.Pipeline && s.FieldIndex == slot.FieldIndex &&
            s.Calc == slot.Calc && s.Term == slot.Term)
            return static_cast<int>(i);
    }
    slots_.push_back(slot);
    return static_cast<int>(slots_.size() - 1);
}

const Expression* ReportExpressions::Compile(const std::string& text, DataPipeline& pipeline,
                                             int line, const std::string& what) {
    // An attribute left empty gives a null pointer, which Holds reads as "no condition, so true".
    if (text.empty()) return nullptr;
    Names names(*this, pipeline);
    try {
        // Each expression has its own allocation, so the pointers handed out stay valid while the
        // vector grows.
        compiled_.push_back(std::make_unique<Expression>(Expression::Compile(text, names)));
    } catch (const ExpressionError& e) {
        throw InputError(report_.File, line,
                         what + " " + QuotedExcerpt(text, 60) + ": " + e.what());
    }
    // Remembered so that a failure in Evaluate can name the record.
    pipelineOf_[compiled_.back().get()] = &pipeline;
    return compiled_.back().get();
}

ExprValue ReportExpressions::Evaluate(const Expression& e, int line,
                                      const std::string& what) const {
    try {
        return e.Evaluate(*values_);
    } catch (const ExpressionError& err) {
        std::string record;
        auto it = pipelineOf_.find(&e);
        // Rows count from 0 and the message from 1: row 0 is "record 1". Without a current row the
        // message leaves the record out.
        if (it != pipelineOf_.end() && it->second->CurrentRow() >= 0)
            record = " (record " + std::to_string(it->second->CurrentRow() + 1) + " of " +
                     it->second->Source() + ")";
        throw InputError(report_.File, line,
                         what + " " + QuotedExcerpt(e.Text(), 60) + record + ": " + err.what());
    }
}

// A band without an entry in BandVisibility has no condition and prints.
bool GenerationState::Holds(const BandTemplate& band) const {
    auto it = BandVisibility.find(&band);
    if (it == BandVisibility.end() || !Expressions) return true;
    return Expressions->Holds(it->second, band.Line, "visibleWhen");
}

} // namespace repex
