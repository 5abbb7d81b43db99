// Refill resets and the remaining estimates they feed, and the settings the views change:
// each is stored at once, also when unchanged, and announced only when it changed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model_harness.hpp"
#include "support/instants.hpp"

namespace tintwell::model {
namespace {

using test_support::ChangeRecorder;
using test_support::ModelHarness;
using test_support::RawDatabase;
using tintwell::test_support::utc;

// The volume is in microlitres, so 20'000 means 20 ml, while the estimates are read in
// millilitres. Slot 0 of the usage array is cyan. The other slots are left as the record has them,
// so a job built here is expected to move the UV-C estimate alone.
CompletedJobRecord cyanJob(std::string taskID, Instant finished, double cyanUl) {
  CompletedJobRecord job;
  job.taskID = std::move(taskID);
  job.name = "Mug";
  job.status = "FINISHED";
  job.finishTime = finished;
  job.inkUsedUl[0] = cyanUl;
  return job;
}

// Reads the row through its own connection, so a test sees what is on disk and not what the store
// would return. No row gives nullopt, which stays distinct from a row with an empty value. The key
// goes into the SQL unescaped, so pass plain literals only.
std::optional<std::string> settingsRow(RawDatabase& raw, const std::string& key) {
  const auto rows = raw.rows("SELECT value FROM settings WHERE key = '" + key + "'");
  if (rows.empty()) return std::nullopt;
  return rows[0][0];
}

// --- Refill resets and estimates -----------------------------------------------------------

// Two cyan jobs, 20 ml on 10 March and 30 ml on 20 March, and no recorded installation.
class RefillResetTest : public testing::Test {
 protected:
  // The jobs go into the database before the model is made, so that the model has them from its
  // first estimate on.
  void SetUp() override {
    h.store->database().replaceCompletedJobs(
        {cyanJob("T2", utc(2026, 3, 20, 12), 30'000), cyanJob("T1", utc(2026, 3, 10, 12), 20'000)});
    model = &h.makeModel();
  }
  ModelHarness h;
  // Borrowed from the harness, which makes the model. A test that reopens the store must stop
  // using this pointer first.
  TintwellViewModel* model = nullptr;
};

TEST_F(RefillResetTest, AResetStartsTheCountAgainFromAFullTankAndIsStored) {
  const auto before = model->remainingByKey().at(InkCostKey::uvC);
  EXPECT_DOUBLE_EQ(before.remainMl, 75.0);  // 125 ml less both jobs

  // The instant lies between the two jobs: the 20 ml of 10 March fall before it and the 30 ml of
  // 20 March after it, so 125 - 30 = 95 ml remain.
  const Instant refilled = utc(2026, 3, 15, 9, 30);
  {
    // The recorder listens to this model's changes, so its block ends before the model is replaced
    // further down.
    ChangeRecorder changes(model->changes());
    model->resetInkRemaining(InkCostKey::uvC, refilled);
    EXPECT_EQ(changes.count(ModelProperty::cartridgeRefillResets), 1);
  }
  const auto after = model->remainingByKey().at(InkCostKey::uvC);
  EXPECT_DOUBLE_EQ(after.startingMl, 125.0);
  EXPECT_DOUBLE_EQ(after.remainMl, 95.0);  // only the job after the refill counts
  EXPECT_EQ(after.installedAt, refilled);
  EXPECT_TRUE(after.startedFromFullCapacity);
  // The other inks keep counting from where they were.
  EXPECT_EQ(model->remainingByKey().at(InkCostKey::uvM).installedAt, std::nullopt);

  // A new store and model on the same folder read the same reset and the same estimate.
  model = nullptr;
  h.reopenStore();
  auto& again = h.makeModel();
  // The tank name appears twice, as the map key and inside the record, and the full volume of 125
  // ml is stored with the reset.
  EXPECT_EQ(
      again.cartridgeRefillResets(),
      (store::CartridgeRefillResets{{"UV-C", CartridgeRefillReset{"UV-C", refilled, 125.0}}}));
  // Compares the whole estimate, so the starting volume, installation instant and full-capacity
  // flag must survive the reopen along with the remaining amount.
  EXPECT_EQ(again.remainingByKey().at(InkCostKey::uvC), after);
}

TEST_F(RefillResetTest, EachTankKeepsOnlyItsLatestResetAtItsFullVolume) {
  struct Case {
    InkCostKey key;
    const char* tank;
    double fullMl;
  };
  for (const Case& c :
       {Case{InkCostKey::uvC, "UV-C", 125}, Case{InkCostKey::uvFY, "UV-FY", 125},
        Case{InkCostKey::uvFW, "UV-FW", 290}, Case{InkCostKey::uvRW, "UV-RW", 290}}) {
    SCOPED_TRACE(c.tank);
    // Two resets per tank, the second later both in date and in call order, so the test does not
    // settle which of the two decides.
    model->resetInkRemaining(c.key, utc(2026, 3, 1));
    model->resetInkRemaining(c.key, utc(2026, 3, 2));
    EXPECT_EQ(model->cartridgeRefillResets().at(c.tank),
              (CartridgeRefillReset{c.tank, utc(2026, 3, 2), c.fullMl}));
  }
  // Eight resets leave four entries, one per tank; the fixture itself records none.
  EXPECT_EQ(model->cartridgeRefillResets().size(), 4U);
  EXPECT_EQ(h.store->loadCartridgeRefillResets(), model->cartridgeRefillResets());
}

// A missing, zero, negative, NaN or infinite volume falls back to 125 ml; only the finite positive
// 110 is taken as given.
TEST_F(RefillResetTest, AFluidTankTakesTheGivenVolumeOnlyWhenItIsAUsableOne) {
  struct Case {
    std::optional<double> given;
    double recorded;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case resets its own tank, moist-1 to moist-6, so a value left by an earlier case cannot
  // hide a wrong one.
  int index = 1;
  for (const Case& c : {Case{std::nullopt, 125}, Case{0.0, 125}, Case{110.0, 110}, Case{-5.0, 125},
                        Case{nan, 125}, Case{inf, 125}}) {
    SCOPED_TRACE(index);
    model->resetMoistRemaining(index, c.given, utc(2026, 3, 1));
    const std::string tank = "moist-" + std::to_string(index);
    EXPECT_EQ(model->cartridgeRefillResets().at(tank),
              (CartridgeRefillReset{tank, utc(2026, 3, 1), c.recorded}));
    ++index;
  }
  // Every one of them could be stored.
  EXPECT_EQ(h.store->loadCartridgeRefillResets(), model->cartridgeRefillResets());
}

TEST(RemainingEstimates, TheEstimatesSwitchCountsEstimatedJobsForInksButNotForFluid) {
  ModelHarness h;
  // The host is saved before the model is made and started, so that there is a session to emit the
  // tank's snapshot below.
  h.store->saveHost("10.0.0.2");
  CompletedJobRecord estimated = cyanJob("T1", utc(2026, 3, 10), 10'000);
  estimated.inkIsEstimate = true;
  estimated.moistUsedUl = std::vector<double>{4'000};
  h.store->database().replaceCompletedJobs({estimated});
  auto& model = h.makeModel();
  model.start();
  h.queue.runUntilIdle();
  PrinterSnapshot snapshot;
  FluidTank tank;
  tank.index = 1;
  tank.exists = true;
  snapshot.fluids = {tank};
  h.session().emit(snapshot);
  // The emitted snapshot reaches the model through the queue, so it must be drained before the
  // fluid estimate is read.
  h.queue.runUntilIdle();

  const auto moistBefore = model.moistRemainingByIndex();
  ASSERT_EQ(moistBefore.size(), 1U);
  // The estimated job counts for fluid at once, 125 - 4 = 121 ml, but not for cyan, which stays at
  // 125 ml until the switch is on and then drops by 10 ml to 115.
  EXPECT_DOUBLE_EQ(moistBefore.at(1).remainMl, 121.0);
  EXPECT_DOUBLE_EQ(model.remainingByKey().at(InkCostKey::uvC).remainMl, 125.0);

  model.setIncludeInkUsageEstimates(true);
  EXPECT_DOUBLE_EQ(model.remainingByKey().at(InkCostKey::uvC).remainMl, 115.0);
  EXPECT_EQ(model.moistRemainingByIndex(), moistBefore);

  // A reset of the tank restarts its count after the job.
  model.resetMoistRemaining(1, 110.0, utc(2026, 3, 11));
  EXPECT_DOUBLE_EQ(model.moistRemainingByIndex().at(1).remainMl, 110.0);
}

// --- Settings the views change -------------------------------------------------------------

// A bool or enum setting: set to its other value, then again to the same value.
struct SwitchCase {
  // Names both the trace and the row in the settings table, so it must match the stored key
  // exactly.
  const char* key;
  ModelProperty property;
  std::function<void(TintwellViewModel&)> change;
  // True once the model holds the new value; a setting that is switched off therefore negates its
  // getter.
  std::function<bool(TintwellViewModel&)> changed;
  std::function<bool(store::SettingsStore&)> stored;
  // The expected raw row, with the column type in front of the value, as in text:1.
  const char* row;
};

TEST(ViewModelSettings, EachSettingIsStoredEveryTimeAndAnnouncedOnlyWhenItChanged) {
  // Each new value must differ from the one a fresh model starts with, or the first call would
  // announce nothing. That is why the gallery, expanded at first, is set to false and expects
  // text:0.
  const std::vector<SwitchCase> cases = {
      {"includeInkUsageEstimates", ModelProperty::includeInkUsageEstimates,
       [](TintwellViewModel& m) { m.setIncludeInkUsageEstimates(true); },
       [](TintwellViewModel& m) { return m.includeInkUsageEstimates(); },
       [](store::SettingsStore& s) { return s.loadIncludeInkUsageEstimates(); }, "text:1"},
      {"allowCartridgeRefillReset", ModelProperty::allowCartridgeRefillReset,
       [](TintwellViewModel& m) { m.setAllowCartridgeRefillReset(true); },
       [](TintwellViewModel& m) { return m.allowCartridgeRefillReset(); },
       [](store::SettingsStore& s) { return s.loadAllowCartridgeRefillReset(); }, "text:1"},
      {"hideNozzleChecksInJobs", ModelProperty::hideNozzleChecksInJobs,
       [](TintwellViewModel& m) { m.setHideNozzleChecksInJobs(true); },
       [](TintwellViewModel& m) { return m.hideNozzleChecksInJobs(); },
       [](store::SettingsStore& s) { return s.loadHideNozzleChecksInJobs(); }, "text:1"},
      {"temperatureUnit", ModelProperty::temperatureUnit,
       [](TintwellViewModel& m) { m.setTemperatureUnit(TemperatureUnit::fahrenheit); },
       [](TintwellViewModel& m) { return m.temperatureUnit() == TemperatureUnit::fahrenheit; },
       [](store::SettingsStore& s) {
         return s.loadTemperatureUnit() == TemperatureUnit::fahrenheit;
       },
       "text:fahrenheit"},
      {"cartridgeGalleryExpanded", ModelProperty::cartridgeGalleryExpanded,
       [](TintwellViewModel& m) { m.setCartridgeGalleryExpanded(false); },
       [](TintwellViewModel& m) { return !m.cartridgeGalleryExpanded(); },
       [](store::SettingsStore& s) { return !s.loadCartridgeGalleryExpanded(); }, "text:0"},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh harness for each case keeps rows and announcements of one setting out of the next.
    ModelHarness h;
    auto& model = h.makeModel();
    RawDatabase raw(h.store->database().path());
    ChangeRecorder changes(model.changes());

    c.change(model);
    EXPECT_EQ(settingsRow(raw, c.key), c.row);
    // The same value again is written again: here it restores a row that went missing.
    raw.execute("DELETE FROM settings WHERE key = '" + std::string(c.key) + "'");
    c.change(model);

    EXPECT_TRUE(c.changed(model));
    // Two calls, one announcement: the second call writes the row but finds the model's value
    // unchanged.
    EXPECT_EQ(changes.count(c.property), 1);
    EXPECT_EQ(settingsRow(raw, c.key), c.row);
    EXPECT_TRUE(c.stored(*h.store));
  }
}

TEST(ViewModelSettings, PricesDismissalsAndTheSyncLineChangeThroughTheModel) {
  ModelHarness h;
  // Saved before the model is made, so that it starts with two dismissals and the first reset has
  // something to clear.
  h.store->saveDismissedInkSupplyAlerts({"UV-C", "moist"});
  auto& model = h.makeModel();
  ChangeRecorder changes(model.changes());

  model.setCartridgeCosts({{"UV-C", 20.5}});
  EXPECT_EQ(model.cartridgeCosts(), (InkPriceTable{{"UV-C", 20.5}}));
  EXPECT_EQ(h.store->loadCartridgeCosts(), (InkPriceTable{{"UV-C", 20.5}}));

  model.resetDismissedInkSupplyAlerts();
  model.resetDismissedInkSupplyAlerts();
  EXPECT_TRUE(model.dismissedInkSupplyAlerts().empty());
  EXPECT_TRUE(h.store->loadDismissedInkSupplyAlerts().empty());
  // The first reset empties the set and announces it; the second finds it empty and stays silent.
  EXPECT_EQ(changes.count(ModelProperty::dismissedInkSupplyAlerts), 1);

  // No status yet: clearing announces nothing.
  model.clearStudioSyncStatus();
  EXPECT_EQ(changes.count(ModelProperty::studioSyncStatus), 0);
}

TEST(ViewModelSettings, AFailedWriteKeepsTheValueForTheRun) {
  ModelHarness h;
  auto& model = h.makeModel();
  // The temporary connection closes after this statement, but the trigger stays in the database
  // file and so also aborts the store's own inserts into settings.
  RawDatabase(h.store->database().path())
      .execute(
          "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'full'); "
          "END");
  model.setTemperatureUnit(TemperatureUnit::fahrenheit);
  model.resetInkRemaining(InkCostKey::uvK, utc(2026, 3, 1));
  EXPECT_EQ(model.temperatureUnit(), TemperatureUnit::fahrenheit);
  EXPECT_EQ(model.cartridgeRefillResets().size(), 1U);
  // The load falls back to celsius because no row was written, while the model keeps fahrenheit in
  // memory.
  EXPECT_EQ(h.store->loadTemperatureUnit(), TemperatureUnit::celsius);
  // The trigger stands on settings alone, so the empty result also shows that refill resets are
  // kept in that table.
  EXPECT_TRUE(h.store->loadCartridgeRefillResets().empty());
}

}  // namespace
}  // namespace tintwell::model
