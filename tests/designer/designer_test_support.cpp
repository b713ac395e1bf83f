#include "designer_test_support.h"

#include <cstdlib>

namespace repex::test {

namespace {

GdkEvent* PointerEvent(GdkEventType type, Gtk::Widget& w, double x, double y, guint state) {
    GdkEvent* ev = gdk_event_new(type);
    GdkWindow* window = w.get_window()->gobj();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
    if (type == GDK_MOTION_NOTIFY) {
        ev->motion.window = GDK_WINDOW(g_object_ref(window));
        ev->motion.send_event = TRUE;
        ev->motion.time = GDK_CURRENT_TIME;
        ev->motion.x = x;
        ev->motion.y = y;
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

void Send(GdkEvent* ev) {
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    Pump();
}

} // namespace

void DesignerEnvironment::SetUp() {
    char pattern[] = "/tmp/repex-designer-config-XXXXXX";
    if (::mkdtemp(pattern)) config_ = pattern;
    // The designer's settings go to a folder of the test's own, never $HOME.
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    display_ = std::make_unique<XvfbDisplay>();
    ready_ = !display_->Name().empty() && designer::InitToolkit();
}

void DesignerEnvironment::TearDown() {
    display_.reset();
    if (!config_.empty()) std::filesystem::remove_all(config_);
}

void Pump() {
    for (int i = 0; i < 10000 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

void Press(Gtk::Widget& w, double x, double y, guint state) {
    Send(PointerEvent(GDK_BUTTON_PRESS, w, x, y, state));
}
void Motion(Gtk::Widget& w, double x, double y, guint state) {
    Send(PointerEvent(GDK_MOTION_NOTIFY, w, x, y, state));
}
void Release(Gtk::Widget& w, double x, double y, guint state) {
    Send(PointerEvent(GDK_BUTTON_RELEASE, w, x, y, state | GDK_BUTTON1_MASK));
}
void Drag(Gtk::Widget& w, double x0, double y0, double x1, double y1, guint state) {
    Press(w, x0, y0, state);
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
        ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        ev->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    w.grab_focus();
    Send(ev);
}

std::filesystem::path BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

} // namespace repex::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new repex::test::DesignerEnvironment);
    return RUN_ALL_TESTS();
}
