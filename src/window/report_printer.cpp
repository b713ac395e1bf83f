/*
 * Prints spooled pages by setting up a GTK print operation and painting each page when GTK asks
 * for it. The first page's size sets the paper for the whole job. The settings and the draw
 * handler must be in place before run, which calls the handler; errors met while painting are kept
 * and thrown after run returns.
 */
#include "window/report_printer.h"

#include <gtk/gtkunixprint.h>
#include <gtkmm/printoperation.h>

#include "export/framework/page_painter.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "viewer/engine_lock.h"
#include "window/print_canvas.h"
#include "window/printer_queues.h"

namespace repex::host {

namespace {

// Used for both the painting resolution and the cairo scale, which must agree: 600 pixels times
// 72/600 gives 72 points, one inch.
constexpr int kPrintPixelsPerInch = 600;

} // namespace

PrintOutcome PrintPages(Gtk::Window& parent, const PageSpool& pages, const std::string& jobName,
                        const std::string& printerName, bool showDialog) {
    PrintOutcome outcome;
    auto operation = Gtk::PrintOperation::create();
    operation->set_job_name(jobName);
    // An empty spool still counts as one page; the draw handler returns at once for it and leaves
    // it blank.
    operation->set_n_pages(std::max(1, pages.Count()));
    operation->set_use_full_page(true);
    operation->set_unit(Gtk::UNIT_POINTS);
    auto setup = Gtk::PageSetup::create();
    if (pages.Count() > 0) {
        const TppPageDef def = pages.PageDef(0);
        const double width = def.mmWidth / 1000.0, height = def.mmHeight / 1000.0;
        // The paper is described upright and turned by the orientation: a page of 297000 by 210000
        // becomes 210 by 297 mm, landscape.
        const bool landscape = width > height;
        auto paper = Gtk::PaperSize(def.PaperName, def.PaperName, landscape ? height : width,
                                    landscape ? width : height, Gtk::UNIT_MM);
        setup->set_paper_size(paper);
        setup->set_orientation(landscape ? Gtk::PAGE_ORIENTATION_LANDSCAPE
                                         : Gtk::PAGE_ORIENTATION_PORTRAIT);
    }
    operation->set_default_page_setup(setup);
    std::string paintError;
    operation->signal_draw_page().connect(
        [&](const Glib::RefPtr<Gtk::PrintContext>& context, int pageNr) {
            if (pageNr >= pages.Count()) return;
            try {
                EngineAccess access(EngineLock::Instance());
                std::unique_ptr<TppPage> page = pages.Read(pageNr);
                cairo_t* cr = context->get_cairo_context()->cobj();
                cairo_save(cr);
                cairo_scale(cr, 72.0 / kPrintPixelsPerInch, 72.0 / kPrintPixelsPerInch);
                PrintCanvas canvas(cr);
                Bitmap none(1, 1);
                PagePaintOptions options;
                options.PixelsPerInch = kPrintPixelsPerInch;
                options.ScaleLinePens = true;
                PaintPage(*page, canvas, none, options);
                cairo_restore(cr);
            } catch (const std::exception& e) {
                // Later pages are still tried after a failure, so the first error is the one kept.
                if (paintError.empty()) paintError = e.what();
            }
        });
    Gtk::PrintOperationResult result;
    if (showDialog) {
        result = operation->run(Gtk::PRINT_OPERATION_ACTION_PRINT_DIALOG, parent);
    } else {
        // A name that matches nothing still prints, on the fallback queue, and Matched tells the
        // caller so.
        const QueueChoice choice = MatchPrinterQueue(printerName, ListPrinterQueues());
        if (choice.Queue.empty())
            throw Error("No printer is set up: the report cannot be printed.");
        outcome.Matched = choice.Matched;
        outcome.MatchedBy = choice.MatchedBy;
        auto settings = Gtk::PrintSettings::create();
        settings->set_printer(choice.Queue);
        operation->set_print_settings(settings);
        result = operation->run(Gtk::PRINT_OPERATION_ACTION_PRINT, parent);
    }
    if (result == Gtk::PRINT_OPERATION_RESULT_ERROR)
        throw Error("The report could not be printed.");
    if (!paintError.empty()) throw Error(paintError);
    outcome.Printed = result == Gtk::PRINT_OPERATION_RESULT_APPLY ||
                      result == Gtk::PRINT_OPERATION_RESULT_IN_PROGRESS;
    // Read back after run, so a printer chosen in the dialog is the one reported.
    if (auto settings = operation->get_print_settings())
        outcome.PrinterName = settings->get_printer();
    return outcome;
}

} // namespace repex::host
