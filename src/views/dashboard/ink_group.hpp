#pragma once

#include <QString>
#include <string>
#include <vector>

#include "printer/printer_snapshot.hpp"

namespace tintwell::views::dashboard {

// One titled group of cartridges shown together, in display order.
struct InkGroup {
  std::string id;
  QString title;
  std::vector<Cartridge> cartridges;
};

// How many cartridges of `siblings` carry `cartridge`'s name; two or more are told apart by
// their slot ("White 5", "White 6").
QString nameWithSlotWhenShared(const Cartridge& cartridge, const std::vector<Cartridge>& siblings);

}  // namespace tintwell::views::dashboard
