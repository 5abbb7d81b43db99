#include "app/windows/main_window_tabs.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/windows/dashboard_header.hpp"

namespace tintwell::app {
namespace {

// A page that scrolls vertically, with the page background behind its content.
QScrollArea* scrollingPage(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidget(content);
  return scroll;
}

QWidget* emptyPage() {
  return new QWidget;
}

QWidget* dashboardPage(TabContext& context) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(22);
  auto* header = new DashboardHeader(context.model);
  context.addView(*header, *header);
  column->addWidget(header);
  // The metric grid and the ink levels follow the header here.
  column->addStretch(1);
  return scrollingPage(content);
}

}  // namespace

MainTabInfo mainTabInfo(MainTab tab) {
  switch (tab) {
    case MainTab::dashboard:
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
  return {};
}

QWidget* makeTabPage(MainTab tab, TabContext& context) {
  QWidget* page = nullptr;
  switch (tab) {
    case MainTab::dashboard:
      page = dashboardPage(context);
      break;
    case MainTab::tankInformation:
      page = scrollingPage(emptyPage());
      break;
    case MainTab::inkUsage:
    case MainTab::jobs:
    case MainTab::activity:
    case MainTab::inkSupply:
      page = emptyPage();
      break;
  }
  page->setObjectName(mainTabInfo(tab).objectName);
  return page;
}

}  // namespace tintwell::app
