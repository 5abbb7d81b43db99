/*
 * Makes the page widget for each main tab and supplies its titles, icon and object name.
 * makeTabPage picks the view class, passes it the model and, where needed, the clock, and
 * registers it through the context's addView, so that model changes reach it. Pages are created
 * without a parent; the caller gives them one by adding them to its tab widget. The four tabs
 * built with whenShown put off their content, while the dashboard and ink supply pages do not ask
 * for that.
 */
#include "app/windows/main_window_tabs.hpp"

#include "app/windows/dashboard_header.hpp"
#include "views/activity/activity_tab.hpp"
#include "views/dashboard/dashboard_tab.hpp"
#include "views/jobs/jobs_tab.hpp"
#include "views/supply/ink_supply_tab.hpp"
#include "views/tanks/tank_information_tab.hpp"
#include "views/usage/ink_usage_tab.hpp"

namespace tintwell::app {
namespace {

// Hands a tab's view to the window's bridge and gives back its page.
template <class Tab>
QWidget* registered(Tab* tab, TabContext& context) {
  // The same object is passed twice, as view and as widget, so Tab must derive from both ModelView
  // and QWidget.
  context.addView(*tab, *tab);
  return tab;
}

QWidget* dashboardPage(TabContext& context) {
  auto* tab = new views::dashboard::DashboardTab(context.model);
  auto* header = new DashboardHeader(context.model);
  // The header is a view of its own with its own dependencies, so it is registered separately;
  // registering the tab alone would leave its edition line blank.
  context.addView(*header, *header);
  tab->setHeader(header);
  tab->setSetupPrinterAction(context.requestSetup);
  return registered(tab, context);
}

QWidget* activityPage(TabContext& context) {
  // The null parent is spelled out only to reach the third argument, which delays the first build.
  auto* tab =
      new views::activity::ActivityTab(context.model, nullptr, views::FirstBuild::whenShown);
  tab->setAllowNotificationsAction(context.allowNotifications);
  return registered(tab, context);
}

}  // namespace

MainTabInfo mainTabInfo(MainTab tab) {
  switch (tab) {
    case MainTab::dashboard:
      // Here the tab's title and the window's title differ: the tab reads Dashboard, while the
      // window shows the application's name.
      return {QStringLiteral("Dashboard"), QStringLiteral("gauge.with.dots.needle.67percent"),
              QStringLiteral("Tintwell"), QStringLiteral("dashboardPage")};
    case MainTab::inkUsage:
      return {QStringLiteral("Ink Usage"), QStringLiteral("chart.bar.xaxis"),
              QStringLiteral("Ink Usage"), QStringLiteral("inkUsagePage")};
    case MainTab::tankInformation:
      return {QStringLiteral("Tank Information"), QStringLiteral("drop.fill"),
              QStringLiteral("Tank Information"), QStringLiteral("tankInformationPage")};
    case MainTab::jobs:
      return {QStringLiteral("Jobs"), QStringLiteral("list.bullet.rectangle"),
              QStringLiteral("Jobs"), QStringLiteral("jobsPage")};
    case MainTab::activity:
      return {QStringLiteral("Activity"), QStringLiteral("clock.arrow.circlepath"),
              QStringLiteral("Activity"), QStringLiteral("activityPage")};
    case MainTab::inkSupply:
      return {QStringLiteral("Ink Supply"), QStringLiteral("shippingbox"),
              QStringLiteral("Ink Supply"), QStringLiteral("inkSupplyPage")};
  }
  // Reached only by a value outside the enumerators. The switch has no default, so that a compiler
  // can warn when a new tab is not handled.
  return {};
}

QWidget* makeTabPage(MainTab tab, TabContext& context) {
  QWidget* page = nullptr;
  switch (tab) {
    case MainTab::dashboard:
      page = dashboardPage(context);
      break;
    case MainTab::inkUsage:
      // The tabs that read the whole history are built when first shown.
      page = registered(new views::usage::InkUsageTab(context.model, context.clock, nullptr,
                                                      views::FirstBuild::whenShown),
                        context);
      break;
    case MainTab::tankInformation:
      page = registered(new views::tanks::TankInformationTab(context.model, context.clock, nullptr,
                                                             views::FirstBuild::whenShown),
                        context);
      break;
    case MainTab::jobs:
      page = registered(
          new views::jobs::JobsTab(context.model, nullptr, views::FirstBuild::whenShown), context);
      break;
    case MainTab::activity:
      page = activityPage(context);
      break;
    case MainTab::inkSupply:
      page = registered(new views::supply::InkSupplyTab(context.model), context);
      break;
  }
  // Tests find pages by this name, so it is set here once for every kind of page. The tab must be
  // one of the enumerators, since page is set only by the cases above.
  page->setObjectName(mainTabInfo(tab).objectName);
  return page;
}

}  // namespace tintwell::app
