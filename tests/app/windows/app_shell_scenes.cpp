// The main window with its (still empty) tab pages, the setup sheet in each phase, and About.

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <list>
#include <memory>

#include "app/windows/about_sheet.hpp"
#include "app/windows/main_window.hpp"
#include "app/windows/printer_setup_sheet.hpp"
#include "app_windows_fixtures.hpp"
#include "link/o1_socket_error.hpp"
#include "views/screenshots/scene_registry.hpp"

namespace tintwell::views::screenshots {
namespace {

using namespace std::chrono_literals;
using model::test_support::ModelHarness;

using app::test::snapshotIn;

// A started model on a store of its own, kept for the whole run: the pictures' widgets read it.
ModelHarness& newModel(const std::string& host = "192.168.1.20") {
  // A list never moves its elements as it grows, so the references handed out for earlier scenes
  // stay valid; a vector could relocate the harnesses under widgets that still read them.
  static std::list<ModelHarness> models;
  ModelHarness& harness = models.emplace_back();
  // The host has to be in the store before the model starts. An empty one is not saved, which
  // gives the scenes that still need an address a store without one.
  if (!host.empty()) harness.store->saveHost(host);
  harness.startModel();
  return harness;
}

// Carries identity and heads but no cartridges, unlike identifiedPrinter() in the fixtures.
PrinterSnapshot identified() {
  PrinterSnapshot snapshot = snapshotIn(LinkPhase::reachable);
  snapshot.deviceName = "Studio O1";
  snapshot.serialNumber = "MXO1-2024-0042";
  snapshot.firmwareVersion = "40.51.012.11";
  snapshot.macAddress = "A4:C1:38:2F:90:11";
  snapshot.heads = {PrintHead{1, 38.5, 1}, PrintHead{2, 39.0, 1}};
  return snapshot;
}

// Returns a factory and builds nothing yet: the scene list below is set up during static
// initialization, and Qt allows no widget before the QApplication exists. Each call makes a fresh
// model, so one picture cannot change the state behind another.
std::function<std::unique_ptr<QWidget>()> mainWindow(int tab) {
  return [tab] {
    ModelHarness& scene = newModel();
    scene.receive(identified());
    auto window =
        std::make_unique<app::MainWindow>(*scene.model, scene.clock, app::MainWindow::Actions{});
    window->tabs()->setCurrentIndex(tab);
    return window;
  };
}

// The setup sheet: the printer in `link`, and the clock moved on by `after` since it opened.
std::function<std::unique_ptr<QWidget>()> setupSheet(PrinterSnapshot snapshot,
                                                     Microseconds after = 0s,
                                                     std::string host = "192.168.1.20",
                                                     QString typed = {}) {
  // Captured by value, because the parameters are gone by the time the factory is called.
  return [snapshot, after, host, typed] {
    ModelHarness& scene = newModel(host);
    scene.receive(snapshot);
    auto sheet = std::make_unique<app::PrinterSetupSheet>(
        *scene.model, scene.clock, nullptr, nullptr, [](const std::string&) {}, [] {});
    if (!typed.isEmpty()) {
      // The field is found by its object name. If that name changes, the pointer is null and the
      // sheet is drawn without the typed text, with no crash or error.
      if (auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("setupAddressField"))) {
        field->setText(typed);
      }
    }
    // Moved on only once the sheet exists, so the time counts as passed since it opened, and
    // tick() follows so that the sheet can take it in. The pairing scenes are named for what is
    // left of a minute: 30s passed in leaves 30, and 60s leaves 0.
    scene.clock.time += after;
    sheet->tick();
    return sheet;
  };
}

// The sheet on screen while the link connects, and just after the printer asks for its
// button.
std::unique_ptr<QWidget> setupPairingJustStarted() {
  ModelHarness& scene = newModel();
  scene.receive(snapshotIn(LinkPhase::connecting));
  auto sheet = std::make_unique<app::PrinterSetupSheet>(
      *scene.model, scene.clock, nullptr, nullptr, [](const std::string&) {}, [] {});
  // The sheet has to be shown, and its events run, while the link still connects. Going straight
  // to the pairing snapshot would build the sheet in its final state and skip the change this
  // picture is about.
  sheet->show();
  QApplication::processEvents();
  scene.receive(snapshotIn(LinkPhase::pairing));
  // Called by hand, so the change does not depend on a timer; the events it posts are run before
  // the sheet is hidden and handed over.
  sheet->rebuild();
  QApplication::processEvents();
  sheet->hide();
  return sheet;
}

std::function<std::unique_ptr<QWidget>()> aboutSheet(bool filled) {
  return [filled] {
    ModelHarness& scene = newModel();
    if (filled) scene.receive(identified());
    return std::make_unique<app::AboutSheet>(*scene.model);
  };
}

// Both sizes must stay above the registration: objects in one source file are initialized in the
// order they are defined, and the list copies them.
const QSize defaultSize = app::MainWindow::defaultSize;
const QSize smallestSize = app::MainWindow::smallestSize;

// Calls such as mainWindow(0) run at program start but only make factories, while
// setupPairingJustStarted is itself the factory and is passed uncalled. The main window is
// registered with a fixed size; the sheets pass nullopt and so prescribe none.
const SceneRegistration appShellScenes({
    {"main-window-dashboard.png", mainWindow(0), defaultSize},
    {"main-window-dashboard-minimum.png", mainWindow(0), smallestSize},
    {"main-window-ink-usage.png", mainWindow(1), defaultSize},
    {"main-window-tank-information.png", mainWindow(2), defaultSize},
    {"main-window-jobs.png", mainWindow(3), defaultSize},
    {"main-window-activity.png", mainWindow(4), defaultSize},
    {"main-window-ink-supply-minimum.png", mainWindow(5), smallestSize},
    {"setup-needs-address.png", setupSheet(snapshotIn(LinkPhase::needsAddress), 0s, ""),
     std::nullopt},
    {"setup-needs-address-typed.png",
     setupSheet(snapshotIn(LinkPhase::needsAddress), 0s, "", QStringLiteral("192.168.1.20")),
     std::nullopt},
    {"setup-connecting.png", setupSheet(snapshotIn(LinkPhase::connecting)), std::nullopt},
    {"setup-pairing-30s.png", setupSheet(snapshotIn(LinkPhase::pairing), 30s), std::nullopt},
    {"setup-pairing-0s.png",
     setupSheet(snapshotIn(LinkPhase::pairing, "Press the button on the printer to pair Tintwell."),
                60s),
     std::nullopt},
    {"setup-reachable.png", setupSheet(snapshotIn(LinkPhase::reachable)), std::nullopt},
    {"setup-not-responding.png",
     setupSheet(snapshotIn(LinkPhase::notResponding,
                           "The printer did not answer at 192.168.1.20:28900 within 15 seconds. It "
                           "may be off, asleep, or on another network.")),
     std::nullopt},
    {"setup-pairing-just-started.png", setupPairingJustStarted, std::nullopt},
    {"setup-certificate-changed.png",
     setupSheet(snapshotIn(LinkPhase::notResponding,
                           std::string(O1SocketError::certificateChanged().description()))),
     std::nullopt},
    {"about-empty.png", aboutSheet(false), std::nullopt},
    {"about-filled.png", aboutSheet(true), std::nullopt},
});

}  // namespace
}  // namespace tintwell::views::screenshots
