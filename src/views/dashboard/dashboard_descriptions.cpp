/*
 * Turns a printer snapshot, the history lists and the stock table into strings, colour roles and
 * fill fractions that widgets can draw without further decisions. describeStatusCard, metricItems
 * and describeInkLevels put together what the page shows, and the smaller functions supply their
 * pieces. The metric totals are counted apart and handed in, so a caller can keep them between
 * refreshes. A missing reading becomes the absent text instead of a zero. The string ids made here
 * matter beyond this code: the widgets compare them to choose between updating in place and
 * building anew.
 */
#include "views/dashboard/dashboard_descriptions.hpp"

#include <algorithm>
#include <cmath>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::dashboard {

namespace {

QString number(std::int64_t value) {
  return fromUtf8(formatInteger(value));
}

// Halves away from zero; nothing for a value that is not finite or does not fit.
std::optional<std::int64_t> roundedWhole(double value) {
  // std::round hands NaN and infinity back unchanged, so they are turned away before the
  // conversion to an integer. For finite input, 41.5 gives 42 and -2.5 gives -3.
  if (!std::isfinite(value)) return std::nullopt;
  return truncatedInt64(std::round(value));
}

}  // namespace

// --- Printer status card -----------------------------------------------------------------

QString activityWord(PrinterActivity activity) {
  // With no default label, a compiler that checks switches over enums can point here when an
  // activity is added. The return after the switch covers a value outside the named ones.
  switch (activity) {
    case PrinterActivity::unknown:
      return QStringLiteral("Unknown");
    case PrinterActivity::initializing:
      return QStringLiteral("Initializing");
    case PrinterActivity::idle:
      return QStringLiteral("Idle");
    case PrinterActivity::cleaning:
      return QStringLiteral("Cleaning");
    case PrinterActivity::measuring:
      return QStringLiteral("Measuring");
    case PrinterActivity::ready:
      return QStringLiteral("Ready");
    case PrinterActivity::processing:
      return QStringLiteral("Processing");
    case PrinterActivity::paused:
      return QStringLiteral("Paused");
    case PrinterActivity::sleeping:
      return QStringLiteral("Sleeping");
    case PrinterActivity::updating:
      return QStringLiteral("Updating");
    case PrinterActivity::wifiSetup:
      return QStringLiteral("Wi-Fi setup");
    case PrinterActivity::error:
      return QStringLiteral("Error");
  }
  return QStringLiteral("Unknown");
}

QString statusText(const PrinterSnapshot& snapshot) {
  // The reachable flag wins over the link phase: a reachable printer whose link still says
  // connecting shows its activity, such as "Idle".
  if (snapshot.reachable) return activityWord(snapshot.status);
  switch (snapshot.link) {
    case LinkPhase::needsAddress:
      return QStringLiteral("Setup");
    case LinkPhase::connecting:
      return QStringLiteral("Connecting");
    case LinkPhase::pairing:
      return QStringLiteral("Pair");
    // This case is met when the flag and the phase disagree, the flag being false. The snapshot's
    // activity is then shown, not "Offline".
    case LinkPhase::reachable:
      return activityWord(snapshot.status);
    case LinkPhase::notResponding:
      return QStringLiteral("Offline");
  }
  return activityWord(snapshot.status);
}

QString lastCheckText(const PrinterSnapshot& snapshot) {
  if (!snapshot.lastSuccessfulCheck) return absentText();
  return fromUtf8(timestampFormatter().string(*snapshot.lastSuccessfulCheck));
}

StatusCardDescription describeStatusCard(const PrinterSnapshot& snapshot, bool hasSetupAction) {
  StatusCardDescription card;
  card.statusText = statusText(snapshot);
  // The dot tells reachable from unreachable and nothing more. A reachable printer in the error
  // activity has the same dot as an idle one; the word carries the difference.
  card.statusDot = snapshot.reachable ? ColorRole::info : ColorRole::secondaryText;
  card.connectionText =
      snapshot.reachable ? QStringLiteral("Reachable") : QStringLiteral("Unreachable");
  card.connectionDot = snapshot.reachable ? ColorRole::good : ColorRole::critical;
  // Without a message the optional stays unset instead of holding empty text, because the card
  // hides its message label by whether a value is there.
  if (!snapshot.reachable && !snapshot.statusMessage.empty()) {
    card.message = fromUtf8(snapshot.statusMessage);
  }
  // The connecting phase is left out, so no button is offered while an attempt is under way. In
  // the other three phases it still needs a setup action to open.
  const bool setupPhase = snapshot.link == LinkPhase::needsAddress ||
                          snapshot.link == LinkPhase::pairing ||
                          snapshot.link == LinkPhase::notResponding;
  card.setupButtonShown = setupPhase && hasSetupAction;
  card.lastCheckText = lastCheckText(snapshot);
  return card;
}

// --- Metric grid -------------------------------------------------------------------------

MetricTotals metricTotals(const CompletedJobList& jobs,
                          const std::vector<CartridgeChangeRecord>& changes) {
  MetricTotals totals;
  for (const auto& job : jobs) {
    // A job without a mode counts, since nothing marks it as a nozzle check. The mode is
    // upper-cased before the comparison, so "nozzle_check" is left out too. Three jobs with no
    // mode, "nozzle_check" and "PRINT" give 2.
    if (!job.processingMode || uppercased(*job.processingMode) != "NOZZLE_CHECK") ++totals.jobs;
  }
  for (const auto& change : changes) {
    // Each record adds one to the total of its kind. Duplicates are not detected, so a change
    // listed twice counts twice.
    switch (change.kind) {
      case CartridgeChangeKind::ink:
        ++totals.inkCartridges;
        break;
      case CartridgeChangeKind::moist:
        ++totals.moisturizingTanks;
        break;
      case CartridgeChangeKind::waste:
        ++totals.wasteTanks;
        break;
    }
  }
  return totals;
}

// The limit applies to the Celsius value before it is converted, in both directions, and 1e9
// itself still passes. Callers with an optional reading must test it first.
QString temperatureText(TemperatureUnit unit, double celsius) {
  // Beyond this no reading is real, and the text would run to hundreds of digits.
  if (!std::isfinite(celsius) || std::fabs(celsius) > 1e9) return absentText();
  return fromUtf8(format(unit, celsius));
}

QString humidityText(const PrinterSnapshot& snapshot) {
  if (!snapshot.ambientHumidity) return absentText();
  // A reading of 62.5 shows as "63%". One that cannot become a whole number shows the same dash as
  // a missing one.
  const auto whole = roundedWhole(*snapshot.ambientHumidity);
  if (!whole) return absentText();
  return number(*whole) + QStringLiteral("%");
}

std::vector<MetricItem> printHeadItems(const PrinterSnapshot& snapshot, TemperatureUnit unit) {
  std::vector<MetricItem> items;
  // A lone head has no number in its title, but its id is still "head-1". Ids follow the position
  // in the list, counted from 1, so swapping two heads swaps their readings and leaves the tiles
  // in place.
  const bool single = snapshot.heads.size() == 1;
  for (std::size_t i = 0; i < snapshot.heads.size(); ++i) {
    const QString n = QString::number(i + 1);
    items.push_back({"head-" + n.toStdString(), QStringLiteral("printer.fill"),
                     single ? QStringLiteral("PRINT HEAD") : QStringLiteral("PRINT HEAD ") + n,
                     temperatureText(unit, snapshot.heads[i].celsius), std::nullopt});
  }
  return items;
}

std::vector<MetricItem> fluidItems(const PrinterSnapshot& snapshot) {
  // With no fluids reported, one placeholder tile keeps the place. It shares the id "fluid-1" with
  // a real fluid of index 1, so when that fluid arrives and the rest of the tile list is
  // unchanged, the grid updates the tile instead of rebuilding.
  if (snapshot.fluids.empty()) {
    return {{"fluid-1", QStringLiteral("drop.fill"), QStringLiteral("MOISTURIZING FLUID 1"),
             absentText(), std::nullopt}};
  }
  std::vector<MetricItem> items;
  for (const auto& fluid : snapshot.fluids) {
    // Fluids are numbered by their own index, not by position as the heads are: fluids with index
    // 2 and 4 keep those numbers in id and title. The indexes must differ for the ids to differ.
    const QString index = QString::number(fluid.index);
    items.push_back({"fluid-" + index.toStdString(), QStringLiteral("drop.fill"),
                     QStringLiteral("MOISTURIZING FLUID ") + index, percentText(fluid.percent),
                     std::nullopt});
  }
  return items;
}

std::vector<MetricItem> headStateItems(const PrinterSnapshot& snapshot) {
  std::vector<MetricItem> items;
  const bool single = snapshot.heads.size() == 1;
  for (std::size_t i = 0; i < snapshot.heads.size(); ++i) {
    const QString n = QString::number(i + 1);
    // A state with no word of its own is shown by its number, so 7 reads "State 7" and is not
    // mistaken for a missing reading, which gets the dash.
    const auto& state = snapshot.heads[i].workState;
    QString value;
    if (!state) {
      value = absentText();
    } else if (*state == 1) {
      value = QStringLiteral("Working");
    } else if (*state == 2) {
      value = QStringLiteral("Sleeping");
    } else {
      value = QStringLiteral("State ") + number(*state);
    }
    items.push_back({"head-state-" + n.toStdString(), QStringLiteral("moon.zzz.fill"),
                     single ? QStringLiteral("HEAD STATE")
                            : QStringLiteral("HEAD ") + n + QStringLiteral(" STATE"),
                     value, std::nullopt});
  }
  return items;
}

std::vector<MetricItem> metricItems(const PrinterSnapshot& snapshot, const MetricTotals& totals,
                                    TemperatureUnit unit) {
  std::vector<MetricItem> items;
  // Ten tiles are fixed, each head adds two and each fluid one, with at least one fluid tile. Two
  // heads and one fluid make 10 + 4 + 1 = 15. The reserve saves reallocations and is no limit. The
  // order of the calls below is the order of the tiles in the grid.
  items.reserve(20);
  items.push_back({"job", QStringLiteral("doc.text"), QStringLiteral("JOB"),
                   snapshot.jobName ? fromUtf8(*snapshot.jobName) : absentText(), std::nullopt});
  items.push_back({"progress", QStringLiteral("chart.bar.fill"), QStringLiteral("PROGRESS"),
                   percentText(snapshot.jobProgress), std::nullopt});
  // The hint is built with the same unit as the value beside it, so both change together when the
  // user switches units.
  items.push_back(
      {"ambient", QStringLiteral("thermometer.medium"), QStringLiteral("AMBIENT"),
       snapshot.ambientCelsius ? temperatureText(unit, *snapshot.ambientCelsius) : absentText(),
       QStringLiteral("Ideal ") + fromUtf8(rangeText(unit, 20, 30))});
  items.push_back({"humidity", QStringLiteral("humidity"), QStringLiteral("HUMIDITY"),
                   humidityText(snapshot), QStringLiteral("Ideal 50\u201380%")});
  // The loop keeps the returned vector alive until it ends, so the items can be moved out of it
  // instead of copied.
  for (auto& item : printHeadItems(snapshot, unit)) items.push_back(std::move(item));
  for (auto& item : fluidItems(snapshot)) items.push_back(std::move(item));
  for (auto& item : headStateItems(snapshot)) items.push_back(std::move(item));
  items.push_back({"total-jobs", QStringLiteral("square.stack"), QStringLiteral("TOTAL JOBS"),
                   number(totals.jobs), std::nullopt});
  items.push_back({"run", QStringLiteral("timer"), QStringLiteral("WORKING TIME"),
                   fromUtf8(formatDuration(snapshot.workingSeconds)), std::nullopt});
  items.push_back({"ink-cartridges", QStringLiteral("drop.fill"),
                   QStringLiteral("TOTAL INK CARTRIDGES USED"), number(totals.inkCartridges),
                   std::nullopt});
  items.push_back({"moist-cartridges", QStringLiteral("drop.triangle"),
                   QStringLiteral("TOTAL MOISTURIZING TANKS USED"),
                   number(totals.moisturizingTanks), std::nullopt});
  items.push_back({"waste-tanks", QStringLiteral("trash"), QStringLiteral("TOTAL WASTE TANKS USED"),
                   number(totals.wasteTanks), std::nullopt});
  items.push_back({"alarms", QStringLiteral("exclamationmark.circle"),
                   QStringLiteral("ACTIVE ALARMS"),
                   number(static_cast<std::int64_t>(snapshot.alarms.size())), std::nullopt});
  return items;
}

// --- Ink levels --------------------------------------------------------------------------

std::vector<InkGroup> inkLevelGroups(const PrinterSnapshot& snapshot) {
  return inkGroups(snapshot, {QStringLiteral("UV"), QStringLiteral("Specialty UV"),
                              QStringLiteral("DT Fabric"), QStringLiteral("Ink")});
}

namespace {

QString mlPair(double remain, double full) {
  return mlNumberText(remain) + QStringLiteral(" of ") + mlNumberText(full) + QStringLiteral(" ml");
}

// Has the same form as mlPair with both numbers missing, so the line under the bar keeps its
// shape.
QString absentMlPair() {
  return QStringLiteral("\u2014 of \u2014 ml");
}

// The isfinite test is there for infinity, which would pass the comparison with zero. NaN fails
// either way.
bool positive(const std::optional<double>& value) {
  return value && std::isfinite(*value) && *value > 0;
}

}  // namespace

// The full amount is looked for in three steps: the printer's own figure when it is positive, then
// a size by the catalogue key of the label, then a size by whether the ink is white. Without a
// remaining amount both numbers are dashes, even if the full amount is known. With 80 remaining,
// no full amount and the key uvRW, the pair is 80 and 290.
QString inkBarMlText(const Cartridge& cartridge) {
  if (!cartridge.exists) return QStringLiteral("Not installed");
  if (!cartridge.remainMl) return absentMlPair();
  double full = 0;
  if (positive(cartridge.fullMl)) {
    full = *cartridge.fullMl;
  } else {
    // The key may be empty. Comparing an empty optional with == is false, so the first test needs
    // no check, but != is true, so the second has to test the key first. Moist and waste are keys
    // without being inks; a label that gives one of them falls through to the white-ink test.
    const auto key = cartridgeInventoryKeyFromLabel(cartridge.name);
    if (key == CartridgeInventoryKey::uvFW || key == CartridgeInventoryKey::uvRW) {
      full = 290;
    } else if (key && key != CartridgeInventoryKey::moist && key != CartridgeInventoryKey::waste) {
      full = 125;
    } else {
      full = cartridge.isWhiteInk() ? 290 : 125;
    }
  }
  return mlPair(*cartridge.remainMl, full);
}

QString moistBarMlText(const FluidTank& fluid) {
  if (!fluid.exists) return QStringLiteral("Not installed");
  // Tanks have no fallback size as cartridges do: without a positive full amount the remaining
  // amount is not shown either.
  if (fluid.remainMl && positive(fluid.fullMl)) return mlPair(*fluid.remainMl, *fluid.fullMl);
  return absentMlPair();
}

std::int64_t inkOnHandCount(const Cartridge& cartridge, const InkStockTable& onHand) {
  // Stock is kept by ink key, not by slot, so two cartridges whose names give the same key show
  // the same count. A label without a key and a key without an entry both give 0, which onHandTint
  // marks as critical.
  const auto key = cartridgeInventoryKeyFromLabel(cartridge.name);
  if (!key) return 0;
  const auto entry = onHand.find(rawValue(*key));
  return entry == onHand.end() ? 0 : entry->second;
}

std::int64_t moistOnHandCount(const InkStockTable& onHand) {
  const auto entry = onHand.find(rawValue(CartridgeInventoryKey::moist));
  return entry == onHand.end() ? 0 : entry->second;
}

Tint onHandTint(std::int64_t count, std::int64_t alertLevel) {
  // This test comes first so that a low alert level cannot make a last spare look plentiful. With
  // a level of 4, a count of 1 is critical, 3 is a warning and 4 is normal. With a level of 2 or
  // less the warning does not occur.
  if (count <= 1) return {ColorRole::critical, 1.0};
  if (count >= alertLevel) return {ColorRole::primaryText, 0.9};
  return {ColorRole::warning, 1.0};
}

namespace {

double fraction(const std::optional<double>& percent) {
  // Not a number fails every comparison and leaves the bar empty.
  if (!percent || !(*percent >= 0)) return 0;
  // The cap comes before the division: 45 gives 0.45 and 130 gives 1, so a reading above 100
  // cannot overfill the bar.
  return std::min(*percent, 100.0) / 100;
}

QString onHandText(std::int64_t count) {
  return QStringLiteral("[ ") + number(count) + QStringLiteral(" ]");
}

LevelColumn moistColumn(const PrinterSnapshot& snapshot, const InkStockTable& onHand,
                        std::int64_t alertLevel) {
  LevelColumn column{"moist", QStringLiteral("Moisturizing"), {}};
  // One stock figure stands for all the moisturizing fluids, so each bar in this column has the
  // same count and tint.
  const std::int64_t count = moistOnHandCount(onHand);
  for (const auto& fluid : snapshot.fluids) {
    const QString name = QStringLiteral("Moisturizing Fluid ") + QString::number(fluid.index);
    column.bars.push_back({"moist-" + std::to_string(fluid.index), name, percentText(fluid.percent),
                           moistBarMlText(fluid), onHandText(count), onHandTint(count, alertLevel),
                           name, moistFillFraction(fluid)});
  }
  return column;
}

}  // namespace

double inkFillFraction(const Cartridge& cartridge) {
  // A cartridge that is not installed gets an empty bar even if it still carries a percentage, in
  // line with the dash that describeInkLevels shows for it.
  return cartridge.exists ? fraction(cartridge.percent) : 0;
}

double moistFillFraction(const FluidTank& fluid) {
  return fraction(fluid.percent);
}

InkLevelsDescription describeInkLevels(const PrinterSnapshot& snapshot, const InkStockTable& onHand,
                                       std::int64_t alertLevel) {
  InkLevelsDescription levels;
  const auto groups = inkLevelGroups(snapshot);
  // Returns the default description, whose empty flag is set. Fluids alone are enough to go on and
  // give a single moisturizing cell.
  if (groups.empty() && snapshot.fluids.empty()) return levels;
  levels.empty = false;
  const bool hasFluids = !snapshot.fluids.empty();
  bool moistPlaced = false;
  for (const auto& group : groups) {
    LevelCell cell;
    cell.column.id = group.id;
    cell.column.title = group.title;
    for (const auto& cartridge : group.cartridges) {
      const std::int64_t count = inkOnHandCount(cartridge, onHand);
      // The plain cartridge name goes in as well as the displayed one, which may have a slot
      // added, because the widget picks the fill colour by it.
      cell.column.bars.push_back(
          {cartridge.id(), nameWithSlotWhenShared(cartridge, group.cartridges),
           cartridge.exists ? percentText(cartridge.percent) : absentText(),
           inkBarMlText(cartridge), onHandText(count), onHandTint(count, alertLevel),
           fromUtf8(cartridge.name), inkFillFraction(cartridge)});
    }
    // The match is on the group's id, not its title. moistPlaced records that the fluids have
    // found their place, so they are not added again after the loop.
    if (group.id == "specialty" && hasFluids) {
      cell.below = moistColumn(snapshot, onHand, alertLevel);
      moistPlaced = true;
    }
    levels.cells.push_back(std::move(cell));
  }
  // Without a specialty group the fluids get a cell of their own at the end. UV and Ink with
  // fluids make three cells; UV and Specialty UV with fluids make two, the second with a column
  // below.
  if (hasFluids && !moistPlaced) {
    levels.cells.push_back({moistColumn(snapshot, onHand, alertLevel), std::nullopt});
  }
  return levels;
}

}  // namespace tintwell::views::dashboard
