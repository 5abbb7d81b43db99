// The Dashboard and Tank Information tabs for each printer edition and for a printer that
// never answered, at the main window's default size and at its minimum; and the Dashboard of a
// run whose history is not being saved.

#include <chrono>
#include <map>
#include <memory>

#include "model/tintwell_view_model.hpp"
#include "scene_registry.hpp"
#include "views/dashboard/dashboard_widgets.hpp"
#include "views/dashboard_fixtures.hpp"
#include "views/tanks/tank_widgets.hpp"

namespace tintwell::views::screenshots {

namespace {

using namespace tintwell::views::test;

const QSize defaultWindow(1280, 900);
const QSize minimumWindow(1100, 760);

// needsSetup has a default, so the three printer editions can be written with a name and a
// snapshot alone.
struct Edition {
  const char* name;
  PrinterSnapshot snapshot;
  bool needsSetup = false;
};

// Any name but the three known ones ends in the setup case. "empty" gets there that way, and so
// would a misspelt name, without an error.
Edition edition(const char* name) {
  // Makes the comparisons below compare text; == on two const char* would compare addresses.
  const std::string n = name;
  if (n == "uv") return {name, uvSnapshot()};
  if (n == "dual-uv") return {name, dualUVSnapshot()};
  if (n == "dt") return {name, dtSnapshot()};
  PrinterSnapshot empty = emptySnapshot();
  empty.statusMessage = "Enter the printer's address";
  return {name, empty, true};
}

// Dates count back from the fixture's instant instead of the clock. The kinds are mixed, with two
// ink changes, one waste and one moist.
std::vector<CartridgeChangeRecord> changes() {
  const Instant t = fixtureInstant;
  const auto days = [&](int d) { return t - std::chrono::hours(24 * d); };
  return {
      change("c1", days(2), CartridgeChangeKind::ink, "UC", "O1A000UC0001"),
      change("c2", days(9), CartridgeChangeKind::waste, "waste", "installed-101010"),
      change("c3", days(20), CartridgeChangeKind::moist, "moist-1", "O1A000MF0001"),
      change("c4", days(31), CartridgeChangeKind::ink, "UD", "O1B000UD0015"),
  };
}

std::unique_ptr<dashboard::DashboardPage> dashboard(const char* name) {
  const Edition e = edition(name);
  // The first job has no mode, the second is a print and the third a nozzle check, so the totals
  // meet all three.
  CompletedJobList jobs = {job("1", std::nullopt), job("2", "PRINT"), job("3", "NOZZLE_CHECK")};
  // Stock lies above, at and below the 3 passed to describeInkLevels: UV-C has 4, UV-K has 3 and
  // UV-Y has 1.
  const InkStockTable onHand = {{"UV-C", 4}, {"UV-M", 2},  {"UV-Y", 1}, {"UV-K", 3},
                                {"UV-W", 5}, {"UV-RW", 2}, {"moist", 6}};
  auto page = std::make_unique<dashboard::DashboardPage>();
  page->setContent(dashboard::describeStatusCard(e.snapshot, e.needsSetup),
                   dashboard::metricItems(e.snapshot, dashboard::metricTotals(jobs, changes()),
                                          TemperatureUnit::celsius),
                   dashboard::describeInkLevels(e.snapshot, onHand, 3));
  return page;
}

// Estimates reach the gallery by two routes: by ink key for cyan and rigid white, and by tank
// index for tank 1. The levels differ so that the fills can be told apart: 96.4 of 125 is about
// 77%, 251.2 of 290 about 87% and 70.3 of 125 about 56%.
std::unique_ptr<QWidget> tankInformation(const char* name) {
  const Edition e = edition(name);
  TankRemainingEstimate cyan;
  cyan.remainMl = 96.4;
  cyan.fullMl = 125;
  TankRemainingEstimate rigid;
  rigid.remainMl = 251.2;
  rigid.fullMl = 290;
  TankRemainingEstimate tank;
  tank.remainMl = 70.3;
  tank.fullMl = 125;
  const std::map<InkCostKey, TankRemainingEstimate> byKey = {{InkCostKey::uvC, cyan},
                                                             {InkCostKey::uvRW, rigid}};
  const std::map<int, TankRemainingEstimate> byIndex = {{1, tank}};
  // A printer that was never set up has no cartridge changes either.
  const auto history = e.needsSetup ? std::vector<CartridgeChangeRecord>{} : changes();
  auto page = std::make_unique<tanks::TankInformationPage>();
  // The start passed here is 60 days back, so all four changes, the oldest at 31 days, fall after
  // it.
  page->gallery().setDescription(
      tanks::describeTankGallery({e.snapshot, history, fixtureInstant - std::chrono::hours(24 * 60),
                                  byKey, byIndex, true, true, true}));
  return page;
}

// The line as the model words it, for a run in a temporary folder and for a failing write.
std::unique_ptr<QWidget> notSaved(bool writeFailed) {
  auto page = dashboard("uv");
  std::vector<store::TintwellDatabase::FailedWrite> failed;
  // The two cases are kept apart: a failed write goes with the history folder, and the temporary
  // folder goes with an empty list.
  if (writeFailed) failed.push_back({"completed_jobs", "database or disk is full"});
  const auto line =
      model::historyNotSavedLine(writeFailed ? store::DatabasePlacement::historyFolder
                                             : store::DatabasePlacement::temporaryFolder,
                                 "/home/ana/.local/share/Tintwell/tintwell.sqlite", failed);
  // No line from the model stays no line on the page; it is not turned into an empty string.
  page->setHistoryNotSaved(line ? std::optional(QString::fromStdString(*line)) : std::nullopt);
  return page;
}

// Names the file from its parts: "dashboard", "uv" and minimum give dashboard-uv-minimum.png. The
// lambda keeps `name` as a bare pointer and runs later, so callers must pass a string that lives
// on, such as the literals in scenes().
Scene scene(const char* tab, const char* name, bool minimum) {
  const QString file = QString::fromUtf8(tab) + QStringLiteral("-") + QString::fromUtf8(name) +
                       (minimum ? QStringLiteral("-minimum.png") : QStringLiteral(".png"));
  const std::string t = tab;
  // The two functions return different pointer types; the conditional converts the dashboard's to
  // a pointer to QWidget.
  return {file, [t, name] { return t == "dashboard" ? dashboard(name) : tankInformation(name); },
          minimum ? minimumWindow : defaultWindow};
}

// Two tabs, four editions and two sizes give 16 scenes; the two about unsaved history make 18.
std::vector<Scene> scenes() {
  std::vector<Scene> all;
  for (const char* tab : {"dashboard", "tank-information"}) {
    for (const char* name : {"uv", "dual-uv", "dt", "empty"}) {
      all.push_back(scene(tab, name, false));
      all.push_back(scene(tab, name, true));
    }
  }
  all.push_back({QStringLiteral("dashboard-uv-history-not-saved.png"),
                 [] { return notSaved(false); }, defaultWindow});
  all.push_back({QStringLiteral("dashboard-uv-history-write-failed-minimum.png"),
                 [] { return notSaved(true); }, minimumWindow});
  return all;
}

// Only the list is built at static initialisation; the pages wait until their lambdas are called.
const SceneRegistration dashboardScenes(scenes());

}  // namespace

}  // namespace tintwell::views::screenshots
