// Stock on hand and the supply alerts.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "model_harness.hpp"

namespace tintwell::model {
namespace {

using test_support::ChangeRecorder;
using test_support::ModelHarness;
using Key = CartridgeInventoryKey;

// Three of these in slots 1 to 3, with the fluid tank, make the tests expect alerts under the keys
// UV-C, UV-M, UV-Y and moist.
Cartridge installed(std::string name, int slot) {
  Cartridge c;
  c.road = 1;
  c.slot = slot;
  c.name = std::move(name);
  c.exists = true;
  return c;
}

// A started model whose printer has cyan, magenta and yellow installed and one fluid tank.
class StockTest : public testing::Test {
 protected:
  void SetUp() override {
    // The host goes into the store before the model is made and started. The queue is then
    // drained, so the work that start sets off is done before the first snapshot arrives.
    h.store->saveHost("10.0.0.2");
    model = &h.makeModel();
    model->start();
    h.queue.runUntilIdle();
    PrinterSnapshot snapshot;
    snapshot.link = LinkPhase::reachable;
    snapshot.reachable = true;
    snapshot.cartridges = {installed("Cyan", 1), installed("Magenta", 2), installed("Yellow", 3)};
    FluidTank tank;
    tank.index = 1;
    tank.exists = true;
    snapshot.fluids = {tank};
    show(snapshot);
  }

  // Emitting only hands the snapshot to the session. The queue has to run before the refresh, or
  // the alerts would be worked out from the previous snapshot.
  void show(const PrinterSnapshot& snapshot) {
    h.session().emit(snapshot);
    h.queue.runUntilIdle();
    model->refreshInkSupplyAlerts();
  }

  // The presented alerts as "key count" texts.
  std::vector<std::string> presented() const {
    // The texts keep the order of the model's list, so each comparison also checks the order of
    // the alerts.
    std::vector<std::string> texts;
    for (const auto& alert : model->presentedInkSupplyAlerts()) {
      texts.push_back(alert.id() + " " + std::to_string(alert.count));
    }
    return texts;
  }

  // The harness owns the model and the pointer below only borrows it. Each test gets a new
  // fixture, so the alert level starts at 3 and the stock is empty.
  ModelHarness h;
  TintwellViewModel* model = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(StockTest, NothingIsPresentedBeforeTrackingStarts) {
  // The printer already shows three cartridges and a tank with no stock recorded. That alone must
  // not raise alerts.
  EXPECT_FALSE(model->state().inkSupplyTrackingStarted.get());
  EXPECT_TRUE(presented().empty());
}

TEST_F(StockTest, AFirstNonEmptyTableStartsTrackingEvenWithOnlyAMinusOne) {
  // 0 - 1 gives -1, which is kept as it is: negative counts are neither raised to zero nor
  // dropped.
  model->adjustInventory(Key::waste, -1);
  EXPECT_TRUE(model->state().inkSupplyTrackingStarted.get());
  EXPECT_TRUE(h.store->loadInkSupplyTrackingStarted());
  EXPECT_EQ(h.store->loadCartridgeInventoryOnHand(), (InkStockTable{{"waste", -1}}));
  // Every ink in use is below the level 3 with nothing on hand; the waste tank never alerts.
  EXPECT_EQ(presented(), (Texts{"UV-C 0", "UV-M 0", "UV-Y 0", "moist 0"}));
}

TEST_F(StockTest, ACountBroughtToZeroRemovesItsKey) {
  // 0 + 1 - 1 is 0, and a zero is stored as a missing key. Reading the missing key gives 0 again,
  // and tracking stays on although the table is empty.
  model->adjustInventory(Key::uvC, 1);
  model->adjustInventory(Key::uvC, -1);
  EXPECT_TRUE(model->cartridgeInventoryOnHand().empty());
  EXPECT_EQ(model->inventoryCount(Key::uvC), 0);
  EXPECT_TRUE(model->state().inkSupplyTrackingStarted.get());
}

TEST_F(StockTest, TankEntriesFoldIntoTheFluidCount) {
  // 2 + 3 + 1 makes 6 under the single key moist, and the UV-C entry of 0 is dropped on the way
  // in.
  model->setInventoryOnHand({{"moist-1", 2}, {"moist-2", 3}, {"moist", 1}, {"UV-C", 0}});
  EXPECT_EQ(model->cartridgeInventoryOnHand(), (InkStockTable{{"moist", 6}}));
}

TEST_F(StockTest, CountsSaturateAtTheLimits) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  // The two tank entries overflow while they are folded together, before any adjustment, so the
  // sum has to saturate there as well.
  model->setInventoryOnHand({{"UV-C", max}, {"UV-M", min}, {"moist-1", max}, {"moist-2", max}});
  model->adjustInventory(Key::uvC, 1);
  model->adjustInventory(Key::uvM, -1);
  // UV-Y starts without a key, so 0 + min lands exactly on the lower limit and the next -1 must
  // stay there.
  model->adjustInventory(Key::uvY, min);
  model->adjustInventory(Key::uvY, -1);
  EXPECT_EQ(model->inventoryCount(Key::uvC), max);
  EXPECT_EQ(model->inventoryCount(Key::uvM), min);
  EXPECT_EQ(model->inventoryCount(Key::uvY), min);
  EXPECT_EQ(model->inventoryCount(Key::moist), max);
}

TEST_F(StockTest, AtLevelZeroOnlyNegativeCountsAlert) {
  model->setInventoryOnHand({{"UV-C", -1}, {"UV-M", 0}, {"UV-Y", 1}, {"moist", 1}});
  // At the starting level 3 a count of 1 is low, so this silence holds until the level changes.
  model->dontAlertAgain("UV-Y");
  // A negative level is stored as 0. An alert needs a count strictly below the level: -1 is below
  // 0, while 0 and 1 are not.
  model->setInkSupplyAlertLevel(-4);
  EXPECT_EQ(model->inkSupplyAlertLevel(), 0);
  EXPECT_EQ(h.store->loadInkSupplyAlertLevel(), 0);
  EXPECT_EQ(presented(), Texts{"UV-C -1"});
  // Silenced keys are dropped once their count is not below the level.
  EXPECT_TRUE(model->dismissedInkSupplyAlerts().empty());
  EXPECT_TRUE(h.store->loadDismissedInkSupplyAlerts().empty());
}

TEST_F(StockTest, ASupplyRunningLowJoinsThePresentedListInKeyOrder) {
  model->setInventoryOnHand({{"UV-C", 1}, {"UV-M", 5}, {"UV-Y", 5}, {"moist", 5}});
  EXPECT_EQ(presented(), Texts{"UV-C 1"});
  // 5 - 5 is 0, so the key leaves the table, yet the supply is still presented with the count 0.
  model->adjustInventory(Key::uvM, -5);
  EXPECT_EQ(presented(), (Texts{"UV-C 1", "UV-M 0"}));
}

TEST_F(StockTest, OkHoldsBackTheAcknowledgedSuppliesForTheRun) {
  model->setInventoryOnHand({{"UV-C", 1}, {"UV-M", 0}, {"UV-Y", 5}, {"moist", 5}});
  ASSERT_EQ(presented(), (Texts{"UV-C 1", "UV-M 0"}));
  model->acknowledgeInkSupplyAlerts();
  EXPECT_TRUE(presented().empty());

  ChangeRecorder recorder(model->changes());
  // Only the device name differs, so the refresh runs again over the same low counts and must
  // neither present them nor announce a change.
  PrinterSnapshot same = model->snapshot();
  same.deviceName = "still low";
  show(same);
  EXPECT_TRUE(presented().empty());
  EXPECT_EQ(recorder.count(ModelProperty::presentedInkSupplyAlerts), 0);

  // 5 - 4 is 1. UV-Y was not low when the user pressed OK, so the acknowledgement does not cover
  // it.
  model->adjustInventory(Key::uvY, -4);
  EXPECT_EQ(presented(), Texts{"UV-Y 1"});
}

TEST_F(StockTest, AcknowledgingNotifiesEvenWhenTheKeysWereThere) {
  model->setInventoryOnHand({{"UV-C", 1}, {"UV-M", 5}, {"UV-Y", 5}, {"moist", 5}});
  model->acknowledgeInkSupplyAlerts();
  ChangeRecorder recorder(model->changes());
  // Nothing is presented any more and the acknowledged keys stay the same, yet the acknowledgement
  // itself is announced once.
  model->acknowledgeInkSupplyAlerts();
  EXPECT_EQ(recorder.count(ModelProperty::acknowledgedInkSupplyAlerts), 1);
  EXPECT_EQ(recorder.count(ModelProperty::presentedInkSupplyAlerts), 0);
}

TEST_F(StockTest, AnAcknowledgedSupplyAlertsAgainOnceItsCountReachedTheLevel) {
  model->setInventoryOnHand({{"UV-C", 1}, {"UV-M", 5}, {"UV-Y", 5}, {"moist", 5}});
  model->acknowledgeInkSupplyAlerts();
  model->adjustInventory(Key::uvC, 2);  // restocked to the level: the acknowledgement ends
  EXPECT_TRUE(model->state().acknowledgedInkSupplyAlerts.get().empty());
  // 3 - 1 is 2, below the level again, and the old acknowledgement no longer hides it.
  model->adjustInventory(Key::uvC, -1);
  EXPECT_EQ(presented(), Texts{"UV-C 2"});
}

TEST_F(StockTest, DontAlertAgainLastsUntilTheSupplyIsRestocked) {
  model->setInventoryOnHand({{"UV-C", 1}, {"UV-M", 0}, {"UV-Y", 5}, {"moist", 5}});
  model->dontAlertAgain("UV-C");
  EXPECT_EQ(presented(), Texts{"UV-M 0"});
  EXPECT_EQ(h.store->loadDismissedInkSupplyAlerts(), (std::set<std::string>{"UV-C"}));
  // 1 - 1 is 0. Running lower does not end the silence; only reaching the level does.
  model->adjustInventory(Key::uvC, -1);
  EXPECT_EQ(presented(), Texts{"UV-M 0"});

  model->adjustInventory(Key::uvC, 3);  // at the level again
  EXPECT_TRUE(model->dismissedInkSupplyAlerts().empty());
  model->adjustInventory(Key::uvC, -1);
  EXPECT_EQ(presented(), (Texts{"UV-C 2", "UV-M 0"}));
}

TEST_F(StockTest, SuppressionPrunesButPresentsNothingAndLiftingItForgetsAcknowledgements) {
  model->setInventoryOnHand({{"UV-C", 1}, {"UV-M", 0}, {"UV-Y", 5}, {"moist", 5}});
  // Both UV-C and UV-M are acknowledged here, and UV-M is silenced as well.
  model->acknowledgeInkSupplyAlerts();
  model->dontAlertAgain("UV-M");
  model->setSuppressInkLowAlerts(true);
  EXPECT_TRUE(h.store->loadSuppressInkLowAlerts());
  model->adjustInventory(Key::uvY, -5);
  EXPECT_TRUE(presented().empty());
  model->adjustInventory(Key::uvM, 3);  // pruned while suppressed
  EXPECT_TRUE(model->dismissedInkSupplyAlerts().empty());
  model->adjustInventory(Key::uvM, -3);

  // UV-C returns because its acknowledgement is forgotten, UV-M because its silence was pruned at
  // 3, and UV-Y because it fell to 0 in the meantime.
  model->setSuppressInkLowAlerts(false);
  EXPECT_EQ(presented(), (Texts{"UV-C 1", "UV-M 0", "UV-Y 0"}));
}

TEST_F(StockTest, ARefreshWithNothingNewAnnouncesNothing) {
  model->setInventoryOnHand({{"UV-C", 5}, {"UV-M", 5}, {"UV-Y", 5}, {"moist", 5}});
  // Created after the stock is set, so that the notices of that change are not counted.
  ChangeRecorder recorder(model->changes());
  model->refreshInkSupplyAlerts();
  EXPECT_TRUE(recorder.notices.empty());
}

TEST_F(StockTest, AStockWriteThatFailsKeepsTheCountInMemory) {
  test_support::RawDatabase raw(h.store->database().path());
  // Both triggers are needed: a setting can be written by inserting a new row or by updating one
  // that exists.
  raw.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no'); END");
  raw.execute(
      "CREATE TRIGGER refuse2 BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'no'); END");
  // The refused write does not throw out of this call, and the new count stays usable in memory.
  model->adjustInventory(Key::uvC, 4);
  EXPECT_EQ(model->inventoryCount(Key::uvC), 4);
  EXPECT_TRUE(h.store->loadCartridgeInventoryOnHand().empty());
}

}  // namespace
}  // namespace tintwell::model
