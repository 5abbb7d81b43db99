#pragma once

#include <QWidget>

#include "model/tintwell_view_model.hpp"
#include "views/settings/settings_groups_actions.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tintwell::views::settings {

// The "Cartridge refills" group: whether a tank may be reset to full on Tank Information.
// The toggle acts on the model at once; Cancel does not undo it.
class RefillSection : public QWidget {
 public:
  RefillSection(model::TintwellViewModel& model, const SettingsGroupActions& actions,
                QWidget* parent = nullptr);
  void rebuild();

 private:
  model::TintwellViewModel& model_;
  const SettingsGroupActions& actions_;
  QCheckBox* allowReset_ = nullptr;
};

// The "Ink Low alerts" group: suppressing the pop-up, and undoing "Don't alert me again".
class InkAlertsSection : public QWidget {
 public:
  InkAlertsSection(model::TintwellViewModel& model, const SettingsGroupActions& actions,
                   QWidget* parent = nullptr);
  void rebuild();
  // Lets every silenced item alert again; low items come back into the pop-up at once.
  void resetSilencedAlerts();

 private:
  model::TintwellViewModel& model_;
  const SettingsGroupActions& actions_;
  QLabel* help_ = nullptr;
  QCheckBox* suppress_ = nullptr;
  QLabel* silenced_ = nullptr;
  QPushButton* reset_ = nullptr;
};

// The first block of the "History" group: nozzle checks hidden from Jobs, or not.
class NozzleCheckBlock : public QWidget {
 public:
  NozzleCheckBlock(model::TintwellViewModel& model, const SettingsGroupActions& actions,
                   QWidget* parent = nullptr);
  void rebuild();

 private:
  model::TintwellViewModel& model_;
  const SettingsGroupActions& actions_;
  QCheckBox* hide_ = nullptr;
};

}  // namespace tintwell::views::settings
