#pragma once
#include <optional>
#include <string>
#include <vector>

#include "history/cartridge_change_record.hpp"

namespace tintwell::CartridgeSerialDiff {

// One sighting of a tank in a slot.
struct Observation {
  Instant date{};
  std::string colorKey;
  std::string serial;  // as read; trimmed by the diff
  std::optional<double> remainMl;
  CartridgeChangeKind kind = CartridgeChangeKind::ink;
  std::string displayName;
  friend bool operator==(const Observation&, const Observation&) = default;
};

// The serial changes among the observations (any order), oldest first. Each call starts from
// nothing: the first sighting of a slot only sets its baseline.
std::vector<CartridgeChangeRecord> changes(const std::vector<Observation>& observations);

}  // namespace tintwell::CartridgeSerialDiff
