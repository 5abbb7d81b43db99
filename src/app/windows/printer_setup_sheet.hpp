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
  // sheet closes itself. `connect` defaults to the model's connect command.
  PrinterSetupSheet(model::TintwellViewModel& model, const model::Clock& clock,
                    std::function<void()> onFinished, QWidget* parent = nullptr,
                    ConnectAction connect = {});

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

  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  std::function<void()> onFinished_;
  ConnectAction connect_;
  LinkPhase lastPhase_;
  PairingCountdown countdown_;
  bool finished_ = false;

  QLineEdit* address_;
  QPushButton* connectButton_;
  QPushButton* retryButton_;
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
