// Driving the designer's real widgets in a test: one display and GTK for
// the whole program, events delivered to a widget's window as the X server
// would deliver them, and the main loop run until the widgets settle.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtkmm.h>

#include "designer/designer_window.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace repex::test {

class DesignerEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static bool Ready() { return ready_; }
    static std::string ConfigHome() { return config_; }

private:
    std::unique_ptr<XServer> display_;
    std::unique_ptr<TempDir> configFolder_;
    static inline bool ready_ = false;
    static inline std::string config_;
};

// Runs the main loop until nothing is pending.
void Pump();

// Waits for a condition rather than for a time: done() is checked every
// few milliseconds until it holds or the limit passes (false). The limits
// are generous, for a loaded machine; a condition met returns at once.
constexpr std::chrono::seconds kPatience{60};
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = kPatience);
// The same with the main loop running between the checks.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = kPatience);

// Shows the window and waits until it is on the screen, laid out at the
// size asked for with set_default_size, and painted.
bool ShowAndWait(Gtk::Window& w);
// Paints the whole window again and waits until the frame is on the
// screen, so a picture taken of it shows every widget.
bool WaitForPaint(Gtk::Window& w);

// A button press, motion and release of the first button at widget
// coordinates, with the modifier state.
void Press(Gtk::Widget& w, double x, double y, guint state = 0);
void Motion(Gtk::Widget& w, double x, double y, guint state = 0);
void Release(Gtk::Widget& w, double x, double y, guint state = 0);
void Drag(Gtk::Widget& w, double x0, double y0, double x1, double y1, guint state = 0);
void Key(Gtk::Widget& w, guint keyval, guint state = 0);

// A property panel's editor by name, of the widget type it is.
template <class W> W& PanelEditor(designer::PropertyPanel& panel, const std::string& name) {
    auto* w = dynamic_cast<W*>(panel.Editor(name));
    if (!w) throw std::runtime_error("no editor " + name);
    return *w;
}
// Types into a panel's entry (or a combo box's entry) and presses Enter.
void TypeInto(designer::PropertyPanel& panel, const std::string& editor, const std::string& text);

// Paints the window and keeps a picture of it as build/test-artefacts/name
// for a person to look at; its path, empty when none could be taken.
std::filesystem::path KeepPicture(Gtk::Window& w, const std::string& name);

} // namespace repex::test
