#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/windows/setup_sheet_logic.hpp"
#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace tintwell::views {
class SymbolLabel;
}

namespace tintwell::app {

// The sheet in which the user enters the printer's address, connects, and confirms pairing on
// the printer within a countdown. It shows one panel per link phase, and finishes by itself
// when the link becomes reachable while it is shown. It changes nothing itself: Connect and
// Retry call the model's connect command.
class PrinterSetupSheet final : public QDialog, public views::ModelView {
 public:
  using ConnectAction = std::function<void(const std::string& address)>;

  // `onFinished` runs when the link turns reachable while the sheet is shown, just before the
  // sheet closes itself. `connect` defaults to the model's connect command. `openSettings`
  // opens the Settings window, for a failure that only Settings can mend; without it the
  // sheet offers no way there.
  PrinterSetupSheet(model::TintwellViewModel& model, const model::Clock& clock,
                    std::function<void()> onFinished, QWidget* parent = nullptr,
                    ConnectAction connect = {}, std::function<void()> openSettings = {});

  model::ModelPropertySet dependencies() const override {
    return {model::ModelProperty::snapshot, model::ModelProperty::host};
  }
  void rebuild() override;

  const PairingCountdown& countdown() const { return countdown_; }
  // Redraws the countdown from the clock, as the half-second timer does.
  void tick();

 private:
  void connectTyped();
  void refreshControls();
  // Scrolls the pairing card into view once the new panel is laid out.
  void revealPairingCard();

  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  std::function<void()> onFinished_;
  ConnectAction connect_;
  std::function<void()> openSettings_;
  LinkPhase lastPhase_;
  PairingCountdown countdown_;
  bool finished_ = false;

  QLineEdit* address_;
  QPushButton* connectButton_;
  QPushButton* retryButton_;
  QPushButton* settingsButton_;
  QScrollArea* scroll_;
  QWidget* pairingCard_;
  QStackedWidget* panels_;
  views::SymbolLabel* hint_;
  QLabel* connectingText_;
  QLabel* pairingStatus_;
  QProgressBar* pairingProgress_;
  QLabel* countdownText_;
  views::SymbolLabel* notResponding_;
  QTimer* timer_;
};

}  // namespace tintwell::app
