#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"
#include "views/settings/settings_form.hpp"

class QMessageBox;
class QPushButton;

namespace tintwell::views {
class DisclosureSection;
}  // namespace tintwell::views

namespace tintwell::views::settings {

class BackupSection;
class DisplaySection;
class HistorySection;
class InkAlertsSection;
class InkCostsSection;
class PrinterSection;
class RefillSection;
class SetupDateSection;

// The eight groups of the settings page, in their order.
enum class SettingsGroup {
  printer,
  display,
  setupDate,
  inkCosts,
  refill,
  inkAlerts,
  history,
  backup,
};
inline constexpr std::size_t settingsGroupCount = 8;

// The content of the settings window: one scrolling page of eight collapsed groups above a
// fixed footer with Cancel and Save. The printer address, the ten prices and the setup date
// are edited here and reach the model only through Save; every other control acts at once.
// The window hosting it closes when `closeRequested` is emitted (by Save and Cancel).
class SettingsView : public QWidget, public ModelView {
  Q_OBJECT

 public:
  SettingsView(model::TintwellViewModel& model, const model::Clock& clock,
               QWidget* parent = nullptr);
  // With other actions than the model's own (tests).
  SettingsView(model::TintwellViewModel& model, const model::Clock& clock, SettingsActions actions,
               QWidget* parent = nullptr);

  // The model's operations behind each action (the restore is added by its section).
  static SettingsActions modelActions(model::TintwellViewModel& model);

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

  // The settings window opens at this size, and goes no smaller than the other.
  static constexpr QSize defaultSize{560, 640};
  static constexpr QSize smallestSize{480, 360};
  QSize sizeHint() const override { return defaultSize; }

  // Drops unsaved edits and shows the stored address, prices and setup date. Runs when the
  // page is shown, but not when its window comes back from being minimised. In between, the
  // fields the user has not edited follow the model.
  void loadFromModel();
  const SettingsForm& form() const { return form_; }
  // Hands what the user edited (address, prices, setup date) to the model, as Save does,
  // without closing: the backup export applies them first.
  void applyEdits();

  DisclosureSection* group(SettingsGroup which) const;

  // The three confirmations; each opens a window-modal message box.
  void requestDisconnect();
  void requestClearAll();
  // A backup file was picked: it waits for the user to confirm the restore.
  void requestRestore(const std::filesystem::path& file);
  // The confirmation on screen, if any.
  QMessageBox* confirmation() const;

 Q_SIGNALS:
  void closeRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The groups' contents, in the order of SettingsGroup.
  std::array<QWidget*, settingsGroupCount> buildSections();
  QWidget* buildFooter();

  void showFormValues();
  void followModel();
  void refreshSummaries();
  void save();

  QMessageBox* confirm(const QString& name, const QString& title, const QString& message,
                       const QString& actionText, std::function<void()> onConfirm,
                       std::function<void()> onCancel);

  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  SettingsActions actions_;
  SettingsForm form_;

  std::array<DisclosureSection*, settingsGroupCount> groups_{};
  PrinterSection* printer_ = nullptr;
  DisplaySection* display_ = nullptr;
  SetupDateSection* setupDate_ = nullptr;
  InkCostsSection* inkCosts_ = nullptr;
  RefillSection* refill_ = nullptr;
  InkAlertsSection* inkAlerts_ = nullptr;
  HistorySection* history_ = nullptr;
  BackupSection* backup_ = nullptr;
  QPushButton* save_ = nullptr;
  QPointer<QMessageBox> confirmation_;
};

// "this Mac" on macOS, "this computer" elsewhere.
QString thisComputerText();

}  // namespace tintwell::views::settings
