#pragma once

// Snapshots and a model on a temporary store for the window tests.

#include <QApplication>
#include <QDeadlineTimer>
#include <functional>
#include <string>

#include "model/model_harness.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell::app::test {

inline Cartridge cartridge(int road, int slot, std::string name, InkFamily family,
                           bool exists = true) {
  Cartridge c;
  c.road = road;
  c.slot = slot;
  c.name = std::move(name);
  c.family = family;
  c.exists = exists;
  return c;
}

inline PrinterSnapshot snapshotIn(LinkPhase link, std::string statusMessage = {}) {
  PrinterSnapshot snapshot;
  snapshot.link = link;
  snapshot.reachable = link == LinkPhase::reachable;
  snapshot.statusMessage = std::move(statusMessage);
  return snapshot;
}

// A reachable dual-head UV printer that has told its identity.
inline PrinterSnapshot identifiedPrinter() {
  PrinterSnapshot snapshot = snapshotIn(LinkPhase::reachable);
  snapshot.deviceName = "Studio O1";
  snapshot.serialNumber = "MXO1-2024-0042";
  snapshot.firmwareVersion = "40.51.012.11";
  snapshot.macAddress = "A4:C1:38:2F:90:11";
  snapshot.heads = {PrintHead{1, 38.5, 1}, PrintHead{2, 39.0, 1}};
  snapshot.cartridges = {cartridge(1, 1, "Cyan", InkFamily::uv),
                         cartridge(2, 1, "Rigid White", InkFamily::specialtyUV)};
  return snapshot;
}

// Runs Qt's event loop until `done` holds, for at most a generous limit.
inline bool processUntil(const std::function<bool()>& done) {
  QDeadlineTimer limit(20000);
  while (!done() && !limit.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

// Runs what is waiting now: the events already posted, and those they post in turn, until
// none is left. Deferred passes of the bridge run here.
inline void settle() {
  for (int round = 0; round < 10; ++round) QApplication::processEvents();
}

// The model's harness with a session made: start() has run and its queue has been drained.
struct StartedModel {
  model::test_support::ModelHarness harness;
  model::TintwellViewModel* model = nullptr;

  explicit StartedModel(std::string host = {}) {
    if (!host.empty()) harness.store->saveHost(host);
    model = &harness.makeModel();
  }
  // Hands a snapshot in as the session would, and lets the model take it.
  void push(const PrinterSnapshot& snapshot) {
    hand(snapshot);
    harness.queue.runUntilIdle();
  }
  // Queues a snapshot as the session would, without letting the model take it yet.
  void hand(const PrinterSnapshot& snapshot) { harness.session().emit(snapshot); }
};

}  // namespace tintwell::app::test
