#pragma once

// A started model on a temporary store whose printer has some inks and a fluid tank in use,
// for the Ink Supply tab and the alert sheet.

#include <memory>
#include <string>
#include <vector>

#include "model/model_harness.hpp"

namespace tintwell::views::test {

inline Cartridge installedCartridge(std::string name, int slot) {
  Cartridge c;
  c.road = 1;
  c.slot = slot;
  c.name = std::move(name);
  c.exists = true;
  return c;
}

// Cyan, magenta and yellow installed and one moisturizing tank, reachable.
inline PrinterSnapshot snapshotWithInks() {
  PrinterSnapshot snapshot;
  snapshot.link = LinkPhase::reachable;
  snapshot.reachable = true;
  snapshot.cartridges = {installedCartridge("Cyan", 1), installedCartridge("Magenta", 2),
                         installedCartridge("Yellow", 3)};
  FluidTank tank;
  tank.index = 1;
  tank.exists = true;
  snapshot.fluids = {tank};
  return snapshot;
}

// Starts the harness's model with a stored address and shows it the snapshot.
inline model::TintwellViewModel& startedModel(model::test_support::ModelHarness& h,
                                              const PrinterSnapshot& snapshot) {
  h.store->saveHost("127.0.0.1");
  auto& model = h.startModel();
  h.receive(snapshot);
  return model;
}

}  // namespace tintwell::views::test
