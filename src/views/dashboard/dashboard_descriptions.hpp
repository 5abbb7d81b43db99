#pragma once

// What the Dashboard tab shows, worked out from model values without drawing anything: the
// printer status card, the metric tiles and the ink levels. The widgets only draw these.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "history/ink_catalogue.hpp"
#include "history/ink_keys.hpp"
#include "printer/printer_snapshot.hpp"
#include "printer/snapshot_display.hpp"
#include "views/kit/color_role.hpp"
#include "views/kit/ink_group.hpp"

namespace tintwell::views::dashboard {

// --- Printer status card -----------------------------------------------------------------

QString activityWord(PrinterActivity activity);
// What the printer does when it is reachable, else what the link does.
QString statusText(const PrinterSnapshot& snapshot);
// The last successful check as "5 Mar 2026 at 14:07:09", or "—".
QString lastCheckText(const PrinterSnapshot& snapshot);

struct StatusCardDescription {
  QString statusText;
  ColorRole statusDot = ColorRole::secondaryText;
  QString connectionText;
  ColorRole connectionDot = ColorRole::critical;
  // The link's last message, only while the printer cannot be reached.
  std::optional<QString> message;
  bool setupButtonShown = false;
  QString lastCheckText;
  bool operator==(const StatusCardDescription&) const = default;
};

// `hasSetupAction`: the dashboard offers the setup sheet (it does while setup is needed).
StatusCardDescription describeStatusCard(const PrinterSnapshot& snapshot, bool hasSetupAction);

// --- Metric grid -------------------------------------------------------------------------

struct MetricItem {
  std::string id;
  QString icon;
  QString title;
  QString value;
  std::optional<QString> hint;
  bool operator==(const MetricItem&) const = default;
};

// The history figures of the grid.
struct MetricTotals {
  std::int64_t jobs = 0;  // not counting nozzle checks
  std::int64_t inkCartridges = 0;
  std::int64_t moisturizingTanks = 0;
  std::int64_t wasteTanks = 0;
  bool operator==(const MetricTotals&) const = default;
};

MetricTotals metricTotals(const CompletedJobList& jobs,
                          const std::vector<CartridgeChangeRecord>& changes);

// A Celsius reading in the unit: "42 °C", "41.9 °C", "107.6 °F"; "—" for a value that is not
// finite.
QString temperatureText(TemperatureUnit unit, double celsius);
QString humidityText(const PrinterSnapshot& snapshot);
std::vector<MetricItem> printHeadItems(const PrinterSnapshot& snapshot, TemperatureUnit unit);
std::vector<MetricItem> fluidItems(const PrinterSnapshot& snapshot);
std::vector<MetricItem> headStateItems(const PrinterSnapshot& snapshot);
std::vector<MetricItem> metricItems(const PrinterSnapshot& snapshot, const MetricTotals& totals,
                                    TemperatureUnit unit);

// --- Ink levels --------------------------------------------------------------------------

// The families the printer reports, in a fixed order, each only when it has cartridges.
std::vector<InkGroup> inkLevelGroups(const PrinterSnapshot& snapshot);

QString inkBarMlText(const Cartridge& cartridge);
QString moistBarMlText(const FluidTank& fluid);
std::int64_t inkOnHandCount(const Cartridge& cartridge, const InkStockTable& onHand);
std::int64_t moistOnHandCount(const InkStockTable& onHand);
// Red for one or none, white at the alert level and above, orange between.
Tint onHandTint(std::int64_t count, std::int64_t alertLevel);
// The share of the bar that is filled, 0...1.
double inkFillFraction(const Cartridge& cartridge);
double moistFillFraction(const FluidTank& fluid);

struct LevelBar {
  std::string id;
  QString name;
  QString percentText;
  QString mlText;
  QString onHandText;  // "[ 3 ]"
  Tint onHandTint;
  QString fillColorName;  // the ink name that picks the bar's colour
  double fillFraction = 0;
  bool operator==(const LevelBar&) const = default;
};

struct LevelColumn {
  std::string id;  // the group's id, or "moist"
  QString title;
  std::vector<LevelBar> bars;
  bool operator==(const LevelColumn&) const = default;
};

// One place in the row: a family's column, and the moisturizing column under it when it
// belongs there.
struct LevelCell {
  LevelColumn column;
  std::optional<LevelColumn> below;
  bool operator==(const LevelCell&) const = default;
};

struct InkLevelsDescription {
  // Nothing to show yet: only the heading and a note.
  bool empty = true;
  std::vector<LevelCell> cells;
  bool operator==(const InkLevelsDescription&) const = default;
};

InkLevelsDescription describeInkLevels(const PrinterSnapshot& snapshot, const InkStockTable& onHand,
                                       std::int64_t alertLevel);

}  // namespace tintwell::views::dashboard
