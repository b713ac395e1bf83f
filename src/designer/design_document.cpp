/*
 * Keeps undo and redo as two stacks of whole template copies, each stored with the revision number
 * the template had, so undoing back to the saved state makes Modified() false again.
 */
#include "designer/design_document.h"

#include <algorithm>

#include "viewer/preview_report.h"

namespace repex::designer {

void DesignDocument::Change(const std::string& what,
                            const std::function<void(ReportTemplate&)>& edit) {
    // The copy has to be taken before the edit runs, because the edit works in place on report_.
    ReportTemplate before = host::CopyReportTemplate(report_);
    edit(report_);
    undo_.push_back({what, std::move(before), revision_});
    redo_.clear();
    revision_ = nextRevision_++;
    Changed();
}

void DesignDocument::Undo() {
    if (undo_.empty()) return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back({step.What, host::CopyReportTemplate(report_), revision_});
    report_ = std::move(step.Before);
    revision_ = step.Revision;
    Changed();
}

void DesignDocument::Redo() {
    if (redo_.empty()) return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back({step.What, host::CopyReportTemplate(report_), revision_});
    report_ = std::move(step.Before);
    revision_ = step.Revision;
    Changed();
}

void DesignDocument::Replace(ReportTemplate report, bool saved) {
    report_ = std::move(report);
    undo_.clear();
    redo_.clear();
    Selection.clear();
    // The revision is a new number even for a loaded file, so ChangedSinceOpened() is true after a
    // replace.
    revision_ = nextRevision_++;
    if (saved) savedRevision_ = revision_;
    Changed();
}

void DesignDocument::Changed() {
    DropStaleSelection();
    if (OnChanged) OnChanged();
}

void DesignDocument::DropStaleSelection() {
    std::erase_if(Selection, [&](const ComponentRef& r) { return !ResolveComponent(report_, r); });
}

} // namespace repex::designer
