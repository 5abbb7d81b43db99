#include "views/dashboard/dashboard_tab.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "views/palette.hpp"

namespace tintwell::views {

namespace {

// The dark page behind a tab's content.
void fillWithPageBackground(QWidget& widget) {
  widget.setAutoFillBackground(true);
  QPalette p = widget.palette();
  p.setColor(QPalette::Window, Palette::pageBackground());
  widget.setPalette(p);
}

}  // namespace

DashboardTab::DashboardTab(model::TintwellViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("dashboardTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("dashboardScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillWithPageBackground(*scroll_->viewport());
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("dashboardPage"));
  fillWithPageBackground(*content);
  page_ = new QVBoxLayout(content);
  page_->setContentsMargins(24, 24, 24, 24);
  page_->setSpacing(22);
  grid_ = new dashboard::MetricGrid(content);
  levels_ = new dashboard::InkLevelsSection(content);
  page_->addWidget(grid_);
  page_->addWidget(levels_);
  page_->addStretch(1);
  scroll_->setWidget(content);

  rebuild();
}

model::ModelPropertySet DashboardTab::dependencies() const {
  using model::ModelProperty;
  model::ModelPropertySet set{ModelProperty::snapshot,
                              ModelProperty::completedJobs,
                              ModelProperty::cartridgeChanges,
                              ModelProperty::cartridgeInventoryOnHand,
                              ModelProperty::inkSupplyAlertLevel,
                              ModelProperty::temperatureUnit};
  for (auto p : model::TintwellViewModel::needsSetupDependencies().members()) set.insert(p);
  return set;
}

void DashboardTab::rebuild() {
  const PrinterSnapshot& snapshot = model_.snapshot();
  grid_->statusCard().setDescription(dashboard::describeStatusCard(snapshot, model_.needsSetup()));
  grid_->setItems(dashboard::metricItems(
      snapshot, dashboard::metricTotals(model_.completedJobs(), model_.cartridgeChanges()),
      model_.temperatureUnit()));
  levels_->setDescription(dashboard::describeInkLevels(snapshot, model_.cartridgeInventoryOnHand(),
                                                       model_.inkSupplyAlertLevel()));
}

void DashboardTab::setSetupPrinterAction(std::function<void()> action) {
  grid_->statusCard().setSetupAction(std::move(action));
}

void DashboardTab::setHeader(QWidget* header) {
  page_->insertWidget(0, header);
}

}  // namespace tintwell::views
