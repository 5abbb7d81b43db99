#pragma once

// clang-format off
// Before any Qt header: Qt's "slots" keyword macro would otherwise swallow a field of the ink
// catalogue that these include.
#include "model/tintwell_view_model.hpp"
#include "views/dashboard/dashboard_widgets.hpp"
// clang-format on

#include <QWidget>
#include <functional>

#include "views/model_view.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tintwell::views {

// The Dashboard tab below its header: the printer status card with the metric tiles, then the
// ink levels, on a page that scrolls.
class DashboardTab : public QWidget, public ModelView {
 public:
  explicit DashboardTab(model::TintwellViewModel& model, QWidget* parent = nullptr);

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

  // Puts a widget (the window's header) above the status card, inside the scrolling page.
  void setHeader(QWidget* header);

  // What "Set up printer…" does (the window opens its setup sheet); the button is offered
  // only while the printer needs setting up.
  void setSetupPrinterAction(std::function<void()> action);

  dashboard::MetricGrid& metricGrid() { return *grid_; }
  dashboard::InkLevelsSection& inkLevels() { return *levels_; }

 private:
  model::TintwellViewModel& model_;
  QScrollArea* scroll_;
  QVBoxLayout* page_;
  dashboard::MetricGrid* grid_;
  dashboard::InkLevelsSection* levels_;
};

}  // namespace tintwell::views
