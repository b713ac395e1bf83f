// The property panel: the selected components' position, size, font,
// colours, alignment, auto-size, word wrap, stretch, text or field (the
// pipeline and field lists come from the loaded data sets), display format,
// bar-code type and data, picture file, calculation function and reset, the
// expression a DB text prints, the visibility condition and the conditional
// style, with the names an expression can use. A value is checked before it
// is written: one out of range (a negative width) or unknown (a field the
// pipeline does not have) is refused with a message and the model keeps its
// value; an expression the template loader would refuse keeps its text in
// the field with the fault and its position beside it, until corrected. Each
// accepted value is one undo step, applied to every selected component; a
// value that changes nothing is none.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <gtkmm.h>

#include "designer/design_document.h"
#include "designer/expression_name_list.h"
#include "engine/data/pipeline.h"
#include "engine/template/template_vocabulary.h"

namespace repex::designer {

class PropertyPanel : public Gtk::ScrolledWindow {
public:
    // pipelines may be null (no data loaded: any field name is taken).
    PropertyPanel(DesignDocument& document, const PipelineSet* pipelines);
    // The editors go first: one that has the focus loses it as it goes,
    // and applies nothing then.
    ~PropertyPanel() override { closing_ = true; }

    // Shows the first selected component's values.
    void Refresh();
    // Other data sets were loaded (File > New): their pipelines and fields.
    void SetPipelines(const PipelineSet* pipelines);

    // The message of the last refused value (empty after an accepted one).
    const std::string& Message() const { return message_; }

    // The editors by property name ("Left", "Font", "Field" ...), for tests
    // and for keyboard users who reach them by mnemonic.
    Gtk::Widget* Editor(const std::string& name);

    // Field names a pipeline offers (declared fields, else the data's).
    static std::vector<std::string> FieldsOf(const DataPipeline& pipeline);

    // The fault shown beside an expression editor, empty when none.
    std::string Fault(const std::string& name) const;
    // The names an expression of the selected component can use.
    ExpressionNameList& Names() { return names_; }

private:
    using Edit = std::function<void(ComponentTemplate&)>;

    // The constructor's steps: the editors in the order the panel shows them.
    void AddPlacementEditors();
    void AddContentEditors();
    void AddLookEditors();
    void AddKindEditors();
    void AddCalculationEditors();
    // property_panel_chart.cpp: a chart's kind, options and series.
    using ChartEdit = std::function<void(ChartTemplate&)>;
    void AddChartEditors();
    void AddSeriesEditors();
    // Applies edit to every selected chart, unless the first one's chart
    // would then be refused as the loader refuses it; keepText leaves a
    // refused expression in its editor with the fault beside it.
    void ApplyChart(const std::string& name, const ChartEdit& edit, bool keepText = false);
    void ApplyChartExpression(const std::string& name, const std::string& text);
    void ApplyAxisLimit(const std::string& name);
    void ShowChart(const ComponentTemplate& c);
    // property_panel_expressions.cpp: the expression, the visibility
    // condition, the conditional style and the list of names.
    void AddConditionEditors();
    void AddExpressionEditor(const std::string& name, const std::string& caption);
    void ApplyExpression(const std::string& name);
    void ApplyStylePart(const std::string& name);
    // Keeps the editor's text and shows why it is refused beside it.
    void Fault(const std::string& name, const std::string& fault, const std::string& message);
    void ShowConditions(const ComponentTemplate& c);
    void InsertName(const std::string& text);
    void FillPipelines();

    Gtk::Entry& AddEntry(const std::string& name, const std::string& caption);
    // A check box that sets the flag member gives of every selected component.
    void AddFlag(const std::string& name, const std::string& caption,
                 std::function<bool&(ComponentTemplate&)> member);
    // A list of names; check refuses a value with a message (empty: taken).
    template <class V, class Set, class Check>
    void AddChoice(const std::string& name, const std::string& caption, NameTable<V> table, Set set,
                   Check check);
    Gtk::CheckButton& AddCheck(const std::string& name, const std::string& caption);
    Gtk::ComboBoxText& AddCombo(const std::string& name, const std::string& caption,
                                bool withEntry = false);
    template <class W>
    W& AddRow(const std::string& name, const std::string& caption, std::unique_ptr<W> widget);

    // Applies edit to every selected component as one undo step.
    void Apply(const std::string& what, const Edit& edit);
    bool Refuse(const std::string& message);
    void Accept();

    void ApplyLength(const std::string& name, int ComponentTemplate::*member, bool allowNegative);
    void ApplyText();
    void ApplyPipeline();
    void ApplyField();
    void ApplyFont();
    void ApplyPicture();
    void FillFields(const std::string& pipeline);
    void ShowValues(const ComponentTemplate& c);
    std::string PipelineOf(const ComponentTemplate& c) const;
    // The fields of the groups a calculation of the selection can reset by.
    std::vector<std::string> GroupFields();

    DesignDocument& doc_;
    const PipelineSet* pipelines_;
    Gtk::Grid grid_;
    Gtk::Label messageLabel_;
    std::string message_;
    int row_ = 0;
    bool filling_ = false; // Refresh is setting the editors: no edits
    bool closing_ = false;
    std::map<std::string, std::unique_ptr<Gtk::Widget>> editors_;
    std::map<std::string, std::unique_ptr<Gtk::Label>> captions_;
    std::map<std::string, std::unique_ptr<Gtk::Label>> faults_; // beside expression editors
    ExpressionNameList names_;
    Gtk::Label namesCaption_;
    std::string lastExpressionEditor_; // where a chosen name goes
    int series_ = 0;                   // the chart's series the series editors show
};

} // namespace repex::designer
