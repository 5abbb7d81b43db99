#pragma once

#include <QWidget>

#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"

class QLabel;

namespace tintwell::app {

// The top of the Dashboard tab: the application's name and version, and the printer edition.
class DashboardHeader final : public QWidget, public views::ModelView {
 public:
  explicit DashboardHeader(model::TintwellViewModel& model, QWidget* parent = nullptr);

  model::ModelPropertySet dependencies() const override { return {model::ModelProperty::snapshot}; }
  void rebuild() override;

 private:
  model::TintwellViewModel& model_;
  QLabel* edition_;
};

}  // namespace tintwell::app
