#pragma once

// The groups of the settings window that edit the form: what they show comes from it, what is
// typed goes into it, and only Save hands it to the model. The display group, which acts at
// once, stands here too: it is the only other group without a file of its own.

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/settings/settings_form.hpp"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tintwell::views {
class SegmentedControl;
class SymbolLabel;
}  // namespace tintwell::views

namespace tintwell::views::settings {

// The "Printer settings" group: the address, the pairing hint, the link's status line and
// "Disconnect printer".
class PrinterSection : public QWidget {
 public:
  // `edited` runs after each keystroke in the address; `requestDisconnect` opens the
  // confirmation, which belongs to the page.
  PrinterSection(const model::TintwellViewModel& model, SettingsForm& form,
                 std::function<void()> edited, std::function<void()> requestDisconnect,
                 QWidget* parent = nullptr);
  void rebuild();
  void showFormValues();

 private:
  const model::TintwellViewModel& model_;
  SettingsForm& form_;
  QLineEdit* address_ = nullptr;
  SymbolLabel* pairingHint_ = nullptr;
  QLabel* statusMessage_ = nullptr;
  QPushButton* disconnect_ = nullptr;
};

// The "Display" group: the temperature unit, set on the model at once.
class DisplaySection : public QWidget {
 public:
  DisplaySection(const model::TintwellViewModel& model,
                 std::function<void(TemperatureUnit)> setTemperatureUnit,
                 QWidget* parent = nullptr);
  void rebuild();

 private:
  const model::TintwellViewModel& model_;
  std::function<void(TemperatureUnit)> setTemperatureUnit_;
  SegmentedControl* unitPicker_ = nullptr;
};

// The "Initial setup" group: no date and "Choose…", or the date picker and "Clear".
class SetupDateSection : public QWidget {
 public:
  // "Choose…" picks the start of today by `clock`; `edited` runs after every change.
  SetupDateSection(SettingsForm& form, const model::Clock& clock, std::function<void()> edited,
                   QWidget* parent = nullptr);
  void showFormValues();

 private:
  SettingsForm& form_;
  const model::Clock& clock_;
  std::function<void()> edited_;
  QWidget* unset_ = nullptr;
  QWidget* set_ = nullptr;
  QDateEdit* picker_ = nullptr;
};

// The "Ink cartridge costs" group: one price field per cartridge, and its price per ml.
class InkCostsSection : public QWidget {
 public:
  // `edited` runs after each keystroke in a field.
  InkCostsSection(SettingsForm& form, std::function<void()> edited, QWidget* parent = nullptr);
  void showFormValues();

 private:
  void showCostColumn();

  SettingsForm& form_;
  std::function<void()> edited_;
  std::map<std::string, QLineEdit*, std::less<>> costFields_;
  std::map<std::string, QLabel*, std::less<>> perMilliliter_;
};

}  // namespace tintwell::views::settings
