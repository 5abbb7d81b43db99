/*
 * Starts a model on the harness's store, hands it printer snapshots and checks what a DashboardTab
 * built on that model shows. Stored values are written before startModel, because the model takes
 * the store as it stands then. Once the tab exists, a change reaches its widgets in these tests
 * through an explicit tab.rebuild(), so each check of new texts comes after that call. Widgets are
 * looked up by object name, which makes those names part of what is tested. The tile grid and the
 * ink levels row are flattened to lists of strings, so one comparison covers both content and
 * order.
 */
#include "views/dashboard/dashboard_tab.hpp"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "dashboard_fixtures.hpp"
#include "model/model_harness.hpp"
#include "views/kit/capsule_bar.hpp"
#include "views/kit/color_dot.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/palette.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::dashboard {
namespace {

using dashboard::MetricTile;
using model::test_support::ModelHarness;

// The ids keep the order of tiles(), so comparing the result with a list also catches a misplaced
// tile.
std::vector<std::string> tileIds(DashboardTab& tab) {
  std::vector<std::string> ids;
  for (const MetricTile* tile : tab.metricGrid().tiles()) ids.push_back(tile->item().id);
  return ids;
}

// A missing tile gives a marker text, so the caller's comparison fails with a readable message
// instead of a crash. A tile that does exist must hold a FitLabel named "value", because that
// lookup is not checked.
QString tileValue(DashboardTab& tab, const char* id) {
  auto* tile = tab.findChild<MetricTile*>(QStringLiteral("metric-") + QString::fromUtf8(id));
  if (!tile) return QStringLiteral("<no tile>");
  return tile->findChild<FitLabel*>(QStringLiteral("value"))->text();
}

// The columns of the ink levels row, left to right, with what stands under each.
std::vector<std::string> levelColumns(DashboardTab& tab) {
  std::vector<std::string> out;
  // The row and its layout must exist even when there is nothing to show: both are used without a
  // check, also after an empty snapshot.
  auto* row = tab.findChild<QWidget*>(QStringLiteral("inkLevelsRow"));
  auto* layout = row->layout();
  for (int i = 0; i < layout->count(); ++i) {
    // A spacer or nested layout item has no widget, so this loop relies on the row's layout
    // holding widgets only.
    QWidget* cell = layout->itemAt(i)->widget();
    std::string text;
    // A widget named "cell-..." stacks several columns, and any other widget in the row is itself
    // a column. Only direct children count, so a widget deeper inside a column cannot be taken for
    // another column. A cell with column-specialty and column-moist comes out as
    // "specialty/moist".
    for (QWidget* column : cell->objectName().startsWith(QStringLiteral("cell-"))
                               ? cell->findChildren<QWidget*>(QRegularExpression("^column-"),
                                                              Qt::FindDirectChildrenOnly)
                               : QList<QWidget*>{cell}) {
      if (!text.empty()) text += "/";
      // Drops the 7 characters of "column-", so "column-uv" becomes "uv".
      text += column->objectName().mid(7).toStdString();
    }
    out.push_back(text);
  }
  return out;
}

// One printer edition and what the tab must show for it. middleTiles holds just the tiles that
// vary, which stand between the four leading and six trailing tiles common to these editions.
struct EditionCase {
  const char* name;
  PrinterSnapshot snapshot;
  std::vector<std::string> middleTiles;
  std::vector<std::string> columns;
};

// The full list is the four leading tiles, the edition's own and the six trailing ones: 4 + 3 + 6
// = 13 for uv, 16 for dual uv and 15 for dt. Each case gets its own harness, so no state carries
// over between editions.
TEST(DashboardTab, ShowsEachEditionsTilesAndColumns) {
  const std::vector<EditionCase> cases = {
      {"uv", test::uvSnapshot(), {"head-1", "fluid-1", "head-state-1"}, {"uv", "moist"}},
      {"dual uv",
       test::dualUVSnapshot(),
       {"head-1", "head-2", "fluid-1", "fluid-2", "head-state-1", "head-state-2"},
       {"uv", "specialty/moist"}},
      {"dt",
       test::dtSnapshot(),
       {"head-1", "head-2", "fluid-1", "head-state-1", "head-state-2"},
       {"dt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness h;
    auto& model = h.startModel();
    h.receive(c.snapshot);
    DashboardTab tab(model);
    std::vector<std::string> expected = {"job", "progress", "ambient", "humidity"};
    expected.insert(expected.end(), c.middleTiles.begin(), c.middleTiles.end());
    for (const char* id :
         {"total-jobs", "run", "ink-cartridges", "moist-cartridges", "waste-tanks", "alarms"}) {
      expected.push_back(id);
    }
    EXPECT_EQ(tileIds(tab), expected);
    EXPECT_EQ(levelColumns(tab), c.columns);
    // The tab itself is never shown, so isVisible() would be false for every child.
    // isVisibleTo(&tab) tells whether the label would appear if the tab were shown.
    EXPECT_FALSE(tab.findChild<QLabel*>(QStringLiteral("inkLevelsEmpty"))->isVisibleTo(&tab));

    // Four to a row, in order.
    auto& grid = tab.metricGrid().tileLayout();
    const auto& tiles = tab.metricGrid().tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      // A tile that is not in the grid has index -1, and getItemPosition then leaves these values
      // alone. Starting row and column at -1 makes such a tile fail the checks below.
      int row = -1, column = -1, rows = 0, columns = 0;
      grid.getItemPosition(grid.indexOf(tiles[i]), &row, &column, &rows, &columns);
      // Tile 5, for example, belongs in row 5 / 4 = 1 and column 5 % 4 = 1.
      EXPECT_EQ(row, static_cast<int>(i) / 4) << tiles[i]->item().id;
      EXPECT_EQ(column, static_cast<int>(i) % 4) << tiles[i]->item().id;
    }
  }
}

// Makes the database itself refuse one setting, then checks that the line appears with the
// database's own message and goes away after a later write succeeds.
TEST(DashboardTab, ARefusedWriteShowsTheNotSavedLineUnderTheStatusCardUntilItGoesThrough) {
  ModelHarness h;
  auto& model = h.startModel();
  DashboardTab tab(model);
  EXPECT_TRUE(tab.dependencies().contains(model::ModelProperty::historyNotSaved));
  auto* line = tab.findChild<QLabel*>(QStringLiteral("historyNotSavedLine"));
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isVisibleTo(&tab));

  // Opens the store's database file by its path, beside the store. The trigger aborts only inserts
  // of the temperatureUnit key, so the refusal comes up through the model's normal write, and
  // 'disk full' is the text expected in the line.
  model::test_support::RawDatabase raw(h.store->database().path());
  raw.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'temperatureUnit' BEGIN "
      "SELECT RAISE(ABORT, 'disk full'); END");
  model.setTemperatureUnit(TemperatureUnit::fahrenheit);
  tab.rebuild();
  EXPECT_TRUE(line->isVisibleTo(&tab));
  EXPECT_EQ(line->text(), QStringLiteral("History is not being saved: writing to the history "
                                         "database failed (disk full)"));
  EXPECT_EQ(line->palette().color(QPalette::WindowText), Palette::critical());
  // Right under the status card, before the tiles.
  auto* stack = tab.metricGrid().layout();
  // A line missing from this layout would have index -1, which can never equal the card's index
  // plus one, since that is at least 0.
  EXPECT_EQ(stack->indexOf(line), stack->indexOf(&tab.metricGrid().statusCard()) + 1);

  raw.execute("DROP TRIGGER refuse");
  // Dropping the trigger writes nothing by itself. This second change of the unit is the write
  // that goes through and clears the line.
  model.setTemperatureUnit(TemperatureUnit::celsius);
  tab.rebuild();
  EXPECT_FALSE(line->isVisibleTo(&tab));
}

// With no address and no snapshot the tab still has its tiles, but the note replaces the ink
// levels row, the status word asks for setup and a dash stands for the last check.
TEST(DashboardTab, EmptyPrinterShowsTheNoteAndTheSetupButton) {
  ModelHarness h;  // no address stored: setup is needed
  auto& model = h.startModel();
  ASSERT_TRUE(model.needsSetup());
  DashboardTab tab(model);
  int asked = 0;
  tab.setSetupPrinterAction([&] { ++asked; });

  EXPECT_EQ(tab.metricGrid().tiles().size(), 11U);
  EXPECT_TRUE(tab.findChild<QLabel*>(QStringLiteral("inkLevelsEmpty"))->isVisibleTo(&tab));
  EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("inkLevelsRow"))->isVisibleTo(&tab));
  EXPECT_EQ(tab.findChild<FitLabel*>(QStringLiteral("statusWord"))->text(),
            QStringLiteral("Setup"));
  EXPECT_EQ(tab.findChild<FitLabel*>(QStringLiteral("lastCheck"))->text(),
            QStringLiteral("\u2014"));
  EXPECT_EQ(tab.findChild<ColorDot*>(QStringLiteral("connectionDot"))->color(),
            Palette::critical());

  auto* button = tab.findChild<QPushButton*>(QStringLiteral("setupPrinterButton"));
  ASSERT_TRUE(button->isVisibleTo(&tab));
  EXPECT_EQ(button->text(), QStringLiteral("Set up printer\u2026"));
  QTest::mouseClick(button, Qt::LeftButton);
  // Exactly one call for one click, so an action connected twice would fail here too.
  EXPECT_EQ(asked, 1);
}

// The address has to be stored before startModel. needsSetup is asserted first, because the hidden
// button and the "Connecting" word are only expected once setup is no longer needed.
TEST(DashboardTab, NoSetupButtonOnceAnAddressIsStoredAndTheLinkConnects) {
  ModelHarness h;
  h.store->saveHost("192.168.1.20");
  auto& model = h.startModel();
  PrinterSnapshot connecting;
  connecting.link = LinkPhase::connecting;
  h.receive(connecting);
  ASSERT_FALSE(model.needsSetup());
  DashboardTab tab(model);
  EXPECT_FALSE(
      tab.findChild<QPushButton*>(QStringLiteral("setupPrinterButton"))->isVisibleTo(&tab));
  EXPECT_EQ(tab.findChild<FitLabel*>(QStringLiteral("statusWord"))->text(),
            QStringLiteral("Connecting"));
}

// Checks that a reading from the same printer updates the existing widgets instead of replacing
// them. The stored unit, counts and alert level are seeded first: 2 cyan on hand is below the
// level of 3, hence the warning colour.
TEST(DashboardTab, ANewReadingChangesTextsInTheSameTiles) {
  ModelHarness h;
  h.store->saveHost("192.168.1.20");
  h.store->saveTemperatureUnit(TemperatureUnit::fahrenheit);
  h.store->saveCartridgeInventoryOnHand({{"UV-C", 2}, {"moist", 7}});
  h.store->saveInkSupplyAlertLevel(3);
  auto& model = h.startModel();
  h.receive(test::uvSnapshot());
  DashboardTab tab(model);
  // Copies the tile pointers, so the comparison after the rebuild is about the identity of the
  // widgets and not about their content.
  const auto tilesBefore = tab.metricGrid().tiles();
  auto* cyanBar = tab.findChild<QWidget*>(QStringLiteral("bar-1-1"));
  ASSERT_NE(cyanBar, nullptr);
  EXPECT_EQ(tileValue(tab, "head-1"), QStringLiteral("106.7 °F"));
  EXPECT_EQ(tileValue(tab, "ambient"), QStringLiteral("74.1 °F"));
  auto* onHand = cyanBar->findChild<QLabel*>(QStringLiteral("onHand"));
  EXPECT_EQ(onHand->text(), QStringLiteral("[ 2 ]"));
  EXPECT_EQ(onHand->palette().color(QPalette::WindowText), Palette::warning());

  // Starts from the same snapshot and changes values only. The heads and cartridges stay the same,
  // which is the condition for keeping the tiles and bars. 45 °C becomes 45 × 1.8 + 32 = 113 °F,
  // and 20 percent becomes a bar fraction of 0.2.
  PrinterSnapshot warmer = test::uvSnapshot();
  warmer.heads[0].celsius = 45;
  warmer.cartridges[0].percent = 20;
  h.receive(warmer);
  tab.rebuild();
  EXPECT_EQ(tab.metricGrid().tiles(), tilesBefore);
  EXPECT_EQ(tab.findChild<QWidget*>(QStringLiteral("bar-1-1")), cyanBar);
  EXPECT_EQ(tileValue(tab, "head-1"), QStringLiteral("113 °F"));
  EXPECT_EQ(cyanBar->findChild<QLabel*>(QStringLiteral("percent"))->text(), QStringLiteral("20%"));
  EXPECT_DOUBLE_EQ(cyanBar->findChild<CapsuleBar*>(QStringLiteral("level"))->fraction(), 0.2);
}

// Takes one tab from no printer through two editions and back to an empty snapshot. The tile count
// goes 11, 16, 15, 11, so tiles of the previous printer must be removed as well as new ones added.
TEST(DashboardTab, AnotherPrinterRebuildsTilesAndColumns) {
  ModelHarness h;
  h.store->saveHost("192.168.1.20");
  auto& model = h.startModel();
  DashboardTab tab(model);
  EXPECT_EQ(tab.metricGrid().tiles().size(), 11U);
  h.receive(test::dualUVSnapshot());
  tab.rebuild();
  EXPECT_EQ(tab.metricGrid().tiles().size(), 16U);
  EXPECT_EQ(levelColumns(tab), (std::vector<std::string>{"uv", "specialty/moist"}));
  h.receive(test::dtSnapshot());
  tab.rebuild();
  EXPECT_EQ(tab.metricGrid().tiles().size(), 15U);
  EXPECT_EQ(levelColumns(tab), (std::vector<std::string>{"dt"}));
  EXPECT_EQ(tileValue(tab, "head-state-2"), QStringLiteral("State 3"));
  h.receive(test::emptySnapshot());
  tab.rebuild();
  EXPECT_EQ(tab.metricGrid().tiles().size(), 11U);
  EXPECT_TRUE(tab.findChild<QLabel*>(QStringLiteral("inkLevelsEmpty"))->isVisibleTo(&tab));
  // The row must really be emptied: columns left behind in a hidden row would still be listed
  // here.
  EXPECT_TRUE(levelColumns(tab).empty());
}

// Checks the set of model properties the tab declares as its dependencies. alarmHistory must stay
// out of it, although the grid has an "alarms" tile.
TEST(DashboardTab, DependsOnWhatItShows) {
  ModelHarness h;
  auto& model = h.startModel();
  DashboardTab tab(model);
  using model::ModelProperty;
  for (auto p :
       {ModelProperty::snapshot, ModelProperty::completedJobs, ModelProperty::cartridgeChanges,
        ModelProperty::cartridgeInventoryOnHand, ModelProperty::inkSupplyAlertLevel,
        ModelProperty::temperatureUnit, ModelProperty::host, ModelProperty::hasPairingToken}) {
    EXPECT_TRUE(tab.dependencies().contains(p)) << model::propertyName(p);
  }
  EXPECT_FALSE(tab.dependencies().contains(ModelProperty::alarmHistory));
}

}  // namespace
}  // namespace tintwell::views::dashboard
