/*
 * Feeds the dashboard page from the view model. dependencies names the properties the page is
 * drawn from, and rebuild turns their current values into descriptions for setContent. The
 * constructor runs rebuild once, so the page has content from the start. A property newly read in
 * rebuild belongs in dependencies too, or its changes would not be announced as relevant.
 */
#include "views/dashboard/dashboard_tab.hpp"

#include "views/kit/text_helpers.hpp"

namespace tintwell::views::dashboard {

DashboardTab::DashboardTab(model::TintwellViewModel& model, QWidget* parent)
    : DashboardPage(parent), model_(model) {
  setObjectName(QStringLiteral("dashboardTab"));
  rebuild();
}

model::ModelPropertySet DashboardTab::dependencies() const {
  using model::ModelProperty;
  model::ModelPropertySet set{ModelProperty::snapshot,
                              ModelProperty::completedJobs,
                              ModelProperty::cartridgeChanges,
                              ModelProperty::cartridgeInventoryOnHand,
                              ModelProperty::inkSupplyAlertLevel,
                              ModelProperty::temperatureUnit,
                              ModelProperty::historyNotSaved};
  // needsSetup is derived from other properties, so their list is merged in; otherwise the setup
  // button could lag behind them.
  for (auto p : model::TintwellViewModel::needsSetupDependencies().members()) set.insert(p);
  return set;
}

void DashboardTab::rebuild() {
  const PrinterSnapshot& snapshot = model_.snapshot();
  model::PropertyMarks inputs(model_.changes(), {model::ModelProperty::completedJobs,
                                                 model::ModelProperty::cartridgeChanges});
  // The first run has no totals yet. Later, a new snapshot alone leaves the marks equal and the
  // history is not counted again.
  if (!totals_ || !(totalsInputs_ == inputs)) {
    totals_ = dashboard::metricTotals(model_.completedJobs(), model_.cartridgeChanges());
    totalsInputs_ = std::move(inputs);
  }
  setContent(dashboard::describeStatusCard(snapshot, model_.needsSetup()),
             dashboard::metricItems(snapshot, *totals_, model_.temperatureUnit()),
             dashboard::describeInkLevels(snapshot, model_.cartridgeInventoryOnHand(),
                                          model_.inkSupplyAlertLevel()));
  const auto& notSaved = model_.historyNotSaved();
  setHistoryNotSaved(notSaved ? std::optional(fromUtf8(*notSaved)) : std::nullopt);
}

}  // namespace tintwell::views::dashboard
