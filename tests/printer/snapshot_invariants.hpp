#pragma once

// What every snapshot must keep, whatever the printer sent: the property test and the fuzz
// targets of the state machine and the push router all check this one list.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "printer/printer_state_machine.hpp"

namespace tintwell::test_support {

// The invariants that `machine` breaks, one text each; empty when it keeps them all.
inline std::vector<std::string> snapshotInvariantViolations(const PrinterStateMachine& machine) {
  std::vector<std::string> broken;
  const auto require = [&broken](bool holds, std::string what) {
    if (!holds) broken.push_back(std::move(what));
  };
  const auto validPercent = [](const std::optional<double>& p) {
    return !p || (*p >= 0 && *p <= 100);
  };
  const auto inRange = [](int n) { return n >= 1 && n <= 32; };

  const PrinterSnapshot& s = machine.snapshot();
  require(s.reachable == (s.link == LinkPhase::reachable), "reachable follows the link phase");
  // upsertCartridge and upsertFluid leave the rebuilding of the lists to their callers.
  require(s.cartridges.size() <= machine.cartridgeStore().size(),
          "no more cartridges than the store holds");
  for (std::size_t i = 0; i < s.cartridges.size(); ++i) {
    const Cartridge& c = s.cartridges[i];
    const std::string at = "cartridge " + std::to_string(i);
    require(inRange(c.road) && inRange(c.slot), at + ": road and slot in 1...32");
    require(validPercent(c.percent), at + ": percent in 0...100");
    if (i > 0) {
      const Cartridge& p = s.cartridges[i - 1];
      require(p.road < c.road || (p.road == c.road && p.slot < c.slot),
              at + ": ordered by road, then slot");
    }
  }
  require(s.fluids.size() <= machine.fluidStore().size(), "no more fluids than the store holds");
  for (std::size_t i = 0; i < s.fluids.size(); ++i) {
    const std::string at = "fluid " + std::to_string(i);
    require(inRange(s.fluids[i].index), at + ": index in 1...32");
    require(validPercent(s.fluids[i].percent), at + ": percent in 0...100");
    if (i > 0) require(s.fluids[i - 1].index < s.fluids[i].index, at + ": ordered by index");
  }
  for (std::size_t i = 0; i < s.heads.size(); ++i) {
    const std::string at = "head " + std::to_string(i);
    require(inRange(s.heads[i].road), at + ": road in 1...32");
    if (i > 0) require(s.heads[i - 1].road < s.heads[i].road, at + ": ordered by road");
  }
  for (const auto& entry : machine.fluidStore()) require(inRange(entry.first), "fluid store key");
  for (const auto& entry : machine.headTemps())
    require(inRange(entry.first), "head temperature key");
  for (const auto& entry : machine.headStates()) require(inRange(entry.first), "head state key");
  require(validPercent(s.jobProgress), "job progress in 0...100");
  require(!s.jobTimeRemaining || *s.jobTimeRemaining >= 0, "job time remaining not negative");
  require(!s.queuedJobs || *s.queuedJobs >= 0, "queued jobs not negative");
  return broken;
}

}  // namespace tintwell::test_support
