// The entry points of librepexhost.so. ShowForm2 is what a host program
// calls: it shows the preview window for the files named by rpttemp.ini in
// the directory of the host's executable, modally, and returns when the
// window has closed. RepexPreview is the same window for the
// inputs given to the repex command's preview.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/job/job_loader.h"
#include "window/job_fields.h"
#include "window/preview_window.h"

namespace {

// The window draws with cairo only. Left alone, GTK on X11 opens OpenGL at
// start-up just to choose a visual, which loads the GL driver (with Mesa's
// software renderer some 55 MB of libraries and buffers) into a process that
// never uses it; so GL stays off while GTK starts, unless the host chose a
// GDK_GL setting of its own. (A host that started GTK itself keeps its own
// start: GTK reads the setting only then.)
bool StartToolkit() {
    const bool quietGl = !std::getenv("GDK_GL");
    if (quietGl) setenv("GDK_GL", "disable", /*overwrite=*/0);
    const bool started = gtk_init_check(nullptr, nullptr);
    if (quietGl) unsetenv("GDK_GL"); // the host's children see the environment it had
    return started;
}

bool InitialiseToolkit() {
    static bool ready = false;
    if (ready) return true;
    if (!StartToolkit()) {
        std::fprintf(stderr, "repex: the preview window needs a display (DISPLAY is %s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set");
        return false;
    }
    Gtk::Main::init_gtkmm_internals();
    ready = true;
    return true;
}

// Creates the window, shows it modally and destroys it: whether the modal
// result was mrOk; nothing when no window could be shown.
std::optional<bool> RunPreview(repex::JobRequest inputs) {
    if (!InitialiseToolkit()) return std::nullopt;
    try {
        auto window = std::make_unique<repex::host::PreviewWindow>(std::move(inputs));
        auto loop = Glib::MainLoop::create();
        window->signal_hide().connect([loop] { loop->quit(); });
        window->set_modal(true);
        window->show();
        loop->run();
        const bool ok = window->Result() == repex::host::PreviewWindow::mrOk;
        window.reset();
        return ok;
    } catch (const std::exception& e) {
        // An exception cannot cross the C entry point: it is reported here.
        std::fprintf(stderr, "repex: the preview window failed: %s\n", e.what());
        return std::nullopt;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ShowForm2(void) {
    repex::JobRequest inputs;
    inputs.Ini = repex::host::ExecutableDirectory() + "/rpttemp.ini";
    // All bits set for mrOk, otherwise 0.
    return RunPreview(std::move(inputs)).value_or(false) ? -1 : 0;
}

// The repex command's preview: the job's inputs as name/value pairs
// (engine/job/job_loader.h), the same the command's export takes. 0 after an
// ordinary close, 1 for mrOk, 2 when the window could not be shown (no
// display), 3 when the inputs could not be read (told on standard error).
extern "C" __attribute__((visibility("default"))) int32_t
RepexPreview(int32_t count, const char* const* names, const char* const* values) {
    repex::JobRequest inputs;
    try {
        inputs = repex::JobRequestFromFields(repex::host::FieldsOf(count, names, values));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "repex: %s\n", e.what());
        return 3;
    }
    std::optional<bool> ok = RunPreview(std::move(inputs));
    return ok ? (*ok ? 1 : 0) : 2;
}
