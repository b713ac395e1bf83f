// The template being designed, with its undo and redo history and the
// selection. Every change goes through Change(), which keeps a copy of the
// template as it was, so every change can be undone. The document edits
// the caller's template in place: what the designer changes stays on the
// report in memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "designer/design_layout.h"
#include "engine/template/report_template.h"

namespace repex::designer {

class DesignDocument {
public:
    // report must outlive the document.
    explicit DesignDocument(ReportTemplate& report) : report_(report) {}

    ReportTemplate& Report() { return report_; }
    const ReportTemplate& Report() const { return report_; }

    // Applies one change as one undo step named what ("Move", "Font").
    void Change(const std::string& what, const std::function<void(ReportTemplate&)>& edit);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoSteps() const { return undo_.size(); }
    std::string UndoName() const { return undo_.empty() ? "" : undo_.back().What; }
    std::string RedoName() const { return redo_.empty() ? "" : redo_.back().What; }
    void Undo();
    void Redo();
    // Another template in place of this one (File > New, File > Open): the
    // history starts again. saved: as it is on disk (Open), else a new
    // report that is not saved yet.
    void Replace(ReportTemplate report, bool saved);

    // Changed since it was loaded or last saved.
    bool Modified() const { return revision_ != savedRevision_; }
    void MarkSaved() { savedRevision_ = revision_; }
    // Differs from the report as the document was opened on it (saved or
    // not; undone back to it is not).
    bool ChangedSinceOpened() const { return revision_ != 0; }

    std::vector<ComponentRef> Selection;
    // Called after every change, undo and redo.
    std::function<void()> OnChanged;

private:
    struct Step {
        std::string What;
        ReportTemplate Before;
        int Revision;
    };
    void Changed();
    void DropStaleSelection();

    ReportTemplate& report_;
    std::vector<Step> undo_, redo_;
    int revision_ = 0, savedRevision_ = 0, nextRevision_ = 1;
};

} // namespace repex::designer
