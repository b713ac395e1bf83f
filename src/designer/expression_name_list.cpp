/*
 * Collects the names an expression can use and shows them in a two-column list from which one can
 * be inserted. ExpressionNames puts them in a fixed order: the component's own fields, other
 * pipelines' fields, calculations, e-invoice figures, page variables, functions. Show copies that
 * list into names_ and the store in step, so a row's position in the view is also its index in
 * names_. A double-click relies on this when it goes through Activate to OnInsert.
 */
#include "designer/expression_name_list.h"

#include "designer/property_panel.h"
#include "engine/expression/expression_functions.h"

namespace repex::designer {

namespace {

// Walks the fixed bands first and the groups' bands after them. It calls itself for a component's
// sub-report, so nested calculations are listed at the point where that component stands. Equal
// names are not merged.
void Calculations(const ReportSection& s, std::vector<ExpressionName>& out) {
    std::vector<const BandTemplate*> bands{&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter,
                                           &s.Summary};
    for (const GroupTemplate& g : s.Groups) {
        bands.push_back(&g.Header);
        bands.push_back(&g.Footer);
    }
    for (const BandTemplate* b : bands)
        for (const ComponentTemplate& c : b->Components) {
            if (c.Kind == ComponentKind::DBCalc) out.push_back({c.Name, "calculation"});
            if (c.SubReport) Calculations(*c.SubReport, out);
        }
}

std::string Arguments(const ExprFunction& f) {
    // Limits 1 and 1 give "function, 1 argument"; 1 and 3 give "function, 1 to 3 arguments". The
    // singular depends on MaxArgs alone.
    std::string n = f.MinArgs == f.MaxArgs
                        ? std::to_string(f.MinArgs)
                        : std::to_string(f.MinArgs) + " to " + std::to_string(f.MaxArgs);
    return "function, " + n + (f.MaxArgs == 1 ? " argument" : " arguments");
}

} // namespace

std::vector<ExpressionName> ExpressionNames(const ReportTemplate& t, const PipelineSet* pipelines,
                                            const std::string& pipeline) {
    std::vector<ExpressionName> out;
    if (pipelines) {
        if (const DataPipeline* own = pipelines->Find(pipeline))
            for (const std::string& f : PropertyPanel::FieldsOf(*own))
                out.push_back({f, "field of " + pipeline});
        // The component's own pipeline is skipped because its fields were added above without a
        // prefix.
        for (const auto& p : pipelines->All())
            if (p->UserName() != pipeline)
                for (const std::string& f : PropertyPanel::FieldsOf(*p))
                    out.push_back({p->UserName() + "." + f, "field of " + p->UserName()});
    }
    Calculations(t.Main, out);
    // An e-invoice report's figures of its EN 16931 calculation.
    if (t.FacturX.Present) {
        for (const char* id :
             {"BT-106", "BT-107", "BT-108", "BT-109", "BT-110", "BT-112", "BT-113", "BT-115"}) {
            // id + 3 skips "BT-", so "BT-106" becomes "einvoice.BT106".
            std::string name = std::string("einvoice.BT") + (id + 3);
            const FacturXTermInfo* term = FindFacturXTerm(id);
            out.push_back({name, term ? term->Name : "e-invoice figure"});
        }
        out.push_back({"einvoice.BT116_S19", "VAT category basis of category S at 19 %"});
        out.push_back({"einvoice.BT117_S19", "VAT category tax of category S at 19 %"});
    }
    for (const char* v : {"pageNo", "pageCount", "reportPageNo", "reportPageCount", "printDate"})
        out.push_back({v, "page variable"});
    for (const ExprFunction& f : ExprFunctions())
        out.push_back({std::string(f.Name) + "()", Arguments(f)});
    return out;
}

ExpressionNameList::ExpressionNameList() : store_(Gtk::ListStore::create(columns_)) {
    view_.set_model(store_);
    view_.append_column("Name", columns_.Text);
    view_.append_column("", columns_.What);
    view_.set_headers_visible(false);
    view_.set_tooltip_text("Double-click a name to insert it into the expression");
    view_.signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
            if (!path.empty()) Activate(static_cast<size_t>(path[0]));
        });
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    set_min_content_height(140);
    add(view_);
}

void ExpressionNameList::Show(const std::vector<ExpressionName>& names) {
    // Refilling the store would drop the user's selection, so an unchanged list is left alone.
    if (names == names_) return;
    names_ = names;
    store_->clear();
    for (const ExpressionName& n : names_) {
        Gtk::TreeModel::Row row = *store_->append();
        row[columns_.Text] = n.Text;
        row[columns_.What] = n.What;
    }
}

void ExpressionNameList::Activate(size_t i) {
    // An index past the end, or no callback set, makes this do nothing.
    if (i < names_.size() && OnInsert) OnInsert(names_[i].Text);
}

} // namespace repex::designer
