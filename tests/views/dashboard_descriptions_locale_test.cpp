/*
 * Checks the functions that turn a PrinterSnapshot into the texts, colours and order of the status
 * card, the metric grid and the ink level columns, without creating a widget. Totals, stock
 * counts, the low-stock level and the temperature unit are passed in as arguments beside the
 * snapshot. Many tests walk a table of cases and compare with literal texts, while layout is
 * compared through lists of ids. The last check text also depends on the time zone of the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dashboard_fixtures.hpp"
#include "support/local_settings.hpp"
#include "views/dashboard/dashboard_descriptions.hpp"

namespace tintwell::views::dashboard {
namespace {

using test::cartridge;
using test::fluid;
using test::head;

const QString dash = QStringLiteral("\u2014");

// Lets the case tables hold plain char pointers although the texts contain characters such as °
// and –, which take several bytes in UTF-8.
QString q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

std::vector<std::string> ids(const std::vector<MetricItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

// The reference points into items. With a temporary vector it must be used within the same full
// expression, as the working time check does.
const MetricItem& item(const std::vector<MetricItem>& items, const std::string& id) {
  const auto found =
      std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.id == id; });
  EXPECT_NE(found, items.end()) << id;
  return *found;
}

// --- Status card -------------------------------------------------------------------------

TEST(StatusCard, FollowsReachabilityLinkPhaseActionAndMessage) {
  // Reachability and link phase are separate inputs, so the table can also hold pairs that
  // contradict each other.
  struct Case {
    bool reachable;
    LinkPhase link;
    bool action;
    const char* message;
    const char* word;
    ColorRole statusDot;
    const char* connection;
    ColorRole connectionDot;
    bool messageShown;
    bool button;
  };
  using enum LinkPhase;
  using R = ColorRole;
  // The button needs both the action and a phase that asks for it: pairing, needsAddress and
  // notResponding show it, connecting does not even with an action. The two "Connection refused"
  // rows differ in the action alone, and losing it removes the button but keeps the word and the
  // message.
  const Case cases[] = {
      // Reachable wins over the phase: the activity word, no message, yet the button when the
      // phase asks for it.
      {true, notResponding, true, "timed out", "Processing", R::info, "Reachable", R::good, false,
       true},
      {true, reachable, true, "", "Processing", R::info, "Reachable", R::good, false, false},
      // Not reachable although the phase says so: the activity word with a grey dot.
      {false, reachable, false, "", "Processing", R::secondaryText, "Unreachable", R::critical,
       false, false},
      {false, connecting, true, "Connecting to 10.0.0.2", "Connecting", R::secondaryText,
       "Unreachable", R::critical, true, false},
      {false, pairing, true, "", "Pair", R::secondaryText, "Unreachable", R::critical, false, true},
      {false, needsAddress, true, "", "Setup", R::secondaryText, "Unreachable", R::critical, false,
       true},
      {false, needsAddress, false, "", "Setup", R::secondaryText, "Unreachable", R::critical, false,
       false},
      {false, notResponding, true, "Connection refused", "Offline", R::secondaryText, "Unreachable",
       R::critical, true, true},
      {false, notResponding, false, "Connection refused", "Offline", R::secondaryText,
       "Unreachable", R::critical, true, false},
  };
  for (const Case& c : cases) {
    PrinterSnapshot s;
    s.reachable = c.reachable;
    s.link = c.link;
    // The activity is the same in all cases, so the word Processing proves that the card used the
    // activity, while Connecting, Pair, Setup and Offline come from the link phase.
    s.status = PrinterActivity::processing;
    s.statusMessage = c.message;
    const auto card = describeStatusCard(s, c.action);
    // Names the case in a failure message, since the checks below share the same lines for all
    // cases.
    SCOPED_TRACE(std::string(rawValue(c.link)) + (c.reachable ? " reachable" : " unreachable") +
                 (c.action ? " with action" : ""));
    EXPECT_EQ(card.statusText, q(c.word));
    EXPECT_EQ(card.statusDot, c.statusDot);
    EXPECT_EQ(card.connectionText, q(c.connection));
    EXPECT_EQ(card.connectionDot, c.connectionDot);
    EXPECT_EQ(card.message.has_value(), c.messageShown);
    if (c.messageShown) {
      EXPECT_EQ(*card.message, q(c.message));
    }
    EXPECT_EQ(card.setupButtonShown, c.button);
  }
}

TEST(StatusCard, NamesEveryActivity) {
  // The loop covers just the activities listed here, so a new one needs its own row.
  const std::pair<PrinterActivity, const char*> words[] = {
      {PrinterActivity::unknown, "Unknown"},
      {PrinterActivity::initializing, "Initializing"},
      {PrinterActivity::idle, "Idle"},
      {PrinterActivity::cleaning, "Cleaning"},
      {PrinterActivity::measuring, "Measuring"},
      {PrinterActivity::ready, "Ready"},
      {PrinterActivity::processing, "Processing"},
      {PrinterActivity::paused, "Paused"},
      {PrinterActivity::sleeping, "Sleeping"},
      {PrinterActivity::updating, "Updating"},
      {PrinterActivity::wifiSetup, "Wi-Fi setup"},
      {PrinterActivity::error, "Error"},
  };
  for (const auto& [activity, word] : words) EXPECT_EQ(activityWord(activity), q(word));
}

TEST(StatusCard, LastCheckInTheLocalZoneOrADash) {
  PrinterSnapshot s;
  EXPECT_EQ(lastCheckText(s), dash);
  s.lastSuccessfulCheck = test::fixtureInstant;
  // Both texts are the same instant. Berlin is at UTC+1 in early March, so 14:07:09 there is
  // 13:07:09 UTC, and 18:37:09 is that plus 5:30. Outside Berlin the test therefore expects a
  // local zone at UTC+5:30.
  EXPECT_EQ(lastCheckText(s), tintwell::test::inZone("Europe/Berlin")
                                  ? q("5 Mar 2026 at 14:07:09")
                                  : q("5 Mar 2026 at 18:37:09"));
}

// --- Metric grid -------------------------------------------------------------------------

TEST(MetricGrid, TileIdsForNoneOneAndTwoHeadsAndTanks) {
  const std::vector<std::string> tail = {"total-jobs",       "run",         "ink-cartridges",
                                         "moist-cartridges", "waste-tanks", "alarms"};
  // Puts the tiles that depend on heads and tanks between the four leading and the six trailing
  // ones, which are the same for each printer in this test.
  const auto with = [&](std::vector<std::string> middle) {
    std::vector<std::string> all = {"job", "progress", "ambient", "humidity"};
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  PrinterSnapshot none;
  // Without any tank there is still a fluid-1 tile, but no head tile: 4 + 1 + 6 = 11.
  EXPECT_EQ(ids(metricItems(none, {}, TemperatureUnit::celsius)), with({"fluid-1"}));
  EXPECT_EQ(metricItems(none, {}, TemperatureUnit::celsius).size(), 11U);

  PrinterSnapshot one;
  one.heads = {head(1, 40, 1)};
  one.fluids = {fluid(1, 50)};
  // The head states come after the fluids, not beside the head temperatures.
  EXPECT_EQ(ids(metricItems(one, {}, TemperatureUnit::celsius)),
            with({"head-1", "fluid-1", "head-state-1"}));

  // Heads are numbered by position, tanks by their own index.
  PrinterSnapshot two;
  two.heads = {head(3, 40, 1), head(7, 41, 2)};
  two.fluids = {fluid(1, 50), fluid(2, 60)};
  const auto items = metricItems(two, {}, TemperatureUnit::celsius);
  EXPECT_EQ(ids(items),
            with({"head-1", "head-2", "fluid-1", "fluid-2", "head-state-1", "head-state-2"}));
  // Ten fixed tiles plus two each for temperatures, fluids and states.
  EXPECT_EQ(items.size(), 16U);
}

TEST(MetricGrid, HeadTitlesCarryANumberOnlyWithTwoHeads) {
  PrinterSnapshot one;
  // The head's own number, 2 here, must not reach the title. Further down, heads 5 and 9 are
  // titled 1 and 2.
  one.heads = {head(2, 40, 1)};
  EXPECT_EQ(printHeadItems(one, TemperatureUnit::celsius)[0].title, q("PRINT HEAD"));
  EXPECT_EQ(headStateItems(one)[0].title, q("HEAD STATE"));

  PrinterSnapshot two;
  two.heads = {head(5, 40, 1), head(9, 41, 2)};
  const auto temperatures = printHeadItems(two, TemperatureUnit::celsius);
  const auto states = headStateItems(two);
  EXPECT_EQ(temperatures[0].title, q("PRINT HEAD 1"));
  EXPECT_EQ(temperatures[1].title, q("PRINT HEAD 2"));
  EXPECT_EQ(states[0].title, q("HEAD 1 STATE"));
  EXPECT_EQ(states[1].title, q("HEAD 2 STATE"));
}

TEST(MetricGrid, HeadStateWords) {
  // Just 1 and 2 have words. Other numbers are shown as they are, and 0 is a state like them, not
  // a missing one.
  const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
      {std::nullopt, "\u2014"}, {1, "Working"},   {2, "Sleeping"},
      {3, "State 3"},           {-1, "State -1"}, {0, "State 0"},
  };
  for (const auto& [state, word] : cases) {
    PrinterSnapshot s;
    s.heads = {head(1, 40, state)};
    EXPECT_EQ(headStateItems(s)[0].value, q(word));
  }
}

TEST(MetricGrid, TemperaturesToOneDecimalWholeWithoutIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double celsius;
    TemperatureUnit unit;
    const char* text;
  };
  // Rounding comes first and the decimal is dropped afterwards: 41.96 becomes 42.0 and reads 42,
  // while 41.94 reads 41.9. A tie moves away from zero, so -3.25 gives -3.3, and -0.04 must not
  // leave a minus sign on the 0. Fahrenheit is converted before rounding: 42 × 9 / 5 + 32 = 107.6.
  // NaN and infinity give the dash in either unit.
  const Case cases[] = {
      {41.96, TemperatureUnit::celsius, "42 °C"},   {41.94, TemperatureUnit::celsius, "41.9 °C"},
      {41.5, TemperatureUnit::celsius, "41.5 °C"},  {-0.04, TemperatureUnit::celsius, "0 °C"},
      {-3.25, TemperatureUnit::celsius, "-3.3 °C"}, {42, TemperatureUnit::fahrenheit, "107.6 °F"},
      {20, TemperatureUnit::fahrenheit, "68 °F"},   {nan, TemperatureUnit::celsius, "\u2014"},
      {inf, TemperatureUnit::fahrenheit, "\u2014"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(temperatureText(c.unit, c.celsius), q(c.text)) << c.celsius;
  }
}

TEST(MetricGrid, FahrenheitChangesOnlyTheTemperatureTiles) {
  const PrinterSnapshot s = test::dualUVSnapshot();
  // The values are in the order total jobs, ink cartridges, moisturizing cartridges, waste tanks.
  const MetricTotals totals{3, 2, 1, 1};
  const auto celsius = metricItems(s, totals, TemperatureUnit::celsius);
  const auto fahrenheit = metricItems(s, totals, TemperatureUnit::fahrenheit);
  // The loop below indexes both lists with the same i, so they must have the same tiles in the
  // same order.
  ASSERT_EQ(ids(celsius), ids(fahrenheit));
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < celsius.size(); ++i) {
    if (!(celsius[i] == fahrenheit[i])) changed.push_back(celsius[i].id);
  }
  // Comparing whole items also catches a changed title or hint, not just a changed value.
  EXPECT_EQ(changed, (std::vector<std::string>{"ambient", "head-1", "head-2"}));
  EXPECT_EQ(item(celsius, "ambient").hint, q("Ideal 20–30 °C"));
  // The range of the hint is converted too: 20 °C is 68 °F and 30 °C is 86 °F.
  EXPECT_EQ(item(fahrenheit, "ambient").hint, q("Ideal 68–86 °F"));
  EXPECT_EQ(item(celsius, "head-1").value, q("42 °C"));
  EXPECT_EQ(item(celsius, "head-2").value, q("41.9 °C"));
  EXPECT_EQ(item(fahrenheit, "ambient").value, q("74.1 °F"));
}

TEST(MetricGrid, AbsentReadingsShowADashAndKeepTheirHints) {
  const PrinterSnapshot s = test::emptySnapshot();
  const auto items = metricItems(s, {}, TemperatureUnit::celsius);
  // A reading that never arrived shows the dash, whereas the counters below show 0, because an
  // empty list is a valid count.
  for (const char* id : {"job", "progress", "ambient", "humidity", "fluid-1", "run"}) {
    EXPECT_EQ(item(items, id).value, dash) << id;
  }
  EXPECT_EQ(item(items, "ambient").hint, q("Ideal 20–30 °C"));
  EXPECT_EQ(item(items, "humidity").hint, q("Ideal 50–80%"));
  // The tile that stands in for absent tanks carries the number 1 in its title as well as in its
  // id.
  EXPECT_EQ(item(items, "fluid-1").title, q("MOISTURIZING FLUID 1"));
  for (const char* id :
       {"total-jobs", "ink-cartridges", "moist-cartridges", "waste-tanks", "alarms"}) {
    EXPECT_EQ(item(items, id).value, q("0")) << id;
    EXPECT_FALSE(item(items, id).hint) << id;
  }
}

TEST(MetricGrid, JobProgressFluidsHumidityAndWorkingTime) {
  PrinterSnapshot s;
  s.jobName = "";
  s.jobProgress = 42.5;
  s.fluids = {fluid(2, 71.5, false), fluid(3, std::nullopt)};
  const auto items = metricItems(s, {}, TemperatureUnit::celsius);
  // An empty job name is a name, not a missing one.
  EXPECT_EQ(item(items, "job").value, QString());
  // Halves go up: 42.5 gives 43. Rounding to the even neighbour would give 42, and the humidity of
  // 62.5 below would give 62 instead of 63.
  EXPECT_EQ(item(items, "progress").value, q("43%"));
  // Shown whether or not the tank is installed.
  EXPECT_EQ(item(items, "fluid-2").value, q("72%"));
  // This tank is first in the list but numbered 2, and both the id and the title follow its
  // number.
  EXPECT_EQ(item(items, "fluid-2").title, q("MOISTURIZING FLUID 2"));
  EXPECT_EQ(item(items, "fluid-3").value, dash);

  // A humidity of 0 is a real reading and must not become a dash. 1e300 is finite but fits no
  // built-in integer type, so it is treated like NaN rather than converted.
  const std::pair<std::optional<double>, const char*> humidity[] = {
      {62.5, "63%"},
      {62.4, "62%"},
      {0, "0%"},
      {std::nullopt, "\u2014"},
      {std::numeric_limits<double>::quiet_NaN(), "\u2014"},
      {1e300, "\u2014"}};
  for (const auto& [value, text] : humidity) {
    s.ambientHumidity = value;
    EXPECT_EQ(humidityText(s), q(text));
  }

  // At most two units are shown: 3725 seconds are 1h 2m 5s, and the seconds are dropped. A zero
  // second part goes too, so 120 reads 2m and not 2m 0s.
  const std::pair<std::optional<std::int64_t>, const char*> durations[] = {
      {3725, "1h 2m"}, {125, "2m 5s"}, {120, "2m"}, {59, "59s"}, {std::nullopt, "\u2014"}};
  for (const auto& [seconds, text] : durations) {
    s.workingSeconds = seconds;
    EXPECT_EQ(item(metricItems(s, {}, TemperatureUnit::celsius), "run").value, q(text));
  }
}

TEST(MetricGrid, TotalsSkipNozzleChecksAndCountChangesByKind) {
  using test::change;
  using test::job;
  // Jobs 3, 4 and 5 are skipped whatever the letter case of their type. Jobs 1, 2 and 6 count, so
  // neither a missing nor an empty type excludes a job.
  const CompletedJobList jobs = {job("1", std::nullopt),   job("2", "PRINT"),
                                 job("3", "NOZZLE_CHECK"), job("4", "nozzle_check"),
                                 job("5", "Nozzle_Check"), job("6", "")};
  const Instant t = test::fixtureInstant;
  // Three ink changes, one waste change and no moisturizing one, which gives the 3, 0 and 1 after
  // the job count in the totals.
  const std::vector<CartridgeChangeRecord> changes = {
      change("a", t, CartridgeChangeKind::ink, "UC", "s1"),
      change("b", t, CartridgeChangeKind::ink, "UM", "s2"),
      change("c", t, CartridgeChangeKind::waste, "waste", "s3"),
      change("d", t, CartridgeChangeKind::ink, "UY", "s4")};
  const MetricTotals totals = metricTotals(jobs, changes);
  EXPECT_EQ(totals, (MetricTotals{3, 3, 0, 1}));

  PrinterSnapshot s;
  // The alarm tile counts the alarms of the snapshot; the totals have no part in it.
  s.alarms = {{"1", "w", "a"}, {"2", "w", "b"}};
  const auto items = metricItems(s, totals, TemperatureUnit::celsius);
  EXPECT_EQ(item(items, "total-jobs").value, q("3"));
  EXPECT_EQ(item(items, "ink-cartridges").value, q("3"));
  EXPECT_EQ(item(items, "moist-cartridges").value, q("0"));
  EXPECT_EQ(item(items, "waste-tanks").value, q("1"));
  EXPECT_EQ(item(items, "alarms").value, q("2"));
}

// --- Ink levels --------------------------------------------------------------------------

std::vector<std::string> layout(const InkLevelsDescription& levels) {
  // Gives one string per cell: the id of the column, then a slash and the id of the column stacked
  // below it, if there is one. "specialty/moist" is thus one cell with two columns, whereas
  // "specialty" and "moist" as two strings would be two cells.
  std::vector<std::string> out;
  for (const auto& cell : levels.cells) {
    out.push_back(cell.column.id + (cell.below ? "/" + cell.below->id : ""));
  }
  return out;
}

TEST(InkLevels, WhereTheMoisturizingColumnGoes) {
  // With no specialty column to go under, the moisturizing column gets a cell of its own after the
  // ink.
  PrinterSnapshot uvOnly = test::uvSnapshot();
  EXPECT_EQ(layout(describeInkLevels(uvOnly, {}, 3)), (std::vector<std::string>{"uv", "moist"}));

  // Under the specialty column, and not at the end as well.
  EXPECT_EQ(layout(describeInkLevels(test::dualUVSnapshot(), {}, 3)),
            (std::vector<std::string>{"uv", "specialty/moist"}));

  PrinterSnapshot tanksOnly;
  tanksOnly.fluids = {fluid(1, 50)};
  const auto onlyTanks = describeInkLevels(tanksOnly, {}, 3);
  // Tanks alone count as content, so the empty flag stays false without a single cartridge.
  EXPECT_FALSE(onlyTanks.empty);
  EXPECT_EQ(layout(onlyTanks), (std::vector<std::string>{"moist"}));

  // A specialty printer without tanks has no moisturizing column at all.
  PrinterSnapshot noTanks = test::dualUVSnapshot();
  noTanks.fluids.clear();
  EXPECT_EQ(layout(describeInkLevels(noTanks, {}, 3)),
            (std::vector<std::string>{"uv", "specialty"}));

  const auto empty = describeInkLevels(test::emptySnapshot(), {}, 3);
  // The flag and the cell list have to agree: nothing to show means no cells either.
  EXPECT_TRUE(empty.empty);
  EXPECT_TRUE(empty.cells.empty());
}

TEST(InkLevels, GroupsByFamilyAndHidesShortUnknownSerials) {
  PrinterSnapshot s;
  // The serial length matters for the unknown family alone. Mystery has 7 characters and is
  // hidden, Other has 8 and is shown, and the UV Cyan stays with a serial of one character.
  s.cartridges = {cartridge(1, 1, "Cyan", InkFamily::uv, "x", 50),
                  cartridge(1, 2, "Mystery", InkFamily::unknown, "1234567", 50),
                  cartridge(1, 3, "Other", InkFamily::unknown, "12345678", 50),
                  cartridge(2, 1, "Cyan", InkFamily::dtFabric, "y", 50)};
  const auto groups = inkLevelGroups(s);
  // Three groups from four cartridges: the hidden one creates no group, and the two named Cyan are
  // kept apart by their family.
  ASSERT_EQ(groups.size(), 3U);
  EXPECT_EQ(groups[0].id, "uv");
  EXPECT_EQ(groups[0].title, q("UV"));
  EXPECT_EQ(groups[1].id, "dt");
  EXPECT_EQ(groups[1].title, q("DT Fabric"));
  EXPECT_EQ(groups[2].id, "other");
  EXPECT_EQ(groups[2].title, q("Ink"));
  ASSERT_EQ(groups[2].cartridges.size(), 1U);
  EXPECT_EQ(groups[2].cartridges[0].name, "Other");
}

TEST(InkLevels, SharedNamesAreToldApartBySlot) {
  const auto levels = describeInkLevels(test::dtSnapshot(), {}, 3);
  ASSERT_EQ(levels.cells.size(), 1U);
  std::vector<QString> names;
  for (const auto& bar : levels.cells[0].column.bars) names.push_back(bar.name);
  // The slot number is added just to the name that occurs twice, so the two whites become White 5
  // and White 6 while Cyan stays as it is.
  EXPECT_EQ(names, (std::vector<QString>{q("Cyan"), q("Magenta"), q("Yellow"), q("Black"),
                                         q("White 5"), q("White 6")}));
}

TEST(InkLevels, MillilitreTexts) {
  struct Case {
    Cartridge cartridge;
    const char* text;
  };
  // A missing or zero capacity falls back on a fixed size: 290.0 for Rigid White and Flexible
  // White, 125.0 for the other inks here, even an unknown one. A missing amount turns both numbers
  // into dashes although the capacity is known. "Not installed" wins over valid numbers. 12.04 and
  // 99.97 are rounded to one decimal and lose the zero, which gives 12 of 100.
  const Case cases[] = {
      {cartridge(1, 2, "Magenta", InkFamily::uv, "", 64, 80.02), "80 of 125.0 ml"},
      {cartridge(2, 5, "Rigid White", InkFamily::specialtyUV, "", 30, 80.02), "80 of 290.0 ml"},
      {cartridge(2, 3, "Flexible White", InkFamily::specialtyUV, "", 30, 80, 0), "80 of 290.0 ml"},
      // The name decides before the family: a fabric "White" reads as the UV white's key.
      {cartridge(1, 5, "White", InkFamily::dtFabric, "", 30, 80), "80 of 125.0 ml"},
      {cartridge(1, 1, "Mystery", InkFamily::unknown, "", 30, 80), "80 of 125.0 ml"},
      {cartridge(1, 1, "Cyan", InkFamily::uv, "", 82, 102.5, 125), "102.5 of 125.0 ml"},
      {cartridge(1, 1, "Cyan", InkFamily::uv, "", 82, std::nullopt, 125), "\u2014 of \u2014 ml"},
      {cartridge(1, 1, "Cyan", InkFamily::uv, "", 82, 50, 125, false), "Not installed"},
      {cartridge(1, 1, "Cyan", InkFamily::uv, "", 82, 12.04, 99.97), "12 of 100 ml"},
  };
  for (const Case& c : cases) EXPECT_EQ(inkBarMlText(c.cartridge), q(c.text)) << c.text;

  EXPECT_EQ(moistBarMlText(fluid(1, 50, true, "", 88.8, 125)), q("88.8 of 125.0 ml"));
  // A tank has no capacity fallback.
  EXPECT_EQ(moistBarMlText(fluid(1, 50, true, "", 88.8)), q("\u2014 of \u2014 ml"));
  // A capacity of 0 counts as missing, so the amount of 88.8 is not shown either.
  EXPECT_EQ(moistBarMlText(fluid(1, 50, true, "", 88.8, 0)), q("\u2014 of \u2014 ml"));
  EXPECT_EQ(moistBarMlText(fluid(1, 50, false, "", 88.8, 125)), q("Not installed"));
}

TEST(InkLevels, OnHandCountsAndColours) {
  using R = ColorRole;
  struct Case {
    std::int64_t count;
    std::int64_t level;
    Tint tint;
  };
  // At level 3, counts of 0 and 1 are critical, 2 is a warning, and 3 or more has the plain text
  // colour at 0.9. The level itself is thus already enough stock. At level 0 a count of 2 is
  // plain, but 0 stays critical. A negative count is treated like 0.
  const Case cases[] = {
      {0, 3, {R::critical, 1}},      {1, 3, {R::critical, 1}},      {2, 3, {R::warning, 1}},
      {3, 3, {R::primaryText, 0.9}}, {7, 3, {R::primaryText, 0.9}}, {0, 0, {R::critical, 1}},
      {2, 0, {R::primaryText, 0.9}}, {-4, 3, {R::critical, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(onHandTint(c.count, c.level), c.tint) << c.count << " at " << c.level;
  }

  // Holds no entry for Magenta, and Mystery has no stock key at all. Both must give 0, so the
  // table need not list each ink.
  const InkStockTable onHand = {{"UV-C", 4}, {"UV-RW", 2}, {"moist", 5}};
  EXPECT_EQ(inkOnHandCount(cartridge(1, 1, "Cyan", InkFamily::uv, "", 1), onHand), 4);
  EXPECT_EQ(inkOnHandCount(cartridge(2, 5, "Rigid White", InkFamily::specialtyUV, "", 1), onHand),
            2);
  EXPECT_EQ(inkOnHandCount(cartridge(1, 2, "Magenta", InkFamily::uv, "", 1), onHand), 0);
  EXPECT_EQ(inkOnHandCount(cartridge(1, 2, "Mystery", InkFamily::unknown, "", 1), onHand), 0);
  EXPECT_EQ(moistOnHandCount(onHand), 5);
  EXPECT_EQ(moistOnHandCount({}), 0);

  // A name without a stock key shows 0 in red; every tank shows the moisturizing count.
  PrinterSnapshot s;
  // The serial has 9 characters, which keeps this cartridge of unknown family from being hidden; a
  // shorter one could leave no bar to check.
  s.cartridges = {cartridge(1, 1, "Mystery", InkFamily::unknown, "123456789", 50)};
  s.fluids = {fluid(1, 50), fluid(2, 60)};
  const auto levels = describeInkLevels(s, onHand, 3);
  ASSERT_EQ(layout(levels), (std::vector<std::string>{"other", "moist"}));
  EXPECT_EQ(levels.cells[0].column.bars[0].onHandText, q("[ 0 ]"));
  EXPECT_EQ(levels.cells[0].column.bars[0].onHandTint, (Tint{R::critical, 1}));
  for (const auto& bar : levels.cells[1].column.bars) {
    EXPECT_EQ(bar.onHandText, q("[ 5 ]"));
    // The count of 5 is above the level of 3, so the text has the plain colour.
    EXPECT_EQ(bar.onHandTint, (Tint{R::primaryText, 0.9}));
  }
}

TEST(InkLevels, FillFractionsAndPercentTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> percent;
    bool exists;
    double inkFraction;
    double tankFraction;
  };
  // The fraction is held between 0 and 1: 104 percent gives 1.0 and -3 gives 0. A missing
  // percentage and NaN both draw an empty bar.
  const Case cases[] = {
      {104, true, 1.0, 1.0},      {-3, true, 0, 0},  {50, true, 0.5, 0.5},
      {50, false, 0, 0.5},  // a tank fills even when reported as not installed
      {std::nullopt, true, 0, 0}, {nan, true, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(
        inkFillFraction(cartridge(1, 1, "Cyan", InkFamily::uv, "", c.percent, 1, 1, c.exists)),
        c.inkFraction);
    EXPECT_DOUBLE_EQ(moistFillFraction(fluid(1, c.percent, c.exists)), c.tankFraction);
  }

  PrinterSnapshot s;
  s.cartridges = {cartridge(1, 1, "Cyan", InkFamily::uv, "", 104),
                  cartridge(1, 2, "Magenta", InkFamily::uv, "", -3),
                  cartridge(1, 3, "Yellow", InkFamily::uv, "", 50, 1, 1, false)};
  s.fluids = {fluid(1, 33.3, false)};
  const auto levels = describeInkLevels(s, {}, 3);
  ASSERT_EQ(layout(levels), (std::vector<std::string>{"uv", "moist"}));
  const auto& bars = levels.cells[0].column.bars;
  // The text is not held to the range of the bar: 104% stands beside a full bar and -3% beside an
  // empty one, so an odd reading stays visible.
  EXPECT_EQ(bars[0].percentText, q("104%"));
  EXPECT_EQ(bars[1].percentText, q("-3%"));
  // An ink that is not installed loses its percentage although 50 was reported, but it still shows
  // its count on hand.
  EXPECT_EQ(bars[2].percentText, dash);
  EXPECT_EQ(bars[2].mlText, q("Not installed"));
  EXPECT_EQ(bars[2].onHandText, q("[ 0 ]"));
  const auto& tank = levels.cells[1].column.bars[0];
  EXPECT_EQ(tank.name, q("Moisturizing Fluid 1"));
  // Unlike an ink, a tank reported as not installed keeps its percentage, with 33.3 rounded to 33.
  // Its millilitre text still says that it is not installed.
  EXPECT_EQ(tank.percentText, q("33%"));
  EXPECT_EQ(tank.mlText, q("Not installed"));
  // The colour name is the full name of the tank with its number, whereas the column title has
  // none.
  EXPECT_EQ(tank.fillColorName, q("Moisturizing Fluid 1"));
  EXPECT_EQ(levels.cells[1].column.title, q("Moisturizing"));
}

}  // namespace
}  // namespace tintwell::views::dashboard
