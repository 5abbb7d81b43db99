#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"
#include "views/tanks/tank_widgets.hpp"

namespace tintwell::views::tanks {

// What a card's "Reset remaining ml to full" calls, with the time of the click.
struct TankResetActions {
  std::function<void(InkCostKey, Instant)> resetInk;
  std::function<void(int index, std::optional<double> startingMl, Instant)> resetMoist;
};

// The Tank Information tab: the gallery of cartridge and tank cards on a page that scrolls.
class TankInformationTab : public tanks::TankInformationPage, public ModelView {
 public:
  // The resets go to the model.
  TankInformationTab(model::TintwellViewModel& model, const model::Clock& clock,
                     QWidget* parent = nullptr, FirstBuild first = FirstBuild::atOnce);
  TankInformationTab(model::TintwellViewModel& model, const model::Clock& clock,
                     TankResetActions actions, QWidget* parent = nullptr,
                     FirstBuild first = FirstBuild::atOnce);

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

 private:
  void reset(const tanks::ResetTarget& target);

  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  TankResetActions actions_;
};

}  // namespace tintwell::views::tanks
