/*
 * Prices one job's ink: the constructor totals the print and cleaning arrays by cost key, then
 * makes one line for each ink used, in key order. costPerMilliliter decides from the price table
 * whether a line gets a cost. A line without one still adds to the volume.
 */
#include "history/job_ink_cost_summary.hpp"

#include <cmath>

#include "history/ink_catalogue.hpp"
#include "history/ink_slots.hpp"

namespace tintwell {

bool isValidInkPrice(double price) {
  return std::isfinite(price) && price >= 0;
}

InkPriceTable defaultInkPrices() {
  InkPriceTable prices;
  for (const InkCostKey key : allInkCostKeys) {
    // The default price is dereferenced unchecked, so each key in allInkCostKeys needs one in the
    // catalogue.
    prices.emplace(rawValue(key), *catalogueEntry(key).defaultPrice);
  }
  return prices;
}

std::optional<double> costPerMilliliter(InkCostKey key, const InkPriceTable& prices) {
  const auto price = prices.find(rawValue(key));
  // A price of 0 passes isValidInkPrice but gives no rate here, so that ink counts as unpriced,
  // not free. The negated test also turns away NaN.
  if (price == prices.end() || !(price->second > 0)) return std::nullopt;
  return price->second / cartridgeCapacityMl(key);
}

JobInkCostSummary::JobInkCostSummary(std::span<const double> print, std::span<const double> clean,
                                     const InkPriceTable& prices) {
  const auto printTotals = inkTotalsByCostKey(print);
  const auto cleanTotals = inkTotalsByCostKey(clean);
  auto valueOf = [](const std::map<InkCostKey, double>& totals, InkCostKey key) {
    const auto found = totals.find(key);
    return found == totals.end() ? 0.0 : found->second;
  };
  double runningCost = 0;
  bool anyPriced = false;
  for (const InkCostKey key : allInkCostKeys) {
    const double printed = valueOf(printTotals, key);
    const double cleaned = valueOf(cleanTotals, key);
    if (!(printed + cleaned > 0)) continue;
    // 1500 printed and 500 cleaned microlitres make 2 ml, which at 0.25 per ml cost 0.5.
    const double milliliters = (printed + cleaned) / 1000;
    totalMilliliters += milliliters;
    if (const auto perMilliliter = costPerMilliliter(key, prices)) {
      const double cost = milliliters * *perMilliliter;
      lines.push_back({key, printed, cleaned, cost, true});
      runningCost += cost;
      anyPriced = true;
    } else {
      lines.push_back({key, printed, cleaned, std::nullopt, false});
      isPartial = true;
    }
  }
  if (anyPriced) totalCost = runningCost;
}

}  // namespace tintwell
