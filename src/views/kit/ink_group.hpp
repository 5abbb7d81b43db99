#pragma once

#include <QString>
#include <string>
#include <vector>

#include "printer/printer_snapshot.hpp"

namespace tintwell::views {

// One titled group of cartridges shown together, in display order.
struct InkGroup {
  std::string id;
  QString title;
  std::vector<Cartridge> cartridges;
};

// What each view calls the four groups.
struct InkGroupTitles {
  QString uv;
  QString specialty;
  QString dtFabric;
  QString other;
};

// The snapshot's cartridges as the groups "uv", "specialty", "dt" and "other" (those the
// printer reports but no family knows), in that order; an empty group is left out.
std::vector<InkGroup> inkGroups(const PrinterSnapshot& snapshot, const InkGroupTitles& titles);

// How many cartridges of `siblings` carry `cartridge`'s name; two or more are told apart by
// their slot ("White 5", "White 6").
QString nameWithSlotWhenShared(const Cartridge& cartridge, const std::vector<Cartridge>& siblings);

}  // namespace tintwell::views
