/*
 * Registers pictures of the Ink Supply tab and of the alert sheet that lists supplies running low.
 * The tab scenes save stock or an alert level in a SceneModel's store, make the model, and pass
 * scene and tab together to a ModelScene. The sheet scenes need no model, as they give the sheet
 * its alerts and level directly. Two of them change the alerts while the sheet is shown, to
 * picture it after an update.
 */
#include <QApplication>
#include <memory>
#include <vector>

#include "scene_model.hpp"
#include "scene_registry.hpp"
#include "views/supply/ink_supply_alert_sheet.hpp"
#include "views/supply/ink_supply_tab.hpp"

namespace tintwell::views::screenshots {

namespace {

using Key = CartridgeInventoryKey;

// Some kinds stocked, some run out, two below zero.
std::unique_ptr<QWidget> supplyTab() {
  auto scene = std::make_unique<SceneModel>();
  // Against the level of 2 saved below, UV-C is above, UV-M exactly at it and UV-Y under it.
  scene->store->saveCartridgeInventoryOnHand({{"UV-C", 4},
                                              {"UV-M", 2},
                                              {"UV-Y", 1},
                                              {"UV-K", 6},
                                              {"UV-W", -1},
                                              {"UV-FW", 1},
                                              {"moist", 3},
                                              {"waste", -2}});
  scene->store->saveInkSupplyAlertLevel(2);
  auto& model = scene->makeModel();
  // The tab refers to a model held by `scene`. Moving the unique_ptr on the next line does not
  // move the SceneModel itself, so that reference stays good.
  auto* tab = new supply::InkSupplyTab(model);
  return std::make_unique<ModelScene>(std::move(scene), tab);
}

// The level at 0: its minus is off.
std::unique_ptr<QWidget> supplyTabLevelZero() {
  auto scene = std::make_unique<SceneModel>();
  scene->store->saveInkSupplyAlertLevel(0);
  auto& model = scene->makeModel();
  auto* tab = new supply::InkSupplyTab(model);
  return std::make_unique<ModelScene>(std::move(scene), tab);
}

std::unique_ptr<QWidget> alertSheetOneRow() {
  return std::make_unique<supply::InkSupplyAlertSheet>(std::vector<InkSupplyAlert>{{Key::uvK, 0}},
                                                       3);
}

// All three counts are below the level of 3, one of them negative.
std::unique_ptr<QWidget> alertSheetThreeRows() {
  return std::make_unique<supply::InkSupplyAlertSheet>(
      std::vector<InkSupplyAlert>{{Key::uvC, 2}, {Key::uvFW, 1}, {Key::moist, -1}}, 3);
}

// Three rows, then one of them silenced while the sheet is on screen.
std::unique_ptr<QWidget> alertSheetSilencedOne() {
  auto sheet = std::make_unique<supply::InkSupplyAlertSheet>(
      std::vector<InkSupplyAlert>{{Key::uvC, 2}, {Key::uvFW, 1}, {Key::moist, -1}}, 3);
  // Shown and given its events first, so that setAlerts acts on a sheet already laid out for three
  // rows. Without this the picture would show a sheet that started with two.
  sheet->show();
  QApplication::processEvents();
  sheet->setAlerts({{Key::uvC, 2}, {Key::moist, -1}}, 3);
  QApplication::processEvents();
  sheet->hide();
  return sheet;
}

// Every supply but the waste tank below the level, on a main window at its smallest.
std::unique_ptr<QWidget> alertSheetElevenRows() {
  // A local window that is the sheet's parent for a while. A QWidget deletes its children, so the
  // sheet must be detached before this function returns, or it would be deleted while the returned
  // pointer still owns it.
  QWidget window;
  window.resize(1100, 760);
  window.show();
  std::vector<InkSupplyAlert> alerts;
  for (const auto key : allCartridgeInventoryKeys) {
    if (key != Key::waste) alerts.push_back({key, 0});
  }
  // Starts with a single row and gets the full list once on screen, so the sheet has to grow in
  // place.
  auto sheet =
      std::make_unique<supply::InkSupplyAlertSheet>(std::vector{alerts.front()}, 3, &window);
  sheet->show();
  QApplication::processEvents();
  sheet->setAlerts(alerts, 3);
  QApplication::processEvents();
  sheet->hide();
  // Measured on the window; drawn on its own.
  sheet->setParent(nullptr, sheet->windowFlags());
  return sheet;
}

// The tabs are registered at a window size, the sheets with std::nullopt in its place.
const SceneRegistration inkSupplyScenes({
    {"ink-supply-tab.png", supplyTab, QSize(1280, 900)},
    {"ink-supply-tab-minimum.png", supplyTab, QSize(1100, 760)},
    {"ink-supply-tab-level-zero.png", supplyTabLevelZero, QSize(1100, 760)},
    {"ink-supply-alert-1.png", alertSheetOneRow, std::nullopt},
    {"ink-supply-alert-3.png", alertSheetThreeRows, std::nullopt},
    {"ink-supply-alert-3-silenced-one.png", alertSheetSilencedOne, std::nullopt},
    {"ink-supply-alert-11-minimum-window.png", alertSheetElevenRows, std::nullopt},
});

}  // namespace

}  // namespace tintwell::views::screenshots
