/*
 * Drives the real tank tab with a model behind it and checks the widgets that result: which blocks
 * and cards exist, where they sit, and what their context menus do. Each test fills the harness
 * store first, starts the model, delivers a snapshot, then builds the tab, which reads the model
 * as it is constructed. Resets go either to recording callbacks or, when none are passed, through
 * to the model and its store. Cards are replaced on a rebuild, so the helpers look them up by id
 * each time.
 */
#include "views/tanks/tank_information_tab.hpp"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <optional>
#include <string>
#include <vector>

#include "dashboard_fixtures.hpp"
#include "model/model_harness.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::tanks {
namespace {

using model::test_support::ModelHarness;
using tanks::TankCard;

// Reads the gallery's description, not its widgets, so it shows what was decided rather than what
// was laid out.
std::vector<std::string> blockIds(TankInformationTab& tab) {
  std::vector<std::string> ids;
  for (const auto& block : tab.gallery().description().blocks) ids.push_back(block.id);
  return ids;
}

// Goes by the widget tree: a card counts when its direct parent is the block's widget. The
// placeholder result keeps a missing block apart from a block that has no cards.
std::vector<std::string> cardIds(TankInformationTab& tab, const char* block) {
  std::vector<std::string> ids;
  auto* widget = tab.findChild<QWidget*>(QStringLiteral("block-") + QString::fromUtf8(block));
  if (!widget) return {"<no block>"};
  for (const TankCard* card : tab.gallery().cards()) {
    if (card->parentWidget() == widget) ids.push_back(card->description().id);
  }
  return ids;
}

// Where each card of a block sits in its grid: column and span.
std::vector<std::pair<int, int>> placement(TankInformationTab& tab, const char* block) {
  auto* widget = tab.findChild<QWidget*>(QStringLiteral("block-") + QString::fromUtf8(block));
  auto* grid = widget->findChild<QGridLayout*>(QStringLiteral("cardGrid"));
  std::vector<std::pair<int, int>> out;
  for (TankCard* card : tab.gallery().cards()) {
    if (card->parentWidget() != widget) continue;
    // The starting values are not a valid grid position, so a card that the grid does not hold
    // would fail the row check below instead of passing as row 0.
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(card), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 0);
    out.emplace_back(column, columns);
  }
  return out;
}

// Runs the three printer editions through the tab, then looks at the dual UV one in detail.
TEST(TankInformationTab, ShowsEachEditionsBlocksAndCards) {
  struct Case {
    const char* name;
    PrinterSnapshot snapshot;
    std::vector<std::string> blocks;
  };
  const std::vector<Case> cases = {
      {"uv", test::uvSnapshot(), {"uv", "maintenance"}},
      {"dual uv", test::dualUVSnapshot(), {"uv", "specialty", "maintenance"}},
      {"dt", test::dtSnapshot(), {"dt", "maintenance"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each edition keeps one model's snapshot and stored data out of the next
    // case.
    ModelHarness h;
    auto& model = h.startModel();
    h.receive(c.snapshot);
    TankInformationTab tab(model, h.clock);
    EXPECT_EQ(blockIds(tab), c.blocks);
    // The tab is never shown, so isVisible() would be false for both labels; isVisibleTo() asks
    // whether they would appear if the tab did.
    EXPECT_FALSE(tab.findChild<QLabel*>(QStringLiteral("galleryEmpty"))->isVisibleTo(&tab));
    EXPECT_TRUE(tab.findChild<QLabel*>(QStringLiteral("galleryHint"))->isVisibleTo(&tab));
  }

  ModelHarness h;
  auto& model = h.startModel();
  h.receive(test::dualUVSnapshot());
  TankInformationTab tab(model, h.clock);
  // Each card starts where the one before ends: spans 1, 1, 2 and 2 give start columns 0, 1, 2 and
  // 4. The missing slot 4 leaves no gap.
  EXPECT_EQ(cardIds(tab, "specialty"), (std::vector<std::string>{"2-1", "2-2", "2-3", "2-5"}));
  // The two whites take two columns each.
  EXPECT_EQ(placement(tab, "specialty"),
            (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 2}, {4, 2}}));
  EXPECT_EQ(cardIds(tab, "maintenance"), (std::vector<std::string>{"fluid-1", "fluid-2", "waste"}));
}

// No snapshot is delivered here. The note and the hint are exclusive: the note stands in for the
// gallery, and the hint goes with the cards.
TEST(TankInformationTab, EmptyPrinterShowsOnlyTheNote) {
  ModelHarness h;
  auto& model = h.startModel();
  TankInformationTab tab(model, h.clock);
  EXPECT_TRUE(blockIds(tab).empty());
  EXPECT_TRUE(tab.gallery().cards().empty());
  EXPECT_TRUE(tab.findChild<QLabel*>(QStringLiteral("galleryEmpty"))->isVisibleTo(&tab));
  EXPECT_FALSE(tab.findChild<QLabel*>(QStringLiteral("galleryHint"))->isVisibleTo(&tab));
}

// Records reset calls in place of the model. The callbacks hold a pointer to this object, so it
// must be declared before the tab that uses them and must not be moved afterwards.
struct Resets {
  struct Ink {
    InkCostKey key;
    Instant at;
    // Defaulted equality lets whole vectors of calls be compared, covering count, order and
    // arguments in one check.
    bool operator==(const Ink&) const = default;
  };
  struct Moist {
    int index;
    std::optional<double> startingMl;
    Instant at;
    bool operator==(const Moist&) const = default;
  };
  std::vector<Ink> ink;
  std::vector<Moist> moist;

  TankResetActions actions() {
    // The order matters: the ink callback comes first and the fluid tank callback second.
    return {[this](InkCostKey key, Instant at) {
              ink.push_back({key, at});
            },
            [this](int index, std::optional<double> ml, Instant at) {
              moist.push_back({index, ml, at});
            }};
  }
};

// (The cards are found through the gallery: they have no meta-object for findChild to test.)
TankCard* card(TankInformationTab& tab, const char* id) {
  // Returns null for an unknown id, which the callers have to check. A pointer from here is good
  // only until the tab rebuilds, so it is fetched anew after each one.
  for (TankCard* c : tab.gallery().cards()) {
    if (c->description().id == id) return c;
  }
  return nullptr;
}

// Opens the card's menu without showing it and triggers its single action. A failed ASSERT leaves
// this helper but not the calling test, which goes on with its own checks.
void chooseReset(TankCard* card) {
  ASSERT_NE(card, nullptr);
  QMenu* menu = card->makeContextMenu();
  ASSERT_NE(menu, nullptr);
  auto* reset = menu->findChild<QAction*>(QStringLiteral("resetRemainingAction"));
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->text(), QStringLiteral("Reset remaining ml to full"));
  EXPECT_EQ(menu->actions().size(), 1);
  // The callback runs inside this call, so by the time it returns the tab may already have been
  // rebuilt. The menu still has to be valid then, since it is deleted on the next line.
  reset->trigger();
  delete menu;
}

TEST(TankInformationTab, ResetFromTheContextMenuCallsTheModelWithTheKeyAndTheTime) {
  ModelHarness h;
  // Saved before the model starts, so that the permission is in place when the tab asks for it.
  h.store->saveAllowCartridgeRefillReset(true);
  auto& model = h.startModel();
  PrinterSnapshot s = test::dualUVSnapshot();
  s.cartridges.push_back(test::cartridge(2, 7, "Mystery", InkFamily::unknown, "12345678", 50));
  h.receive(s);
  Resets resets;
  TankInformationTab tab(model, h.clock, resets.actions());

  // The clock is moved between resets on one and the same tab, which proves that the time is read
  // when the action runs and not when the tab or menu is built.
  h.clock.time = test::fixtureInstant;
  chooseReset(card(tab, "2-5"));
  h.clock.time = test::fixtureInstant + std::chrono::seconds(90);
  // The tank's reported size, 125 ml, travels along as the starting volume; ink resets pass just a
  // key and a time.
  chooseReset(card(tab, "fluid-2"));
  chooseReset(card(tab, "1-1"));
  EXPECT_EQ(resets.ink, (std::vector<Resets::Ink>{
                            {InkCostKey::uvRW, test::fixtureInstant},
                            {InkCostKey::uvC, test::fixtureInstant + std::chrono::seconds(90)}}));
  EXPECT_EQ(
      resets.moist,
      (std::vector<Resets::Moist>{{2, 125.0, test::fixtureInstant + std::chrono::seconds(90)}}));

  // A cartridge that names no ink offers nothing, and its context menu opens nothing.
  TankCard* unknown = card(tab, "2-7");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->makeContextMenu(), nullptr);
  // Sends the event a right click would cause, to cover the handler as well as makeContextMenu().
  // The search for a child menu afterwards shows that none was opened.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  QCoreApplication::sendEvent(unknown, &event);
  EXPECT_EQ(unknown->findChild<QMenu*>(), nullptr);
  EXPECT_EQ(resets.ink.size(), 2U);
}

TEST(TankInformationTab, AResetThatRedrawsTheTabAtOnceIsSafe) {
  // The window may rebuild the tab while the menu's action still runs: the card whose menu it
  // is must outlive that.
  ModelHarness h;
  h.store->saveAllowCartridgeRefillReset(true);
  auto& model = h.startModel();
  h.receive(test::uvSnapshot());
  // The callback needs the tab, but the tab takes the callback in its constructor, so the pointer
  // is filled in afterwards.
  TankInformationTab* tabPointer = nullptr;
  int resets = 0;
  TankResetActions actions{[&](InkCostKey, Instant) {
                             ++resets;
                             // The changed percentage marks the new cards: "100%" can only come
                             // from a card built after the reset.
                             PrinterSnapshot changed = test::uvSnapshot();
                             changed.cartridges[0].percent = 100;
                             h.receive(changed);
                             tabPointer->rebuild();
                           },
                           {}};
  TankInformationTab tab(model, h.clock, actions);
  tabPointer = &tab;
  TankCard* before = card(tab, "1-1");
  chooseReset(before);
  EXPECT_EQ(resets, 1);
  TankCard* after = card(tab, "1-1");
  ASSERT_NE(after, nullptr);
  // Both cards exist at this point, since the old one is still waiting for its deferred deletion,
  // so the addresses must differ. The old pointer is compared but not dereferenced.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->description().percent->text, QStringLiteral("100%"));
  // The old cards go once control is back in the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Deleting the old cards must leave the gallery's list with the new set alone.
  EXPECT_EQ(tab.gallery().cards().size(), 8U);
}

// Leaves the setting untouched and expects no menu on any card, even though working callbacks are
// supplied.
TEST(TankInformationTab, NoResetWhileRefillsAreNotAllowed) {
  ModelHarness h;
  auto& model = h.startModel();
  ASSERT_FALSE(model.allowCartridgeRefillReset());
  h.receive(test::uvSnapshot());
  Resets resets;
  TankInformationTab tab(model, h.clock, resets.actions());
  const auto cards = tab.gallery().cards();
  // Without this check an empty gallery would let the loop below pass without testing a thing.
  ASSERT_FALSE(cards.empty());
  for (TankCard* c : cards) {
    EXPECT_EQ(c->makeContextMenu(), nullptr) << c->description().id;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(c, &event);
    EXPECT_EQ(c->findChild<QMenu*>(), nullptr);
  }
  EXPECT_TRUE(resets.ink.empty());
  EXPECT_TRUE(resets.moist.empty());
}

// Stores one waste change and a setup date thirty days earlier, so the waste card must take the
// first date and the ink card, having no record, the second.
TEST(TankInformationTab, CardsShowTheirChangeAndTheSetupDate) {
  ModelHarness h;
  h.store->saveCartridgeChanges({test::change("r1", test::fixtureInstant,
                                              CartridgeChangeKind::waste, "waste", "installed-1")});
  h.store->saveInitialSetupDate(test::fixtureInstant - std::chrono::hours(24 * 30));
  auto& model = h.startModel();
  PrinterSnapshot s = test::uvSnapshot();
  s.wasteTankPresent.reset();  // the record alone brings the waste card
  h.receive(s);
  TankInformationTab tab(model, h.clock);
  // Finds a label by its object name inside one card. The two placeholder texts tell a missing
  // card from a missing line in the failure output.
  const auto lineOf = [&](const char* id, const char* line) {
    TankCard* c = card(tab, id);
    if (!c) return QStringLiteral("<no card>");
    auto* label = c->findChild<QLabel*>(QString::fromUtf8(line));
    return label ? label->text() : QStringLiteral("<no line>");
  };
  EXPECT_EQ(lineOf("waste", "installedLine"), QStringLiteral("Date Installed: 5 Mar 2026"));
  EXPECT_EQ(lineOf("1-1", "installedLine"), QStringLiteral("Date Installed: 3 Feb 2026"));
  EXPECT_TRUE(card(tab, "1-1")
                  ->findChild<QLabel*>(QStringLiteral("installedLine"))
                  ->toolTip()
                  .startsWith(QStringLiteral("Installed since setup ")));
  EXPECT_EQ(lineOf("1-1", "reportedLine"), QStringLiteral("Reported: 102.5 of 125.0 ml"));
  EXPECT_EQ(lineOf("1-6", "reportedLine"), QStringLiteral("Reported: \u2014"));
  // No job since the setup date: the estimate is the full cartridge.
  EXPECT_EQ(lineOf("1-1", "calculatedLine"), QStringLiteral("Calculated: 125.0 of 125.0 ml"));
}

// Uses the model itself instead of recording callbacks and follows a reset from the menu to the
// stored record and back to the card's text.
TEST(TankInformationTab, ResetToFullThroughTheModelRestartsTheCalculatedLine) {
  ModelHarness h;
  h.store->saveAllowCartridgeRefillReset(true);
  h.store->saveInitialSetupDate(test::fixtureInstant - std::chrono::hours(24 * 30));
  // 40 ml of cyan and 10 ml of moisturizing fluid used since the setup date.
  CompletedJobRecord printed;
  printed.taskID = "T1";
  printed.status = "FINISHED";
  // Lies between the setup date and the coming reset, so the job counts against the tanks at first
  // and drops out once the reset becomes the new starting point.
  printed.finishTime = test::fixtureInstant - std::chrono::hours(24);
  // Usage is in microlitres: 40000 is 40 ml, which leaves 85 of 125, and the 10000 of fluid is 10
  // ml, which leaves 115.
  printed.inkUsedUl[0] = 40000;
  printed.moistUsedUl = std::vector<double>{10000};
  h.store->database().replaceCompletedJobs({printed});
  auto& model = h.startModel();
  h.receive(test::uvSnapshot());
  TankInformationTab tab(model, h.clock);
  const auto calculated = [&](const char* id) {
    TankCard* c = card(tab, id);
    if (!c) return QStringLiteral("<no card>");
    auto* label = c->findChild<QLabel*>(QStringLiteral("calculatedLine"));
    return label ? label->text() : QStringLiteral("<no line>");
  };
  EXPECT_EQ(calculated("1-1"), QStringLiteral("Calculated: 85 of 125.0 ml"));
  EXPECT_EQ(calculated("fluid-1"), QStringLiteral("Calculated: 115.0 of 125.0 ml"));

  // Each reset restarts its own card only, at the time of the reset.
  h.clock.time = test::fixtureInstant;
  chooseReset(card(tab, "1-1"));
  // The queued work has to finish before the rebuild, because the tab takes its texts from the
  // model's current state and the cards do not change until they are rebuilt.
  h.queue.runUntilIdle();
  tab.rebuild();
  EXPECT_EQ(calculated("1-1"), QStringLiteral("Calculated: 125.0 of 125.0 ml"));
  EXPECT_EQ(calculated("fluid-1"), QStringLiteral("Calculated: 115.0 of 125.0 ml"));

  chooseReset(card(tab, "fluid-1"));
  h.queue.runUntilIdle();
  tab.rebuild();
  EXPECT_EQ(calculated("fluid-1"), QStringLiteral("Calculated: 125.0 of 125.0 ml"));
  // Ink resets are kept under the colour key and fluid resets under "moist-" plus the tank number,
  // each with its time and full volume. The same set is then expected in the model and in the
  // store.
  const CartridgeRefillResets expected = {
      {"UV-C", CartridgeRefillReset{"UV-C", test::fixtureInstant, 125}},
      {"moist-1", CartridgeRefillReset{"moist-1", test::fixtureInstant, 125}}};
  EXPECT_EQ(model.cartridgeRefillResets(), expected);
  EXPECT_EQ(h.store->loadCartridgeRefillResets(), expected);
}

}  // namespace
}  // namespace tintwell::views::tanks
