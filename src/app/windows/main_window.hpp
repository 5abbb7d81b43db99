#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "app/windows/main_window_tabs.hpp"
#include "app/windows/model_view_bridge.hpp"
#include "app/windows/sheet_coordinator.hpp"
#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/supply/ink_supply_alert_sheet.hpp"

class QTabWidget;
class QToolBar;

namespace tintwell::app {

using InkAlertSheet = views::supply::InkSupplyAlertSheet;

class AboutSheet;
class PrinterSetupSheet;

// The main window: six tabs under one toolbar (Refresh, Settings, About), and the setup, About
// and ink alert sheets, presented by the SheetCoordinator's rules. Monitoring starts when the
// window is first shown.
class MainWindow final : public QMainWindow {
 public:
  static constexpr QSize defaultSize{1280, 900};
  static constexpr QSize smallestSize{1100, 760};

  struct Actions {
    // The toolbar's Settings button.
    std::function<void()> openSettings;
    // What the setup sheet's Connect and Retry call; the model's connect command when empty.
    std::function<void(const std::string& address)> connect;
    // Ctrl+Q; ends the application's event loop when empty.
    std::function<void()> quit;
  };

  MainWindow(model::TintwellViewModel& model, const model::Clock& clock, Actions actions,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  ModelViewBridge& bridge() { return bridge_; }
  const SheetCoordinator& sheets() const { return coordinator_; }
  QTabWidget* tabs() const { return tabs_; }
  // The sheet on screen, if it is that one.
  PrinterSetupSheet* setupSheet() const;
  AboutSheet* aboutSheet() const;
  InkAlertSheet* inkAlertSheet() const;

  // The toolbar's and the tabs' actions.
  void refresh();
  void showAbout();
  void requestSetup();
  // Brings the window forward, as a second start of the application asks.
  void bringForward();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  SheetCoordinator::ModelFacts facts() const;
  void afterModelPass(const model::ModelPropertySet& changed);
  // Shows the sheet the coordinator wants and closes any other; never inside a notice.
  void syncSheets();
  void closeShownSheet();
  void openSheet(MainSheet sheet);

  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  Actions actions_;
  ModelViewBridge bridge_;
  SheetCoordinator coordinator_;
  QTabWidget* tabs_;
  QToolBar* toolbar_;
  QPointer<QDialog> sheet_;
  bool shownOnce_ = false;
};

}  // namespace tintwell::app
