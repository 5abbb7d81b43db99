#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/instant.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "history/ink_keys.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell {

// What is left in a tank by the application's own count: its starting volume minus what the
// counted jobs used since then.
struct TankRemainingEstimate {
  double startingMl = 0;
  double usedMl = 0;
  double remainMl = 0;  // never below 0
  double fullMl = 0;
  std::optional<Instant> installedAt;  // the start of the count
  bool startedFromFullCapacity = false;
  friend bool operator==(const TankRemainingEstimate&, const TankRemainingEstimate&) = default;
};

using CartridgeRefillResets = std::map<std::string, CartridgeRefillReset, std::less<>>;

// One estimate per ink key. `changes` is the change history, newest first.
std::map<InkCostKey, TankRemainingEstimate> cartridgeRemainingEstimates(
    const CompletedJobList& jobs, const std::vector<CartridgeChangeRecord>& changes,
    std::optional<Instant> initialSetupDate, bool includeEstimates,
    const CartridgeRefillResets& resets);

// One estimate per present fluid tank, by tank index.
std::map<int, TankRemainingEstimate> fluidTankRemainingEstimates(
    const std::vector<FluidTank>& tanks, const CompletedJobList& jobs,
    const std::vector<CartridgeChangeRecord>& changes, std::optional<Instant> initialSetupDate,
    const CartridgeRefillResets& resets);

// Print plus cleaning microlitres of one ink over the counted jobs dated at or after `since`.
double usedMicroliters(InkCostKey key, std::optional<Instant> since, const CompletedJobList& jobs,
                       bool includeEstimates);

// The ink of a snapshot cartridge, from its name or else from the type code in its serial.
std::optional<InkCostKey> inventoryKey(const Cartridge& cartridge);

}  // namespace tintwell
