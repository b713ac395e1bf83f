// The names an expression can use, listed beside the property panel's
// expression fields: the fields of the component's pipeline and of the
// others (PIPELINE.FIELD), the report's calculations, the page variables and
// the functions. A double-click inserts a name into the field being edited.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "engine/data/pipeline.h"
#include "engine/template/report_template.h"

namespace repex::designer {

struct ExpressionName {
    std::string Text; // as inserted: "AMOUNT", "DBPipeline3.NOTE", "upper()"
    std::string What; // "field of DBPipeline1", "function, 1 argument"
    bool operator==(const ExpressionName&) const = default;
};

// What an expression of a component over `pipeline` can use. pipelines may
// be null (no data loaded: the report's own names and the functions).
std::vector<ExpressionName> ExpressionNames(const ReportTemplate& t, const PipelineSet* pipelines,
                                            const std::string& pipeline);

class ExpressionNameList : public Gtk::ScrolledWindow {
public:
    ExpressionNameList();

    void Show(const std::vector<ExpressionName>& names);
    size_t Rows() const { return names_.size(); }
    const ExpressionName& Row(size_t i) const { return names_.at(i); }
    // What a double-click on row i does.
    void Activate(size_t i);

    // Called with the text of a row the user activates.
    std::function<void(const std::string&)> OnInsert;

private:
    struct Columns : Gtk::TreeModelColumnRecord {
        Columns() {
            add(Text);
            add(What);
        }
        Gtk::TreeModelColumn<Glib::ustring> Text, What;
    };
    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::TreeView view_;
    std::vector<ExpressionName> names_;
};

} // namespace repex::designer
