/*
 * Lets tests drive real GTK windows on an X server of their own and supplies the program's main.
 * The environment sets the variables, starts the server and then the toolkit, in that order,
 * before the first test. Input helpers build GDK events by hand, hand them straight to GTK and
 * then run the main loop until it is idle, so the effects have normally arrived when they return.
 * The waiting helpers poll a condition up to a limit, and pictures are taken only after a finished
 * frame. Widgets must be shown before events are sent, because the events need their GDK window.
 */
#include "designer_test_support.h"

#include <cstdlib>
#include <thread>

namespace repex::test {

namespace {

// Builds a press, release or motion for the first button, with x and y relative to the widget's
// GDK window. The caller owns the event and must free it.
GdkEvent* PointerEvent(GdkEventType type, Gtk::Widget& w, double x, double y, guint state) {
    GdkEvent* ev = gdk_event_new(type);
    GdkWindow* window = w.get_window()->gobj();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
    if (type == GDK_MOTION_NOTIFY) {
        // Freeing the event drops a reference to its window, so it has to hold one of its own.
        ev->motion.window = GDK_WINDOW(g_object_ref(window));
        ev->motion.send_event = TRUE;
        ev->motion.time = GDK_CURRENT_TIME;
        ev->motion.x = x;
        ev->motion.y = y;
        // Motion is sent as if the first button were held, which is what a drag looks like to the
        // widget.
        ev->motion.state = state | GDK_BUTTON1_MASK;
    } else {
        ev->button.window = GDK_WINDOW(g_object_ref(window));
        ev->button.send_event = TRUE;
        ev->button.time = GDK_CURRENT_TIME;
        ev->button.x = x;
        ev->button.y = y;
        ev->button.button = 1;
        ev->button.state = state;
    }
    return ev;
}

// Takes over the event and frees it, so callers must not touch it afterwards.
void Send(GdkEvent* ev) {
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    Pump();
}

} // namespace

void DesignerEnvironment::SetUp() {
    configFolder_ = std::make_unique<TempDir>();
    config_ = configFolder_->Path().string();
    // The designer's settings, and whatever GTK keeps, go to a folder of
    // the tests' own, never $HOME; no session bus, accessibility bus or
    // desktop settings reach in. Programs the tests start inherit it.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, config_.c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // A dialog left waiting for a click fails the program instead of
    // hanging it; generous, as a loaded two-core machine is slow.
    ::alarm(180);
    display_ = std::make_unique<XServer>();
    // GTK reads these variables when it starts, so they are all set before InitToolkit. Without a
    // display the toolkit is not started at all and ready_ stays false.
    if (!display_->Display().empty()) ::setenv("DISPLAY", display_->Display().c_str(), 1);
    ready_ = !display_->Display().empty() && designer::InitToolkit();
}

void DesignerEnvironment::TearDown() {
    // The server goes first, while the folder that its environment points to still exists.
    display_.reset();
    configFolder_.reset();
}

void Pump() {
    // The bound ends the loop even if handlers keep queueing new events, as an animation might.
    for (int i = 0; i < 10000 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

// The condition is tried before the clock is looked at, so one that already holds succeeds at
// once. Nothing here runs the GTK loop; a condition that depends on widgets needs PumpUntil.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    return WaitFor(
        [&] {
            Pump();
            return done();
        },
        limit);
}

bool WaitForPaint(Gtk::Window& w) {
    // A window that is not realized yet has no frame clock, and there is no frame to wait for.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(w.gobj()));
    if (!clock) return false;
    bool painted = false;
    // The swapped connection passes the user data first, which is why the flag comes before the
    // clock. A lambda without captures turns into the plain function pointer that GLib needs.
    void (*mark)(bool*, GdkFrameClock*) = [](bool* p, GdkFrameClock*) { *p = true; };
    const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(mark), &painted);
    // An idle window would otherwise draw no frame, and the wait would run to its limit.
    w.queue_draw();
    const bool ok = PumpUntil([&] { return painted; });
    // The handler writes to a local variable, so it must be gone before the function returns, also
    // after a timeout.
    g_signal_handler_disconnect(clock, id);
    // The frame's requests reach the server before a picture is taken.
    gdk_display_sync(gdk_display_get_default());
    return ok;
}

bool ShowAndWait(Gtk::Window& w) {
    int width = 0, height = 0;
    w.get_default_size(width, height);
    w.show();
    // A window gets its size some time after show, so being viewable is not enough. A default size
    // that is not set is zero or less, and that side is then not checked.
    const bool shown = PumpUntil([&] {
        Glib::RefPtr<Gdk::Window> gw = w.get_window();
        return gw && gw->is_viewable() && (width <= 0 || w.get_allocated_width() == width) &&
               (height <= 0 || w.get_allocated_height() == height);
    });
    return shown && WaitForPaint(w);
}

void Press(Gtk::Widget& w, double x, double y, guint state) {
    Send(PointerEvent(GDK_BUTTON_PRESS, w, x, y, state));
}
void Motion(Gtk::Widget& w, double x, double y, guint state) {
    Send(PointerEvent(GDK_MOTION_NOTIFY, w, x, y, state));
}
void Release(Gtk::Widget& w, double x, double y, guint state) {
    // X reports the state from just before the event, so the button still counts as held in its
    // own release.
    Send(PointerEvent(GDK_BUTTON_RELEASE, w, x, y, state | GDK_BUTTON1_MASK));
}
void Drag(Gtk::Widget& w, double x0, double y0, double x1, double y1, guint state) {
    Press(w, x0, y0, state);
    // The stop halfway gives the widget a move in progress as well as the final one: from 0 to 100
    // it sees 50, then 100.
    Motion(w, (x0 + x1) / 2, (y0 + y1) / 2, state);
    Motion(w, x1, y1, state);
    Release(w, x1, y1, state);
}

void Key(Gtk::Widget& w, guint keyval, guint state) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    GdkWindow* window = w.get_window()->gobj();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(ev, gdk_seat_get_keyboard(seat));
    ev->key.window = GDK_WINDOW(g_object_ref(window));
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    ev->key.keyval = keyval;
    ev->key.state = state;
    // Shortcuts are matched by the key's hardware code, as X delivers it.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(
            gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval, &keys, &count) &&
        count > 0) {
        // The first key that yields the symbol is used. If there is none, the event keeps only its
        // key value.
        ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        ev->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    // The window passes keys to its focused widget, so w must have the focus before the event is
    // sent.
    w.grab_focus();
    Send(ev);
}

// Returns the path of the saved PNG, or an empty path when no frame came or the window could not
// be read.
std::filesystem::path KeepPicture(Gtk::Window& w, const std::string& name) {
    // Every widget painted before the picture is taken.
    if (!WaitForPaint(w)) return {};
    auto pixbuf = Gdk::Pixbuf::create(w.get_window(), 0, 0, w.get_allocated_width(),
                                      w.get_allocated_height());
    if (!pixbuf) return {};
    const std::filesystem::path out = BuildDir() / "test-artefacts";
    std::filesystem::create_directories(out);
    pixbuf->save((out / name).string(), "png");
    return out / name;
}

void TypeInto(designer::PropertyPanel& panel, const std::string& editor, const std::string& text) {
    Gtk::Widget* w = panel.Editor(editor);
    auto* e = dynamic_cast<Gtk::Entry*>(w);
    // A combo box is not an entry itself but may contain one. A missing editor, or a combo without
    // an entry, leaves e null and ends in the exception.
    if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(w)) e = combo->get_entry();
    if (!e) throw std::runtime_error("no entry " + editor);
    e->set_text(text);
    // Setting the text alone does not count as pressing Enter; activate sends the signal that
    // does.
    e->activate();
}

} // namespace repex::test

// googletest owns the environment once it is registered and deletes it. Its SetUp runs inside
// RUN_ALL_TESTS, so nothing before that may use GTK.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new repex::test::DesignerEnvironment);
    return RUN_ALL_TESTS();
}
