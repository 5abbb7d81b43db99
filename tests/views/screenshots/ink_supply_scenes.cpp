#include <memory>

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

std::unique_ptr<QWidget> alertSheetThreeRows() {
  return std::make_unique<supply::InkSupplyAlertSheet>(
      std::vector<InkSupplyAlert>{{Key::uvC, 2}, {Key::uvFW, 1}, {Key::moist, -1}}, 3);
}

const SceneRegistration inkSupplyScenes({
    {"ink-supply-tab.png", supplyTab, QSize(1280, 900)},
    {"ink-supply-tab-minimum.png", supplyTab, QSize(1100, 760)},
    {"ink-supply-tab-level-zero.png", supplyTabLevelZero, QSize(1100, 760)},
    {"ink-supply-alert-1.png", alertSheetOneRow, std::nullopt},
    {"ink-supply-alert-3.png", alertSheetThreeRows, std::nullopt},
});

}  // namespace

}  // namespace tintwell::views::screenshots
