#pragma once

#include <QWidget>
#include <optional>

#include "model/tintwell_view_model.hpp"
#include "views/dashboard/dashboard_widgets.hpp"
#include "views/model_view.hpp"

namespace tintwell::views::dashboard {

// The Dashboard tab below its header: the printer status card with the metric tiles, then the
// ink levels, on a page that scrolls. The window gives it its header (setHeader) and what
// "Set up printer…" does (setSetupPrinterAction); the button is offered only while the
// printer needs setting up.
class DashboardTab : public dashboard::DashboardPage, public ModelView {
 public:
  explicit DashboardTab(model::TintwellViewModel& model, QWidget* parent = nullptr);

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

 private:
  model::TintwellViewModel& model_;
  // The totals count the whole history: kept until the jobs or the changes change.
  model::PropertyMarks totalsInputs_;
  std::optional<dashboard::MetricTotals> totals_;
};

}  // namespace tintwell::views::dashboard
