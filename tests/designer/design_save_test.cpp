// Every kind of edit the designer makes, on every template of the
// repository, saves by editing the file in place (none is written whole)
// and the file loads back to the template that was saved.
#include <gtest/gtest.h>

#include <functional>

#include "designer/design_edits.h"
#include "designer/design_layout.h"
#include "engine/template/report_template.h"
#include "engine/template/template_writer.h"
#include "support/repository_templates.h"

namespace repex::designer {
namespace {

// Each edit runs on a freshly loaded template, is saved, loaded again and compared. A new kind of
// edit needs only a new row in the table.
TEST(DesignSave, EveryDesignerEditIsSavedInPlace) {
    test::TempDir dir;
    // Each edit gets the template, the first band that holds a component
    // and another band; false when it does not apply to the template.
    struct Case {
        const char* Edit;
        std::function<bool(ReportTemplate&, const BandPath&, const BandPath&)> Apply;
    } cases[] = {
        {"move",
         [](ReportTemplate& t, const BandPath& b, const BandPath&) {
             MoveComponents(t, {{b, 0}}, 1000, 0);
             return true;
         }},
        {"resize",
         [](ReportTemplate& t, const BandPath& b, const BandPath&) {
             const ComponentTemplate& c = *ResolveComponent(t, {b, 0});
             // Left and top are passed on unchanged, so only the size differs from the file.
             SetBounds(t, {b, 0}, c.Left, c.Top, c.Width + 2000, c.Height + 1000);
             return true;
         }},
        {"into another band",
         [](ReportTemplate& t, const BandPath& b, const BandPath& other) {
             // In a template with a single band both paths are the same, and there is nowhere to
             // move to.
             if (b == other) return false;
             MoveToBand(t, {b, 0}, other, 1000, 0);
             return true;
         }},
        {"to the front",
         [](ReportTemplate& t, const BandPath& b, const BandPath&) {
             BringToFront(t, {{b, 0}});
             return true;
         }},
        {"to the back",
         [](ReportTemplate& t, const BandPath& b, const BandPath&) {
             const int last = static_cast<int>(ResolveBand(t, b)->Components.size()) - 1;
             // The last component is taken, as the first is at the back already. With one
             // component the order stays as it was, and the save must still work.
             SendToBack(t, {{b, last}});
             return true;
         }},
        {"delete",
         [](ReportTemplate& t, const BandPath& b, const BandPath&) {
             DeleteComponents(t, {{b, 0}});
             return true;
         }},
        {"copy and paste",
         [](ReportTemplate& t, const BandPath& b, const BandPath& other) {
             // Here the two bands may be the same: pasting into the source band is a valid edit
             // too.
             PasteComponents(t, other, CopyComponents(t, {{b, 0}}), 2000);
             return true;
         }},
        {"add a label",
         [](ReportTemplate& t, const BandPath&, const BandPath& other) {
             AddComponent(t, other, ComponentKind::Label, 1000, 1000);
             return true;
         }},
        {"band height",
         [](ReportTemplate& t, const BandPath& b, const BandPath&) {
             SetBandHeight(t, b, ResolveBand(t, b)->Height + 5000);
             return true;
         }},
        {"summary band", [](ReportTemplate& t, const BandPath&,
                            const BandPath&) { return ToggleBand(t, BandKind::Summary); }},
        {"add a group",
         [](ReportTemplate& t, const BandPath&, const BandPath&) {
             GroupSettings g;
             g.Field = "REGION";
             // AddGroup answers with text, and an empty answer counts as success. The empty path
             // stands for the main report, as the two cases below show by checking t.Main.Groups
             // first.
             return AddGroup(t, {}, g).empty();
         }},
        {"reorder groups",
         [](ReportTemplate& t, const BandPath&, const BandPath&) {
             // Two groups are needed to swap, so the size is checked before MoveGroup is called.
             return t.Main.Groups.size() > 1 && MoveGroup(t, {}, 0, 1).empty();
         }},
        {"remove a group",
         [](ReportTemplate& t, const BandPath&, const BandPath&) {
             return !t.Main.Groups.empty() && RemoveGroup(t, {}, 0).empty();
         }},
    };
    int saved = 0;
    for (const std::string& file : test::RepositoryTemplates(dir)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(file + ": " + c.Edit);
            // Loading again for each case keeps one edit from carrying over into the next.
            ReportTemplate t = LoadReportTemplate(file);
            const std::vector<DesignBand> bands = LayOutBands(t);
            const DesignBand* filled = nullptr;
            // Only the first band with components is kept. The pointer leads into bands, which
            // must stay unchanged while filled is in use.
            for (const DesignBand& b : bands)
                if (!filled && !ResolveBand(t, b.Path)->Components.empty()) filled = &b;
            if (!filled) continue;
            // The last band is the other one, unless it is the filled band itself; then the first
            // is taken. With bands A, B and C and only C filled, other is A.
            const BandPath other =
                bands.back().Path == filled->Path ? bands.front().Path : bands.back().Path;
            if (!c.Apply(t, filled->Path, other)) continue;
            // Every case writes to the same file, so a save also has to cope with what the case
            // before left there.
            const std::string target = (dir / "saved.xml").string();
            const TemplateSaveResult r = SaveReportTemplate(t, target);
            // Whole would mean the file was written anew instead of edited, and Why then gives the
            // reason in the failure message.
            EXPECT_FALSE(r.Whole) << r.Why;
            // Both sides go through the canonical form with the same path, so the comparison is
            // about content and not about how the file happens to be laid out.
            EXPECT_EQ(CanonicalTemplateXml(LoadReportTemplate(target), target),
                      CanonicalTemplateXml(t, target));
            ++saved;
        }
    }
    // Skipped cases do not fail, so this makes sure enough were run: with thirteen edits, more
    // than 100 saves take at least eight templates.
    EXPECT_GT(saved, 100);
}

} // namespace
} // namespace repex::designer
