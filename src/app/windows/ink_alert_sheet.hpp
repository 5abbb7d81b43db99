#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "accounting/ink_supply_alert.hpp"

namespace tintwell::app {

// The ink supply alert sheet as the main window drives it. The window lists the presented
// alerts in it whenever they change; the user's dismissal (OK, Escape, closing it) ends it
// through QDialog::finished, which the window turns into an acknowledgement.
class InkAlertSheet : public QDialog {
 public:
  using QDialog::QDialog;
  virtual void showAlerts(const std::vector<InkSupplyAlert>& alerts, std::int64_t alertLevel) = 0;
};

struct InkAlertActions {
  // "Don't alert me again" for one alert, by its id.
  std::function<void(const std::string& alertID)> dontAlertAgain;
};

// The sheet the main window uses.
InkAlertSheet* makeInkAlertSheet(InkAlertActions actions, QWidget* parent);

}  // namespace tintwell::app
