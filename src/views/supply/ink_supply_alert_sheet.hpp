#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

#include "accounting/ink_supply_alert.hpp"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tintwell::views::supply {

// The "Time to order ink" sheet: one row per supply below the alert level, each with its own
// "Don't alert me again", and OK. A window-modal dialog; open it with open().
//
// The sheet only reports what the user did. Whoever shows it wires `acknowledged` to the
// model's acknowledgement and `dontAlertAgain` to the model's silencing of one supply, and
// hands the model's new list back with setAlerts() after each change.
class InkSupplyAlertSheet : public QDialog {
  Q_OBJECT

 public:
  InkSupplyAlertSheet(std::vector<InkSupplyAlert> alerts, std::int64_t alertLevel,
                      QWidget* parent = nullptr);

  // Redraws the rows (the order is the list's).
  void setAlerts(std::vector<InkSupplyAlert> alerts, std::int64_t alertLevel);
  const std::vector<InkSupplyAlert>& alerts() const { return alerts_; }

  // Closes the sheet without acknowledging anything: for when it has to make way for another
  // sheet, or when its last row was silenced.
  void withdraw();

  QPushButton* okButton() const { return ok_; }

  // Only a user's dismissal (OK, Escape, closing the window) ends the sheet with
  // `acknowledged`; withdraw() never does.
  void done(int result) override;

 Q_SIGNALS:
  // The user dismissed the sheet: the presented alerts count as seen for this run.
  void acknowledged();
  // The user silenced one supply for good; `alertID` is its raw key ("UV-C", "moist").
  void dontAlertAgain(const QString& alertID);

 private:
  void rebuildRows();
  void fitHeight();
  int heightLimit() const;

  std::vector<InkSupplyAlert> alerts_;
  std::int64_t alertLevel_ = 0;
  QLabel* summary_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QScrollArea* rowsScroll_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool withdrawing_ = false;
};

}  // namespace tintwell::views::supply
