#pragma once

// The application model on a temporary store for the Dashboard and Tank Information widget
// tests: seed the store, build the model, start it and hand it snapshots as the printer
// session would.

#include "model/view_model_test_support.hpp"

namespace tintwell::views::test {

class TabHarness : public model::test_support::ModelHarness {
 public:
  // Builds and starts the model, taking the store as seeded so far.
  model::TintwellViewModel& startModel() {
    auto& m = makeModel();
    m.start();
    queue.runUntilIdle();
    return m;
  }

  void receive(const PrinterSnapshot& snapshot) {
    session().emit(snapshot);
    queue.runUntilIdle();
  }
};

}  // namespace tintwell::views::test
