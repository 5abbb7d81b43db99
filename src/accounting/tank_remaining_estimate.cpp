/*
 * Estimates what is left of each ink and in each fluid tank by counting down from a known volume.
 * For each one, the matching change record and refill reset give countStart a date and a starting
 * volume, the use of the jobs since that date is summed, and estimateFrom subtracts it. Job use
 * stays in microlitres until estimateFrom turns it into millilitres. The change list must be
 * newest first, because the searches stop at the first match. Inks share one pass over the jobs,
 * while each fluid tank makes its own.
 */
#include "accounting/tank_remaining_estimate.hpp"

#include <cmath>
#include <span>

#include "base/unicode_text.hpp"
#include "history/ink_catalogue.hpp"
#include "history/ink_slots.hpp"

namespace tintwell {

namespace {

// Being constexpr, this fails to build if the catalogue entry has no capacity.
constexpr double defaultFluidTankMl = *catalogueEntry(CartridgeInventoryKey::moist).capacityMl;

bool isNozzleCheck(const CompletedJobRecord& job) {
  return job.processingMode && isUppercased(*job.processingMode, "NOZZLE_CHECK");
}

// Without a start every job counts; with one, only jobs dated at or after it.
bool datedSince(const CompletedJobRecord& job, std::optional<Instant> since) {
  if (!since) return true;
  // A job with neither date counts only when there is no start.
  auto date = job.finishTime ? job.finishTime : job.createdAt;
  return date && *date >= *since;
}

double totalFor(InkCostKey key, std::span<const double> slots) {
  auto totals = inkTotalsByCostKey(slots);
  auto it = totals.find(key);
  return it == totals.end() ? 0.0 : it->second;
}

// Tanks are numbered from 1, so tank 2 reads slot 1; a job whose list is too short for the slot
// adds nothing. Estimated jobs are not filtered out here, unlike in the ink count.
double usedFluidMicroliters(int tankIndex, std::optional<Instant> since,
                            const CompletedJobList& jobs) {
  if (tankIndex < 1) return 0;
  const auto slot = static_cast<std::size_t>(tankIndex - 1);
  double total = 0;
  for (const auto& job : jobs) {
    if (isNozzleCheck(job)) continue;
    // An unfinished job still counts when it carries ink figures.
    if (uppercased(job.status) != "FINISHED" && !job.hasInkData()) continue;
    if (!datedSince(job, since)) continue;
    if (job.moistUsedUl && job.moistUsedUl->size() > slot) total += (*job.moistUsedUl)[slot];
  }
  return total;
}

// An empty date means that the count takes in jobs of any date.
struct CountStart {
  std::optional<Instant> date;
  double startingMl = 0;
  bool fromFullCapacity = false;
};

// Where the count starts: a refill reset dated at or after the install wins; otherwise the
// install (the last change, else the setup date) with the volume the change reported.
CountStart countStart(double capacity, const CartridgeRefillReset* reset,
                      const CartridgeChangeRecord* lastChange, std::optional<Instant> setupDate) {
  const std::optional<Instant> installed = lastChange ? std::optional(lastChange->date) : setupDate;
  // With a change on day 10, a reset on day 12 wins and one on day 8 is ignored, as it belongs to
  // the tank before. With no install date at all, any reset wins.
  if (reset && (!installed || reset->date >= *installed)) {
    // A starting volume of 0 or less is read as a full tank. The tolerance forgives rounding: for
    // a capacity of 200, 199.96 counts as full and 199.9 does not.
    const double starting = reset->startingMl > 0 ? reset->startingMl : capacity;
    return {reset->date, starting, std::fabs(starting - capacity) < 0.05};
  }
  if (lastChange && lastChange->newRemainMl && *lastChange->newRemainMl > 0) {
    // A reported volume is not flagged as full, even when it equals the capacity.
    return {installed, *lastChange->newRemainMl, false};
  }
  return {installed, capacity, true};
}

TankRemainingEstimate estimateFrom(const CountStart& start, double capacity, double usedUl) {
  TankRemainingEstimate e;
  e.startingMl = start.startingMl;
  e.usedMl = usedUl / 1000;
  const double remain = e.startingMl - e.usedMl;
  // Only the remainder is clamped: starting at 100 ml with 130000 microlitres used, usedMl is 130
  // and remainMl is 0.
  e.remainMl = remain >= 0 ? remain : 0;
  e.fullMl = capacity;
  e.installedAt = start.date;
  e.startedFromFullCapacity = start.fromFullCapacity;
  return e;
}

// The result points into `resets`, so it must not outlive that map; null means no reset.
const CartridgeRefillReset* resetFor(std::string_view tankKey,
                                     const CartridgeRefillResets& resets) {
  auto it = resets.find(tankKey);
  return it == resets.end() ? nullptr : &it->second;
}

std::optional<CartridgeInventoryKey> changeKey(const CartridgeChangeRecord& change) {
  if (auto key = cartridgeInventoryKeyFromLabel(change.displayName)) return key;
  return cartridgeInventoryKeyFromTypeCode(change.colorKey);
}

}  // namespace

// The skip rules and the sum here are repeated in the job pass of cartridgeRemainingEstimates;
// change both together or the two results drift apart.
double usedMicroliters(InkCostKey key, std::optional<Instant> since, const CompletedJobList& jobs,
                       bool includeEstimates) {
  double total = 0;
  for (const auto& job : jobs) {
    if (isNozzleCheck(job) || !job.hasInkData()) continue;
    if (job.inkIsEstimate && !includeEstimates) continue;
    if (!datedSince(job, since)) continue;
    total += totalFor(key, job.inkUsedUl) + totalFor(key, job.cleanInkUsedUl);
  }
  return total;
}

std::map<InkCostKey, TankRemainingEstimate> cartridgeRemainingEstimates(
    const CompletedJobList& jobs, const std::vector<CartridgeChangeRecord>& changes,
    std::optional<Instant> initialSetupDate, bool includeEstimates,
    const CartridgeRefillResets& resets) {
  struct Count {
    InkCostKey key;
    double capacity = 0;
    CountStart start;
    double usedUl = 0;
  };
  // Every start is settled before the job pass, since each ink counts from its own date.
  std::vector<Count> counts;
  for (auto key : allInkCostKeys) {
    const double capacity = cartridgeCapacityMl(key);
    const CartridgeChangeRecord* lastChange = nullptr;
    for (const auto& change : changes) {
      if (change.kind != CartridgeChangeKind::ink) continue;
      auto k = changeKey(change);
      // The two key types are compared by their texts, and the same text looks up the ink's reset.
      if (k && rawValue(*k) == rawValue(key)) {
        lastChange = &change;
        break;
      }
    }
    counts.push_back(
        {key, capacity,
         countStart(capacity, resetFor(rawValue(key), resets), lastChange, initialSetupDate)});
  }
  // One pass over the jobs for every ink, each job's ink added to the inks counting since a
  // date it is not before: the sums of usedMicroliters, in the same order.
  for (const auto& job : jobs) {
    if (!job.hasInkData() || (job.inkIsEstimate && !includeEstimates) || isNozzleCheck(job)) {
      continue;
    }
    // Filled at the first ink this job counts for and reused by the rest, so a job older than
    // every start is never grouped. Both are set together, so testing `print` covers `clean`.
    std::optional<std::map<InkCostKey, double>> print;
    std::optional<std::map<InkCostKey, double>> clean;
    for (Count& count : counts) {
      if (!datedSince(job, count.start.date)) continue;
      if (!print) {
        print = inkTotalsByCostKey(job.inkUsedUl);
        clean = inkTotalsByCostKey(job.cleanInkUsedUl);
      }
      const auto p = print->find(count.key);
      const auto c = clean->find(count.key);
      // Print and clean are added to each other first, as in usedMicroliters; another grouping
      // could round differently.
      count.usedUl += (p == print->end() ? 0.0 : p->second) + (c == clean->end() ? 0.0 : c->second);
    }
  }
  std::map<InkCostKey, TankRemainingEstimate> estimates;
  for (const Count& count : counts) {
    estimates.emplace(count.key, estimateFrom(count.start, count.capacity, count.usedUl));
  }
  return estimates;
}

std::map<int, TankRemainingEstimate> fluidTankRemainingEstimates(
    const std::vector<FluidTank>& tanks, const CompletedJobList& jobs,
    const std::vector<CartridgeChangeRecord>& changes, std::optional<Instant> initialSetupDate,
    const CartridgeRefillResets& resets) {
  std::map<int, TankRemainingEstimate> estimates;
  for (const auto& tank : tanks) {
    if (!tank.exists) continue;
    // The same text, such as "moist-1", finds both the tank's reset and its change records.
    const std::string tankKey = "moist-" + std::to_string(tank.index);
    const double capacity = tank.fullMl && *tank.fullMl > 0 ? *tank.fullMl : defaultFluidTankMl;
    const CartridgeChangeRecord* lastChange = nullptr;
    const std::string serial = trimmed(tank.serial);
    auto firstMoist = [&](auto&& matches) -> const CartridgeChangeRecord* {
      for (const auto& change : changes) {
        if (change.kind == CartridgeChangeKind::moist && matches(change)) return &change;
      }
      return nullptr;
    };
    // A blank serial skips this search, so it cannot pair with a change whose serial is blank too.
    if (!serial.empty()) {
      lastChange =
          firstMoist([&](const CartridgeChangeRecord& c) { return c.newSerial == serial; });
    }
    // No change names this serial, so the newest one recorded for the tank's position is used.
    if (!lastChange) {
      lastChange =
          firstMoist([&](const CartridgeChangeRecord& c) { return c.colorKey == tankKey; });
    }
    const CountStart start =
        countStart(capacity, resetFor(tankKey, resets), lastChange, initialSetupDate);
    // If two tanks share an index, the later one replaces the earlier.
    estimates.insert_or_assign(
        tank.index,
        estimateFrom(start, capacity, usedFluidMicroliters(tank.index, start.date, jobs)));
  }
  return estimates;
}

// A name that is recognised but stands for no ink does not end the search; the serial is still
// tried.
std::optional<InkCostKey> inventoryKey(const Cartridge& cartridge) {
  if (auto key = cartridgeInventoryKeyFromLabel(cartridge.name)) {
    if (auto ink = inkCostKey(*key)) return ink;
  }
  // At least 8 characters are needed for both code characters to exist: in ABCDEFGH the code is
  // GH.
  if (characterCount(cartridge.serial) > 7) {
    // Characters 7 and 8 of the serial are the ink's type code.
    std::string_view code = prefixCharacters(dropFirstCharacters(cartridge.serial, 6), 2);
    if (auto key = cartridgeInventoryKeyFromTypeCode(code)) return inkCostKey(*key);
  }
  return std::nullopt;
}

}  // namespace tintwell
