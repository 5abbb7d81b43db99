#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"

namespace tintwell::app {

// The main window's tabs, in their order.
enum class MainTab { dashboard, inkUsage, tankInformation, jobs, activity, inkSupply };
inline constexpr std::array<MainTab, 6> mainTabs = {MainTab::dashboard,       MainTab::inkUsage,
                                                    MainTab::tankInformation, MainTab::jobs,
                                                    MainTab::activity,        MainTab::inkSupply};

struct MainTabInfo {
  QString title;
  QString symbol;
  // The window's title while the tab is selected.
  QString navigationTitle;
  // The page's object name, for tests.
  QString objectName;
};
MainTabInfo mainTabInfo(MainTab tab);

// What a tab page may use besides the model. It lives only while the pages are made: a page
// keeps copies of the actions it needs, and references to the model and the clock.
struct TabContext {
  model::TintwellViewModel& model;
  const model::Clock& clock;
  // Every view a page builds is handed to this, so that it redraws after model changes.
  std::function<void(views::ModelView&, QWidget&)> addView;
  // The metric grid's "Set up printer…" action.
  std::function<void()> requestSetup;
  // The Activity tab's action that asks for the permission to post notifications.
  std::function<void()> allowNotifications;
};

// Builds the page of one tab. All six are made here, so that a tab's real view is plugged in
// by changing this one function.
QWidget* makeTabPage(MainTab tab, TabContext& context);

}  // namespace tintwell::app
