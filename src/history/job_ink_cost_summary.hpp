#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/ink_keys.hpp"

namespace tintwell {

// Price per cartridge by ink raw value ("UV-C"); a plain number, no currency.
using InkPriceTable = std::map<std::string, double, std::less<>>;

InkPriceTable defaultInkPrices();

// What counts as a price, wherever it comes from: a finite number of at least 0.
bool isValidInkPrice(double price);

// Price per millilitre of an ink: its price over its cartridge capacity, when the table holds
// a price above 0 for it.
std::optional<double> costPerMilliliter(InkCostKey key, const InkPriceTable& prices);

// The ink one job used of one kind, and what it cost.
struct InkUsageLine {
  InkCostKey key = InkCostKey::uvC;
  double printMicroliters = 0;
  double cleanMicroliters = 0;
  std::optional<double> cost;
  bool isPriced = false;

  std::string_view id() const { return rawValue(key); }
  bool operator==(const InkUsageLine&) const = default;
};

struct JobInkCostSummary {
  std::vector<InkUsageLine> lines;  // in key order
  double totalMilliliters = 0;
  std::optional<double> totalCost;  // only when at least one line is priced
  bool isPartial = false;           // at least one line has no usable price

  JobInkCostSummary() = default;
  // From a job's print and cleaning slot arrays (microlitres).
  JobInkCostSummary(std::span<const double> print, std::span<const double> clean,
                    const InkPriceTable& prices);

  bool operator==(const JobInkCostSummary&) const = default;
};

}  // namespace tintwell
