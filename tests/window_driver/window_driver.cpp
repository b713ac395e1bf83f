// A GTK module that drives the preview window from inside the process that
// shows it, as a person would: it finds the real widgets by name, clicks
// buttons, types into the page box and presses Enter, opens the export menu,
// answers the save dialog and the message boxes, and records what the window
// shows (title, zoom box, page box, status line, screenshots of the viewer)
// as key=value lines. Loaded by GTK itself through GTK_MODULES, so the
// window under test is exactly what repex-host shows.
//   REPEX_DRIVER_SCENARIO  window | print | error | exportfail | show | paging |
//                          exportpdf | close | observe | memory | designer
//   REPEX_DRIVER_OUT       the file the lines go to
//   REPEX_DRIVER_DIR       where exports are written and screenshots kept
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Record(const std::string& key, const std::string& value) {
    if (FILE* f = std::fopen(Env("REPEX_DRIVER_OUT").c_str(), "a")) {
        std::fprintf(f, "%s=%s\n", key.c_str(), value.c_str());
        std::fclose(f);
    }
}

GtkWidget* FindIn(GtkWidget* w, const std::string& name) {
    if (!w) return nullptr;
    if (name == gtk_widget_get_name(w)) return w;
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        GtkWidget* found = nullptr;
        for (GList* l = children; l && !found; l = l->next)
            found = FindIn(GTK_WIDGET(l->data), name);
        g_list_free(children);
        if (found) return found;
    }
    if (GTK_IS_MENU_BUTTON(w)) {
        GtkMenu* popup = gtk_menu_button_get_popup(GTK_MENU_BUTTON(w));
        if (popup) return FindIn(GTK_WIDGET(popup), name);
    }
    return nullptr;
}

// A widget by name in any visible toplevel (or any, with visible false).
GtkWidget* Find(const std::string& name, bool visibleOnly = true) {
    GList* tops = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = tops; l && !found; l = l->next) {
        GtkWidget* top = GTK_WIDGET(l->data);
        if (visibleOnly && !gtk_widget_get_visible(top)) continue;
        found = FindIn(top, name);
    }
    g_list_free(tops);
    return found;
}

GtkWidget* MainWindow() {
    return Find("FormPrnPreview");
}

int Data(GtkWidget* w, const char* key) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), key));
}

std::string Text(const char* name) {
    GtkWidget* w = Find(name);
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
    return "";
}

void Click(const char* name) {
    if (GtkWidget* w = Find(name))
        gtk_button_clicked(GTK_BUTTON(w));
    else
        Record("missing", name);
}

// A key press and release sent to the widget, as the keyboard sends them.
void PressKey(GtkWidget* w, guint keyval) {
    gtk_widget_grab_focus(w);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = keyval;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                              keyval, &keys, &n) &&
            n > 0) {
            e->key.hardware_keycode = keys[0].keycode;
            g_free(keys);
        }
        gdk_event_set_device(
            e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(w, e);
        gdk_event_free(e);
    }
}

// The viewer's drawing surface as a PNG in the driver's folder.
void Screenshot(const std::string& file) {
    GtkWidget* viewer = Find("ppViewer1");
    GtkWidget* top = MainWindow();
    if (!viewer || !top) return;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(viewer, top, 0, 0, &x, &y);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), x, y,
                                                 gtk_widget_get_allocated_width(viewer),
                                                 gtk_widget_get_allocated_height(viewer));
    if (!shot) return;
    const std::string path = Env("REPEX_DRIVER_DIR") + "/" + file;
    gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    Record("screenshot", path);
}

// A whole toplevel window (the main window by default) as a PNG.
void WindowShot(const std::string& file, GtkWidget* w = MainWindow()) {
    if (!w) return;
    GdkWindow* window = gtk_widget_get_window(w);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    if (!shot) return;
    const std::string path = Env("REPEX_DRIVER_DIR") + "/" + file;
    gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    Record("windowshot", path);
}

// The page the viewer is asked to show is on the screen, at the zoom it is
// asked for, with every visible tile painted.
bool ViewerSettled() {
    GtkWidget* area = Find("ppViewer1Page");
    if (!area) return false;
    const int page = Data(area, "repex-page");
    return page > 0 && Data(area, "repex-drawn-page") == page &&
           Data(area, "repex-drawn-zoom") == Data(area, "repex-zoom") &&
           Data(area, "repex-pending-tiles") == 0;
}

int Zoom() {
    GtkWidget* area = Find("ppViewer1Page");
    return area ? Data(area, "repex-zoom") : -1;
}

int Page() {
    GtkWidget* area = Find("ppViewer1Page");
    return area ? Data(area, "repex-page") : -1;
}

// Answers the first visible message box of that name, recording its text.
bool AnswerMessage(const char* name, const std::string& key) {
    GtkWidget* dialog = Find(name);
    if (!dialog || !GTK_IS_MESSAGE_DIALOG(dialog)) return false;
    gchar *text = nullptr, *detail = nullptr;
    g_object_get(dialog, "text", &text, "secondary-text", &detail, nullptr);
    Record(key, text ? text : "");
    if (detail) Record(key + ".detail", detail);
    g_free(text);
    g_free(detail);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return true;
}

// The window's close button, as the window frame sends it: the delete
// event at once (gtk_window_close would only queue it).
void RequestClose() {
    GtkWidget* w = MainWindow();
    if (!w) return;
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
    e->any.send_event = TRUE;
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// An action for the moment the cancel dialog of a job maps, run before the
// main loop does anything else (the job's end included): so the job is
// certainly still running when the action clicks or closes, however fast
// the machine or slow the driver's ticks.
std::function<void()> cancelDialogAction;

gboolean RunCancelDialogAction(gpointer) {
    if (cancelDialogAction) {
        auto action = std::move(cancelDialogAction);
        cancelDialogAction = nullptr;
        action();
    }
    return G_SOURCE_REMOVE;
}

gboolean OnMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    GtkWidget* w = GTK_WIDGET(g_value_get_object(&values[0]));
    if (cancelDialogAction && std::string(gtk_widget_get_name(w)) == "CancelDialog")
        g_idle_add_full(G_PRIORITY_HIGH, RunCancelDialogAction, nullptr, nullptr);
    return TRUE; // stay hooked
}

void WatchMaps() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    g_type_class_ref(GTK_TYPE_WIDGET); // its signals exist once its class does
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMap, nullptr, nullptr);
}

// The steps of a scenario; each returns true when done and is retried on
// every tick until then.
struct Step {
    std::string Name;
    std::function<bool()> Run;
};
Clock::time_point moduleStart = Clock::now();
std::vector<Step> steps;
std::string statusBefore; // the status line when the last export started
size_t current = 0;
Clock::time_point stepStart;

void Then(std::string name, std::function<bool()> run) {
    steps.push_back({std::move(name), std::move(run)});
}
void Do(std::string name, std::function<void()> run) {
    Then(std::move(name), [run] {
        run();
        return true;
    });
}

void WhenCancelDialogShows(std::function<void()> action) {
    Do("arm the cancel dialog", [action] { cancelDialogAction = action; });
}

// Opens the export menu entry and answers the save dialog with a name in the
// driver's folder (cancelling it when name is empty).
void Export(const std::string& caption, const std::string& name, const std::string& key) {
    Then("menu " + caption, [caption] {
        // The last dialog and job are gone first.
        if (Find("SaveDialog1") || Find("CancelDialog")) return false;
        statusBefore = Text("StatusBar");
        GtkWidget* item = Find("Export" + caption, /*visibleOnly=*/false);
        if (item)
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
        else
            Record("missing", "Export" + caption);
        return true;
    });
    Then("save dialog " + caption, [name, key] {
        GtkWidget* dialog = Find("SaveDialog1");
        // Not the last one, which may still be closing.
        if (!dialog || g_object_get_data(G_OBJECT(dialog), "repex-answered")) return false;
        g_object_set_data(G_OBJECT(dialog), "repex-answered", GINT_TO_POINTER(1));
        GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
        Record(key + ".filter", filter ? gtk_file_filter_get_name(filter) : "");
        if (name.empty()) {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return true;
        }
        const std::string folder = Env("REPEX_DRIVER_DIR");
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
        return true;
    });
    // The chooser takes the folder in the background: answer once it has.
    Then("save as " + name, [name] {
        if (name.empty()) return true;
        GtkWidget* dialog = Find("SaveDialog1");
        if (!dialog) return false;
        const std::string path = Env("REPEX_DRIVER_DIR") + "/" + name;
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        const bool ready = chosen && path == chosen;
        g_free(chosen);
        if (!ready) {
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
            return false;
        }
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return true;
    });
}

void WaitForJob(const std::string& key) {
    Then("job " + key, [key] {
        if (Find("CancelDialog")) return false;
        if (AnswerMessage("ErrorMessage", key + ".error")) return true;
        const std::string status = Text("StatusBar");
        if (status == statusBefore) return false;
        if (status.rfind("Wrote", 0) != 0 && status.rfind("Stopped", 0) != 0 &&
            status.rfind("Printed", 0) != 0)
            return false;
        Record(key + ".status", status);
        return true;
    });
}

void Zooms() {
    auto record = [](const std::string& key) {
        Do(key, [key] {
            Record(key + ".zoom", std::to_string(Zoom()));
            Record(key + ".box", Text("mskPreviewPercentage"));
        });
    };
    Do("whole page", [] { Click("SpeedButton4"); });
    record("wholepage");
    Then("settled whole page", ViewerSettled);
    Do("shot whole page", [] {
        Screenshot("whole-page.png");
        WindowShot("window-whole-page.png"); // the zoom box with its percentage
    });
    Do("zoom in after whole page", [] { Click("SpeedButton2"); });
    record("wholepage_zoomin");
    Do("100%", [] { Click("SpeedButton6"); });
    record("actual");
    Do("zoom in from 100", [] { Click("SpeedButton2"); });
    record("actual_zoomin");
    for (int i = 0; i < 8; ++i)
        Do("zoom out", [] { Click("SpeedButton3"); });
    record("from101_out8"); // 21
    Do("zoom out from 21", [] { Click("SpeedButton3"); });
    record("from21_out"); // 11
    Do("zoom out from 11", [] { Click("SpeedButton3"); });
    record("from11_out"); // stays
    Do("100% again", [] { Click("SpeedButton6"); });
    for (int i = 0; i < 2; ++i)
        Do("zoom out", [] { Click("SpeedButton3"); });
    record("at80"); // the rich-text note's words at a zoom of fractional font sizes
    Then("settled at 80", ViewerSettled);
    Do("shot at 80", [] { Screenshot("preview-80.png"); });
    for (int i = 0; i < 5; ++i)
        Do("zoom out", [] { Click("SpeedButton3"); });
    record("from100_out7"); // 30
    Do("zoom out from 30", [] { Click("SpeedButton3"); });
    record("from30_out"); // 20
    Do("zoom out from 20", [] { Click("SpeedButton3"); });
    record("from20_out"); // stays
    Do("page width", [] { Click("SpeedButton5"); });
    record("pagewidth");
    Then("settled page width", ViewerSettled);
    Do("shot page width", [] { Screenshot("page-width.png"); });
    Do("whole page again", [] { Click("SpeedButton4"); });
}

void Paging() {
    auto record = [](const std::string& key) {
        Do(key, [key] {
            Record(key + ".page", std::to_string(Page()));
            Record(key + ".box", Text("mskPreviewPage"));
        });
    };
    Do("next", [] { Click("SpeedButton9"); });
    record("next");
    Then("all pages", [] { return Data(Find("ppViewer1Page"), "repex-finished") != 0; });
    Do("last", [] { Click("SpeedButton10"); });
    record("last");
    Do("prior", [] { Click("SpeedButton8"); });
    record("prior");
    Do("first", [] { Click("SpeedButton7"); });
    record("first");
    Do("prior at first", [] { Click("SpeedButton8"); });
    record("priorfirst");
    Do("type 3", [] {
        GtkWidget* box = Find("mskPreviewPage");
        gtk_entry_set_text(GTK_ENTRY(box), "");
        for (guint key : {guint(GDK_KEY_3)})
            PressKey(box, key);
    });
    record("typed3");
    Do("enter", [] { PressKey(Find("mskPreviewPage"), GDK_KEY_Return); });
    record("enter3");
    // A page past the end is left to the viewer; an empty box is no number.
    Do("type 999", [] {
        GtkWidget* box = Find("mskPreviewPage");
        gtk_entry_set_text(GTK_ENTRY(box), "");
        for (guint key : {guint(GDK_KEY_9), guint(GDK_KEY_9), guint(GDK_KEY_9)})
            PressKey(box, key);
        PressKey(box, GDK_KEY_Return);
    });
    record("enter999");
    // From an idle of its own: the message box runs a loop of its own inside
    // the key press, and the steps must go on in it, not start again.
    Do("empty box", [] {
        g_idle_add(
            [](gpointer) -> gboolean {
                GtkWidget* box = Find("mskPreviewPage");
                gtk_entry_set_text(GTK_ENTRY(box), "");
                PressKey(box, GDK_KEY_Return);
                return G_SOURCE_REMOVE;
            },
            nullptr);
    });
    Then("no number", [] { return AnswerMessage("ErrorMessage", "emptybox.error"); });
    record("emptybox");
}

void WindowScenario() {
    Then("window", [] {
        GtkWidget* w = MainWindow();
        if (!w || !gtk_widget_get_mapped(w)) return false;
        Record("title", gtk_window_get_title(GTK_WINDOW(w)));
        return true;
    });
    Then("first page", ViewerSettled);
    Do("first page shot", [] {
        Record("first.page", std::to_string(Page()));
        Record("first.box", Text("mskPreviewPage"));
        Record("first.zoom", std::to_string(Zoom()));
        Record("first.zoombox", Text("mskPreviewPercentage"));
        Screenshot("first-page.png");
        WindowShot("window.png");
        GtkAllocation a;
        gtk_widget_get_allocation(Find("ppViewer1"), &a);
        Record("viewer.allocation", std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                                        std::to_string(a.width) + "," + std::to_string(a.height));
    });
    Do("tooltips", [] {
        for (const char* name : {"SpeedButton2", "SpeedButton11", "bsSkinMenuSpeedButton1"}) {
            gchar* tip = gtk_widget_get_tooltip_text(Find(name));
            Record(std::string("tooltip.") + name, tip ? tip : "");
            g_free(tip);
        }
    });
    Zooms();
    Paging();
    Export("PDF", "", "cancelled");
    Do("after cancel", [] { Record("cancelled.status", Text("StatusBar")); });
    Export("PDF", "bills", "pdf");
    WaitForJob("pdf");
    Export("EXCEL", "bills", "xls");
    WaitForJob("xls");
    Export("PDF", "report.pdf", "reportpdf");
    WaitForJob("reportpdf");
    // Stopped from the cancel dialog as soon as it shows: nothing under the
    // name, not even the file being written.
    WhenCancelDialogShows([] { Click("CancelButton"); });
    Export("PDF", "stopped", "stopped");
    WaitForJob("stopped");
    // A close request while an export runs reaches nothing: the modal
    // cancel dialog holds the input, the window stays and the export ends.
    WhenCancelDialogShows([] {
        RequestClose();
        GtkWidget* w = MainWindow();
        Record("close.during_job", w && gtk_widget_get_mapped(w) ? "open" : "closed");
    });
    Export("PDF", "closing", "closing");
    WaitForJob("closing");
    Do("close", [] {
        Record("done", "1");
        gtk_window_close(GTK_WINDOW(MainWindow()));
    });
}

// Export first (the print dialog goes off), then print.
void PrintScenario() {
    Then("first page", ViewerSettled);
    // Before any export the print dialog shows; cancelled, nothing prints.
    Do("print with the dialog", [] {
        statusBefore = Text("StatusBar");
        Click("SpeedButton1");
    });
    Then("print dialog", [] {
        GList* tops = gtk_window_list_toplevels();
        GtkWidget* dialog = nullptr;
        for (GList* l = tops; l && !dialog; l = l->next)
            if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
                std::string(G_OBJECT_TYPE_NAME(l->data)) == "GtkPrintUnixDialog")
                dialog = GTK_WIDGET(l->data);
        g_list_free(tops);
        if (!dialog) return false;
        // Its picture once it has drawn itself (until then the screen
        // there shows what was under it).
        if (!g_object_get_data(G_OBJECT(dialog), "repex-watched")) {
            g_object_set_data(G_OBJECT(dialog), "repex-watched", GINT_TO_POINTER(1));
            g_signal_connect_after(
                dialog, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer) {
                    g_object_set_data(G_OBJECT(w), "repex-drawn", GINT_TO_POINTER(1));
                    return FALSE;
                }),
                nullptr);
            gtk_widget_queue_draw(dialog);
        }
        if (!g_object_get_data(G_OBJECT(dialog), "repex-drawn")) return false;
        Record("dialog.shown", "1");
        WindowShot("print-dialog.png", dialog);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
    });
    // The print call returns after the dialog has gone: then the status says
    // how the print ended.
    Then("after the dialog", [] {
        const std::string status = Text("StatusBar");
        if (status.rfind("Nothing", 0) != 0 && status.rfind("Printed", 0) != 0) return false;
        Record("dialog.status", status);
        return true;
    });
    Export("TXT", "bills", "txt");
    Then("file name message", [] { return AnswerMessage("Message", "txt.message"); });
    WaitForJob("txt");
    Do("print", [] { Click("SpeedButton1"); });
    WaitForJob("print");
    Do("close", [] {
        Record("done", "1");
        gtk_window_close(GTK_WINDOW(MainWindow()));
    });
}

// Resident and peak memory of this process, in kilobytes.
long StatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

double SecondsSinceStart() {
    return std::chrono::duration<double>(Clock::now() - moduleStart).count();
}

// Pages through the whole report by the next-page button, each page drawn
// before the next click, recording when the first page showed, when
// generation ended and the memory on the way (the benchmark of paging).
void PagingScenario() {
    Then("first page", [] {
        if (!ViewerSettled()) return false;
        Record("first_page_seconds", std::to_string(SecondsSinceStart()));
        Record("first_page_rss_kb", std::to_string(StatusKb("VmRSS")));
        return true;
    });
    Then("every page", [] {
        static long maxRss = 0;
        static bool finishedSeen = false;
        GtkWidget* area = Find("ppViewer1Page");
        if (!finishedSeen && Data(area, "repex-finished")) {
            finishedSeen = true;
            Record("generation_seconds", std::to_string(SecondsSinceStart()));
        }
        stepStart = Clock::now(); // one long step; the script's timeout bounds it
        if (!ViewerSettled()) return false;
        maxRss = std::max(maxRss, StatusKb("VmRSS"));
        const int page = Page(), count = Data(area, "repex-page-count");
        static int recorded = 0;
        if (page % 1000 == 0 && page != recorded) {
            recorded = page;
            Record("rss_kb_at_page_" + std::to_string(page), std::to_string(StatusKb("VmRSS")));
        }
        if (finishedSeen && page >= count) {
            Record("pages", std::to_string(page));
            Record("max_rss_kb", std::to_string(maxRss));
            Record("peak_rss_kb", std::to_string(StatusKb("VmHWM")));
            Record("paging_seconds", std::to_string(SecondsSinceStart()));
            Record("rss_anon_kb", std::to_string(StatusKb("RssAnon")));
            Record("rss_file_kb", std::to_string(StatusKb("RssFile")));
            return true;
        }
        Click("SpeedButton9");
        return false;
    });
    Do("close", [] {
        Record("done", "1");
        gtk_window_close(GTK_WINDOW(MainWindow()));
    });
}

// The window shows its first page and closes by its exit button.
void ShowScenario() {
    Then("first page", ViewerSettled);
    Do("close", [] {
        Record("title", gtk_window_get_title(GTK_WINDOW(MainWindow())));
        Record("page", std::to_string(Page()));
        Record("done", "1");
        Click("SpeedButton11");
    });
}

// The window exports its report to window.pdf and closes.
void ExportPdfScenario() {
    Then("first page", ViewerSettled);
    Export("PDF", "window", "pdf");
    WaitForJob("pdf");
    Do("close", [] {
        Record("done", "1");
        Click("SpeedButton11");
    });
}

// Does nothing to the window: records what it shows whenever that changes,
// for a test that drives it from outside with xdotool (the page, the page
// box, the zoom and the zoom box, the status line, which widget has the
// keyboard, the memory, and the cancel dialog: whether it is modal and
// transient for the window, its sizes, where its Cancel button is on the
// screen). A repeated key's last line is what shows now.
void ObserveScenario() {
    Then("observe", [] {
        static std::map<std::string, std::string> last;
        auto note = [](const std::string& key, const std::string& value) {
            auto it = last.find(key);
            if (it != last.end() && it->second == value) return;
            last[key] = value;
            Record(key, value);
        };
        stepStart = Clock::now(); // watches to the end
        GtkWidget* top = MainWindow();
        GtkWidget* area = Find("ppViewer1Page");
        if (top && area) {
            note("page", std::to_string(Data(area, "repex-page")));
            note("pages", std::to_string(Data(area, "repex-page-count")));
            note("finished", std::to_string(Data(area, "repex-finished")));
            note("zoom", std::to_string(Data(area, "repex-zoom")));
            note("settled", ViewerSettled() ? "1" : "0");
            note("pagebox", Text("mskPreviewPage"));
            note("zoombox", Text("mskPreviewPercentage"));
            note("status", Text("StatusBar"));
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
            note("focus", focus ? gtk_widget_get_name(focus) : "");
            GtkAdjustment* v =
                gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(Find("ppViewer1")));
            note("scroll", std::to_string(int(gtk_adjustment_get_value(v))));
        }
        GtkWidget* dialog = Find("CancelDialog");
        note("cancel.shown", dialog && gtk_widget_get_mapped(dialog) ? "1" : "0");
        if (dialog && gtk_widget_get_mapped(dialog)) {
            note("cancel.modal", gtk_window_get_modal(GTK_WINDOW(dialog)) ? "1" : "0");
            note("cancel.transient",
                 gtk_window_get_transient_for(GTK_WINDOW(dialog)) == GTK_WINDOW(top) ? "1" : "0");
            static std::string sizes;
            const std::string size = std::to_string(gtk_widget_get_allocated_width(dialog)) + "x" +
                                     std::to_string(gtk_widget_get_allocated_height(dialog));
            if (sizes.find(size) == std::string::npos) sizes += (sizes.empty() ? "" : " ") + size;
            note("cancel.sizes", sizes);
            GtkWidget* button = Find("CancelButton");
            int ox = 0, oy = 0, bx = 0, by = 0;
            gdk_window_get_origin(gtk_widget_get_window(dialog), &ox, &oy);
            if (button && gtk_widget_translate_coordinates(button, dialog, 0, 0, &bx, &by))
                note("cancel.button",
                     std::to_string(ox + bx + gtk_widget_get_allocated_width(button) / 2) + " " +
                         std::to_string(oy + by + gtk_widget_get_allocated_height(button) / 2));
        }
        note("rss_mb", std::to_string(StatusKb("VmRSS") / 1024));
        return false;
    });
}

// The designer as it shows itself, for a script that drives it from outside:
// its caption and status line, where each band of the layout surface is and
// where each field of the field tree is, in screen pixels ("x y width
// height"). Nothing is done inside the process.
void DesignerScenario() {
    Then("observe the designer", [] {
        static std::map<std::string, std::string> last;
        auto note = [](const std::string& key, const std::string& value) {
            auto it = last.find(key);
            if (it != last.end() && it->second == value) return;
            last[key] = value;
            Record(key, value);
        };
        stepStart = Clock::now(); // watches to the end
        GtkWidget* status = Find("Status");
        if (status && GTK_IS_LABEL(status)) note("status", gtk_label_get_text(GTK_LABEL(status)));
        auto box = [](int x, int y, int w, int h) {
            return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                   std::to_string(h);
        };
        GtkWidget* canvas = Find("DesignCanvas");
        if (canvas && gtk_widget_get_mapped(canvas)) {
            int ox = 0, oy = 0;
            gdk_window_get_origin(gtk_widget_get_window(canvas), &ox, &oy);
            const char* bands =
                static_cast<const char*>(g_object_get_data(G_OBJECT(canvas), "repex-bands"));
            std::string all = bands ? bands : "";
            note("bands", std::to_string(std::count(all.begin(), all.end(), '\n')));
            for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos;
                 at = end + 1) {
                const std::string line = all.substr(at, end - at);
                const size_t tab = line.find('\t');
                int x = 0, y = 0, w = 0, h = 0;
                if (tab == std::string::npos ||
                    std::sscanf(line.c_str() + tab + 1, "%d %d %d %d", &x, &y, &w, &h) != 4)
                    continue;
                note("band." + line.substr(0, tab), box(ox + x, oy + y, w, h));
            }
        }
        // Where a widget is on the screen.
        auto place = [&](GtkWidget* w) {
            int ox = 0, oy = 0, x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(w)), &ox, &oy);
            gtk_widget_translate_coordinates(w, gtk_widget_get_toplevel(w), 0, 0, &x, &y);
            return box(ox + x, oy + y, gtk_widget_get_allocated_width(w),
                       gtk_widget_get_allocated_height(w));
        };
        if (GtkWidget* w = Find("FieldDropAs"); w && gtk_widget_get_mapped(w)) {
            note("dropas.box", place(w));
            gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
            note("dropas", text ? text : "");
            g_free(text);
        }
        // The palette's DB text and the panel's expression editor.
        if (GtkWidget* w = Find("PalettedbText"); w && gtk_widget_get_mapped(w))
            note("palette.dbText", place(w));
        if (GtkWidget* w = Find("Expression"); w && gtk_widget_get_mapped(w)) {
            note("editor.Expression", place(w));
            note("text.Expression", gtk_entry_get_text(GTK_ENTRY(w)));
        }
        if (GtkWidget* w = Find("PropertyMessage"); w && GTK_IS_LABEL(w))
            note("panel.message", gtk_label_get_text(GTK_LABEL(w)));
        GtkWidget* tree = Find("FieldTreeView");
        if (tree && gtk_widget_get_mapped(tree)) {
            GtkTreeView* view = GTK_TREE_VIEW(tree);
            GtkTreeModel* model = gtk_tree_view_get_model(view);
            int ox = 0, oy = 0;
            gdk_window_get_origin(gtk_tree_view_get_bin_window(view), &ox, &oy);
            GtkTreeIter parent;
            for (bool p = gtk_tree_model_get_iter_first(model, &parent); p;
                 p = gtk_tree_model_iter_next(model, &parent)) {
                gchar* pipeline = nullptr;
                gtk_tree_model_get(model, &parent, 0, &pipeline, -1);
                GtkTreeIter child;
                for (bool c = gtk_tree_model_iter_children(model, &child, &parent); c;
                     c = gtk_tree_model_iter_next(model, &child)) {
                    gchar* field = nullptr;
                    gtk_tree_model_get(model, &child, 0, &field, -1);
                    GtkTreePath* path = gtk_tree_model_get_path(model, &child);
                    GdkRectangle r;
                    gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &r);
                    gtk_tree_path_free(path);
                    note("row." + std::string(pipeline) + "." + field,
                         box(ox + r.x, oy + r.y, r.width, r.height));
                    g_free(field);
                }
                g_free(pipeline);
            }
        }
        return false;
    });
}

// The window's memory once every page is generated and shown, and again
// after one export in each format of the menu (each job ended and freed).
void MemoryScenario() {
    Then("all pages", [] {
        GtkWidget* area = Find("ppViewer1Page");
        return ViewerSettled() && Data(area, "repex-finished") != 0;
    });
    auto settle = [](const std::string& key) {
        // A few ticks after the job ended: its thread is joined and freed in
        // an idle of the main loop.
        Then("settle " + key, [key] {
            static int ticks = 0;
            if (++ticks < 10) return false;
            ticks = 0;
            Record(key, std::to_string(StatusKb("VmRSS")));
            Record(key + "_anon", std::to_string(StatusKb("RssAnon")));
            Record(key + "_file", std::to_string(StatusKb("RssFile")));
            if (const char* copy = std::getenv("REPEX_DRIVER_SMAPS")) {
                const std::string to = std::string(copy) + "." + key;
                std::FILE* in = std::fopen("/proc/self/smaps", "r");
                std::FILE* out = std::fopen(to.c_str(), "w");
                char buffer[4096];
                for (size_t n; in && out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                    std::fwrite(buffer, 1, n, out);
                if (in) std::fclose(in);
                if (out) std::fclose(out);
                if (std::FILE* info = std::fopen((to + ".malloc").c_str(), "w")) {
                    malloc_info(0, info);
                    std::fclose(info);
                }
            }
            return true;
        });
    };
    settle("rss_kb_before");
    // REPEX_DRIVER_ROUNDS: the exports again as many times (keys of the
    // later rounds end in "_r2", "_r3" ...), to tell what one export keeps
    // from what every export adds.
    const int rounds = std::max(1, std::atoi(Env("REPEX_DRIVER_ROUNDS").c_str()));
    for (int round = 1; round <= rounds; ++round) {
        const std::string suffix = round == 1 ? "" : "_r" + std::to_string(round);
        for (const char* caption :
             {"RTF", "HTML", "PrintFile", "BMP", "JPG", "LOTUS", "EXCEL", "XLSX", "PDF", "TXT"}) {
            const std::string key = std::string("mem-") + caption + suffix;
            Export(caption, key, key);
            if (std::string(caption) == "TXT")
                Then("file name message", [] { return AnswerMessage("Message", "txt.message"); });
            WaitForJob(key);
            settle("rss_kb_after_" + std::string(caption) + suffix);
        }
    }
    Do("close", [] {
        Record("peak_rss_kb", std::to_string(StatusKb("VmHWM")));
        Record("done", "1");
        Click("SpeedButton11");
    });
}

// Any program's first window (the designer's) closes once it shows.
void CloseScenario() {
    Then("a window", [] {
        GList* tops = gtk_window_list_toplevels();
        GtkWidget* shown = nullptr;
        for (GList* l = tops; l && !shown; l = l->next)
            if (GTK_IS_WINDOW(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
                gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL)
                shown = GTK_WIDGET(l->data);
        g_list_free(tops);
        if (!shown) return false;
        Record("title", gtk_window_get_title(GTK_WINDOW(shown)));
        Record("done", "1");
        gtk_window_close(GTK_WINDOW(shown));
        return true;
    });
}

// A message box reports the bad input; the window stays usable: its
// buttons and its export menu still answer, and it closes normally.
void ErrorScenario() {
    Then("message", [] {
        return AnswerMessage("ErrorMessage", "error.message") ||
               AnswerMessage("Message", "error.plain");
    });
    Do("still usable", [] {
        Record("error.title", gtk_window_get_title(GTK_WINDOW(MainWindow())));
        for (const char* button : {"SpeedButton9", "SpeedButton5", "SpeedButton2", "SpeedButton4"})
            Click(button);
    });
    Export("PDF", "", "error.menu");
    Do("close", [] {
        Record("done", "1");
        Click("SpeedButton11");
    });
}

// Exports that fail say so in a message box naming the file, and the next
// export works: an HTML file where a folder of that name is, then a PDF.
void FailedExportScenario() {
    Then("first page", ViewerSettled);
    Export("HTML", "taken.html", "html");
    WaitForJob("html");
    Do("after the failure", [] { Record("html.status", Text("StatusBar")); });
    Export("PDF", "after", "after");
    WaitForJob("after");
    Do("close", [] {
        Record("done", "1");
        Click("SpeedButton11");
    });
}

// How long one step may wait for what it waits for: long enough for a
// loaded two-core machine, short of the test's own limit.
constexpr auto kStepLimit = std::chrono::seconds(120);

gboolean Tick(gpointer) {
    if (current >= steps.size()) return G_SOURCE_REMOVE;
    if (current == 0 && stepStart == Clock::time_point{}) stepStart = Clock::now();
    if (steps[current].Run()) {
        ++current;
        stepStart = Clock::now();
    } else if (Clock::now() - stepStart > kStepLimit) {
        Record("timeout", steps[current].Name);
        std::fflush(nullptr);
        std::_Exit(3);
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
    const std::string scenario = Env("REPEX_DRIVER_SCENARIO");
    WatchMaps();
    if (scenario == "window")
        WindowScenario();
    else if (scenario == "print")
        PrintScenario();
    else if (scenario == "error")
        ErrorScenario();
    else if (scenario == "paging")
        PagingScenario();
    else if (scenario == "exportfail")
        FailedExportScenario();
    else if (scenario == "show")
        ShowScenario();
    else if (scenario == "exportpdf")
        ExportPdfScenario();
    else if (scenario == "close")
        CloseScenario();
    else if (scenario == "observe")
        ObserveScenario();
    else if (scenario == "memory")
        MemoryScenario();
    else if (scenario == "designer")
        DesignerScenario();
    // Paging ten thousand pages cannot wait 50 ms between two of them.
    g_timeout_add(scenario == "paging" ? 1 : 50, Tick, nullptr);
}
